/*
 * Turns the rows of the three item tables into the cells of the main window's list and report
 * grids, then orders them for a load, for a heading double click and for the incremental search.
 * readKind builds a SELECT of six fields per kind in table order. It reads each column into a
 * Field, and buildRows makes one list row and one report row from them. Along the way it works out
 * the due date and its sort key and collects the error of each failed cell. The per-kind table
 * kKinds is indexed by the Kind value, so info, the headings and the read all depend on its order
 * matching the enum.
 */
#include "app/main/itemlists.h"

#include "app/textfmt.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

namespace vel::lists {

namespace {

// Entries are indexed by int(kind), so their order must stay masters, gauges, instruments.
// listDueCol is 3 for masters and gauges and -1 for instruments, whose list shows the department
// there.
const KindInfo kKinds[3] = {
    {"Masters", nullptr, "InstrumentNumber", "List of Masters", "Report on Masters",
     "<Serial N|<Calibration Item|<Cert. #|<Next Calib.", "<Instr N|<Instrument Type|<Instrument User|<Cert. #|<Due Date",
     {2015, 3985, 1000, 1335, 0, 0}, {1200, 2300, 2500, 1000, 1335, 0}, 3,
     {"All Masters", "Overdue Test Dates", "Masters to be Tested"}},
    {"FixedGauges", "GaugeSave", "FixedGaugeNum", "List of Gauges", "Report on Gauges",
     "<Serial Num|<Calibration Item|<Nom. Meas.|<Next Calib.",
     "<Serial N|<Calibration Item|<Ref. Std.|<Nom. Meas.|<Due Date", {1655, 4045, 1300, 1335, 0, 0},
     {1200, 2200, 2300, 1300, 1335, 0}, 3,
     {"All Fixed Gauges", "Overdue Test Dates", "Gauges to be Tested", "Gauges by Department", "Gauges by Users"}},
    {"Instruments", "InstrumentSave", "InstrumentNum", "List of Instruments", "Report on Instruments",
     "<Instrument N|<Type|<User|<Dept", "<Instr N|<Instrument Type|<Instrument User|<Dept.|<Due Date",
     {1535, 3085, 1000, 2515, 0, 0}, {1300, 2400, 1800, 1500, 1335, 0}, -1,
     {"All Instruments", "Overdue Test Dates", "Istruments to be Tested", "Instruments by Type",
      "Instruments by Department", "Instruments by Users", "Instruments by Status"}},
};

// The fields a load reads, in ItemFields order, per kind.
const char* const kReadFields[3][6] = {
    {"InstrumentNumber", "CalibrationItem", "ReferenceSTD", "Procedure", "LastTest", "CalibrationFrequency"},
    {"FixedGaugeNum", "CalibrationItem", "ReferenceSTD", "NominalMeasurement", "GaugeDate", "CalibrationFrequency"},
    {"InstrumentNum", "InstrumentType", "User", "Department", "InstDate", "CalibrationFrequency"},
};

// Example: " List of Masters - 12" is cut at the dash and trimmed to "List of Masters", which
// matches entry 0. A caption with no dash, or with different letter case, gives kNoKind.
Kind kindFromHeading(const QString& caption, bool report) {
  const int dash = int(caption.indexOf(QLatin1Char('-')));
  if (dash < 0) return kNoKind;
  const QString text = caption.left(dash).trimmed();
  for (int k = 0; k < 3; ++k) {
    const char* name = report ? kKinds[k].reportKindText : kKinds[k].listKindText;
    if (text == QLatin1String(name)) return Kind(k);
  }
  return kNoKind;
}

CellError cellError(int number) { return {number, errorDescription(number)}; }

// Only ASCII 0 to 9 count; any other character gives -1, which the fast date path treats as not a
// digit.
int digit(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1; }

// A SQL NULL returns the Field as constructed; every other type clears null. Integers keep both
// the number and its decimal text. Floats get text with 15 significant digits. Text and blobs are
// read as UTF-8 using the column's byte length.
Field readField(sqlite3_stmt* st, int col) {
  Field f;
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
      return f;
    case SQLITE_INTEGER: {
      const qint64 v = sqlite3_column_int64(st, col);
      f.isNumber = true;
      f.number = double(v);
      f.text = QString::number(v);
      break;
    }
    case SQLITE_FLOAT:
      f.isNumber = true;
      f.number = sqlite3_column_double(st, col);
      f.text = QString::number(f.number, 'g', 15);
      break;
    default:
      f.text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                 sqlite3_column_bytes(st, col));
      break;
  }
  f.null = false;
  return f;
}

