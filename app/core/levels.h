// The user levels, the mark of items entered in user-entry mode and what each
// level may do: what the windows look at before they let a user add, change
// or delete.
#pragma once

#include <QString>

namespace vel::logon {

inline constexpr const char* kAdministrator = "Administrator";
inline constexpr const char* kUser = "User";

}  // namespace vel::logon

namespace vel::cmds {

// The user-entry prefix: the first four characters are exactly "[X]-".
inline constexpr const char* kUserEntryPrefix = "[X]-";
inline bool hasUserEntryPrefix(const QString& number) {
  return number.startsWith(QLatin1String(kUserEntryPrefix), Qt::CaseSensitive);
}

// What a command does for a level.
enum class Gate { Proceed, Refuse, Stop };

// Add: refused at the "User" level outside user-entry mode.
Gate addGate(const QString& level, bool xItemMode);
// Edit / View: nothing happens on an empty selected number.
Gate editGate(const QString& selectedNumber);
// Delete: the "User" level may delete only items carrying the prefix.
Gate deleteGate(const QString& level, const QString& currentNumber);
// Options: refused at "User", opened at "Administrator", nothing otherwise.
Gate optionsGate(const QString& level);
// Admin, History, Recycle and the archive buttons: "Administrator" only.
Gate administratorGate(const QString& level);

}  // namespace vel::cmds
