// What the fuzzing drivers built without libFuzzer share: their command line
// ([--smoke] CORPUS_DIR [SECONDS]) and their seed files.
#pragma once

#include "bench/bench_smoke.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace bench {

struct FuzzRun {
  bool smoke = false;  // the seed files, then a fixed number of inputs, whatever the time
  int seconds = 60;
  std::vector<QByteArray> seeds;  // every file of CORPUS_DIR
};

// The run the command line asks for; nullopt, the usage said, when it names
// no folder of seed files.
inline std::optional<FuzzRun> fuzzRun(int argc, char** argv) {
  FuzzRun run;
  run.smoke = takeSmoke(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--smoke] CORPUS_DIR [SECONDS]\n", argv[0]);
    return std::nullopt;
  }
  if (argc > 2) run.seconds = std::atoi(argv[2]);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) run.seeds.push_back(f.readAll());
  }
  return run;
}

}  // namespace bench
