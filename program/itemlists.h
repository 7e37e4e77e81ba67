// The item lists of the main window without the window: the reading of a
// kind's rows into the list and report grids, the sorts and the incremental
// search. The item rules themselves (kinds, due dates, keys) are in
// app/core/items.h.
#pragma once

#include "app/core/cell_texts.h"
#include "app/core/items.h"
#include "app/store/database.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

namespace vel::lists {

using TextId = CellTexts::Id;
using TextIds = std::vector<TextId>;

// Makes the cells of the items of one kind in both grids, their texts in one
// pool. Equal due dates share their texts.
class RowBuilder {
 public:
  RowBuilder(Kind kind, CellTexts& texts) : kind_(kind), texts_(texts) {}
  // Appends the kGridCols cells of one item to each grid's rows, with the
  // errors of the cells that failed, in the order the cells are written
  // (list 0, 1, 2, 3, 5, then report 0 to 5). A failed cell stays empty.
  void build(const ItemFields& f, TextIds& list, TextIds& report, std::vector<CellError>& errors);

 private:
  Kind kind_;
  CellTexts& texts_;
  QHash<qint64, std::pair<TextId, TextId>> dueTexts_;  // Julian day -> date, key
  // Last date and frequency as read -> date, key: most items share them.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>()(v); }
  };
  std::unordered_map<std::string, std::pair<TextId, TextId>, Hash, std::equal_to<>> dueOf_;
};

// Everything a load reads: the cells of both grids (kGridCols a row, texts in
// one pool both share), in table order until sorted, the row id of each
// row's item (several items may carry one number: the row id tells them
// apart; 0 for a padding row), and the errors of their cells.
struct LoadedKind {
  Kind kind = kNoKind;
  std::shared_ptr<CellTexts> texts = std::make_shared<CellTexts>();
  TextIds list;
  TextIds report;
  std::vector<qint64> listIds;
  std::vector<qint64> reportIds;
  std::vector<CellError> errors;

  int rows() const { return int(list.size() / kGridCols); }
  QString listText(int row, int col) const { return texts->text(list[size_t(row) * kGridCols + size_t(col)]); }
  QString reportText(int row, int col) const { return texts->text(report[size_t(row) * kGridCols + size_t(col)]); }
  // Cuts or pads (with empty rows) both grids to a number of rows.
  void resizeRows(int rows);
  // The grids' rows with their row ids, to hand over; the pool is shared by
  // both.
  CellRows takeList() { return {texts, std::move(list), kGridCols, std::move(listIds)}; }
  CellRows takeReport() { return {texts, std::move(report), kGridCols, std::move(reportIds)}; }
};
// Reads every row of the kind's table in its own order (expectedRows, when
// known, sizes the result). Throws StoreError when the table cannot be read.
LoadedKind readKind(store::Database& db, Kind kind, int expectedRows = 0);

// Orders the rows of both grids of a load: by the text of column 0 without
// regard to case, equal numbers by the following columns in turn (each grid
// by its own columns), the due date by date as every report orders it (rows
// without one first); equal rows keep their order.
void sortLoaded(LoadedKind& loaded);

// The sort of a heading double click: every row by the text of one column,
// without regard to case, equal ones keeping their order. The key column
// (5) orders the due dates chronologically, rows without a date first.
void sortByColumn(Rows& rows, int column);
// The same order as row numbers (the row at each place), for rows that
// carry more than their texts.
std::vector<int> columnOrder(const Rows& rows, int column);

// The column a heading double click sorts by: the due date's column gives
// the key column (list grid: masters and gauges; report grid: every kind).
int listSortColumn(Kind kind, int clicked);
int reportSortColumn(int clicked);

// The first row (0-based in rows) whose text begins with the search text,
// without regard to case; -1 when none does. An empty search text matches
// the first row.
int findPrefix(const QStringList& numbers, const QString& text);

// The status of a list row's item as stored now: the item of rowId, or when
// that row is gone (or rowId is 0) the first item carrying the number;
// nullopt when there is neither. Throws StoreError when it cannot be read.
std::optional<QString> itemStatus(store::Database& db, Kind kind, qint64 rowId, const QString& number);

}  // namespace vel::lists
