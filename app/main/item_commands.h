// The rules behind the main window's item commands: what each user level may
// do (Add, Edit / View, Delete, the user-entry buttons and the launchers), the
// "[X]-" prefix of items entered in user-entry mode, the delete confirmation
// and the deletion of an item with its reading rows. Item kinds are those of
// the lists (app/main/itemlists.h).
#pragma once

#include "app/main/itemlists.h"
#include "app/main/logon.h"
#include "app/store/database.h"

#include <QString>
#include <QStringList>

namespace vel::cmds {

// The user-entry prefix: the first four characters are exactly "[X]-".
inline constexpr const char* kUserEntryPrefix = "[X]-";
bool hasUserEntryPrefix(const QString& number);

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

// The refusal box "Access Denied".
QString accessDeniedText();
void showAccessDenied();

// The confirmation asked before a delete: two lines and a title.
struct DeleteQuestion {
  QString firstLine;
  QString secondLine;
  QString title;
  QString prompt() const { return firstLine + QStringLiteral("\r\n") + secondLine; }
};
DeleteQuestion deleteQuestion(lists::Kind kind);
// Asks the question (OK the default), keeps the answer in iDeleteAnswer and
// returns true when it is OK.
bool confirmDelete(lists::Kind kind);

enum class DeleteOutcome { NotFound, Deleted };

// Deletes the first item of the kind whose number matches (without regard to
// case) from the item recordset, and every reading row of that number, in one
// transaction. Reading rows stay while another item of the same number is
// still in the table, since they are that item's too. Throws StoreError after
// rolling back when a step fails; the recordsets must then be reopened.
DeleteOutcome deleteItem(store::Database& db, lists::Kind kind, store::Recordset* items, const QString& number);

}  // namespace vel::cmds
