#include "app/store/tree_writer.h"

#include "app/store/database.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

using namespace std::string_view_literals;

using namespace store;
using store::pages::Affinity;
using store::pages::Collation;
using store::pages::Value;

namespace {

Value null() { return Value{}; }
Value integer(qint64 i) {
  Value v;
  v.kind = Value::Integer;
  v.integer = i;
  return v;
}
Value real(double r) {
  Value v;
  v.kind = Value::Real;
  v.real = r;
  return v;
}
Value bytes(Value::Kind kind, const QByteArray& b) {
  Value v;
  v.kind = kind;
  v.bytes = b;
  return v;
}

struct Column {
  const char* declaration;
  Affinity affinity;
  Collation collation;
};
// Every kind of column the program declares.
const Column kColumns[] = {{"a TEXT COLLATE NOCASE", Affinity::Text, Collation::NoCase},
                           {"b TEXT", Affinity::Text, Collation::Binary},
                           {"c INTEGER", Affinity::Integer, Collation::Binary},
                           {"d REAL", Affinity::Real, Collation::Binary}};
struct Index {
  const char* name;
  std::vector<int> columns;
};
const Index kIndexes[] = {{"ixA", {0}}, {"ixAC", {0, 2}}, {"ixB", {1}}, {"ixD", {3}}, {"ixCB", {2, 1}}};

void exec(sqlite3* db, const QString& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

sqlite3* openFile(const QString& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  return db;
}

// The table and its indexes, empty, in a file of the page size given (and
// bytes reserved at each page's end).
void makeFile(const QString& path, int pageSize, int reserved) {
  sqlite3* db = openFile(path);
  exec(db, QStringLiteral("PRAGMA page_size = %1").arg(pageSize));
  if (reserved > 0) {
    int n = reserved;
    ASSERT_EQ(sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &n), SQLITE_OK);
  }
  exec(db, QStringLiteral("PRAGMA journal_mode = OFF"));
  exec(db, QStringLiteral("PRAGMA synchronous = OFF"));
  exec(db, QStringLiteral("BEGIN"));
  QStringList cols;
  for (const Column& c : kColumns) cols << QLatin1String(c.declaration);
  exec(db, QStringLiteral("CREATE TABLE T (%1)").arg(cols.join(QStringLiteral(", "))));
  for (const Index& ix : kIndexes) {
    QStringList on;
    for (int c : ix.columns) on << QString(QLatin1Char(char('a' + c)));
    exec(db, QStringLiteral("CREATE INDEX %1 ON T (%2)").arg(QLatin1String(ix.name), on.join(QStringLiteral(", "))));
  }
  exec(db, QStringLiteral("COMMIT"));
  sqlite3_close(db);
}

quint32 rootOf(const QString& path, const char* name) {
  sqlite3* db = openFile(path);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
  const quint32 root = sqlite3_step(st) == SQLITE_ROW ? quint32(sqlite3_column_int64(st, 0)) : 0;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return root;
}

// A value of any kind, often alike in other rows (texts that differ only
// in case, a zero byte, letters and the signs between the cases), and now
// and then long enough to spill onto overflow pages.
Value randomValue(std::mt19937& rng, int column, int pageSize) {
  static const std::string_view keys[] = {"gauge",   "GAUGE", "Gauge", "gauge ", "gaugf", "g[",      "g_",
                                          "ga\xc3\xa9", "GA\xc3\x89", "",   "z",      "Z",     "a\0b"sv, "a\0c"sv, "a"};
  static const qint64 integers[] = {0, 1, -1, 127, 128, -129, 32767, 32768, 8388607, 8388608, 2147483647, 2147483648LL,
                                    140737488355327LL, 140737488355328LL, -140737488355328LL, -140737488355329LL,
                                    std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
  static const double reals[] = {0.5, -2.25, 3.0, -0.0, 1e300, -1e-300, 140737488355327.0, 140737488355328.0,
                                 9007199254740991.0, 9007199254740992.0, 1.0, 0.0};
  const int pick = int(rng() % 100);
  if (pick < 8) return null();
  if (pick < 20) return integer(integers[rng() % std::size(integers)]);
  if (pick < 30) return real(reals[rng() % std::size(reals)]);
  if (pick < 35) return integer(qint64(rng()) - qint64(rng()) * 1000);
  if (pick < 40) return real(double(int(rng() % 100000)) / 7.0);
  if (pick < 45) return bytes(Value::Blob, QByteArray(int(rng() % 12), char(rng() % 3)));
  if (pick < 50) {
    // Long: past what a cell keeps on its page, in tables and indexes.
    QByteArray text(pageSize / 4 + int(rng() % uint(9 * pageSize / 4)), 'x');  // chains of up to three pages
    for (char& ch : text) ch = "aAbB["[rng() % 5];
    return bytes(Value::Text, text);
  }
  const std::string_view key = keys[rng() % std::size(keys)];
  QByteArray text(key.data(), qsizetype(key.size()));
  if (column == 1 && rng() % 2) text += QByteArray::number(int(rng() % 40));
  return bytes(Value::Text, text);
}

void bindValue(sqlite3_stmt* st, int place, const Value& v) {
  switch (v.kind) {
    case Value::Integer: sqlite3_bind_int64(st, place, v.integer); break;
    case Value::Real: sqlite3_bind_double(st, place, v.real); break;
    case Value::Text: sqlite3_bind_text(st, place, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
    case Value::Blob: sqlite3_bind_blob(st, place, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
    default: sqlite3_bind_null(st, place); break;
  }
}

QStringList query(sqlite3* db, const QString& sql, const std::vector<Value>& params = {}) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  for (size_t k = 0; k < params.size(); ++k) bindValue(st, int(k) + 1, params[k]);
  QStringList out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    QStringList row;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
      row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
    out << row.join(QLatin1Char('|'));
  }
  sqlite3_finalize(st);
  return out;
}

QStringList query(const QString& path, const QString& sql, const std::vector<Value>& params = {}) {
  sqlite3* db = openFile(path);
  QStringList out = query(db, sql, params);
  sqlite3_close(db);
  return out;
}

// Everything the file holds, each index's rows in the index's own order.
QStringList everything(const QString& path) {
  sqlite3* db = openFile(path);
  QStringList out = query(db, QStringLiteral("PRAGMA integrity_check"));
  // No page of a tree but its root is empty: the engine never leaves one so.
  out += query(db, QStringLiteral("SELECT 'empty page of ' || name || ' at ' || path FROM dbstat "
                                    "WHERE ncell = 0 AND path != '/' AND pagetype IN ('leaf', 'internal')"));
  out += query(db, QStringLiteral("SELECT rowid, typeof(a), hex(a), typeof(b), hex(b), typeof(c), c, typeof(d), "
                                    "printf('%!.17g', d) FROM T ORDER BY rowid"));
  for (const Index& ix : kIndexes) {
    QStringList on;
    for (int c : ix.columns) on << QString(QLatin1Char(char('a' + c)));
    const QString sql = QStringLiteral("SELECT rowid FROM T INDEXED BY %1 ORDER BY %2, rowid")
                            .arg(QLatin1String(ix.name), on.join(QStringLiteral(", ")));
    for (const QString& step : query(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
      EXPECT_FALSE(step.contains(QLatin1String("TEMP B-TREE"))) << sql.toStdString();
    out << QLatin1String(ix.name) + QStringLiteral(": ") + query(db, sql).join(QLatin1Char(' '));
  }
  sqlite3_close(db);
  return out;
}

void expectSame(const QStringList& got, const QStringList& want) {
  ASSERT_EQ(got.size(), want.size());
  for (qsizetype k = 0; k < got.size(); ++k)
    if (got[k] != want[k]) {
      ADD_FAILURE() << "written as pages: " << got[k].left(300).toStdString()
                    << "\ninserted by the engine: " << want[k].left(300).toStdString();
      return;
    }
}

}  // namespace

// Rows of every kind of value, in runs that come in any order, written as a
// table's pages and its indexes' beside the same rows inserted by the
// engine: the engine's full check finds nothing wrong, every row reads back
// the same, each index gives the rows in the same order and finds the same
// rows for a key (letters' case aside where the column ignores it), at every
// page size, with bytes reserved at the pages' end, and over trees of
// several levels whose interior cells spill.
TEST(TreeWriter, PagesWrittenDirectlyReadAsTheEnginesInserts) {
  struct Case {
    int pageSize, reserved, rows;
    unsigned seed;
  };
  std::vector<Case> cases = {{512, 0, 1500, 1}, {512, 0, 2, 2}, {1024, 8, 900, 3}, {4096, 0, 2500, 4},
                             {65536, 0, 150, 5}, {512, 0, 1, 6}, {512, 0, 0, 7}};
  // Every count of entries up to a few pages' worth, of one size each
  // (seed 0): the last entry meets a full leaf, or a full page above.
  for (int n = 3; n <= 64; ++n) cases.push_back({512, 0, n, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page size " << c.pageSize << ", " << c.rows << " rows, seed " << c.seed);
    auto dir = testenv::scratch();
    const QString written = dir->filePath(QStringLiteral("pages.db")), inserted = dir->filePath(QStringLiteral("engine.db"));
    makeFile(written, c.pageSize, c.reserved);
    makeFile(inserted, c.pageSize, c.reserved);
    std::mt19937 rng(c.seed);
    struct RowOf {
      qint64 rowid;
      std::vector<Value> values;
    };
    std::vector<RowOf> rows;
    qint64 id = -40;
    for (int r = 0; r < c.rows; ++r) {
      id += 1 + qint64(rng() % 3 == 0 ? rng() % 1000 : 0);
      RowOf row{id, {}};
      for (int col = 0; col < 4; ++col) {
        Value v = c.seed != 0 ? randomValue(rng, col, c.pageSize)
                  : col == 0 ? bytes(Value::Text, QByteArray(90, char('a' + r % 26)))
                             : integer(r);
        // A value the engine would convert its own way is left out here.
        if (!pages::storedValue(v, kColumns[col].affinity)) v = null();
        row.values.push_back(v);
      }
      rows.push_back(row);
    }
    // Runs of rows, as the pages of a damaged file give them, in any order.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t at = 0; at < rows.size();) {
      const size_t n = std::min(rows.size() - at, size_t(1 + rng() % 40));
      runs.push_back({at, at + n});
      at += n;
    }
    std::shuffle(runs.begin(), runs.end(), rng);
    {
      std::unique_ptr<pages::PageFile> file = pages::PageFile::open(written);
      ASSERT_TRUE(file);
      pages::TableTree table(*file, rootOf(written, "T"));
      std::vector<std::unique_ptr<pages::IndexTree>> indexes;
      for (const Index& ix : kIndexes) {
        std::vector<Collation> collations;
        for (int col : ix.columns) collations.push_back(kColumns[col].collation);
        indexes.push_back(std::make_unique<pages::IndexTree>(*file, rootOf(written, ix.name), collations));
      }
      std::string record;
      for (const auto& [from, to] : runs) {
        table.startRun();
        for (size_t r = from; r < to; ++r) {
          std::vector<Value> stored;
          for (int col = 0; col < 4; ++col) stored.push_back(*pages::storedValue(rows[r].values[size_t(col)], kColumns[col].affinity));
          std::vector<const Value*> all;
          for (const Value& v : stored) all.push_back(&v);
          record.clear();
          pages::appendRecord(all, record);
          ASSERT_TRUE(table.add(rows[r].rowid, record));
          for (size_t k = 0; k < std::size(kIndexes); ++k) {
            std::vector<const Value*> key;
            for (int col : kIndexes[k].columns) key.push_back(&stored[size_t(col)]);
            indexes[k]->add(key, rows[r].rowid);
          }
        }
      }
      ASSERT_TRUE(table.finish());
      for (auto& ix : indexes) ix->finish();
      file->close();
    }
    {
      sqlite3* db = openFile(inserted);
      exec(db, QStringLiteral("PRAGMA synchronous = OFF"));
      exec(db, QStringLiteral("BEGIN"));
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO T (rowid, a, b, c, d) VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
      std::vector<RowOf> shuffled = rows;
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      for (const RowOf& row : shuffled) {
        sqlite3_bind_int64(st, 1, row.rowid);
        for (int col = 0; col < 4; ++col) bindValue(st, col + 2, row.values[size_t(col)]);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      exec(db, QStringLiteral("COMMIT"));
      sqlite3_close(db);
    }
    const QStringList got = everything(written), want = everything(inserted);
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.front(), QStringLiteral("ok"));
    expectSame(got, want);
    // Lookups through each index, by keys held and keys near them.
    sqlite3* writtenDb = openFile(written);
    sqlite3* insertedDb = openFile(inserted);
    for (int k = 0; k < 25 && !rows.empty(); ++k) {
      const RowOf& row = rows[rng() % rows.size()];
      Value a = row.values[0];
      if (a.kind == Value::Text && k % 2) a.bytes = a.bytes.toUpper();
      const std::vector<Value> params{a, row.values[1], row.values[2]};
      const QString sql = QStringLiteral(
          "SELECT group_concat(rowid) FROM (SELECT rowid FROM T INDEXED BY ixA WHERE a = ?1 ORDER BY rowid) UNION ALL "
          "SELECT group_concat(rowid) FROM (SELECT rowid FROM T INDEXED BY ixB WHERE b = ?2 ORDER BY rowid) UNION ALL "
          "SELECT group_concat(rowid) FROM (SELECT rowid FROM T INDEXED BY ixCB WHERE c = ?3 AND b = ?2 ORDER BY rowid)");
      EXPECT_EQ(query(writtenDb, sql, params), query(insertedDb, sql, params));
    }
    sqlite3_close(writtenDb);
    sqlite3_close(insertedDb);
  }
}

// What the engine stores for a value: the value itself, a whole real as an
// integer in a number column (within the range the engine keeps so), or
// nothing where the engine converts it its own way.
TEST(TreeWriter, AValueIsTakenOnlyWhereTheEngineStoresItAsItIs) {
  struct Case {
    const char* what;
    Value value;
    Affinity affinity;
    std::optional<Value> stored;
  };
  const Case cases[] = {
      {"text in a text column", bytes(Value::Text, "12"), Affinity::Text, bytes(Value::Text, "12")},
      {"blob in a number column", bytes(Value::Blob, "x"), Affinity::Integer, bytes(Value::Blob, "x")},
      {"Null anywhere", null(), Affinity::Real, null()},
      {"number in a text column", integer(5), Affinity::Text, std::nullopt},
      {"real in a text column", real(0.5), Affinity::Text, std::nullopt},
      {"text in a number column", bytes(Value::Text, "12"), Affinity::Integer, std::nullopt},
      {"text in a real column", bytes(Value::Text, "x"), Affinity::Real, std::nullopt},
      {"whole real in an integer column", real(-3.0), Affinity::Integer, integer(-3)},
      {"fraction in an integer column", real(2.5), Affinity::Integer, real(2.5)},
      {"whole real past 2^53 in an integer column", real(9007199254740992.0), Affinity::Integer, std::nullopt},
      {"whole real in a real column", real(7.0), Affinity::Real, integer(7)},
      {"whole real past six bytes in a real column", real(140737488355328.0), Affinity::Real, std::nullopt},
      {"integer in a real column", integer(140737488355327LL), Affinity::Real, integer(140737488355327LL)},
      {"integer past six bytes in a real column", integer(-140737488355329LL), Affinity::Real, std::nullopt},
      {"not a number", real(std::nan("")), Affinity::Real, std::nullopt},
      {"infinity", real(HUGE_VAL), Affinity::Integer, std::nullopt},
      {"a value that could not be read", bytes(Value::Unreadable, {}), Affinity::Text, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Value> got = pages::storedValue(c.value, c.affinity);
    ASSERT_EQ(got.has_value(), c.stored.has_value());
    if (got) {
      EXPECT_TRUE(*got == *c.stored);
    }
  }
}

// Runs whose row ids overlap make no tree: the table is left empty, every
// page written for it goes on the file's freelist, and the file stays sound
// for the engine to write the rows itself. A row id not above the last of
// its run is refused as it comes.
TEST(TreeWriter, RunsThatOverlapAreRefusedAndTheirPagesFreed) {
  auto dir = testenv::scratch();
  const QString path = dir->filePath(QStringLiteral("pages.db"));
  makeFile(path, 512, 0);
  {
    std::unique_ptr<pages::PageFile> file = pages::PageFile::open(path);
    ASSERT_TRUE(file);
    pages::TableTree table(*file, rootOf(path, "T"));
    std::string record;
    const Value text = bytes(Value::Text, QByteArray(900, 'q'));  // spills: overflow pages are freed too
    pages::appendRecord({&text, &text, &text, &text}, record);
    table.startRun();
    for (qint64 id = 1; id <= 30; ++id) ASSERT_TRUE(table.add(id, record));
    EXPECT_FALSE(table.add(30, record));
    EXPECT_FALSE(table.add(3, record));
    table.startRun();
    for (qint64 id = 30; id <= 32; ++id) ASSERT_TRUE(table.add(id, record));
    EXPECT_FALSE(table.finish());
    file->close();
  }
  EXPECT_EQ(query(path, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
  EXPECT_EQ(query(path, QStringLiteral("SELECT count(*) FROM T")), QStringList{QStringLiteral("0")});
  const QStringList freed = query(path, QStringLiteral("PRAGMA freelist_count"));
  ASSERT_EQ(freed.size(), 1);
  EXPECT_GT(freed.front().toInt(), 33 * 7);  // more than one page of the freelist holds
  // The engine writes into the file as its own, on the pages freed.
  const QStringList pagesBefore = query(path, QStringLiteral("PRAGMA page_count"));
  {
    sqlite3* db = openFile(path);
    exec(db, QStringLiteral("INSERT INTO T (a) VALUES (zeroblob(3000))"));
    sqlite3_close(db);
  }
  EXPECT_EQ(query(path, QStringLiteral("PRAGMA page_count")), pagesBefore);
  EXPECT_EQ(query(path, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
}

// The pages are written only into a file of the shape they are made for:
// one the engine made fresh, in rollback mode, with no free pages and no
// auto-vacuum. Any other is left to the engine.
TEST(TreeWriter, OnlyAFreshFileOfTheFormatWrittenIsOpened) {
  const std::pair<const char*, const char*> cases[] = {
      {"a fresh file", ""},
      {"write-ahead log", "PRAGMA journal_mode = WAL;"},
      {"auto-vacuum", "PRAGMA auto_vacuum = FULL;"},
      {"free pages", "CREATE TABLE Gone (x); INSERT INTO Gone VALUES (zeroblob(5000)); DROP TABLE Gone;"},
      {"UTF-16", "PRAGMA encoding = 'UTF-16le';"},
      {"older record format", "PRAGMA legacy_file_format = ON;"},
  };
  for (const auto& [what, sql] : cases) {
    SCOPED_TRACE(what);
    auto dir = testenv::scratch();
    const QString path = dir->filePath(QStringLiteral("f.db"));
    sqlite3* db = openFile(path);
    exec(db, QStringLiteral("PRAGMA page_size = 512;") + QLatin1String(sql) + QStringLiteral("CREATE TABLE T (a, b, c, d);"));
    sqlite3_close(db);
    const bool fresh = std::strcmp(sql, "") == 0;
    if (std::strstr(sql, "legacy_file_format")) {
      // This engine makes every new file in the newer format whatever it is told: the header is changed by hand.
      QByteArray head = testenv::readFile(path);
      head[47] = 1;
      testenv::writeFile(path, head);
    }
    EXPECT_EQ(bool(pages::PageFile::open(path)), fresh);
  }
  auto dir = testenv::scratch();
  const QString cut = dir->filePath(QStringLiteral("cut.db"));
  makeFile(cut, 512, 0);
  QByteArray bytes = testenv::readFile(cut);
  testenv::writeFile(cut, bytes.left(bytes.size() - 512));
  EXPECT_FALSE(pages::PageFile::open(cut)) << "a page count that is not the file's size";
}

// A write the disk refuses ends the writing with a StoreError that says the
// disk is full and names the file.
TEST(TreeWriter, AFullDiskIsSaidAndNamesTheFile) {
  auto dir = testenv::scratch();
  const QString path = dir->filePath(QStringLiteral("pages.db"));
  makeFile(path, 4096, 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  int number = 0;
  QString said;
  try {
    std::unique_ptr<pages::PageFile> file = pages::PageFile::open(path);
    ASSERT_TRUE(file);
    rlimit small = before;
    small.rlim_cur = rlim_t(QFile(path).size() + 64 * 1024);
    setrlimit(RLIMIT_FSIZE, &small);
    pages::TableTree table(*file, rootOf(path, "T"));
    std::string record;
    const Value text = bytes(Value::Text, QByteArray(300, 'q'));
    pages::appendRecord({&text}, record);
    table.startRun();
    for (qint64 id = 1; id <= 20000; ++id) table.add(id, record);
    table.finish();
    file->close();
  } catch (const StoreError& e) {
    number = e.number();
    said = e.description();
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(number, errGeneric + SQLITE_FULL);
  EXPECT_EQ(said, QStringLiteral("The disk is full: no more can be written to '%1'.").arg(path));
}
