#include "app/core/shared_state.h"

namespace Globals {

RecordsetPtr& ItemRecordset(vel::lists::Kind kind) {
  switch (kind) {
    case vel::lists::kGauges: return rsGauges;
    case vel::lists::kInstruments: return rsInstruments;
    default: return rsMasters;
  }
}

void CloseSharedRecordsets() {
  for (RecordsetPtr* rs : {&rsMasters, &rsGauges, &rsInstruments}) rs->reset();
}

}  // namespace Globals
