// A stored text as a window shows it. A window shows a text without the
// blanks at either end (QString::trimmed()), and the customer tables compare
// texts without regard to the case of the letters A to Z (their NOCASE
// collation): "MISSING ", " missing" and "MISSING" are one status on the
// screen, so a list or a count that groups texts groups them so too.
#pragma once

#include <QString>

#include <string_view>

namespace vel::fmt {

// Every character QString::trimmed() removes from the ends of a text, as one
// text: the second argument of the engine's trim(X, Y), bound as a value.
const QString& shownBlanks();
// A column's text as the window shows it, in SQL: "trim(<column>, ?)", whose
// one parameter takes shownBlanks(). Compare it with "= ? COLLATE NOCASE",
// the column's own rule, which the function's result no longer carries.
QString shownColumnSql(const QString& quotedColumn);
// The text as shown (trimmed), letters A to Z folded to lower case: two
// texts are one shown text when their keys are equal.
QString shownKey(const QString& text);
bool sameShownText(const QString& a, const QString& b);

// The most characters a list shows of one text (a grid's cell, a list's
// entry): a longer text shows its start and then an ellipsis, so that a
// stored value of any length is laid out in no time; the value itself stays
// whole.
inline constexpr qsizetype kShownCharacters = 1000;
// The text as a list shows it: whole up to kShownCharacters characters,
// else its start (never half a surrogate pair) followed by "\u2026".
QString shownStart(const QString& text);
// The same of a text in UTF-8, decoding no more than the start shown, as it
// is stored (store::storedText(): a byte order mark at its start is kept).
QString shownStart(std::string_view utf8);

}  // namespace vel::fmt