// Case-insensitive comparison of the cells of two rows from a column on.
bool lessFrom(const Row& a, const Row& b, int firstCol) {
  // A missing cell reads as an empty string through value(). Rows equal in every column give
  // false, so a stable sort keeps their load order.
  for (int c = firstCol; c < kGridCols; ++c) {
    const int cmp = QString::compare(a.value(c), b.value(c), Qt::CaseInsensitive);
    if (cmp != 0) return cmp < 0;
  }
  return false;
}

// order lists old indexes in their new places: new row i is old row order[i]. It must name each
// old row exactly once, since the rows are moved out.
void permute(Rows& rows, const std::vector<int>& order) {
  Rows out;
  out.reserve(rows.size());
  for (int i : order) out.push_back(std::move(rows[i]));
  rows = std::move(out);
}

}  // namespace

// Clamping sends kNoKind (-1) to masters and anything above 2 to instruments, so the lookup never
// leaves the table.
const KindInfo& info(Kind kind) { return kKinds[std::clamp(int(kind), 0, 2)]; }

Kind kindFromListHeading(const QString& caption) { return kindFromHeading(caption, false); }
Kind kindFromReportHeading(const QString& caption) { return kindFromHeading(caption, true); }

// Example: (kInstruments, 0) gives " List of Instruments - 0", which kindFromListHeading reads
// back to kInstruments.
QString listHeading(Kind kind, int count) {
  return QLatin1Char(' ') + QLatin1String(info(kind).listKindText) + QStringLiteral(" - ") + QString::number(count);
}

QString reportHeading(Kind kind, int count) {
  return QLatin1Char(' ') + QLatin1String(info(kind).reportKindText) + QStringLiteral(" - ") +
         QString::number(count);
}

// Any number without its own text falls through to the generic description.
QString errorDescription(int number) {
  switch (number) {
    case kErrTypeMismatch: return QStringLiteral("Type mismatch");
    case kErrInvalidNull: return QStringLiteral("Invalid use of Null");
    case kErrInvalidArgument: return QStringLiteral("Invalid procedure call or argument");
    case kErrObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
  }
  return QStringLiteral("Application-defined or object-defined error");
}

std::optional<QDate> readDate(const QString& text) {
  // The stored form "dd/MM/yyyy" is read directly; anything else goes the
  // general way.
  if (text.size() == 10 && text[2] == QLatin1Char('/') && text[5] == QLatin1Char('/')) {
    // The fast path needs exactly ten characters with slashes at positions 2 and 5. If any of the
    // eight is not a digit, the text goes to fmt::parseDate instead.
    const int d1 = digit(text[0]), d2 = digit(text[1]), m1 = digit(text[3]), m2 = digit(text[4]);
    const int y1 = digit(text[6]), y2 = digit(text[7]), y3 = digit(text[8]), y4 = digit(text[9]);
    if (d1 >= 0 && d2 >= 0 && m1 >= 0 && m2 >= 0 && y1 >= 0 && y2 >= 0 && y3 >= 0 && y4 >= 0) {
      const QDate d(y1 * 1000 + y2 * 100 + y3 * 10 + y4, m1 * 10 + m2, d1 * 10 + d2);
      // A well-shaped but impossible date such as "31/02/2024" fails here without trying the
      // general parser. Years below 100 are refused on both paths.
      if (d.isValid() && d.year() >= 100) return d;
      return std::nullopt;
    }
  }
  const auto d = fmt::parseDate(text);
  if (d && d->year() >= 100) return d;
  return std::nullopt;
}

std::optional<QDate> dueDate(const QDate& last, double months, CellError* error) {
  // Half to even: 2.5 months becomes 2 and 3.5 becomes 4. The 120000-month bound keeps the int
  // cast in range. QDate::addMonths takes the last day of a shorter month, so 31/01/2024 plus 1
  // gives 29/02/2024.
  const double whole = fmt::roundHalfEven(months, 0);
  if (std::abs(whole) <= 12.0 * 10000) {
    const QDate due = last.addMonths(int(whole));
    if (due.isValid() && due.year() >= 100 && due.year() <= 9999) return due;
  }
  // Both an out-of-range count and a result outside the years 100 to 9999 report "Invalid
  // procedure call or argument".
  if (error) *error = cellError(kErrInvalidArgument);
  return std::nullopt;
}

QString sortKey(const QDate& due) {
  // Later dates give smaller keys. For example, 01/01/2024 is 12418 days after the base and gives
  // "-12418", while 31/12/1989 gives "1".
  static const qint64 base = QDate(1990, 1, 1).toJulianDay();
  return QString::number(base - due.toJulianDay());
}

