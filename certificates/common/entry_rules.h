// How the master and gauge windows take what is typed into their fields:
// readings and limits as "0.0000", dates as "dd/MM/yyyy" and the date
// cells' check.
#pragma once

#include <QString>

namespace vel::certs {

inline constexpr const char* kEmptyReading = "0000.0000";
inline constexpr const char* kDeleteMark = "0";

// A number rewritten with exactly four decimals ("-.25" -> "-0.2500");
// any other text, the empty one included, and a number beyond the largest
// double ("1e999"), come back unchanged.
QString formatReading(const QString& text);
// A date rewritten as "dd/MM/yyyy" ("1/2/2003" -> "01/02/2003"); any other
// text (the delete mark "0", "00/00/0000", blanks) comes back unchanged.
QString formatDate(const QString& text);
// A real date in day / month / year order.
bool isValidDate(const QString& text);
// What a date cell of a reading row accepts on leaving: the delete mark "0"
// or a real date. "00/00/0000" and an empty cell are refused.
bool dateCellAccepts(const QString& text);

// The date cell's refusal, and the master window's last-test refusal.
QString dateCellErrorText();
QString lastTestErrorText();
inline constexpr const char* kDateErrorTitle = "Date Error";

// A Save refused by a field check: the box to show and the field (an enum
// value of the window's field list) that gets the focus.
struct Refusal {
  int field = 0;
  QString message;
  QString title;
};

}  // namespace vel::certs
