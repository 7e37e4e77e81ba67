#include "admin/customer_db.h"

#include "app/core/datafiles.h"
#include "app/core/shared_state.h"
#include "app/store/database.h"

namespace vel::admin {

bool isCustomerDatabase(const QString& path, QString* why) {
  auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return false;
  };
  try {
    auto db = store::Database::open(path, QString(), true);
    for (const char* table : {"Masters", "FixedGauges", "GaugeSave", "Instruments", "InstrumentSave"})
      if (!db->tableExists(QString::fromLatin1(table)))
        return fail(QStringLiteral("'%1' is not a customer database: it has no table %2.")
                        .arg(path, QString::fromLatin1(table)));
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
  Globals::dbData = store::Database::open(pathIn(folder, QString::fromLatin1(kCustomerDb)));
  EnsureListTables();
}

}  // namespace vel::admin
