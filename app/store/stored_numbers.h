// Item numbers as the file stores them. The program finds, writes and
// deletes an item's row and its readings by the number's text; a number
// whose bytes are no UTF-8 text (Latin-1 "Gr\xF6\xDFe" written by another
// program) would read as replacement characters, the same for every such
// number, and two items would become one. A number stored as binary data
// equals no text, and its bytes read as text may spell another item's
// number; one stored as a whole number or a real (by a tool that declares
// the column otherwise) equals no text the program binds, so its readings
// are never found and its Delete leaves them behind; one holding a zero
// byte is compared by the engine only up to that byte. Such a file is refused at every opening and copy that takes it in,
// naming the number, rather than worked on under numbers it does not hold.
#pragma once

#include "app/store/database.h"

#include <QString>

#include <optional>
#include <string_view>

namespace store {

// The first item number of the file (schema "main") that is no text (binary
// data, a number, a zero byte, bytes that are no UTF-8), in the tables of the items,
// of their reading rows and of the studies, said for a message: the kind of
// number, its bytes, its Latin-1 reading, its table and row. nullopt when
// every number is text.
std::optional<QString> undecodableItemNumber(Database& db);
// The same for one row of one of those tables (Masters, FixedGauges,
// Instruments, ...): said when the number of the row with that id is no
// text; nullopt when it is text, or the row is gone.
std::optional<QString> undecodableNumberOfRow(Database& db, const QString& table, qint64 rowId);

}  // namespace store
