// A table recordset reads its row ids when first needed: opening it and
// standing on its first row read one row id only.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/test_env.h"

using namespace store;

namespace {

class RowIds : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    const QString path = dir_->filePath("c.mdb");
    createTemplate(path);
    db_ = Database::open(path);
  }
  void add(const QString& number, int gridNum) {
    db_->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum) VALUES (?, ?)", {number, gridNum});
  }
  std::unique_ptr<QTemporaryDir> dir_;
  DatabasePtr db_;
};

}  // namespace

TEST_F(RowIds, AFreshRecordsetStandsOnItsFirstRowAndCountsOnDemand) {
  auto empty = db_->openTable("GaugeSave");
  EXPECT_TRUE(empty->bof());
  EXPECT_TRUE(empty->eof());
  EXPECT_EQ(empty->recordCount(), 0);
  EXPECT_THROW(empty->moveFirst(), StoreError);

  for (int i = 1; i <= 4; ++i) add(i % 2 ? "G1" : "G2", i);
  auto rs = db_->openTable("GaugeSave", RecordsetType::Dynaset, "FixedGaugeNum = ?", {"g1"}, "GridNum DESC");
  EXPECT_FALSE(rs->bof());
  EXPECT_FALSE(rs->eof());
  rs->moveFirst();
  EXPECT_EQ(rs->value("GridNum").toInt(), 3);
  add("G1", 9);  // rows written before the ids are read belong to the recordset
  EXPECT_EQ(rs->recordCount(), 3);
  EXPECT_EQ(rs->value("GridNum").toInt(), 3);  // the current row stays current
  EXPECT_EQ(rs->absolutePosition(), 1);
  rs->moveFirst();
  EXPECT_EQ(rs->value("GridNum").toInt(), 9);
  rs->moveLast();
  EXPECT_EQ(rs->value("GridNum").toInt(), 1);
}

TEST_F(RowIds, SearchesChangesAndDeletesWorkBeforeTheIdsAreRead) {
  for (int i = 1; i <= 3; ++i) add("G1", i);
  auto found = db_->openTable("GaugeSave");
  EXPECT_TRUE(found->findFirst({{"GridNum", 2}}));
  EXPECT_EQ(found->absolutePosition(), 1);

  auto added = db_->openTable("GaugeSave");
  added->addNew();
  added->setValue("FixedGaugeNum", "G2");
  added->update();
  EXPECT_EQ(added->recordCount(), 4);

  auto removed = db_->openTable("GaugeSave");
  removed->deleteCurrent();
  removed->moveNext();
  EXPECT_EQ(removed->value("GridNum").toInt(), 2);
  EXPECT_EQ(removed->recordCount(), 3);

  // Every row gone before the ids are read: nothing is current.
  auto gone = db_->openTable("GaugeSave");
  db_->execute("DELETE FROM GaugeSave");
  EXPECT_EQ(gone->recordCount(), 0);
  EXPECT_TRUE(gone->eof());
  EXPECT_THROW(gone->value(0), StoreError);
}
