// Save writes into an item's row only the columns whose text the window
// changed: a field shown and left as it was keeps its stored value byte for
// byte, whatever it holds (a text another program stored in another
// encoding, spaces the window would have trimmed, a date in another form).
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace vel::certs {

// The most characters a text box of the windows holds (a line box's limit):
// a stored text longer than that is shown by its start only, and a box left
// as it was shows that start, not a change.
inline constexpr qsizetype kBoxCharacters = 32767;
// The text as a box shows it.
inline QString asBoxShows(const QString& text) { return text.left(kBoxCharacters); }

// True when the text now differs from the text the window showed at opening
// (nullopt: the window showed none, as for a new item).
template <class Texts>
bool textChanged(const std::optional<Texts>& shown, const Texts& now, QString Texts::*field) {
  return !shown || (*shown).*field != now.*field;
}

// One column of a row Save writes: the column's name (the program's own),
// the value Save stores there, and whether the window changed it (a column
// that is no field the window shows counts as changed). A save keeps one
// list of these, so that a column, its value and its mark cannot fall out
// of step.
struct ColumnWrite {
  const char* column;
  QVariant value;
  bool changed;
};
using RowWrite = std::vector<ColumnWrite>;

// Writes into the row of the table with that row id the values of the
// columns marked changed. Returns the number of rows found with that id (0
// when it is gone), whether or not any column had to be written.
int updateChanged(store::Database& db, const QString& table, const RowWrite& row, qint64 rowId);

// Adds a row to the table holding every column's value (a new item: every
// column is written, whatever its mark).
void insertRow(store::Database& db, const QString& table, const RowWrite& row);

}  // namespace vel::certs
