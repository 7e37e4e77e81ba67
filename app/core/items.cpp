/*
 * Holds the constant table of the three kinds and turns stored item data into what the lists show.
 * It parses and builds headings from the kind texts, builds SQL conditions for reading rows, reads
 * dates in the fixed dd/MM/yyyy form or the general form, and derives due dates and their sort
 * keys. A frequency goes from a RawField through frequencyMonths into dueDate. dueFault runs that
 * same chain on typed text. No state is kept beyond the kind table.
 */
#include "app/core/items.h"

#include "app/core/clock.h"
#include "app/core/textfmt.h"
#include "app/store/database.h"

#include <algorithm>
#include <cmath>

namespace vel::lists {

namespace {

// Indexed by Kind, so the entries must stay in the order kMasters, kGauges, kInstruments; unused
// width slots of the kGridCols are zero.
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

Kind kindFromHeading(const QString& caption, bool report) {
  // Only the first dash splits, so " Report on Gauges - 12" gives "Report on Gauges". That text is
  // compared case-sensitively with each kind's text and gives kGauges; a caption without a dash
  // gives kNoKind.
  const int dash = int(caption.indexOf(QLatin1Char('-')));
  if (dash < 0) return kNoKind;
  const QString text = caption.left(dash).trimmed();
  for (int k = 0; k < 3; ++k) {
    const char* name = report ? kKinds[k].reportKindText : kKinds[k].listKindText;
    if (text == QLatin1String(name)) return Kind(k);
  }
  return kNoKind;
}

// Only ASCII 0 to 9 count; anything else gives -1, which storedForm takes as not its shape.
int digit(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1; }

// A whole number of digits with blanks around it, or nullopt.
std::optional<int> plainWholeNumber(std::string_view text) {
  size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  // Only ' ' is trimmed, and at most six digits are taken, so v stays below 1000000. " 12 " gives
  // 12; a blank, "1.5" or "1234567" gives nullopt and falls through to the slower readings.
  if (i == end || end - i > 6) return std::nullopt;
  int v = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

}  // namespace

qint64 sortKeyNumber(const QDate& due) {
  // Later due dates give smaller keys: 11 January 1990 gives -10, and 22 December 1989 gives 10.
  static const qint64 base = QDate(1990, 1, 1).toJulianDay();
  return base - due.toJulianDay();
}

CellError cellError(int number) { return {number, errorDescription(number)}; }

// A kind outside 0 to 2 is clamped to the nearest entry, so kNoKind reads the masters' entry.
const KindInfo& info(Kind kind) { return kKinds[std::clamp(int(kind), 0, 2)]; }

// Placeholders map %1 rowNumber, %2 rowsKey, %3 itemNumber, %4 itemTable, %5 itemField. Example: a
// row stored as "[x]-G12" belongs to item "[X]-G12" through NOT EXISTS while no case twin exists.
// Once "[x]-G12" is also an item, only the exact match passes.
QString ownRowsSql(const QString& rowNumber, const QString& rowsKey, const QString& itemNumber,
                   const QString& itemTable, const QString& itemField) {
  // The inner statement names its table, so that its number is not the
  // row's; with a parameter for the item it does not depend on the row and
  // is run once.
  return QStringLiteral("(%1 = %2 AND (%1 = %2 COLLATE BINARY OR NOT EXISTS (SELECT 1 FROM %4 AS other_case "
                        "WHERE other_case.%5 = %3 AND other_case.%5 <> %3 COLLATE BINARY)))")
      .arg(rowNumber, rowsKey, itemNumber, itemTable, itemField);
}

QString ownReadingRows(Kind kind, int param) {
  const KindInfo& k = info(kind);
  const QString number = store::quoteName(QLatin1String(k.numberField));
  // One bound number serves as both the rows' key and the item's number, and the twins are
  // searched in the kind's item table under its number field.
  const QString bound = QStringLiteral("?%1").arg(param);
  return ownRowsSql(number, bound, bound, store::quoteName(QLatin1String(k.table)), number);
}

Kind kindFromListHeading(const QString& caption) { return kindFromHeading(caption, false); }
Kind kindFromReportHeading(const QString& caption) { return kindFromHeading(caption, true); }

// The text before " - " is the kind text, so kindFromListHeading reads the kind back from this
// heading.
QString listHeading(Kind kind, int count) {
  return QLatin1Char(' ') + QLatin1String(info(kind).listKindText) + QStringLiteral(" - ") + QString::number(count);
}

QString unreadHeading(Kind kind, bool report) {
  return QLatin1Char(' ') + QLatin1String(report ? info(kind).reportKindText : info(kind).listKindText) +
         QStringLiteral(" - could not be read");
}

QString reportHeading(Kind kind, int count) {
  return QLatin1Char(' ') + QLatin1String(info(kind).reportKindText) + QStringLiteral(" - ") +
         QString::number(count);
}

namespace {
// "dd/MM/yyyy" read directly; nullopt when the text has another form.
template <class Char, class DigitOf>
std::optional<std::optional<QDate>> storedForm(const Char* t, size_t size, DigitOf digitOf) {
  // An outer nullopt means "not this shape" and lets readDate try the general form. An engaged but
  // empty inner value means the shape matched but the date is invalid or before year 100, and
  // nothing else is tried; "31/02/2020" ends here as no date.
  if (size != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
  int v[8];
  const int at[8] = {0, 1, 3, 4, 6, 7, 8, 9};
  for (int i = 0; i < 8; ++i)
    if ((v[i] = digitOf(t[at[i]])) < 0) return std::nullopt;
  // Day from v[0..1], month from v[2..3], year from v[4..7]: "05/03/2021" gives 5 March 2021.
  const QDate d(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[2] * 10 + v[3], v[0] * 10 + v[1]);
  if (d.isValid() && d.year() >= 100) return std::optional<QDate>(d);
  return std::optional<QDate>();
}

std::optional<QDate> generalForm(const QString& text) {
  const auto d = fmt::parseDate(text);
  // The same floor of year 100 as the fixed form, so both readings refuse the same early years.
  if (d && d->year() >= 100) return d;
  return std::nullopt;
}
}  // namespace

std::optional<QDate> readDate(const QString& text) {
  // *d may itself be empty: a matched shape holding a bad date is final.
  if (const auto d = storedForm(text.constData(), size_t(text.size()), [](QChar c) { return digit(c); })) return *d;
  return generalForm(text);
}

std::optional<QDate> readDateUtf8(std::string_view utf8) {
  // Bytes are tested as ASCII digits, so the fixed form needs no decoding; only other forms are
  // converted from UTF-8.
  const auto digitOf = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; };
  if (const auto d = storedForm(utf8.data(), utf8.size(), digitOf)) return *d;
  return generalForm(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::optional<QDate> dueDate(const QDate& last, double months, CellError* error) {
  // Whole values pass as they are; others round half to even, so 2.5 gives 2 and 3.5 gives 4. An
  // infinite value passes unchanged and fails the bound below.
  const double whole = months == std::floor(months) ? months : fmt::roundHalfEven(months, 0);
  // The bound of 120000 months keeps int(whole) in range; any count that large would leave the
  // years 100 to 9999 anyway.
  if (std::abs(whole) <= 12.0 * 10000) {
    const QDate due = last.addMonths(int(whole));
    if (due.isValid() && due.year() >= 100 && due.year() <= 9999) return due;
  }
  // The error is written only when the caller gave somewhere to put it.
  if (error) *error = cellError(kErrInvalidArgument);
  return std::nullopt;
}

QString sortKey(const QDate& due) { return QString::number(sortKeyNumber(due)); }

std::optional<QString> sortKeyOfCell(const QString& dueCell) {
  const auto d = readDate(dueCell);
  if (!d) return std::nullopt;
  return sortKey(*d);
}

std::optional<double> frequencyMonths(Kind kind, const RawField& freq) {
  // Checks run in order: Null, then a stored number taken as it is (not tested for finiteness),
  // then a plain whole number, then the kind's text rule.
  if (freq.null) return std::nullopt;
  if (freq.isNumber) return freq.number;
  if (const auto whole = plainWholeNumber(freq.text)) return double(*whole);
  const QString text = QString::fromUtf8(freq.text.data(), qsizetype(freq.text.size()));
  // Instruments take whatever fmt::leadingNumber finds at the start of the text; the other kinds
  // need the whole text to be numeric.
  if (kind == kInstruments) return fmt::leadingNumber(text);
  if (fmt::isNumeric(text)) return text.trimmed().toDouble();
  return std::nullopt;
}

DueFault dueFault(Kind kind, const QString& frequency, const QString& lastDate) {
  // utf8 must outlive f, whose text views its bytes.
  const QByteArray utf8 = frequency.trimmed().toUtf8();
  RawField f;
  f.null = false;
  f.text = std::string_view(utf8.constData(), size_t(utf8.size()));
  const auto months = frequencyMonths(kind, f);
  if (!months) return DueFault::None;
  // Testing from today first separates a frequency that can never give a due date, such as 200000
  // months (past the 120000 bound), from one that fails only with this last date.
  if (!std::isfinite(*months) || !dueDate(clock::today(), *months)) return DueFault::Frequency;
  // A last date that fmt::parseDate refuses is left to the window. One it accepts but readDate
  // cannot read, or that the frequency carries out of range, is a LastDate fault.
  if (!fmt::parseDate(lastDate)) return DueFault::None;
  const auto last = readDate(lastDate);
  if (!last || !dueDate(*last, *months)) return DueFault::LastDate;
  return DueFault::None;
}

}  // namespace vel::lists
