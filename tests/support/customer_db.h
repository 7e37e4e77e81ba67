// Customer databases for tests: rows added by column position, the item rows
// of the three kinds with their reading rows, counts and columns read back,
// users in the password database, and a fixture with the program folder's
// customer database open in dbData.
#pragma once

#include "app/store/database.h"
#include "tests/support/test_env.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace testdb {

// The customer database of a folder (the program folder by default).
QString customerDbPath(const QString& folder = testenv::home());

// A new customer database at path with every table of the schema and no
// rows (no template and no program folder involved).
store::DatabasePtr createEmpty(const QString& path);

// Adds rows to a table, the values in column order (missing trailing values
// Null), in one transaction.
void addRows(store::Database& db, const QString& table, const QList<QVariantList>& rows);
void addRows(const QString& dbPath, const QString& table, const QList<QVariantList>& rows);
inline void addRow(store::Database& db, const QString& table, const QVariantList& values) {
  addRows(db, table, {values});
}

int count(store::Database& db, const QString& table, const QString& where = QString(), const store::Params& p = {});
// The values of one column, in table order (or the given order).
QStringList column(store::Database& db, const QString& table, const QString& field, const QString& where = QString(),
                   const QString& orderBy = QStringLiteral("rowid"));
// Every row of a table (or those the condition keeps) byte for byte: its
// row id and each column's storage class and bytes, in row id order, one
// line a row; for telling that no row changed.
QString tableBytes(store::Database& db, const QString& table, const QString& where = QString(),
                   const store::Params& p = {});

// Item rows with the fields the lists and commands look at.
QVariantList master(const QVariant& num, const QVariant& item, const QVariant& proc, const QVariant& freq,
                    const QVariant& lastTest, const QVariant& status = "FIT FOR USE");
// Calibration item "Cal item", procedure "P1", last test 01/01/2024.
QVariantList master(const QString& num, const QVariant& freq, const QString& status = "FIT FOR USE");
QVariantList gauge(const QString& num, const QVariant& freq, const QVariant& date,
                   const QVariant& status = "FIT FOR USE", const QVariant& item = "Plug");
// Calibration item "Cal item", date 01/01/2024.
QVariantList gauge(const QString& num, const QVariant& freq);
QVariantList instrument(const QString& num, const QVariant& dept, const QVariant& freq, const QVariant& date,
                        const QVariant& status = "FIT FOR USE", const QVariant& user = "Ann");
// Department "Dep", user "User", date 01/01/2024.
QVariantList instrument(const QString& num, const QVariant& freq);
QVariantList gaugeReading(const QString& num, int gridNum, const QString& lead = "1.0000");
QVariantList instrumentReading(const QString& num, int page, int gridNum, double one = 1.0);

// A customer database built item by item, each with its reading rows in
// one call: CustomerDb().gauge(gauge("G-1", 12), 3).
class CustomerDb {
 public:
  // The folder's customer database, made from the program folder's
  // template when it is missing.
  explicit CustomerDb(const QString& folder = testenv::home());
  const QString& path() const { return path_; }

  CustomerDb& master(const QVariantList& row);
  // Reading rows GridNum 1 to readings.
  CustomerDb& gauge(const QVariantList& row, int readings = 0);
  // Reading rows GridNum 1 to rowsPerPage on pages 1 to pages.
  CustomerDb& instrument(const QVariantList& row, int pages = 0, int rowsPerPage = 1);

 private:
  QString path_;
};

// Leaves the database at path as a commit cut off half-way leaves it: its
// tables torn (every row deleted and a large table half written into the
// file) with the journal beside it that holds the rows as they were. Once
// the journal is rolled back the file is exactly as it was before.
void leaveHotJournal(const QString& path, const QString& password = QString());

// The busy wait of a connection cut short, so that a locked file is met at
// once rather than after the program's wait.
void shortBusyWait(store::Database& db);

// Makes a trigger on the connection (the statement given) and lets that
// connection run triggers, which the program's connections never do: the
// test's own way to make a write fail half-way.
void addOwnTrigger(store::Database& db, const QString& createTrigger);

// A user of the password database, with the password's hash.
void addUser(const QString& user, const QString& password, const QVariant& level);

// testenv::Fresh with the program folder's customer database open in dbData.
class OpenCustomerDb : public testenv::Fresh {
 protected:
  void SetUp() override;
  store::Database& db();
};

}  // namespace testdb
