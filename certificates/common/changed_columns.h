// Save writes into an item's row only the columns whose text the window
// changed: a field shown and left as it was keeps its stored value byte for
// byte, whatever it holds (a text another program stored in another
// encoding, spaces the window would have trimmed, a date in another form).
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <span>

namespace vel::certs {

// True when the text now differs from the text the window showed at opening
// (nullopt: the window showed none, as for a new item).
template <class Texts>
bool textChanged(const std::optional<Texts>& shown, const Texts& now, QString Texts::*field) {
  return !shown || (*shown).*field != now.*field;
}

// Writes into the row of the table with that row id the values of the
// columns marked changed (columns, values and changed run in step; a column
// that is no field the window shows counts as changed). Returns the number
// of rows found with that id (0 when it is gone), whether or not any column
// had to be written. Table and column names are the program's own.
int updateChanged(store::Database& db, const QString& table, std::span<const char* const> columns,
                  const store::Params& values, std::span<const bool> changed, qint64 rowId);

}  // namespace vel::certs
