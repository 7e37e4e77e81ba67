// Shared test environment: a scratch program folder and settings store for
// each test program, scripted message boxes and modal windows.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testenv {

void prepareEnvironment();   // before QApplication
void afterApplication();     // after QApplication

// The program folder of this test program ($VELTRANOR_HOME).
QString home();
// A scratch folder removed at the end of the test.
std::unique_ptr<QTemporaryDir> scratch();

// Empties the program folder, the settings and the shared state, lays down
// the delivered files again and resets the message box script.
void resetAll();

// A fixture that calls resetAll() before each test.
class Fresh : public ::testing::Test {
 protected:
  void SetUp() override { resetAll(); }
};

}  // namespace testenv
