// The rules behind the main window's item commands: which item kind a list
// heading names, what each user level may do (Add, Edit / View, Delete, the
// user-entry buttons and the launchers), the "[X]-" prefix of items entered
// in user-entry mode, the reselection of a saved number in the list, and the
// deletion of an item with its reading rows.
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QStringList>

namespace vel::cmds {

// Item kinds, as the index of the item-kind tabs.
enum ItemKind : int { kNoKind = -1, kMasters = 0, kGauges = 1, kInstruments = 2 };

// The kind a heading names: its text up to the first "-", trimmed, compared
// exactly with "List of Masters" ... (list heading) or "Report on Masters" ...
// (report heading). kNoKind for any other text.
int kindOfListHeading(const QString& caption);
int kindOfReportHeading(const QString& caption);

// Tables and fields of one kind.
struct KindTables {
  const char* itemTable;     // Masters, FixedGauges, Instruments
  const char* numberField;   // InstrumentNumber, FixedGaugeNum, InstrumentNum
  const char* readingTable;  // nullptr for masters
};
const KindTables& kindTables(int kind);

// The user-entry prefix: the first four characters are exactly "[X]-".
inline constexpr const char* kUserEntryPrefix = "[X]-";
bool hasUserEntryPrefix(const QString& number);

inline constexpr const char* kAdministrator = "Administrator";
inline constexpr const char* kUser = "User";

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
DeleteQuestion deleteQuestion(int kind);
// Asks the question (OK the default), keeps the answer in iDeleteAnswer and
// returns true when it is OK.
bool confirmDelete(int kind);

// The list row to select after a save: the first of the numbers, in list
// order, that begins with the saved number without regard to case. Returns
// the index into numbers, or -1 when none does. An empty saved number
// matches the first.
int indexOfSavedNumber(const QStringList& numbers, const QString& savedNumber);

enum class DeleteOutcome { NotFound, Deleted };

// Deletes the first item of the kind whose number matches (without regard to
// case) from the item recordset, and every reading row of that number, in one
// transaction. Reading rows stay while another item of the same number is
// still in the table, since they are that item's too. Throws StoreError after
// rolling back when a step fails; the recordsets must then be reopened.
DeleteOutcome deleteItem(store::Database& db, int kind, store::Recordset* items, const QString& number);

}  // namespace vel::cmds