std::optional<QString> sortKeyOfCell(const QString& dueCell) {
  const auto d = readDate(dueCell);
  if (!d) return std::nullopt;
  return sortKey(*d);
}

// A stored number is used as it is. Instrument text goes through fmt::val. Master and gauge text
// must pass fmt::isNumeric, and is then trimmed and converted, or the cell fails with Type
// mismatch.
std::optional<double> frequencyMonths(Kind kind, const Field& freq, CellError* error) {
  if (freq.null) {
    if (error) *error = cellError(kErrInvalidNull);
    return std::nullopt;
  }
  if (freq.isNumber) return freq.number;
  if (kind == kInstruments) return fmt::val(freq.text);
  if (fmt::isNumeric(freq.text)) return freq.text.trimmed().toDouble();
  if (error) *error = cellError(kErrTypeMismatch);
  return std::nullopt;
}

void buildRows(Kind kind, const ItemFields& f, Row& list, Row& report, std::vector<CellError>& errors) {
  // Both rows start as kGridCols empty cells, so a failed or skipped cell stays empty.
  list = Row(kGridCols);
  report = Row(kGridCols);
  // A required field that is Null adds "Invalid use of Null" and leaves its cell empty. An
  // optional one is simply left empty.
  auto required = [&errors](const Field& v, QString& cell) {
    if (v.null) errors.push_back(cellError(kErrInvalidNull));
    else cell = v.text;
  };
  auto optional = [](const Field& v, QString& cell) {
    if (!v.null) cell = v.text;
  };

  // The due date is made once; a failure is reported at each due-date cell
  // and again at the key cell that reads it back.
  CellError dueError{0, QString()};
  // due and key stay empty until every step succeeds, and putDue uses an empty due as the failure
  // signal.
  QString due, key;
  // Each failure leaves one error in dueError. A Null last date gives Invalid Null and unreadable
  // text gives Type mismatch. frequencyMonths and dueDate write their own errors through the
  // pointer.
  if (f.lastDate.null) {
    dueError = cellError(kErrInvalidNull);
  } else if (const auto last = readDate(f.lastDate.text); !last) {
    dueError = cellError(kErrTypeMismatch);
  } else if (const auto months = frequencyMonths(kind, f.frequency, &dueError)) {
    if (const auto d = dueDate(*last, *months, &dueError)) {
      due = fmt::date(*d);
      key = sortKey(*d);
    }
  }
  // A failed due date costs two errors per grid: dueError for the date cell, then Type mismatch
  // for the key cell that reads it back.
  auto putDue = [&](Row& row, int col) {
    if (due.isEmpty()) {
      errors.push_back(dueError);
      errors.push_back(cellError(kErrTypeMismatch));
    } else {
      row[col] = due;
      row[kKeyCol] = key;
    }
  };

  required(f.number, list[0]);
  required(f.item, list[1]);
  // Instruments list the user (ref) and department and have no due cell in the list, so their list
  // key column stays empty. Masters and gauges skip ref and put the due date at column 3.
  if (kind == kInstruments) {
    required(f.ref, list[2]);
    optional(f.extra, list[3]);
  } else {
    optional(f.extra, list[2]);
    putDue(list, 3);
  }

  // The report has the same layout for every kind, with ref required and the due date at column 4.
  required(f.number, report[0]);
  required(f.item, report[1]);
  required(f.ref, report[2]);
  optional(f.extra, report[3]);
  putDue(report, 4);
}

LoadedKind readKind(store::Database& db, Kind kind) {
  // A closed database fails up front with error 91 rather than inside SQLite.
  if (!db.handle()) throw store::StoreError(kErrObjectNotSet, errorDescription(kErrObjectNotSet));
  QStringList cols;
  for (const char* name : kReadFields[kind]) cols << store::quoteName(QString::fromLatin1(name));
  const QByteArray sql = (QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                          store::quoteName(QString::fromLatin1(info(kind).table)) + QStringLiteral(" ORDER BY rowid"))
                             .toUtf8();
  // Finalize releases the statement on every exit, including an exception from db.check.
  // sqlite3_finalize accepts a null statement if prepare left none.
  sqlite3_stmt* st = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &st, nullptr));
  struct Finalize {
    sqlite3_stmt* st;
    ~Finalize() { sqlite3_finalize(st); }
  } finalize{st};

  LoadedKind out;
  int rc;
  // One ItemFields is reused, since each row overwrites all six fields.
  ItemFields f;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    f.number = readField(st, 0);
    f.item = readField(st, 1);
    f.ref = readField(st, 2);
    f.extra = readField(st, 3);
    f.lastDate = readField(st, 4);
    f.frequency = readField(st, 5);
    // Empty rows are appended first and filled in place by reference; buildRows replaces them with
    // full-width rows.
    out.list.emplace_back();
    out.report.emplace_back();
    buildRows(kind, f, out.list.back(), out.report.back(), out.errors);
  }
  // A step that ends in neither ROW nor DONE is handed to db.check.
  if (rc != SQLITE_DONE) db.check(rc);
  return out;
}

