// The rebuild of a damaged customer database, on real files with chosen
// pages overwritten: every row a row-by-row read of the damaged file
// reaches is kept under its row id, the rows lost are counted, and the
// rebuilt file carries the program's own tables, indexes and layout version.
#include "app/store/database.h"
#include "app/store/rebuild.h"
#include "app/store/schema.h"
#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <sqlite3.h>

#include <map>

using namespace store;

namespace {

constexpr int kRowsEach = 3000;

// A table's rows as read, by row id: the columns joined.
using RebuildRows = std::map<qint64, QString>;

// A plain connection of the engine's own on a file, for what the program
// never does: listing a file's pages, reading it row by row.
class RawFile {
 public:
  explicit RawFile(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  ~RawFile() { sqlite3_close_v2(db_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  // The pages of a table or index of one kind ("leaf", "internal"), in key order.
  std::vector<int> pages(const char* name, const char* kind) {
    std::vector<int> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = ? ORDER BY path", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, kind, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    return out;
  }

  // The rows of the table that a read of each row id on its own reaches.
  RebuildRows readableRows(const QString& table, qint64 highestRowId) {
    RebuildRows out;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteName(table)).toUtf8();
    sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
    for (qint64 id = 1; id <= highestRowId; ++id) {
      sqlite3_reset(st);
      sqlite3_bind_int64(st, 1, id);
      if (sqlite3_step(st) != SQLITE_ROW) continue;
      QStringList cols;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      out[id] = cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A table of the rebuilt file as read through the program's connection.
RebuildRows rebuiltRows(Database& db, const QString& table) {
  RebuildRows out;
  Statement st(db, QStringLiteral("SELECT rowid, * FROM %1").arg(quoteName(table)));
  while (st.step()) {
    QStringList cols;
    for (int i = 1; i < st.columnCount(); ++i) cols << st.text(i);
    out[st.integer(0)] = cols.join(QLatin1Char('|'));
  }
  return out;
}

const RebuiltTable* countedTable(const RepairOutcome& outcome, const char* table) {
  for (const RebuiltTable& t : outcome.tables)
    if (t.name == QLatin1String(table)) return &t;
  return nullptr;
}

class RebuildTest : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    dir_ = testenv::scratch();
    path_ = dir_->filePath(QStringLiteral("Veltranor.mdb"));
    rebuilt_ = dir_->filePath(QStringLiteral("Veltranor.mdb.repair"));
    DatabasePtr db = testdb::createEmpty(path_);
    createIndexes(*db);
    markLayoutVersion(*db, customerLayoutVersion());
    Transaction tx(*db);
    // A table that is dropped again leaves its pages on the freelist.
    db->execute(QStringLiteral("CREATE TABLE Spare (x TEXT)"));
    for (int i = 0; i < kRowsEach; ++i) {
      const QString n = QStringLiteral("N%1").arg(i, 5, 10, QLatin1Char('0'));
      db->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, Status, MasterMemo) VALUES (?, ?, ?)"),
                  {n, QStringLiteral("FIT FOR USE"), QString(60, QLatin1Char('m'))});
      db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, One) VALUES (?, 1, ?, ?)"),
                  {n, i, i * 0.5});
      db->execute(QStringLiteral("INSERT INTO DataFormats (FormatDescription) VALUES (?)"), {n + QString(40, 'f')});
      db->execute(QStringLiteral("INSERT INTO Spare VALUES (?)"), {QString(80, QLatin1Char('s'))});
    }
    tx.commit();
    db->execute(QStringLiteral("DROP TABLE Spare"));
  }

  void damagePage(int page) {
    ASSERT_GT(page, 1);
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
    ASSERT_EQ(f.write(QByteArray(64, char(0xFF))), 64);
  }

  std::unique_ptr<QTemporaryDir> dir_;
  QString path_, rebuilt_;
};

