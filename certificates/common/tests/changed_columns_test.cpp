// The one list of a save's columns: the UPDATE writes only the columns the
// window changed, the INSERT every column, each by its name.
#include "certificates/common/changed_columns.h"
#include "tests/support/test_env.h"

#include <QStringList>

namespace {

using namespace vel;

class ChangedColumns : public testenv::Fresh {
 protected:
  void SetUp() override {
    Fresh::SetUp();
    dir_ = testenv::scratch();
    db_ = store::Database::create(dir_->filePath("items.db"));
    db_->execute("CREATE TABLE Items (Number TEXT, Place TEXT, Size, Note TEXT)");
  }
  // The stored row: each column's type and value, as the engine holds them.
  QStringList stored(qint64 rowId) {
    QStringList out;
    for (const char* column : {"Number", "Place", "Size", "Note"})
      out << db_->scalar(QStringLiteral("SELECT typeof(%1) || ':' || quote(%1) FROM Items WHERE rowid = ?")
                             .arg(QLatin1String(column)),
                         {rowId})
                 .toString();
    return out;
  }
  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr db_;
};

// Every column carries a value unlike the stored one; only those marked
// changed are written, and the others keep their stored bytes (a BLOB, a
// number, spaces) whatever value the list carries for them.
TEST_F(ChangedColumns, AnUpdateWritesOnlyTheColumnsMarkedChanged) {
  const struct {
    const char* name;
    bool number, place, size, note;  // marked changed
    QStringList after;
  } cases[] = {
      {"none", false, false, false, false, {"text:'M-1'", "blob:X'4C4142'", "integer:12", "text:'  kept  '"}},
      {"one", false, true, false, false, {"text:'M-1'", "text:'Shelf 2'", "integer:12", "text:'  kept  '"}},
      {"two", true, false, false, true, {"text:'M-2'", "blob:X'4C4142'", "integer:12", "text:'new'"}},
      {"all", true, true, true, true, {"text:'M-2'", "text:'Shelf 2'", "text:'14'", "text:'new'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db_->execute("DELETE FROM Items");
    db_->execute("INSERT INTO Items VALUES ('M-1', X'4C4142', 12, '  kept  ')");
    const qint64 id = db_->scalar("SELECT last_insert_rowid()").toLongLong();
    const certs::RowWrite row{{"Number", "M-2", c.number},
                              {"Place", "Shelf 2", c.place},
                              {"Size", "14", c.size},
                              {"Note", "new", c.note}};
    EXPECT_EQ(certs::updateChanged(*db_, "Items", row, id), 1);
    EXPECT_EQ(stored(id), c.after);
    // A row that is gone is found by no write, whether or not it has any.
    EXPECT_EQ(certs::updateChanged(*db_, "Items", row, id + 1), 0);
  }
}

// A new item: every column is written, marked or not, each into its own
// column whatever the order of the list.
TEST_F(ChangedColumns, AnInsertWritesEveryColumnByItsName) {
  certs::insertRow(*db_, "Items",
                   {{"Note", "memo", false}, {"Number", "M-3", true}, {"Size", 5, false}, {"Place", " ", false}});
  const qint64 id = db_->scalar("SELECT last_insert_rowid()").toLongLong();
  EXPECT_EQ(stored(id), (QStringList{"text:'M-3'", "text:' '", "integer:5", "text:'memo'"}));
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM Items").toInt(), 1);
}

}  // namespace
