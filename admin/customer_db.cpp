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
  if (lines.size() > kShown) text += QStringLiteral("\n(and %1 more lines)").arg(lines.size() - kShown);
  return text;
}

bool isCustomerDatabase(const QString& path, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  try {
    auto db = store::Database::open(path, QString(), true);
    store::checkCustomerDatabase(*db);
    QStringList problems;
    store::Statement check(*db, QStringLiteral("PRAGMA quick_check"));
    while (check.step()) problems << check.text(0);
    if (problems != QStringList{QStringLiteral("ok")})
      return fail(QStringLiteral("'%1' is damaged: %2").arg(path, fewLines(problems.join(QLatin1Char('\n')))));
  } catch (const store::StoreError& e) {
    return fail(e.description());
  }
  return true;
}

void closeCustomerDatabase() {
  if (vel::state().dbData) vel::state().dbData->close();
  vel::state().dbData.reset();
}

void openCustomerDatabaseIn(const QString& folder) {
  closeCustomerDatabase();
  store::DatabasePtr db = store::Database::openForStation(pathIn(folder, QString::fromLatin1(kCustomerDb)));
  // Nothing is written into a file that is no customer database.
  store::checkCustomerDatabase(*db);
  upgradeCustomerDatabase(*db);
  vel::state().dbData = std::move(db);
  EnsureListTables();
}

}  // namespace vel::admin
