#include "admin/customer_db.h"

#include "app/core/datafiles.h"
#include "app/core/shared_state.h"
#include "app/store/database.h"
#include "app/store/schema.h"

namespace vel::admin {

bool isCustomerDatabase(const QString& path, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  try {
    auto db = store::Database::open(path, QString(), true);
    store::checkCustomerDatabase(*db);
    const QString check = db->scalar(QStringLiteral("PRAGMA quick_check")).toString();
    if (check != QLatin1String("ok")) return fail(QStringLiteral("'%1' is damaged: %2").arg(path, check));
  } catch (const store::StoreError& e) {
    return fail(e.description());
  }
  return true;
}

void closeCustomerDatabase() {
  using namespace Globals;
  CloseSharedRecordsets();
  if (dbData) dbData->close();
  dbData.reset();
}

void openCustomerDatabaseIn(const QString& folder) {
  closeCustomerDatabase();
  store::DatabasePtr db = store::Database::open(pathIn(folder, QString::fromLatin1(kCustomerDb)));
  // Nothing is written into a file that is no customer database.
  store::checkCustomerDatabase(*db);
  Globals::dbData = std::move(db);
  EnsureListTables();
}

}  // namespace vel::admin
