#include "certificates/common/row_as_read.h"
#include "app/core/file_faults.h"
#include "tests/support/customer_db.h"
#include "tests/support/engine_faults.h"
#include "tests/support/test_env.h"

#include <cerrno>

namespace {

using namespace vel;

// A customer database and a second connection to it: the other station.
class RowAsReadCheck : public testenv::Fresh {
 protected:
  void SetUp() override {
    Fresh::SetUp();
    dir_ = testenv::scratch();
    db_ = testdb::createEmpty(dir_->filePath("Veltranor.mdb"));
    otherStation_ = store::Database::open(db_->path());
  }
  qint64 addMaster(const QString& number) {
    db_->execute("INSERT INTO Masters (InstrumentNumber, CalibrationItem, \"Procedure\", CalibrationFrequency, "
                 "LastTest, Status, MasterMemo) VALUES (?, 'Block', 'P1', '12', '01/01/2020', 'FIT FOR USE', ' ')",
                 {number});
    return db_->scalar("SELECT last_insert_rowid()").toLongLong();
  }
  // The check as a Save makes it: inside its own write transaction. The
  // number of the StoreError it throws, 0 when it passes.
  int checkNumber(const certs::RowAsRead& row) {
    store::Transaction tx(*db_, store::Transaction::Lock::Write);
    try {
      row.check(*db_);
    } catch (const store::StoreError& e) {
      EXPECT_EQ(e.description(), certs::changedElsewhereText());
      return e.number();
    }
    return 0;
  }
  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr db_;
  store::DatabasePtr otherStation_;
};

// Whatever the other station changed in the row since it was read, the
// number alone included, or a row gone or given to another item: the check
// refuses. A write that leaves the row as it was, or a change to another
// row of the same number, passes.
TEST_F(RowAsReadCheck, TheCheckRefusesAnyChangeToTheRowSinceItWasRead) {
  struct Case {
    const char* what;
    const char* sql;  // the other station's statement; ? is the row id
    bool refused;
  } cases[] = {
      {"the number alone", "UPDATE Masters SET InstrumentNumber = 'A1-B' WHERE rowid = ?", true},
      {"the number's letter case", "UPDATE Masters SET InstrumentNumber = 'a1' WHERE rowid = ?", true},
      {"another field", "UPDATE Masters SET CalibrationItem = 'Ring' WHERE rowid = ?", true},
      {"the memo", "UPDATE Masters SET MasterMemo = 'memo2' WHERE rowid = ?", true},
      {"a field left empty filled", "UPDATE Masters SET ReferenceSTD = 'STD' WHERE rowid = ?", true},
      {"a field emptied", "UPDATE Masters SET MasterMemo = NULL WHERE rowid = ?", true},
      {"the row deleted", "DELETE FROM Masters WHERE rowid = ?", true},
      {"the row's id given to another item",
       "DELETE FROM Masters WHERE rowid = ?1; INSERT INTO Masters (rowid, InstrumentNumber, CalibrationItem) "
       "VALUES (?1, 'B7', 'Block')",
       true},
      {"nothing changed by a write", "UPDATE Masters SET CalibrationItem = CalibrationItem WHERE rowid = ?", false},
      {"another row of the number", "UPDATE Masters SET MasterMemo = 'x' WHERE InstrumentNumber = 'A1' AND rowid <> ?",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db_->execute("DELETE FROM Masters");
    addMaster("A1");
    const qint64 id = addMaster("A1");
    const std::optional<certs::RowAsRead> row = certs::RowAsRead::read(*db_, "Masters", id);
    ASSERT_TRUE(row);
    for (const QString& sql : QString::fromLatin1(c.sql).split("; ")) otherStation_->execute(sql, {id});
    EXPECT_EQ(checkNumber(*row), c.refused ? store::errChangedElsewhere : 0);
  }
}

// The window's own write of a column is taken in by wrote(): the check then
// passes, and still refuses the other station's change that follows.
TEST_F(RowAsReadCheck, TheWindowsOwnWriteTakenInPassesTheCheck) {
  const qint64 id = addMaster("A1");
  std::optional<certs::RowAsRead> row = certs::RowAsRead::read(*db_, "Masters", id);
  ASSERT_TRUE(row);
  db_->execute("UPDATE Masters SET CalibrationItem = 'Ring' WHERE rowid = ?", {id});
  EXPECT_EQ(checkNumber(*row), store::errChangedElsewhere);
  row->wrote(*db_, "calibrationitem");
  EXPECT_EQ(row->value("CalibrationItem").toString(), "Ring");
  EXPECT_EQ(checkNumber(*row), 0);
  otherStation_->execute("UPDATE Masters SET Status = 'MISSING' WHERE rowid = ?", {id});
  EXPECT_EQ(checkNumber(*row), store::errChangedElsewhere);
}

// What the other station may change that compares equal as a value: the
// stored type (12 become 12.0), the stored bytes (two byte sequences that
// are no text both read as the same replacement), the table's columns.
TEST_F(RowAsReadCheck, TheCheckComparesTypesBytesAndColumnsNotOnlyValues) {
  const struct {
    const char* what;
    const char* made;   // this station's table, with row 1 in it
    const char* other;  // the other station's statement
  } cases[] = {
      {"an integer become a real", "CREATE TABLE Loose (V); INSERT INTO Loose (rowid, V) VALUES (1, 12)",
       "UPDATE Loose SET V = 12.0 WHERE rowid = 1"},
      {"other bytes read as the same text",
       "CREATE TABLE Loose (V TEXT); INSERT INTO Loose (rowid, V) VALUES (1, CAST(X'426CFF' AS TEXT))",
       "UPDATE Loose SET V = CAST(X'426CFE' AS TEXT) WHERE rowid = 1"},
      {"a column added", "CREATE TABLE Loose (V TEXT); INSERT INTO Loose (rowid, V) VALUES (1, 'a')",
       "ALTER TABLE Loose ADD COLUMN W TEXT"},
      {"a column renamed", "CREATE TABLE Loose (V TEXT); INSERT INTO Loose (rowid, V) VALUES (1, 'a')",
       "ALTER TABLE Loose RENAME COLUMN V TO U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_->execute("DROP TABLE IF EXISTS Loose");
    for (const QString& sql : QString::fromLatin1(c.made).split("; ")) db_->execute(sql);
    const std::optional<certs::RowAsRead> row = certs::RowAsRead::read(*db_, "Loose", 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(checkNumber(*row), 0);
    otherStation_->execute(QString::fromLatin1(c.other));
    EXPECT_EQ(checkNumber(*row), store::errChangedElsewhere);
  }
}

// A column write whose commit fails leaves the row as read as it was: the
// check still passes against the row as stored, and the write can be made
// again.
TEST_F(RowAsReadCheck, AWriteThatFailsLeavesTheRowAsReadAsItWas) {
  const qint64 id = addMaster("A1");
  testenv::EngineFaults engine;
  store::DatabasePtr db = store::Database::open(db_->path());
  std::optional<certs::RowAsRead> row = certs::RowAsRead::read(*db, "Masters", id);
  ASSERT_TRUE(row);
  {
    const testenv::FileFaults syncFails(
        [](vel::FileStep step, const QString&) { return step == vel::FileStep::Sync ? EIO : 0; });
    EXPECT_THROW(row->writeColumn(*db, "CalibrationItem", "Ring"), store::StoreError);
  }
  EXPECT_EQ(row->value("CalibrationItem").toString(), "Block");
  EXPECT_EQ(db->scalar("SELECT CalibrationItem FROM Masters WHERE rowid = ?", {id}).toString(), "Block");
  EXPECT_EQ(checkNumber(*row), 0);
  row->writeColumn(*db, "CalibrationItem", "Ring");
  EXPECT_EQ(row->value("CalibrationItem").toString(), "Ring");
  EXPECT_EQ(checkNumber(*row), 0);
}

TEST_F(RowAsReadCheck, ReadsEveryColumnByNameAndNoRowForAnIdNotThere) {
  const qint64 id = addMaster("A1");
  const std::optional<certs::RowAsRead> row = certs::RowAsRead::read(*db_, "Masters", id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->rowId(), id);
  EXPECT_EQ(row->table(), "Masters");
  EXPECT_EQ(row->columnCount(), 11);
  EXPECT_EQ(row->value("instrumentnumber").toString(), "A1");
  EXPECT_EQ(row->value(1).toString(), "Block");
  EXPECT_FALSE(row->value("NoSuchColumn").isValid());
  EXPECT_FALSE(certs::RowAsRead::read(*db_, "Masters", id + 1));
}

}  // namespace
