/*
 * Checks whether a file is a customer database and opens one into the program state's dbData.
 * isCustomerDatabase first opens the file read-only and checks its tables, then runs
 * integrityProblems, which reopens it for the engine's full check and shortens the report through
 * fewLines. openCustomerDatabaseIn closes the current database before anything else, so dbData
 * stays unset whenever a later step throws.
 */
#include "admin/customer_db.h"

#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/store/schema.h"

namespace vel::admin {

QString fewLines(const QString& report) {
  constexpr int kShown = 3;
  const QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QString text = lines.mid(0, kShown).join(QLatin1Char('\n'));
  // Five non-empty report lines give the first three plus "(and 2 more lines)".
  if (lines.size() > kShown) text += QStringLiteral("\n(and %1 more lines)").arg(lines.size() - kShown);
  return text;
}

QString integrityProblems(const QString& path) {
  try {
    auto db = store::Database::open(path, QString(), true);
    const QString report = db->integrityReport();
    if (report == QLatin1String("ok")) return {};
    return QStringLiteral("'%1' is damaged: %2").arg(path, fewLines(report));
  } catch (const store::StoreError& e) {
    return e.description();
  }
}

bool isCustomerDatabase(const QString& path, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  try {
    auto db = store::Database::open(path, QString(), true);
    store::checkCustomerDatabase(*db);
  } catch (const store::StoreError& e) {
    return fail(e.description());
  }
  // The full check: every index is compared with its table, which a copy
  // torn between two commits fails.
  const QString damage = integrityProblems(path);
  if (!damage.isEmpty()) return fail(damage);
  return true;
}

void closeCustomerDatabase() {
  if (vel::state().dbData) vel::state().dbData->close();
  vel::state().dbData.reset();
}

void openCustomerDatabaseIn(const QString& folder) {
  closeCustomerDatabase();
  clearIncomingLeftover(folder);
  store::DatabasePtr db = store::Database::openForStation(pathIn(folder, QString::fromLatin1(kCustomerDb)));
  // Nothing is written into a file that is no customer database.
  store::checkCustomerDatabase(*db);
  upgradeCustomerDatabase(*db);
  // dbData is set only once the check and the upgrade have both succeeded.
  vel::state().dbData = std::move(db);
  EnsureListTables();
}

}  // namespace vel::admin
