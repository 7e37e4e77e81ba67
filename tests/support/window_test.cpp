#include "tests/support/window_test.h"

#include "app/ui/entry_cell.h"
#include "app/ui/print_system.h"

#include <gtest/gtest.h>

namespace testenv {

namespace {

// Checks the seam once a test has ended (end events reach a listener added
// last before the printer, so the failure still counts for that test).
class SeamLeftovers : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { finishSeam(); }
};

}  // namespace

void finishSeam() {
  for (const QString& what : vel::seam::leftovers()) ADD_FAILURE() << what.toStdString();
  vel::seam::reset();
}

void afterApplication() {
  afterCoreApplication();
  vel::installEditKeyRule();  // the boxes' keys as the program has them
  vel::seam::setScripted(true);
  vel::seam::setStrictHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
  addResetStep([] { vel::seam::reset(); });
  // No test reaches the machine's own print system: each starts with one
  // that has no printer installed.
  const auto noPrinter = [] {
    vel::setPrintSystem(std::make_shared<vel::RecordingPrintSystem>());
    vel::setPrintAnswerLimitMs(30000);
  };
  noPrinter();
  addResetStep(noPrinter);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeamLeftovers);
}

}  // namespace testenv
