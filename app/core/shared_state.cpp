#include "app/core/shared_state.h"

namespace Globals {

RecordsetPtr& ItemRecordset(vel::lists::Kind kind) {
  switch (kind) {
    case vel::lists::kGauges: return rsGauges;
    case vel::lists::kInstruments: return rsInstruments;
    default: return rsMasters;
  }
}

store::Database& OpenDb() {
  if (!dbData || !dbData->isOpen()) throw vel::objectNotSet();
  return *dbData;
}

void CloseSharedRecordsets() {
  for (RecordsetPtr* rs : {&rsMasters, &rsGauges, &rsGaugeSave, &rsInstruments, &rsInstrumentSave,
                           &rsInstrumentTypes, &rsMeasurementUnits, &rsDataFormats, &rsStandards, &rsStatus})
    rs->reset();
}

}  // namespace Globals
