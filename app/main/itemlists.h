// The item lists of the main window without the window: the three item
// kinds, their headings, format texts and column widths, the due date and its
// key, the reading of a kind's rows into the list and report grids, the
// sorts and the incremental search.
#pragma once

#include "app/flexgrid.h"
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

enum Kind { kNoKind = -1, kMasters = 0, kGauges = 1, kInstruments = 2 };

using Row = QVector<QString>;
using Rows = QVector<Row>;

inline constexpr int kGridCols = 6;
inline constexpr int kKeyCol = 5;

// What is fixed per kind.
struct KindInfo {
  const char* table;          // item table
  const char* readingsTable;  // reading rows, or nullptr
  const char* numberField;
  const char* listKindText;    // "List of Masters"
  const char* reportKindText;  // "Report on Masters"
  const char* listFormat;
  const char* reportFormat;
  std::array<int, kGridCols> listWidths;    // twips
  std::array<int, kGridCols> reportWidths;  // twips
  int listDueCol;    // column of the due date in the list, -1 when none
  QStringList comboEntries;
};
const KindInfo& info(Kind kind);

// The kind a heading names: its caption up to the first "-", trimmed,
// compared exactly with the kind texts; kNoKind when it names none.
Kind kindFromListHeading(const QString& caption);
Kind kindFromReportHeading(const QString& caption);

// " List of Masters - 12" / " Report on Masters - 12".
QString listHeading(Kind kind, int count);
QString reportHeading(Kind kind, int count);

// A trapped error of one cell: number and description, as the box shows them.
struct CellError {
  int number;
  QString description;
};
inline constexpr int kErrTypeMismatch = 13;
inline constexpr int kErrInvalidNull = 94;
inline constexpr int kErrInvalidArgument = 5;
inline constexpr int kErrObjectNotSet = 91;
QString errorDescription(int number);

// A date text "dd/MM/yyyy" (d/M/yyyy and surrounding blanks taken too).
std::optional<QDate> readDate(const QString& text);

// The due date: the last date plus whole calendar months, keeping the day of
// the month or taking the last day of a shorter month. A fractional number of
// months is rounded half to even. Fails with "Invalid procedure call" past
// the years 100 to 9999.
std::optional<QDate> dueDate(const QDate& last, double months, CellError* error = nullptr);

// The sort key of a due date: 1 January 1990 minus the date, in days.
QString sortKey(const QDate& due);
// The key of a due-date cell, read back as a date; nullopt (type mismatch)
// when the cell holds no date.
std::optional<QString> sortKeyOfCell(const QString& dueCell);

// A value read from a table: Null, a number, or its UTF-8 text (valid while
// the row is being built). Numbers shown come as their text.
struct RawField {
  bool null = true;
  bool isNumber = false;
  double number = 0;
  std::string_view text;
};
std::optional<QDate> readDateUtf8(std::string_view utf8);

// The months of a calibration frequency for a kind: masters and gauges take
// the value as a number (Null and non-numbers fail); instruments take the
// leading number of the text (0 when it begins with none; Null fails).
std::optional<double> frequencyMonths(Kind kind, const RawField& freq, CellError* error);

// The fields of one item that the grids show, by kind:
//   number  InstrumentNumber / FixedGaugeNum / InstrumentNum
//   item    CalibrationItem / CalibrationItem / InstrumentType
//   ref     ReferenceSTD / ReferenceSTD / User
//   extra   Procedure / NominalMeasurement / Department (empty when Null)
//   lastDate LastTest / GaugeDate / InstDate, frequency CalibrationFrequency
struct ItemFields {
  RawField number, item, ref, extra, lastDate, frequency;
};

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
// one pool both share), in table order until sorted, and the errors of their
// cells.
struct LoadedKind {
  std::shared_ptr<CellTexts> texts = std::make_shared<CellTexts>();
  TextIds list;
  TextIds report;
  std::vector<CellError> errors;

  int rows() const { return int(list.size() / kGridCols); }
  QString listText(int row, int col) const { return texts->text(list[size_t(row) * kGridCols + size_t(col)]); }
  QString reportText(int row, int col) const { return texts->text(report[size_t(row) * kGridCols + size_t(col)]); }
  // Cuts or pads (with empty rows) both grids to a number of rows.
  void resizeRows(int rows);
  // The grids' rows, to hand over; the pool is shared by both.
  CellRows takeList() { return {texts, std::move(list), kGridCols}; }
  CellRows takeReport() { return {texts, std::move(report), kGridCols}; }
};
// Reads every row of the kind's table in its own order (expectedRows, when
// known, sizes the result). Throws StoreError when the table cannot be read.
LoadedKind readKind(store::Database& db, Kind kind, int expectedRows = 0);

// Orders the rows of both grids of a load: by the text of column 0 without
// regard to case, equal numbers by the following columns in turn (each grid
// by its own columns); equal rows keep their order.
void sortLoaded(LoadedKind& loaded);

// The sort of a heading double click: every row by the text of one column,
// without regard to case, equal ones keeping their order. The key column
// (5) orders the due dates chronologically, rows without a date first.
void sortByColumn(Rows& rows, int column);

// The column a heading double click sorts by: the due date's column gives
// the key column (list grid: masters and gauges; report grid: every kind).
int listSortColumn(Kind kind, int clicked);
int reportSortColumn(int clicked);

// The first row (0-based in rows) whose text begins with the search text,
// without regard to case; -1 when none does. An empty search text matches
// the first row.
int findPrefix(const QStringList& numbers, const QString& text);

}  // namespace vel::lists
