// An instrument's page of readings without the window: thirty rows of a
// label, a date, five readings, their mean and their range, all held as
// text; the five-row blocks the window shows; the row labels an instrument
// type gives.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

namespace vel::inst {

inline constexpr int kRows = 30;
inline constexpr int kVisibleRows = 5;
inline constexpr int kBlocks = 6;
inline constexpr int kPages = 10;

// Columns of a page row, numbered as the window numbers them.
enum Col { cLabel = 1, cDate = 2, cOne = 3, cFive = 7, cMean = 8, cRange = 9 };
inline constexpr int kCols = 9;

// Rows 1 to 30, columns 1 to 9 (index 0 of each is unused).
class PageGrid {
 public:
  QString& at(int row, int col) { return cells_[size_t(row)][size_t(col)]; }
  const QString& at(int row, int col) const { return cells_[size_t(row)][size_t(col)]; }
  // Empties columns from..9 of every row.
  void clear(int fromCol = cLabel);
  void setLabels(const QStringList& labels);  // 30 labels into column 1

 private:
  std::array<std::array<QString, kCols + 1>, kRows + 1> cells_{};
};

// The page row of visible row i (0 to 4) in block b (1 to 6).
inline int pageRow(int block, int visibleRow) { return 5 * (block - 1) + 1 + visibleRow; }

// The first row whose date cell, trimmed, holds a text that is no date (a
// mistyped one such as 31/04/2024); an empty date is no such row.
std::optional<int> firstMistypedDate(const PageGrid& grid);

// The first reading cell of a dated row whose text, trimmed, is neither
// empty nor a number ("10.02-"): the page store could keep no value for it.
// A cell still holding the text `shown` (the page as loaded) gave it is no
// reading the user typed: the page store keeps its stored value.
struct CellAt {
  int row, col;
};
std::optional<CellAt> firstUnreadableReading(const PageGrid& grid, const PageGrid* shown = nullptr);

// A row's mean ("0.000") and range ("0.0000") from its five reading texts.
// Blank cells and texts that are no number count as 0; the divisor is 5.
struct MeanRange {
  QString mean, range;
};
MeanRange WorkOut(const std::array<QString, 5>& readings);

// The row labels an instrument type's Dimensions give: 1 "1".."30";
// 2 "1x","1y",..,"15y"; 3 "1x","1y","1z",..,"10z". A value that is no
// number (a blank included) counts as 1. Another number, or Null, gives
// nullopt: the labels stay as they were.
std::optional<QStringList> rowLabels(const QVariant& dimensions);
QStringList plainLabels();

// A number read from a store cell, as the page shows it ("0.0000"); Null
// gives an empty cell.
QString cellText(const QVariant& stored);

// The page of the page combo's text: its last two characters, trimmed, as a
// whole number ("P 1" 1, "P10" 10); nullopt when they are no number.
std::optional<int> pageOfText(const QString& comboText);
QString pageText(int page);  // "P 1" .. "P10"

}  // namespace vel::inst
