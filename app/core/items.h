// The item rules every window shares: the three item kinds and what is fixed
// per kind (tables, number fields, headings, grid formats and widths, the
// report combo's entries), the due date of an item and its sort key, and the
// reading of dates and calibration frequencies as stored.
#pragma once

#include "app/core/errors.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>
#include <string_view>

namespace vel::lists {

enum Kind { kNoKind = -1, kMasters = 0, kGauges = 1, kInstruments = 2 };

using Row = QVector<QString>;
using Rows = QVector<Row>;

inline constexpr int kGridCols = 6;
inline constexpr int kKeyCol = 5;
// The due date's column in the report grid.
inline constexpr int kReportDueCol = 4;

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

// The condition, for a statement on the kind's reading table, that a reading
// row stands under the item whose stored number is bound at ?param (as it
// is stored, blanks included). The number compares as its column does,
// letter case ignored, so that rows stored under another case of the
// number stay the item's; but where another item of the kind carries the
// number in other letter case ("[x]-G12" beside "[X]-G12"), only the rows
// under the exact number are the item's, and each keeps its own.
QString ownReadingRows(Kind kind, int param);
// The same rule in its general form, each part an SQL expression: the rows'
// number `rowNumber` (qualified by its table where another table of the
// statement has a column of that name), compared with `rowsKey` (the item's
// number, or the key a study is stored under); the item's number
// `itemNumber` (a parameter, or a column of an item being looked at), whose
// letter-case twins are looked for in `itemTable` (qualified by its schema
// where the statement works on another file) under `itemField`.
QString ownRowsSql(const QString& rowNumber, const QString& rowsKey, const QString& itemNumber,
                   const QString& itemTable, const QString& itemField);

// The kind a heading names: its caption up to the first "-", trimmed,
// compared exactly with the kind texts; kNoKind when it names none.
Kind kindFromListHeading(const QString& caption);
Kind kindFromReportHeading(const QString& caption);

// " List of Masters - 12" / " Report on Masters - 12".
QString listHeading(Kind kind, int count);
QString reportHeading(Kind kind, int count);
// The headings of a list that could not be read: " List of Masters - could
// not be read" / " Report on Masters - could not be read".
QString unreadHeading(Kind kind, bool report);

// A trapped error of one cell: number and description, as the box shows them.
struct CellError {
  int number;
  QString description;
};
// The error of a number, with its description.
CellError cellError(int number);

// A date text "dd/MM/yyyy", or any other form fmt::parseDate takes (d/M/yy,
// surrounding blanks).
std::optional<QDate> readDate(const QString& text);

// The due date: the last date plus whole calendar months, keeping the day of
// the month or taking the last day of a shorter month. A fractional number of
// months is rounded half to even. Fails with "Invalid procedure call" past
// the years 100 to 9999.
std::optional<QDate> dueDate(const QDate& last, double months, CellError* error = nullptr);

// The sort key of a due date: 1 January 1990 minus the date, in days.
QString sortKey(const QDate& due);
qint64 sortKeyNumber(const QDate& due);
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
// the value as a number, instruments the leading number of the text. Null, a
// blank and a text that is no number (for instruments: that begins with
// none) give nullopt: the item has no due date, and that is no error.
std::optional<double> frequencyMonths(Kind kind, const RawField& freq);

// Whether a calibration frequency (as typed, or read from an old-data file)
// and the item's last date give a due date the lists can show, so that no
// list load reports an error for them. The rule the certificate windows and
// the old-data import share:
//   - a frequency that gives no months (blank, no number) gives no due date,
//     and that is no fault;
//   - a frequency is a fault when even from today it gives no due date (it
//     is no finite number, or takes the date past the years 100 to 9999);
//   - a last date (a date as the windows take it) is a fault when the lists
//     cannot read it (a year before 100) or it and the frequency give no due
//     date; a blank last date, or a text that is no date, is left to the
//     date rules of the window.
enum class DueFault { None, Frequency, LastDate };
DueFault dueFault(Kind kind, const QString& frequency, const QString& lastDate = QString());

// The fields of one item that the grids show, by kind:
//   number  InstrumentNumber / FixedGaugeNum / InstrumentNum
//   item    CalibrationItem / CalibrationItem / InstrumentType
//   ref     ReferenceSTD / ReferenceSTD / User
//   extra   Procedure / NominalMeasurement / Department (empty when Null)
//   lastDate LastTest / GaugeDate / InstDate, frequency CalibrationFrequency
struct ItemFields {
  RawField number, item, ref, extra, lastDate, frequency;
};

}  // namespace vel::lists
