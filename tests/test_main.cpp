// Test entry point of the programs with windows: a headless application with
// every message box and modal window scripted, and the program folder and
// settings in a scratch folder.
#include "tests/support/window_test.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testenv::prepareEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  testenv::afterApplication();
  return RUN_ALL_TESTS();
}
