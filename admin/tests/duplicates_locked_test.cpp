// The duplicate readings window when its lists cannot be read: another
// station holding a lock on the customer database.
#include "admin/frm_duplicates.h"

#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/customer_db.h"
#include "tests/support/shared_folder.h"
#include "tests/support/window_test.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace vel;

namespace {

class DuplicatesLocked : public testenv::WindowTest {
 protected:
  void SetUp() override {
    testenv::WindowTest::SetUp();
    testdb::addRows(testdb::customerDbPath(), "FixedGauges", {testdb::gauge("G-1", 12)});
    testdb::addRows(testdb::customerDbPath(), "GaugeSave", {testdb::gaugeReading("G-1", 1)});
    OpenCustomerDatabase();
    ASSERT_TRUE(vel::state().dbData);
  }
  const testdb::ShortLockWait wait{20};
};

// The numbers cannot be read: one box names the lock, and the window does
// not open with lists that would pass for no readings at all.
TEST_F(DuplicatesLocked, NumbersThatCannotBeReadAreSaidOnceAndTheWindowStaysClosed) {
  testdb::HeldLock lock(testdb::customerDbPath());
  seam::queueAnswer(vbOK);
  FrmDuplicates::showModal();
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::shown()[0].title, "Loading Error");
  EXPECT_TRUE(seam::shown()[0].prompt.contains("is locked by another station")) << seam::shown()[0].prompt.toStdString();
  EXPECT_TRUE(seam::shown()[0].prompt.contains("the Duplicates window does not open"))
      << seam::shown()[0].prompt.toStdString();
  EXPECT_TRUE(seam::shownModals().isEmpty());
}

// The entries of a row cannot be read: said in one box, never a row that
// looks as if it held no entries.
TEST_F(DuplicatesLocked, EntriesThatCannotBeReadAreSaid) {
  FrmDuplicates w;
  w.chooseKind(admintools::ReadingKind::Gauges);
  auto* items = w.findChild<QComboBox*>("cmbItem");
  ASSERT_EQ(items->count(), 1);
  items->setCurrentIndex(0);
  w.cmbItem_Click();
  ASSERT_TRUE(seam::shown().isEmpty());
  testdb::HeldLock lock(testdb::customerDbPath());
  seam::queueAnswer(vbOK);
  w.showRow(1);
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::shown()[0].title, "Loading Error");
  EXPECT_TRUE(seam::shown()[0].prompt.contains("is locked by another station")) << seam::shown()[0].prompt.toStdString();
  EXPECT_TRUE(seam::shown()[0].prompt.endsWith("The entries of row 1 could not be read: the grid is left empty."))
      << seam::shown()[0].prompt.toStdString();
}

}  // namespace
