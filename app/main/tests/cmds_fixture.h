// Test helpers for the item commands: a fresh customer database in the
// program folder, opened into dbData, and rows added by column position.
#pragma once

#include "app/core/datafiles.h"
#include "app/main/tests/mainwin_fixture.h"
#include "app/core/shared_state.h"
#include "app/store/database.h"
#include "tests/support/test_env.h"

#include <QVariantList>

namespace cmdstest {

// Adds one row, the values in column order (missing trailing values Null).
inline void addRow(store::Database& db, const QString& table, const QVariantList& values) {
  mainwintest::addRows(db.path(), table, {values});
}

inline int count(store::Database& db, const QString& table, const QString& where = QString(),
                 const store::Params& p = {}) {
  return db
      .scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                  .arg(store::quoteName(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
              p)
      .toInt();
}

// The values of one column, in table order (or the given order).
inline QStringList column(store::Database& db, const QString& table, const QString& field,
                          const QString& where = QString(), const QString& orderBy = QStringLiteral("rowid")) {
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

// A master, gauge or instrument row with the fields the commands look at.
inline QVariantList master(const QString& num, const QVariant& freq, const QString& status = "FIT FOR USE") {
  return {num, "Cal item", "Std", "P1", " ", " ", " ", freq, "01/01/2024", status, " "};
}
inline QVariantList gauge(const QString& num, const QVariant& freq) {
  return {num, "Dep", "User", "Cal item", "P1", "Std", "mm", freq, "10", "1", "0.9", "1.1", "1", " ", "01/01/2024",
          "FIT FOR USE"};
}
inline QVariantList instrument(const QString& num, const QVariant& freq) {
  return {"Caliper", num, "Fmt", "Make", "P1", "Dep", "User", "Std", freq, " ", "01/01/2024", "FIT FOR USE"};
}
inline QVariantList gaugeReading(const QString& num, int gridNum, const QString& lead = "1.0000") {
  return {num, gridNum, "01/01/2024", lead, "0.9000", "1.0000", "0.9000", "1.0000", "0.9000"};
}
inline QVariantList instrumentReading(const QString& num, int page, int gridNum, double one = 1.0) {
  return {num, page, QVariant(), gridNum, "01/01/2024", one, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0};
}

// testenv::Fresh with the program folder's customer database open in dbData.
class CustomerDb : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    vel::OpenCustomerDatabase();
    ASSERT_TRUE(Globals::dbData);
  }
  store::Database& db() { return *Globals::dbData; }
};

}  // namespace cmdstest
