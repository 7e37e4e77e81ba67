// The main window's item commands without the window: the delete
// confirmation and the deletion of an item with its reading rows. What each
// level may do is in app/core/levels.h.
#pragma once

#include "app/core/items.h"
#include "app/core/levels.h"
#include "app/ui/access_denied.h"
#include "app/store/database.h"

#include <QString>
#include <QStringList>

namespace vel::cmds {

// The confirmation asked before a delete: two lines and a title.
struct DeleteQuestion {
  QString firstLine;
  QString secondLine;
  QString title;
  QString prompt() const { return firstLine + QStringLiteral("\r\n") + secondLine; }
};
DeleteQuestion deleteQuestion(lists::Kind kind);
// Asks the question (OK the default) and returns true when it is answered OK.
bool confirmDelete(lists::Kind kind);

enum class DeleteOutcome { NotFound, Deleted, NotUserItem };

// Deletes an item of the kind from its table, and its reading rows
// (lists::ownReadingRows() of its number as stored, blanks included), in one
// transaction: the item of rowId when given (NotFound when that row is gone
// or no longer carries the number), else the first item whose number
// matches (without regard to case). Reading rows stay while another item of
// the very same number is still in the table, since they are that item's
// too. An item whose stored number is no text (binary data, a zero byte,
// bytes that are no UTF-8) is refused (StoreError errUnrecognizedFormat,
// naming the number), nothing deleted. With userItemsOnly (the "User" level) the stored number must
// begin with the user-entry prefix exactly as written, letter case included
// (NotUserItem, nothing deleted, otherwise). Throws StoreError after rolling
// back when a step fails.
DeleteOutcome deleteItem(store::Database& db, lists::Kind kind, const QString& number, qint64 rowId = 0,
                         bool userItemsOnly = false);

}  // namespace vel::cmds
