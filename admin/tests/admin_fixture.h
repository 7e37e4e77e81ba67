// What the administration tests share: small customer databases with masters.
#pragma once

#include "app/store/database.h"
#include "app/store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

namespace admintest {

// A customer database in folder holding the given masters (replacing one).
inline QString makeCustomerDb(const QString& folder, const QStringList& masters) {
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/Veltranor.mdb");
  QFile::remove(path);
  store::createTemplate(path);
  auto db = store::Database::open(path);
  for (const QString& m : masters)
    db->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, Status) VALUES (?, ?)"),
                {m, QStringLiteral("FIT FOR USE")});
  return path;
}

// The master numbers of a database file, or of an open database, in order.
// Turns the customer database at `path` to a write-ahead log and adds the
// masters in a commit that stays in its "-wal" file beside it, as a writer
// that ended without a checkpoint leaves it.
inline void addMastersInLog(const QString& path, const QStringList& masters) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const QString& m : masters) {
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO Masters (InstrumentNumber, Status) VALUES (?, 'FIT FOR USE')", -1,
                                 &st, nullptr),
              SQLITE_OK);
    const QByteArray text = m.toUtf8();
    sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  sqlite3_close(raw);
  ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
}

// Makes the customer database at `path` hold a master that its index of
// master numbers lacks, as a copy torn between two commits holds one: the
// index is taken out of the schema, the row added, and the index put back
// as it was. The engine's quick check passes such a file; its full check
// names the missing row.
inline void breakMasterIndex(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  auto run = [&](const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(raw);
  };
  run("CREATE TABLE KeptIndex AS SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master "
      "WHERE name = 'ixMasters'; PRAGMA writable_schema = ON; DELETE FROM sqlite_master WHERE name = 'ixMasters'");
  run("INSERT INTO Masters (InstrumentNumber, Status) VALUES ('NOT-IN-INDEX', 'FIT FOR USE')");
  run("PRAGMA writable_schema = ON; INSERT INTO sqlite_master SELECT * FROM KeptIndex; DROP TABLE KeptIndex");
}

// Overwrites the start of one leaf page of a table (or index) of the file
// with 0xFF, as a failing disk leaves it: `where` 0 the first leaf, 1 the
// last. Returns the page, 0 when the table has no leaf.
inline int damageLeaf(const QString& path, const char* table, double where) {
  sqlite3* raw = nullptr;
  std::vector<int> leaves;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) leaves.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(raw);
  if (leaves.empty()) return 0;
  const int page = leaves[size_t(where * double(leaves.size() - 1))];
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * 4096) || f.write(QByteArray(64, char(0xFF))) != 64)
    return 0;
  return page;
}

// Every row of every table of a database file, as text, tables by name and
// rows in order: two copies of one database give the same whatever their
// bytes (a copy's header counts its own changes), and whatever marks a copy
// to the disk gave them (store::kCopyMarksTable: they name the copy).
inline QStringList contents(const QString& path) {
  auto db = store::Database::open(path, QString(), true);
  QStringList tables = db->tableNames();
  tables.removeAll(QLatin1String(store::kCopyMarksTable));
  tables.sort(Qt::CaseInsensitive);
  QStringList out;
  for (const QString& table : tables) {
    out << table;
    auto rs = db->openQuery(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteName(table)));
    for (; !rs->eof(); rs->moveNext()) {
      QStringList row;
      for (int i = 0; i < rs->fieldCount(); ++i) row << rs->value(i).toString();
      out << row.join(QLatin1Char('|'));
    }
  }
  return out;
}

inline QStringList masterNumbers(store::Database& db) {
  auto rs = db.openQuery(QStringLiteral("SELECT InstrumentNumber FROM Masters ORDER BY InstrumentNumber"));
  QStringList out;
  for (; !rs->eof(); rs->moveNext()) out << rs->text(0);
  return out;
}
inline QStringList masterNumbers(const QString& path) {
  auto db = store::Database::open(path, QString(), true);
  return masterNumbers(*db);
}

}  // namespace admintest
