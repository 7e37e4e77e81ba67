/*
 * Returns the shared customer database only while it is open, else throws, and resets each shared
 * recordset so none outlives it.
 */
#include "app/core/shared_state.h"

namespace Globals {

store::Database& OpenDb() {
  if (!dbData || !dbData->isOpen()) throw vel::objectNotSet();
  return *dbData;
}

void CloseSharedRecordsets() {
  for (RecordsetPtr* rs : {&rsGaugeSave, &rsInstrumentSave, &rsInstrumentTypes, &rsMeasurementUnits, &rsDataFormats,
                           &rsStandards, &rsStatus})
    rs->reset();
}

}  // namespace Globals
