// Prepared statements run many times with new values, and transactions that
// nest as savepoints.
#include "app/store/database.h"
#include "app/store/stop_when.h"
#include "tests/support/test_env.h"

using namespace store;

namespace {

class StatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    db_ = Database::create(dir_->filePath("s.mdb"));
    db_->execute("CREATE TABLE T (Num TEXT, Val REAL)");
  }
  int rows() { return db_->scalar("SELECT COUNT(*) FROM T").toInt(); }
  QStringList nums() {
    QStringList out;
    Statement st(*db_, "SELECT Num FROM T ORDER BY rowid");
    while (st.step()) out << st.text(0);
    return out;
  }
  std::unique_ptr<QTemporaryDir> dir_;
  DatabasePtr db_;
};

namespace stopflag {
bool raised = false;
bool asked() { return raised; }
}  // namespace stopflag

// A read that sorts its rows before the first comes stops in the middle of
// that sort once the flag is raised, while a StopWhen lives: the query, and
// a table's recordset in an order, fail with a StoreError and give no row.
// With the flag down, or once the StopWhen is gone, they read every row.
TEST_F(StatementTest, AStopWhenCutsALongReadShortInsideItsSort) {
  {
    Transaction tx(*db_);
    Statement insert(*db_, "INSERT INTO T (Num, Val) VALUES (?, ?)");
    for (int i = 0; i < 5000; ++i) insert.execute({QString::number((i * 7919) % 5000), i});
    tx.commit();
  }
  auto readAll = [this] {
    int n = 0;
    for (auto rs = db_->openQuery("SELECT Num FROM T ORDER BY Num"); !rs->eof(); rs->moveNext()) ++n;
    auto table = db_->openTable("T", RecordsetType::Dynaset, QString(), {}, "Val DESC");
    table->moveLast();
    return n + table->recordCount();
  };
  for (const bool raised : {false, true}) {
    SCOPED_TRACE(raised);
    stopflag::raised = raised;
    {
      const StopWhen stop(*db_, stopflag::asked);
      if (raised) EXPECT_THROW(readAll(), StoreError);
      else EXPECT_EQ(readAll(), 10000);
    }
    EXPECT_EQ(readAll(), 10000);
  }
  stopflag::raised = false;
}

TEST_F(StatementTest, PreparedOnceRunManyTimesWithBoundValues) {
  Statement insert(*db_, "INSERT INTO T (Num, Val) VALUES (?, ?)");
  EXPECT_EQ(insert.execute({"A-1", 1.5}), 1);
  EXPECT_EQ(insert.execute({"O'Brien; DROP TABLE T", QVariant()}), 1);  // a value, never SQL
  insert.bind(1, "B-2");
  insert.bind(2, 7);
  EXPECT_FALSE(insert.step());
  insert.reset();

  Statement select(*db_, "SELECT Num, Val FROM T WHERE Val IS ? OR Num = ? ORDER BY rowid");
  select.bindAll({QVariant(), "B-2"});
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.columnCount(), 2);
  EXPECT_EQ(select.columnName(1), "Val");
  EXPECT_EQ(select.text(0), "O'Brien; DROP TABLE T");
  EXPECT_TRUE(select.isNull(1));
  EXPECT_FALSE(select.value(1).isValid());
  EXPECT_EQ(select.text(1), "");
  EXPECT_FALSE(select.utf8(1).has_value());
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.integer(1), 7);
  EXPECT_EQ(select.number(1), 7.0);
  EXPECT_EQ(*select.utf8(0), "B-2");
  EXPECT_FALSE(select.step());
  // Reset keeps the bindings: the same rows again.
  select.reset();
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.text(0), "O'Brien; DROP TABLE T");
  EXPECT_EQ(rows(), 3);
}

TEST_F(StatementTest, FailuresAreStoreErrors) {
  EXPECT_THROW(Statement(*db_, "SELECT Nothing FROM T"), StoreError);
  Statement st(*db_, "SELECT ? + 1");
  EXPECT_THROW(st.bind(2, 1), StoreError);  // no second value
  db_->execute("CREATE UNIQUE INDEX TNum ON T (Num)");
  Statement insert(*db_, "INSERT INTO T (Num) VALUES (?)");
  insert.execute({"A"});
  EXPECT_THROW(insert.execute({"A"}), StoreError);
  EXPECT_EQ(insert.execute({"B"}), 1);  // usable again after a failure
  db_->close();
  EXPECT_THROW(Statement(*db_, "SELECT 1"), StoreError);
}

TEST_F(StatementTest, InnerRollbackKeepsTheOuterWork) {
  {
    Transaction outer(*db_);
    EXPECT_FALSE(outer.nested());
    db_->execute("INSERT INTO T (Num) VALUES ('outer')");
    {
      Transaction inner(*db_);
      EXPECT_TRUE(inner.nested());
      db_->execute("INSERT INTO T (Num) VALUES ('dropped')");
    }  // rolled back
    {
      Transaction inner(*db_);
      db_->execute("INSERT INTO T (Num) VALUES ('kept')");
      inner.commit();
    }
    EXPECT_TRUE(db_->inTransaction());
    outer.commit();
  }
  EXPECT_FALSE(db_->inTransaction());
  EXPECT_EQ(nums(), (QStringList{"outer", "kept"}));
}

TEST_F(StatementTest, OuterRollbackDropsEverythingEvenCommittedInnerWork) {
  {
    Transaction outer(*db_);
    db_->execute("INSERT INTO T (Num) VALUES ('outer')");
    Transaction inner(*db_);
    db_->execute("INSERT INTO T (Num) VALUES ('inner')");
    inner.commit();
    {
      Transaction deeper(*db_);  // three levels
      db_->execute("INSERT INTO T (Num) VALUES ('deeper')");
      deeper.commit();
    }
  }
  EXPECT_FALSE(db_->inTransaction());
  EXPECT_EQ(rows(), 0);
  // A plain transaction still commits on its own.
  Transaction tx(*db_);
  db_->execute("INSERT INTO T (Num) VALUES ('alone')");
  tx.commit();
  EXPECT_EQ(nums(), QStringList{"alone"});
}

}  // namespace

namespace {

// A text read and bound again keeps every byte: a byte order mark at its
// start (one, or two) is a character of the text, not dropped on reading.
TEST_F(StatementTest, ATextReadAndWrittenBackKeepsALeadingByteOrderMark) {
  const QByteArray mark = "\xEF\xBB\xBF";
  const QList<QByteArray> texts = {mark + "G20", mark, mark + mark + "x", "G20", QByteArray("a\0b", 3)};
  for (const QByteArray& bytes : texts) {
    db_->execute("DELETE FROM T");
    db_->execute("INSERT INTO T (Num) VALUES (CAST(? AS TEXT))", {bytes});
    Statement st(*db_, "SELECT Num, Num FROM T");
    ASSERT_TRUE(st.step());
    const QVariant value = st.value(0);
    const QString text = st.text(1);
    EXPECT_EQ(value.toString(), text);
    db_->execute("INSERT INTO T (Num) VALUES (?)", {value});
    db_->execute("INSERT INTO T (Num) VALUES (?)", {text});
    auto rs = db_->openTable("T");
    db_->execute("INSERT INTO T (Num) VALUES (?)", {rs->value("Num")});
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM T WHERE Num = CAST(? AS TEXT) COLLATE BINARY", {bytes}).toInt(), 4)
        << bytes.toHex().toStdString();
  }
}

}  // namespace
