// Test entry point of the programs with windows: a headless application with
// every message box and modal window scripted, and the program folder and
// settings in a scratch folder.
#include "tests/support/window_test.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The exit status ctest counts as a skipped test.
constexpr int kSkipped = 77;

bool onX11() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return platform && std::strcmp(platform, "xcb") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  testenv::prepareEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) {
    // Listing needs no screen: the same list on every platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else if (onX11() && !testenv::holdTestDisplay()) {
    std::fprintf(stderr, "QT_QPA_PLATFORM=xcb and no X server given (DISPLAY): skipped\n");
    return kSkipped;
  }
  QApplication app(argc, argv);
  testenv::afterApplication();
  return RUN_ALL_TESTS();
}
