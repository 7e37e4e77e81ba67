/*
 * Builds and reads back customer databases for tests. Rows go in by column position, with each
 * table's field names read from the database itself. They come back as counts, as one column, or
 * as each cell's storage class and hex bytes. The item factories return value lists in each
 * table's column order, and CustomerDb chains them, opening the file afresh on each call and
 * writing an item with its readings in one transaction. leaveHotJournal stages a commit cut off
 * half-way: it copies the database and its journal while a transaction is still open, then swaps
 * the copies in after the rollback.
 */
#include "tests/support/customer_db.h"

#include "app/core/datafiles.h"
#include "app/core/password_hash.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/store/schema.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace testdb {

QString customerDbPath(const QString& folder) { return vel::pathIn(folder, QString::fromLatin1(vel::kCustomerDb)); }

store::DatabasePtr createEmpty(const QString& path) {
  store::DatabasePtr db = store::Database::create(path);
  for (const store::TableDef& t : store::customerTables()) store::createTable(*db, t);
  return db;
}

void addRows(store::Database& db, const QString& table, const QList<QVariantList>& rows) {
  // Value i goes to the table's field i in declared order, so a row of three values fills only the
  // first three columns. All rows share one transaction, which is committed only after the last
  // insert.
  const QStringList fields = db.fieldNames(table);
  store::Transaction tx(db);
  for (const QVariantList& values : rows) {
    QStringList cols, marks;
    store::Params p;
    for (int i = 0; i < values.size(); ++i) {
      cols << store::quoteName(fields[i]);
      marks << QStringLiteral("?");
      p.push_back(values[i]);
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(store::quoteName(table), cols.join(','), marks.join(',')),
               p);
  }
  tx.commit();
}

// 20 milliseconds, after which a call that meets a locked file fails instead of waiting.
void shortBusyWait(store::Database& db) { sqlite3_busy_timeout(db.handle(), 20); }

void addOwnTrigger(store::Database& db, const QString& createTrigger) {
  int on = 0;
  // on reports the setting after the change; if it is not 1, the trigger made next would never
  // fire, so the test stops here with an error.
  if (sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on) != SQLITE_OK || on != 1)
    throw store::StoreError(store::errGeneric, QStringLiteral("Triggers could not be turned on for the test."));
  db.execute(createTrigger);
}

void leaveHotJournal(const QString& path, const QString& password) {
  const QString journal = path + QStringLiteral("-journal");
  const QString torn = path + QStringLiteral(".torn");
  {
    store::DatabasePtr db = store::Database::open(path, password);
    // A small page cache spills the changed pages into the file itself
    // before the commit, as a long transaction does.
    db->execute(QStringLiteral("PRAGMA cache_size=8"));
    // Everything below runs in one open transaction: the file itself is overwritten while the
    // journal beside it keeps the original pages.
    db->beginTransaction();
    for (const QString& table : db->tableNames()) db->execute(QStringLiteral("DELETE FROM %1").arg(store::quoteName(table)));
    db->execute(QStringLiteral("CREATE TABLE TornSpill (b BLOB)"));
    // 200 blobs of 4000 bytes each, far beyond eight cached pages, force the changed pages out
    // into the file.
    for (int i = 0; i < 200; ++i) db->execute(QStringLiteral("INSERT INTO TornSpill VALUES (zeroblob(4000))"));
    // The state a crash at this moment leaves on the disk.
    QFile::remove(torn);
    QFile::remove(torn + QStringLiteral("-journal"));
    // The copies are made while the transaction is still open, so the torn file is paired with the
    // journal that can undo it.
    if (!QFile::copy(path, torn) || !QFile::copy(journal, torn + QStringLiteral("-journal")))
      throw std::runtime_error("leaveHotJournal: the files could not be copied");
    // The rollback restores the real file, and the connection's scope ends before any file is
    // moved.
    db->rollback();
  }
  // The torn copies take the database's name and its journal's name, path plus -journal.
  QFile::remove(path);
  QFile::rename(torn, path);
  QFile::rename(torn + QStringLiteral("-journal"), journal);
}

void addRows(const QString& dbPath, const QString& table, const QList<QVariantList>& rows) {
  // No password is given to open here.
  store::DatabasePtr db = store::Database::open(dbPath);
  addRows(*db, table, rows);
}

