// The numbers and descriptions of the program's own trapped errors (those
// that do not come from the store or the printer with a number of their own),
// shared by every window that shows the "Number / Description" box.
#pragma once

#include "app/store/database.h"

#include <QString>

namespace vel {

inline constexpr int kErrInvalidArgument = 5;   // "Invalid procedure call or argument"
inline constexpr int kErrTypeMismatch = 13;     // "Type mismatch"
inline constexpr int kErrObjectNotSet = 91;     // no database or recordset to work on
inline constexpr int kErrInvalidNull = 94;      // "Invalid use of Null"
inline constexpr int kErrPrinter = 482;         // a failure of the printer
inline constexpr int kErrDiskFull = 61;         // a file could not be written: its disk is full

// True for a system error number (errno) that means the disk has no room
// left: the disk full, the user's quota reached, or a file grown past what
// the system lets one file be.
bool isDiskFull(int systemError);

// A reason (the engine's or the system's words, which may end without a
// full stop) as a sentence of its own, so that what the box says next
// starts a sentence of its own.
QString asSentence(const QString& reason);

// The description the program gives a number of its own.
QString errorDescription(int number);

// Error 91 with its own description, or with the given one.
store::StoreError objectNotSet(const QString& description = QString());

}  // namespace vel