// The sort is by the list's column 0 only, because both grids hold the same number there. Example:
// b2, A10, B2, a1 fold to a1 < a10 < b2 = b2. The tied b2 rows are then ordered per grid by column
// 1, so the list gives B2x, b2z and the report gives b2a, B2c.
void sortLoaded(LoadedKind& loaded) {
  const int n = int(loaded.list.size());
  if (n < 2) return;
  // Both grids hold the same number in column 0: one order by it, then each
  // grid orders its equal numbers by its own following columns.
  std::vector<QString> folded(static_cast<size_t>(n));
  // Folded strings compare by UTF-16 code units through operator<, not by locale.
  for (int i = 0; i < n; ++i) folded[size_t(i)] = loaded.list[i].value(0).toCaseFolded();
  std::vector<int> byNumber(static_cast<size_t>(n));
  std::iota(byNumber.begin(), byNumber.end(), 0);
  std::stable_sort(byNumber.begin(), byNumber.end(),
                   [&folded](int a, int b) { return folded[size_t(a)] < folded[size_t(b)]; });
  // Each grid starts from its own copy of byNumber and re-sorts only runs of two or more equal
  // numbers, comparing columns 1 to 5 of its own rows.
  auto orderGrid = [&](Rows& rows) {
    std::vector<int> order = byNumber;
    for (size_t start = 0; start < order.size();) {
      size_t end = start + 1;
      while (end < order.size() && folded[size_t(order[end])] == folded[size_t(order[start])]) ++end;
      if (end - start > 1)
        std::stable_sort(order.begin() + long(start), order.begin() + long(end),
                         [&rows](int a, int b) { return lessFrom(rows[a], rows[b], 1); });
      start = end;
    }
    permute(rows, order);
  };
  orderGrid(loaded.list);
  orderGrid(loaded.report);
}

void sortByColumn(Rows& rows, int column) {
  const int n = int(rows.size());
  if (n < 2) return;
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // Keys parse as integers. A cell that does not parse, such as an empty one, has no key.
  if (column == kKeyCol) {
    // The key falls as the due date rises: a larger key is an earlier date.
    std::vector<std::optional<qint64>> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      bool ok = false;
      const qint64 k = rows[i].value(column).trimmed().toLongLong(&ok);
      if (ok) keys[size_t(i)] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
      const auto& ka = keys[size_t(a)];
      const auto& kb = keys[size_t(b)];
      // A row without a key comes before one with a key, and two without keys stay in place.
      // Otherwise the larger key, which is the earlier date, comes first.
      if (!ka || !kb) return !ka && kb.has_value();
      return *ka > *kb;
    });
  } else {
    // Other columns compare case-folded text, so "Lab" and "lab" tie and keep their order.
    std::vector<QString> folded(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) folded[size_t(i)] = rows[i].value(column).toCaseFolded();
    std::stable_sort(order.begin(), order.end(),
                     [&folded](int a, int b) { return folded[size_t(a)] < folded[size_t(b)]; });
  }
  permute(rows, order);
}

int listSortColumn(Kind kind, int clicked) {
  // Only masters and gauges show the due date in list column 3; for instruments that column is the
  // department and sorts as text.
  return ((kind == kMasters || kind == kGauges) && clicked == 3) ? kKeyCol : clicked;
}

// Report column 4 holds the due date for every kind.
int reportSortColumn(int clicked) { return clicked == 4 ? kKeyCol : clicked; }

// Rows are tried from the first, lowercased. Cells shorter than the text are skipped. An empty
// text has length 0, so it matches row 0, or gives -1 for an empty list.
int findPrefix(const QStringList& numbers, const QString& text) {
  const QString wanted = text.toLower();
  const qsizetype len = wanted.size();
  for (int i = 0; i < numbers.size(); ++i) {
    const QString& cell = numbers[i];
    if (cell.size() < len) continue;
    if (cell.left(len).toLower() == wanted) return i;
  }
  return -1;
}

}  // namespace vel::lists
