// The log-on check without the window: the built-in log-on pairs of the
// settings, the users of the Passwords table, and what a successful log-on
// gives the main window.
#pragma once

#include "app/core/levels.h"
#include "app/store/database.h"

#include <QString>

namespace vel::logon {

enum class Way { None, AdminPair, SameWordPair, UserPair, PasswordRow };

struct Outcome {
  Way way = Way::None;
  QString level;  // "Administrator", "User" or the row's Level
  bool ok() const { return way != Way::None; }
};


// The built-in pairs, in order: the administrator pair (trimmed, any case),
// the same-word pair (trimmed, exact case, password equal to the name) and
// the user-level pair (trimmed, any case). None when no pair matches.
Outcome matchBuiltIn(const QString& user, const QString& password);

// A user of the Passwords table: the first row whose User is the name
// (userNameKey(): trimmed, letter case folded fully; an empty name matches
// no row, a row with a Null or empty name none), whose stored hash
// verifies the trimmed password and whose Level is not empty. The recordset
// is left on the row found. A name no row holds costs one verification all
// the same (verifyAgainstNoUser()). Throws StoreError when the table cannot
// be searched or read.
Outcome matchPasswordRow(store::Recordset& passwords, const QString& user, const QString& password);

// Caption of the main window's cmdEdit(1) after the log-on: "Edit" for the
// two built-in administrator pairs, "View" for every other way.
QString editCaption(const Outcome& outcome);
// "Veltranor TM - Metrology Services (" level ")".
QString windowCaption(const Outcome& outcome);
inline constexpr const char* kMainCaption = "Veltranor TM - Metrology Services";

}  // namespace vel::logon
