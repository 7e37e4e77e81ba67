/*
 * Reads, checks and saves a fixed gauge's header row in FixedGauges, and writes its memo or one
 * pick-list field. checkGauge runs Save's checks in a fixed order and returns the first refusal.
 * gaugeDate lays the page on screen over the stored dates and finds the last real one. saveGauge
 * does its work in one write transaction: it checks the row as read, refuses a taken number, has
 * GaugeReadings write the page and move the rows, and then writes the record with the date the
 * stored rows now give. On any throw the readings object is put back from a copy taken first.
 */
#include "certificates/gauges/gauge_record.h"

#include "app/core/errors.h"
#include "app/core/items.h"
#include "app/core/textfmt.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/changed_columns.h"
#include "certificates/common/number_rule.h"

#include <QRegularExpression>

namespace vel::gauges {

using namespace certs;

namespace {

Refusal refuse(GaugeField field, const char* message, const char* title) {
  return Refusal{int(field), QString::fromLatin1(message), QString::fromLatin1(title)};
}

// A limit counts as not entered when its trimmed text formats to the cleared "0.0000".
bool isZeroLimit(const QString& text) { return formatReading(text.trimmed()) == QLatin1String("0.0000"); }

// Months between calibrations: a whole number above 0.
bool isFrequency(const QString& text) {
  // An optional plus, any leading zeros, then one to nine digits starting 1 to 9: "+012" and "6"
  // pass; "0", "1.5", "-3" and ten digits fail. Nine digits at most keeps the toInt in saveGauge
  // within int range.
  static const QRegularExpression re(QStringLiteral("^\\+?0*[1-9]\\d{0,8}$"));
  return re.match(text).hasMatch();
}

// Stored as the formatted reading, a blank one as one space.
QVariant limitToStore(const QString& text) { return store::blankAsSpace(formatReading(text.trimmed())); }

// The field decides which wording noDueDateText gives: the frequency alone, or the frequency with
// the gauge's date.
Refusal noDueDate(GaugeField field, const GaugeHeader& h, const QString& date) {
  return Refusal{int(field), certs::noDueDateText(field == GaugeField::Frequency, h.frequency, QStringLiteral("gauge"), date),
                 QString::fromLatin1(certs::kNoDueDateTitle)};
}

}  // namespace

std::optional<Refusal> checkGauge(const GaugeHeader& h, const QString& firstDate, bool dated,
                                  const QString& gaugeDate) {
  if (h.number.trimmed().isEmpty())
    return refuse(GaugeField::Number, "Please Enter a Fixed Gauge Number", "No Number");
  if (h.refStd.trimmed().isEmpty())
    return refuse(GaugeField::RefStd, "Please select a Reference Standard", "No Standard");
  if (h.unit.trimmed().isEmpty())
    return refuse(GaugeField::Unit, "Please select a Measurement Unit", "No Measurement Unit");
  if (const QString frequency = h.frequency.trimmed(); !isFrequency(frequency)) {
    // Blank and "0" get the plain "please enter" box; any other text that fails is quoted back so
    // the user sees what is wrong with it.
    if (frequency.isEmpty() || frequency == QLatin1String("0"))
      return refuse(GaugeField::Frequency, "Please Enter a Calibration Frequency", "No Calibration Frequency");
    // A value is shown: the box says what is wrong with it.
    return Refusal{int(GaugeField::Frequency),
                   QStringLiteral("A Calibration Frequency of \"%1\" is not a whole number of months above 0.\n"
                                  "Please enter the number of months between calibrations.")
                       .arg(frequency),
                   QStringLiteral("Calibration Frequency")};
  }
  // The frequency is checked on its own here; the check with the gauge's date waits until every
  // other field has passed.
  if (lists::dueFault(lists::kGauges, h.frequency) == lists::DueFault::Frequency)
    return noDueDate(GaugeField::Frequency, h, QString());
  if (h.nominal.trimmed().isEmpty())
    return refuse(GaugeField::Nominal, "Please Enter a Nominal Measurement", "No Measurement");
  if (isZeroLimit(h.goMax)) return refuse(GaugeField::GoMax, "Please Enter a Maximum GO Dimension", "No Dimension");
  if (isZeroLimit(h.goMin)) return refuse(GaugeField::GoMin, "Please Enter a Minimum GO Dimension", "No Dimension");
  if (isZeroLimit(h.noGoMax))
    return refuse(GaugeField::NoGoMax, "Please Enter a Maximum NO GO Dimension", "No Dimension");
  if (isZeroLimit(h.noGoMin))
    return refuse(GaugeField::NoGoMin, "Please Enter a Minimum NO GO Dimension", "No Dimension");
  // Refused when the first row's date formats to the empty-date text, or when no row holds a date
  // at all.
  if (formatDate(firstDate.trimmed()).trimmed() == QLatin1String(fmt::kEmptyDate) || !dated)
    return refuse(GaugeField::FirstDate,
                  "Please add at least one entry if you are on page one, otherwise you may click on the cancel "
                  "button to exit because the data has already been saved.",
                  "No Data");
  if (lists::dueFault(lists::kGauges, h.frequency, gaugeDate) == lists::DueFault::LastDate)
    return noDueDate(GaugeField::FirstDate, h, gaugeDate);
  return std::nullopt;
}

// The stored GridNum-to-date map is copied and the page is laid over it. Example: stored {1: date
// A, 9: date B}, page 2 with row 1 (GridNum 9) dated "0" and the rest cleared: 9 is erased and
// date A is returned.
std::optional<QString> gaugeDate(const PageRows& rows, int page, const std::map<int, QString>& stored) {
  // The rows as Save leaves them (GaugeReadings::writeForSave).
  std::map<int, QString> dates = stored;
  for (int r = 0; r < kRowsPerPage; ++r) {
    const GaugeRow& row = rows[size_t(r)];
    const int g = gridNum(page, r + 1);
    if (rowMarkedForDeletion(row)) dates.erase(g);
    else if (rowInUse(row)) dates[g] = row.date;
  }
  // Walks from the highest GridNum down; the first text that is a valid date wins, and invalid
  // text is skipped.
  for (auto it = dates.rbegin(); it != dates.rend(); ++it)
    if (isValidDate(it->second)) return formatDate(it->second.trimmed());
  return std::nullopt;
}

std::optional<GaugeRecord> readGauge(store::Database& db, qint64 id) {
  // nullopt when the row can't be read. Columns are taken by their index in the row as read; index
  // 14 is not copied into the header.
  std::optional<certs::RowAsRead> row = certs::RowAsRead::read(db, QStringLiteral("FixedGauges"), id);
  if (!row) return std::nullopt;
  auto text = [&row](int column) { return row->value(column).toString(); };
  GaugeRecord g;
  g.id = id;
  GaugeHeader& h = g.header;
  h.number = text(0);
  h.department = text(1);
  h.user = text(2);
  h.calItem = text(3);
  h.procedure = text(4);
  h.refStd = text(5);
  h.unit = text(6);
  h.frequency = text(7);
  h.nominal = text(8);
  h.goMax = formatReading(text(9));
  h.goMin = formatReading(text(10));
  h.noGoMax = formatReading(text(11));
  h.noGoMin = formatReading(text(12));
  g.memo = text(13);  // GaugeMemo
  h.status = text(15);
  g.row = std::move(*row);
  return g;
}

std::optional<QString> saveGauge(store::Database& db, GaugeReadings& readings, const GaugeSaveRequest& q) {
  // Copy kept so that a failure anywhere below leaves the caller's readings as they were.
  const GaugeReadings before = readings;
  try {
    store::Transaction tx(db, store::Transaction::Lock::Write);
    // The row opened must still hold what the window read, checked before anything is written.
    if (q.editing && q.asRead) q.asRead->check(db);
    // When editing, the record itself is excluded by its rowid. Returning here leaves the
    // transaction uncommitted, so nothing is written.
    if (certs::numberTakenByAnother(db, "FixedGauges", "FixedGaugeNum", q.number, q.editing ? q.recordId : 0))
      return std::nullopt;
    // Only another gauge of exactly the old number shares its rows: a twin
    // in other letter case owns its own number's rows alone, and the rows
    // left here would become the twin's once this gauge's number is gone.
    bool oldNumberStillUsed = false;
    // Only a changed number needs this lookup; COLLATE BINARY matches exact case alone.
    if (q.editing && readings.key() != q.number)
      oldNumberStillUsed = db.scalar(QStringLiteral("SELECT 1 FROM FixedGauges WHERE FixedGaugeNum = ? COLLATE "
                                                    "BINARY AND rowid <> ? LIMIT 1"),
                                     {readings.key(), q.recordId})
                               .isValid();
    readings.writeForSave(q.page, q.rows, q.number, oldNumberStillUsed);
    // The gauge's date as its rows are now stored.
    const std::optional<QString> dated = gaugeDate(clearedPage(), q.page, readings.storedDates());
    // Reached only when checkGauge was bypassed; it throws 94 and rolls everything back.
    if (!dated) throw store::StoreError(kErrInvalidNull, errorDescription(kErrInvalidNull));
    const QString& date = *dated;
    const GaugeHeader& h = q.header;
    using certs::textChanged;
    const std::optional<GaugeHeader>& shown = q.shown;
    const auto stored = [](const QString& text) { return store::blankAsSpace(text.trimmed()); };
    // Each entry is column, value and whether to write it. The number is written whenever it
    // differs from the stored one, even if its box is unchanged; GaugeDate is always written.
    const certs::RowWrite row = {
        // The number rule may change a number whose box was left as it was.
        {"FixedGaugeNum", q.number,
         !shown || !q.asRead || q.number != q.asRead->value(QStringLiteral("FixedGaugeNum")).toString()},
        {"Department", stored(h.department), textChanged(shown, h, &GaugeHeader::department)},
        {"User", stored(h.user), textChanged(shown, h, &GaugeHeader::user)},
        {"CalibrationItem", stored(h.calItem), textChanged(shown, h, &GaugeHeader::calItem)},
        {"Procedure", stored(h.procedure), textChanged(shown, h, &GaugeHeader::procedure)},
        {"ReferenceSTD", stored(h.refStd), textChanged(shown, h, &GaugeHeader::refStd)},
        {"MeasurementUnit", stored(h.unit), textChanged(shown, h, &GaugeHeader::unit)},
        {"CalibrationFrequency", h.frequency.trimmed().toInt(), textChanged(shown, h, &GaugeHeader::frequency)},
        {"NominalMeasurement", stored(h.nominal), textChanged(shown, h, &GaugeHeader::nominal)},
        {"GoDimensionsMax", limitToStore(h.goMax), textChanged(shown, h, &GaugeHeader::goMax)},
        {"GoDimensionsMin", limitToStore(h.goMin), textChanged(shown, h, &GaugeHeader::goMin)},
        {"NoGoDimensionsMax", limitToStore(h.noGoMax), textChanged(shown, h, &GaugeHeader::noGoMax)},
        {"NoGoDimensionsMin", limitToStore(h.noGoMin), textChanged(shown, h, &GaugeHeader::noGoMin)},
        {"GaugeMemo", stored(q.memo), q.memoChanged},
        {"GaugeDate", date, true},
        {"Status", stored(h.status), textChanged(shown, h, &GaugeHeader::status)},
    };
    if (q.editing) {
      // Exactly one row must be updated; otherwise the record has gone and the save fails.
      if (certs::updateChanged(db, QStringLiteral("FixedGauges"), row, q.recordId) != 1)
        throw store::StoreError(store::errNoCurrentRecord, QStringLiteral("No current record."));
    } else {
      certs::insertRow(db, QStringLiteral("FixedGauges"), row);
    }
    tx.commit();
    return date;
  } catch (...) {
    // The readings are put back before rethrowing, so the window's shown and stored rows match the
    // rolled-back database.
    readings = before;
    throw;
  }
}

void writeGaugeMemo(store::Database& db, qint64 id, const QString& storedNumber, const QString& memo,
                    const certs::RowAsRead* asRead) {
  const QString m = memo.trimmed();
  // A blank memo returns before any transaction is opened.
  if (m.isEmpty()) return;
  store::Transaction tx(db, store::Transaction::Lock::Write);
  if (asRead) asRead->check(db);
  // Matches on both rowid and stored number, so a gauge renumbered or deleted elsewhere updates no
  // row and is refused.
  if (db.execute(QStringLiteral("UPDATE FixedGauges SET GaugeMemo = ? WHERE rowid = ? AND FixedGaugeNum = ?"),
                 {m, id, storedNumber}) != 1)
    throw certs::changedElsewhere();
  tx.commit();
}

void writeGaugeField(store::Database& db, qint64 id, const QString& storedNumber, const QString& field,
                     const QString& value) {
  // The field name is spliced into the SQL text, so only these three names are accepted; any other
  // throws errItemNotFound before the query is built.
  static const QStringList allowed{QStringLiteral("Department"), QStringLiteral("User"),
                                   QStringLiteral("CalibrationItem")};
  if (!allowed.contains(field)) throw store::StoreError(store::errItemNotFound, QStringLiteral("Item not found."));
  // Unlike writeGaugeMemo, this opens no transaction of its own and checks no row as read;
  // matching rowid and stored number is its only check.
  if (db.execute(QStringLiteral("UPDATE FixedGauges SET %1 = ? WHERE rowid = ? AND FixedGaugeNum = ?")
                     .arg(store::quoteName(field)),
                 {value, id, storedNumber}) != 1)
    throw certs::changedElsewhere();
}

}  // namespace vel::gauges
