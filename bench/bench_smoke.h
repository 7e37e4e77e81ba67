// A benchmark's smoke run: "--smoke" on its command line runs it at a tiny
// size, once, so that the test suite can run every benchmark to its end and
// see it end well (its exit status, never its times).
#pragma once

#include <cstring>

namespace bench {

// True when "--smoke" is on the command line; takes it off, so that the
// benchmark reads the rest of its arguments as before.
inline bool takeSmoke(int& argc, char** argv) {
  bool smoke = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0)
      smoke = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return smoke;
}

}  // namespace bench
