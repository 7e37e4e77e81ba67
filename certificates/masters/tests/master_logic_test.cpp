// The master window's rules without the window: Save's checks and writes,
// the information sheet.
#include "certificates/masters/master_record.h"
#include "certificates/masters/master_sheet.h"

#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"

using namespace vel::masters;

namespace {

// Gives each test an empty database file in its own scratch directory, which dir_ keeps for the
// fixture's life.
class Customer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    db_ = testdb::createEmpty(dir_->filePath("Veltranor.mdb"));
  }
  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr db_;
};

}  // namespace


// Walks checkMaster's order: with every field blank, the number is refused first, and each step
// fills the refused field so that the next check shows.
TEST(MasterSaveChecks, RefuseTheFirstMissingFieldInOrder) {
  MasterFields f;
  auto r = checkMaster(f);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->message, "Please Enter an Instrument Number");
  EXPECT_EQ(r->title, "No Number");
  f.number = "M1";
  f.lastTest = "01/01/2020";
  r = checkMaster(f);
  EXPECT_EQ(r->message, "Please Enter a Calibration Item");
  EXPECT_EQ(r->title, "No Calibration Item");
  f.calItem = "Block";
  // A last test of only blanks counts as missing, not as a wrong date.
  f.lastTest = " ";
  EXPECT_EQ(checkMaster(f)->title, "No Last Test Date");
  // 31/02 is no calendar day, so it is refused as Date Error and points at the last-test field.
  f.lastTest = "31/02/2020";
  EXPECT_EQ(checkMaster(f)->title, "Date Error");
  EXPECT_EQ(checkMaster(f)->field, int(MasterField::LastTest));
  f.lastTest = "1/2/2020";
  EXPECT_EQ(checkMaster(f)->message, "Please select a Reference Standard");
  EXPECT_EQ(checkMaster(f)->title, "No Standard");
  f.refStd = "Lab";
  // Certificate, frequency and status may stay blank.
  EXPECT_FALSE(checkMaster(f));
}

TEST_F(Customer, SavingAMasterWritesItsFieldsAndKeepsTheOthers) {
  db_->execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/01/2020', "
               "'FIT FOR USE', 'old')");
  // This row id is what readMaster and saveMaster address.
  const qint64 id = db_->scalar("SELECT last_insert_rowid()").toLongLong();
  auto m = readMaster(*db_, id);
  ASSERT_TRUE(m);
  // The unit and width columns are not read: the 12 here is the frequency.
  EXPECT_EQ(m->fields, (MasterFields{"M1", "Block", "Lab", "C1", "12", "01/01/2020", "FIT FOR USE"}));

  // The edit trims the typed texts, stores the request's number rather than the typed one, writes
  // 2/3/2021 as 02/03/2021, stores a blank certificate and status as one space, and keeps 'mm',
  // '1' and '2'.
  saveMaster(*db_, {true, id, "M2", {" M2 ", " Ring ", "Lab", "", "6", "2/3/2021", ""}, " memo ", {}});
  // A new master leaves the unit and width columns empty and stores a blank memo as one space.
  saveMaster(*db_, {false, 0, "[X]-M3", {"M3", "Ring", "Lab", "C3", "3", "04/04/2024", "SCRAP"}, "", {}});
  auto rs = db_->openQuery("SELECT * FROM Masters ORDER BY rowid");
  QStringList rows;
  for (; !rs->eof(); rs->moveNext()) {
    QStringList f;
    for (int i = 0; i < rs->fieldCount(); ++i) f << rs->text(i);
    rows << f.join('|');
  }
  EXPECT_EQ(rows, QStringList({"M2|Ring|Lab| |mm|1|2|6|02/03/2021| |memo", "[X]-M3|Ring|Lab|C3||||3|04/04/2024|SCRAP| "}));
  // The memo write must name the row's current number; a refused write leaves the memo as it was.
  writeMasterMemo(*db_, id, "M2", "kept");
  EXPECT_EQ(readMaster(*db_, id)->memo, "kept");
  EXPECT_THROW(writeMasterMemo(*db_, id, "M1", "lost"), store::StoreError);  // the row holds M2 now
  EXPECT_EQ(readMaster(*db_, id)->memo, "kept");
}


TEST(InformationSheets, MasterLines) {
  const QStringList lines =
      masterSheetLines({" M1 ", "Block", "Lab", "C1", "12", "01/01/2020", "FIT FOR USE"}, "14/12/2026");
  // Three head lines, then the seven field lines.
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], "VELTRANOR");
  EXPECT_EQ(lines[1], "Master Information (Printed: 14/12/2026)");
  EXPECT_EQ(lines[2], QString(108, QChar(0xAF)));
  // The padded value " M1 " prints as "M1".
  EXPECT_EQ(lines[3], "Instrument Number :      M1");
  EXPECT_EQ(lines[6], "Certificate Number:      C1");
  EXPECT_EQ(lines[9], "Status            :      FIT FOR USE");
}