// Pages of each kind are overwritten: a leaf at the start, in the middle and
// at the end of a table, the page above its leaves, a page of an index, a
// page of the freelist, and a leaf of a table that has no index (whose lost
// rows cannot be counted).
TEST_F(RebuildTest, EveryRowThatCanBeReadIsKeptAndTheLostOnesCounted) {
  struct Case {
    const char* name;
    const char* damaged;  // the table or index whose page is overwritten; "" the freelist
    const char* kind;     // "leaf" or "internal"
    double where;         // 0 the first such page, 1 the last
  };
  const Case cases[] = {
      {"first leaf of Masters", "Masters", "leaf", 0},
      {"middle leaf of Masters", "Masters", "leaf", 0.5},
      {"last leaf of Masters", "Masters", "leaf", 1},
      {"the page above the leaves of InstrumentSave", "InstrumentSave", "internal", 0},
      {"a page of the index of Masters", "ixMasters", "leaf", 0.5},
      {"a page of the freelist", "", "", 0},
      {"a leaf of DataFormats, which has no index", "DataFormats", "leaf", 0.5},
  };
  const QByteArray sound = testenv::readFile(path_);
  std::map<QString, RebuildRows> before;
  {
    RawFile raw(path_);
    for (const char* t : {"Masters", "InstrumentSave", "DataFormats"})
      before[QLatin1String(t)] = raw.readableRows(QLatin1String(t), kRowsEach);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::writeFile(path_, sound);
    QFile::remove(rebuilt_);
    {
      RawFile raw(path_);
      int page = 0;
      if (*c.damaged) {
        const std::vector<int> pages = raw.pages(c.damaged, c.kind);
        ASSERT_FALSE(pages.empty());
        page = pages[size_t(c.where * double(pages.size() - 1))];
      } else {
        // The first page of the freelist, from the file's header.
        page = int(qFromBigEndian<quint32>(sound.constData() + 32));
      }
      damagePage(page);
    }
    const RepairOutcome outcome = repairCustomerFile(path_, rebuilt_);
    ASSERT_FALSE(outcome.sound);
    ASSERT_FALSE(outcome.nothingRead);

    // Every row a row-by-row read of the damaged file reaches, as it was,
    // under its own row id; the others counted where an index lists them.
    RawFile damaged(path_);
    DatabasePtr out = Database::open(rebuilt_, QString(), true);
    for (const char* t : {"Masters", "InstrumentSave", "DataFormats"}) {
      SCOPED_TRACE(t);
      const QString table = QLatin1String(t);
      const RebuildRows readable = damaged.readableRows(table, kRowsEach);
      EXPECT_EQ(rebuiltRows(*out, table), readable);
      const qint64 lost = qint64(before[table].size() - readable.size());
      const RebuiltTable* n = countedTable(outcome, t);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->kept, qint64(readable.size()));
      if (table == QLatin1String("DataFormats")) {
        EXPECT_EQ(n->lostRows(), lost > 0);
      } else {
        EXPECT_TRUE(n->countKnown);
        EXPECT_EQ(n->unreadable, lost);
      }
    }
    // Only the page overwritten is lost: a leaf of a table or the page
    // above its leaves loses rows, the others none.
    const bool tablePage = QByteArray(c.damaged) == "Masters" || QByteArray(c.damaged) == "InstrumentSave" ||
                           QByteArray(c.damaged) == "DataFormats";
    qint64 keptAll = 0;
    for (const char* t : {"Masters", "InstrumentSave", "DataFormats"}) keptAll += countedTable(outcome, t)->kept;
    EXPECT_EQ(keptAll < 3 * kRowsEach, tablePage) << keptAll;

    // The program's own layout: sound, every index it makes, its version.
    EXPECT_EQ(out->integrityReport(), QStringLiteral("ok"));
    EXPECT_NO_THROW(checkCustomerDatabase(*out));
    EXPECT_EQ(layoutVersion(*out), customerLayoutVersion());
    QStringList indexes;
    Statement ix(*out, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    while (ix.step()) indexes << ix.text(0);
    EXPECT_EQ(indexes, (QStringList{"ixFixedGauges", "ixGaugeSave", "ixInstrumentSave", "ixInstrumentSavePage",
                                    "ixInstruments", "ixMasters"}));
    EXPECT_FALSE(out->tableExists(QStringLiteral("Spare")));
  }
}

// The box's lines: each table that held rows, what was kept and lost.
TEST(RebuildLines, SayWhatEachTableKeptAndLost) {
  const std::vector<RebuiltTable> tables = {{"Masters", 2972, 28, true},
                                            {"Status", 0, 0, true},
                                            {"DataFormats", 1200, 0, false},
                                            {"GaugeSave", 10, 3, false},
                                            {"InstrumentSave", 149823, 0, true}};
  EXPECT_EQ(rebuiltTableLines(tables),
            (QStringList{"Masters: 2,972 kept, 28 could not be read",
                         "DataFormats: 1,200 kept, some could not be read (how many is not known)",
                         "GaugeSave: 10 kept, at least 3 could not be read", "InstrumentSave: 149,823 kept"}));
}

// A file whose first page cannot be read gives nothing to rebuild from: no
// empty database is made in its place.
TEST_F(RebuildTest, AFileWithNothingReadableIsNotRebuilt) {
  QByteArray bytes = testenv::readFile(path_);
  for (int i = 100; i < 4096; ++i) bytes[i] = char(0xFF);
  testenv::writeFile(path_, bytes);
  const RepairOutcome outcome = repairCustomerFile(path_, rebuilt_);
  EXPECT_FALSE(outcome.sound);
  EXPECT_TRUE(outcome.nothingRead);
  EXPECT_FALSE(QFileInfo::exists(rebuilt_));
}

}  // namespace
