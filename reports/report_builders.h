// The reports of the report grid without the window: what each report name
// of a kind means, the reading of the items a report lists (overdue, due in
// a date range, or by a picked department, user, type or status) into the
// grid's cells, and the grid's sort over a block of rows and key columns.
#pragma once

#include "app/ui/grid/flexgrid.h"
#include "app/core/cell_texts.h"
#include "app/core/items.h"
#include "app/store/database.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vel::reports {

using lists::Kind;

enum class ReportType { All, Overdue, DateRange, ByValue, Unknown };

// What a report name of the combo means for a kind (names compared exactly).
struct ReportSpec {
  ReportType type = ReportType::Unknown;
  QString selectWhat;  // the pick list offered: "Dep", "User", "InstType", "Status"
  QString field;       // the field compared with the picked value
  QString toolTip;     // the combo's tool tip before the picked value: "Dep : "
};
ReportSpec reportSpec(Kind kind, const QString& name);

// What the grid of a report that could not be read shows in its one row,
// from the first field's column across the item columns; the item number
// column stays empty, so the row stands for no item.
inline constexpr const char* kReportNotRead = "NOT READ - no items are shown";
inline constexpr int kNotReadCol = 1;

// The rows of a report as the grid shows them: kGridCols text numbers a row
// (number, three fields, due date, due-date key) into one pool of texts, and
// the row id of each row's item (0 for a padding row).
struct ReportBody {
  std::shared_ptr<CellTexts> texts = std::make_shared<CellTexts>();
  std::vector<CellTexts::Id> ids;
  std::vector<qint64> rowIds;

  int rows() const { return int(ids.size() / lists::kGridCols); }
  QString text(int row, int col) const { return texts->text(ids[size_t(row) * lists::kGridCols + size_t(col)]); }
  // Pads with empty rows up to a number of rows.
  void padTo(int rows);
  CellRows take() { return {texts, std::move(ids), lists::kGridCols, std::move(rowIds)}; }
};

// The items of the kind, in table order, whose due date lies in [from, to],
// both ends included (no lower end when from is empty). Items whose due
// date cannot be worked out (no valid test date, no frequency) are left out.
ReportBody readDue(store::Database& db, Kind kind, std::optional<QDate> from, const QDate& to);

// The items of the kind whose field, as the window shows it (blanks at the
// ends left out), equals the value (ignoring case); an empty value matches
// none, one space the blank fields. Ordered by number (ignoring case); their due-date cells stay empty when the due date
// cannot be worked out. Throws StoreError for a field the kind lacks.
ReportBody readByValue(store::Database& db, Kind kind, const QString& field, const QString& value);

// The grid's sort with setting 5 (ascending, ignoring case): the rows from
// firstRow to lastRow (0-based in the body, both included), by the key
// columns from firstCol to lastCol, left to right; the due-date column
// orders by date, rows without one first. Equal rows keep their order.
void sortBody(ReportBody& body, int firstRow, int lastRow, int firstCol, int lastCol);

}  // namespace vel::reports
