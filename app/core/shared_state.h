// The recordsets whose current row is the item chosen in the main list, and
// the number saved last. Everything else program-wide is in the one state
// object (app/core/program_state.h). One thread: nothing here is locked.
#pragma once

#include "app/core/items.h"
#include "app/store/database.h"

#include <QString>

#include <memory>

namespace Globals {

using RecordsetPtr = std::unique_ptr<store::Recordset>;

// The recordsets of the item lists, on the open customer database.
inline RecordsetPtr rsMasters;
inline RecordsetPtr rsGauges;
inline RecordsetPtr rsInstruments;

// The number of the item saved last.
inline QString sLastSavedNumber;

// The shared recordset of a kind's items: rsMasters, rsGauges or
// rsInstruments.
RecordsetPtr& ItemRecordset(vel::lists::Kind kind);

// Closes every shared recordset (before the database they stand on goes).
void CloseSharedRecordsets();

}  // namespace Globals
