// The steps that end a certificate window's Save, the same for masters,
// fixed gauges and instruments: the list of items saved since log-on, the
// number the main window selects again, and the data-changed flag.
#pragma once

#include "app/core/program_state.h"

#include <QString>

namespace vel::certs {

// Notes an existing item saved at the "Administrator" level (exact letters)
// in its list; adding, or editing at any other level, notes nothing. A
// number saved twice is noted twice.
void noteSaved(vel::SavedList& used, const QString& number, bool editing, const QString& level);

// bDataChanged is set unless the level is exactly "User". Returns the
// number the window's result names as saved: the number box's text trimmed
// (the number as typed, without the user-entry rule), which the main window
// then selects again.
QString finishSave(const QString& numberBoxText, const QString& level);

// The box of a window opened to edit an item whose row cannot be read: a row
// gone (another user deleted it) is named as such, any other failure by its
// number and description.
QString loadFailureText(int number, const QString& description);

// The box of a page of readings that cannot be read: the window shows it
// empty and will not save it, so the stored readings stay as they are.
QString pageLoadFailureText(int number, const QString& description);

}  // namespace vel::certs
