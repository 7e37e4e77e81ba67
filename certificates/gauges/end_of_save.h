// The steps that end a certificate's Save: the list of items saved since
// log-on, the number the main window selects again and the data-changed flag.
#pragma once

#include "app/core/shared_state.h"

namespace vel::certsave {

// An existing item saved at the "Administrator" level is noted in its list.
void noteSaved(Globals::SavedList& used, const QString& number, bool editing, const QString& level);
// sLastSavedNumber: the number box's text trimmed; bDataChanged unless "User".
void finishSave(const QString& numberBoxText, const QString& level);

}  // namespace vel::certsave