int count(store::Database& db, const QString& table, const QString& where, const store::Params& p) {
  // The condition is pasted in after WHERE and its ? marks are bound from p; an empty condition
  // counts every row.
  return db
      .scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                  .arg(store::quoteName(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
              p)
      .toInt();
}

QStringList column(store::Database& db, const QString& table, const QString& field, const QString& where,
                   const QString& orderBy) {
  // Unlike count, the condition and the order are pasted in as text with nothing bound, and
  // orderBy goes in unquoted, so it may be an expression.
  auto rs = db.openQuery(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                             .arg(store::quoteName(field), store::quoteName(table),
                                  where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, orderBy));
  QStringList out;
  while (!rs->eof()) {
    out << rs->text(0);
    rs->moveNext();
  }
  return out;
}

QString tableBytes(store::Database& db, const QString& table, const QString& where, const store::Params& p) {
  QStringList cells;
  for (const QString& f : db.fieldNames(table))
    cells << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(store::quoteName(f));
  auto rs = db.openQuery(QStringLiteral("SELECT rowid || ' ' || %1 FROM %2%3 ORDER BY rowid")
                             .arg(cells.join(QStringLiteral(" || ' ' || ")), store::quoteName(table),
                                  where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                         p);
  QStringList out;
  for (; !rs->eof(); rs->moveNext()) out << rs->text(0);
  return out.join(QLatin1Char('\n'));
}

// Each factory lists every column of its table in order, with unused text columns holding a single
// space; the number comes first in Masters and gauge rows and second in instrument rows, which is
// where CustomerDb looks for it.
QVariantList master(const QVariant& num, const QVariant& item, const QVariant& proc, const QVariant& freq,
                    const QVariant& lastTest, const QVariant& status) {
  return {num, item, "Std", proc, " ", " ", " ", freq, lastTest, status, " "};
}
QVariantList master(const QString& num, const QVariant& freq, const QString& status) {
  return master(num, "Cal item", "P1", freq, "01/01/2024", status);
}

QVariantList gauge(const QString& num, const QVariant& freq, const QVariant& date, const QVariant& status,
                   const QVariant& item) {
  return {num, "Dep", "User", item, "P1", "Std", "mm", freq, "10", "1", "0.9", "1.1", "1", " ", date, status};
}
QVariantList gauge(const QString& num, const QVariant& freq) {
  return gauge(num, freq, "01/01/2024", "FIT FOR USE", "Cal item");
}

QVariantList instrument(const QString& num, const QVariant& dept, const QVariant& freq, const QVariant& date,
                        const QVariant& status, const QVariant& user) {
  return {"Caliper", num, "Fmt", "Make", "P1", dept, user, "Std", freq, " ", date, status};
}
QVariantList instrument(const QString& num, const QVariant& freq) {
  return instrument(num, "Dep", freq, "01/01/2024", "FIT FOR USE", "User");
}

QVariantList gaugeReading(const QString& num, int gridNum, const QString& lead) {
  return {num, gridNum, "01/01/2024", lead, "0.9000", "1.0000", "0.9000", "1.0000", "0.9000"};
}
QVariantList instrumentReading(const QString& num, int page, int gridNum, double one) {
  return {num, page, QVariant(), gridNum, "01/01/2024", one, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0};
}

CustomerDb::CustomerDb(const QString& folder) : path_(customerDbPath(folder)) {
  // An existing file is kept as it is, rows and all; only a missing one is made, from the
  // template, after its folder is created.
  if (QFile::exists(path_)) return;
  QDir().mkpath(folder);
  vel::copyTemplate(vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kTemplateDb)), path_);
}

CustomerDb& CustomerDb::master(const QVariantList& row) {
  addRows(path_, QStringLiteral("Masters"), {row});
  return *this;
}

CustomerDb& CustomerDb::gauge(const QVariantList& row, int readings) {
  // gauge(gauge("G-1", 12), 3) writes one FixedGauges row and GaugeSave rows for G-1 with GridNum
  // 1, 2 and 3; readings 0 adds only the item.
  store::DatabasePtr db = store::Database::open(path_);
  store::Transaction tx(*db);
  addRows(*db, QStringLiteral("FixedGauges"), {row});
  QList<QVariantList> rows;
  for (int g = 1; g <= readings; ++g) rows << gaugeReading(row.value(0).toString(), g);
  addRows(*db, QStringLiteral("GaugeSave"), rows);
  tx.commit();
  return *this;
}

CustomerDb& CustomerDb::instrument(const QVariantList& row, int pages, int rowsPerPage) {
  store::DatabasePtr db = store::Database::open(path_);
  store::Transaction tx(*db);
  addRows(*db, QStringLiteral("Instruments"), {row});
  QList<QVariantList> rows;
  for (int page = 1; page <= pages; ++page)
    for (int g = 1; g <= rowsPerPage; ++g) rows << instrumentReading(row.value(1).toString(), page, g);
  addRows(*db, QStringLiteral("InstrumentSave"), rows);
  tx.commit();
  return *this;
}

void addUser(const QString& user, const QString& password, const QVariant& level) {
  // The password database in the program folder is opened with the key from settings, and only the
  // password's hash is stored.
  store::DatabasePtr db =
      store::Database::open(vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kPasswordDb)),
                            vel::settings::passwordDbKey());
  db->execute(QStringLiteral("INSERT INTO Passwords (User, Password, Level) VALUES (?, ?, ?)"),
              {user, vel::hashPassword(password), level});
}

void OpenCustomerDb::SetUp() {
  // Fresh's setup runs first, so the database opened is the fresh program folder's; db()
  // dereferences dbData without a check, so the assertion stops the case when nothing was opened.
  testenv::Fresh::SetUp();
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
}

store::Database& OpenCustomerDb::db() { return *vel::state().dbData; }

}  // namespace testdb
