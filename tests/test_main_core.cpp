// Test entry point of the widget-free libraries: a core application only,
// with the program folder and settings in a scratch folder.
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testenv::prepareEnvironment();
  QCoreApplication app(argc, argv);
  testenv::afterCoreApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
