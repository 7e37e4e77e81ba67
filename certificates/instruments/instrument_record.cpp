/*
 * Maps the Instruments columns to the Field enum by position, reads one row into an
 * InstrumentRecord, finds the first required header box left empty, and writes rows through
 * InstrumentTable. write builds one ColumnWrite per field, each with its own changed flag. With an
 * AsShown, an update therefore touches only the columns that differ from what was shown.
 * writeField and numberUsedElsewhere each run a single statement against the same table.
 */
#include "certificates/instruments/instrument_record.h"

#include "app/core/textfmt.h"
#include "certificates/common/changed_columns.h"
#include "certificates/common/number_rule.h"

#include <QStringList>

namespace vel::inst {

namespace {
// The order must match the Field enum, because fieldName and every write index this array by Field
// value; swapping two names would store one field's value in the other's column.
constexpr const char* kNames[kFieldCount] = {"InstrumentType", "InstrumentNum", "DataFormat", "InstrumentMake",
                                              "Procedure",      "Department",    "User",       "Standards",
                                              "CalibrationFrequency", "InstrumentMemo", "InstDate", "Status"};
}

const char* fieldName(Field f) { return kNames[f]; }

std::optional<InstrumentRecord> readInstrument(store::Database& db, qint64 rowId) {
  std::optional<certs::RowAsRead> read = certs::RowAsRead::read(db, QStringLiteral("Instruments"), rowId);
  if (!read) return std::nullopt;
  InstrumentRecord record;
  // Each field is looked up by its column name in the row as read, and the row is moved into the
  // record only after all twelve values are taken.
  for (int f = 0; f < kFieldCount; ++f) record.fields[size_t(f)] = read->value(QString::fromLatin1(kNames[f]));
  record.row = std::move(*read);
  return record;
}

std::optional<MissingField> firstMissing(const Header& h) {
  // The order of the checks decides which message is shown: with both number and type empty, the
  // number's message comes first.
  const std::array<std::pair<const QString*, MissingField>, 5> checks{{
      {&h.number, {"txtInstNum", "Please Enter an Instrument Number", "No Number"}},
      {&h.type, {"txtInstType", "Please Select an Instrument Type", "No Instrument Type"}},
      {&h.format, {"txtInstFormat", "Please Select an Instrument Format", "No Format"}},
      {&h.standard, {"txtInstStandard", "Please Select an Instrument Standard", "No Standard"}},
      {&h.calib, {"txtInstCalib", "Please Select an Instrument Calibration", "No Calibration"}},
  }};
  for (const auto& [text, missing] : checks)
    if (certs::trim(*text).isEmpty()) return missing;
  return std::nullopt;
}

std::optional<QString> instDateToStore(const QString& dateBox) { return fmt::normaliseDate(dateBox); }

qint64 InstrumentTable::write(std::optional<qint64> rowId, const QString& storedNumber, const Header& h,
                              const QString& memo, const QString& instDate, const std::optional<AsShown>& shown) {
  using certs::storedText;
  using certs::textChanged;
  std::optional<Header> before;
  if (shown) before = shown->header;
  const auto column = [](Field f, const QVariant& value, bool changed) {
    return certs::ColumnWrite{kNames[f], value, changed};
  };
  const certs::RowWrite row = {
      column(fType, storedText(h.type), textChanged(before, h, &Header::type)),
      column(fNumber, storedNumber, !shown || storedNumber != shown->storedNumber),
      column(fFormat, storedText(h.format), textChanged(before, h, &Header::format)),
      column(fMake, storedText(h.make), textChanged(before, h, &Header::make)),
      column(fProc, storedText(h.proc), textChanged(before, h, &Header::proc)),
      column(fDep, storedText(h.dep), textChanged(before, h, &Header::dep)),
      column(fUser, storedText(h.user), textChanged(before, h, &Header::user)),
      column(fStandard, storedText(h.standard), textChanged(before, h, &Header::standard)),
      column(fCalib, storedText(h.calib), textChanged(before, h, &Header::calib)),
      column(fMemo, storedText(memo), !shown || shown->memoChanged),
      column(fInstDate, instDate, true),
      column(fStatus, storedText(h.status), textChanged(before, h, &Header::status)),
  };
  // An update must touch exactly one row; a row deleted since it was read raises
  // errNoCurrentRecord rather than being written again as a new row.
  if (rowId) {
    if (certs::updateChanged(db_, QStringLiteral("Instruments"), row, *rowId) != 1)
      throw store::StoreError(store::errNoCurrentRecord,
                              QStringLiteral("The instrument's record is no longer in the database."));
    return *rowId;
  }
  certs::insertRow(db_, QStringLiteral("Instruments"), row);
  // A new row's id is read with last_insert_rowid on the same database handle right after the
  // insert.
  return db_.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

bool InstrumentTable::writeField(qint64 rowId, const QString& storedNumber, Field f, const QString& value) {
  // The row is matched on both its rowid and its stored number, so a row that was renumbered since
  // it was read is not touched and the result is false.
  return db_.execute(QStringLiteral("UPDATE \"Instruments\" SET %1=? WHERE rowid=? AND \"InstrumentNum\"=?")
                         .arg(store::quoteName(QString::fromLatin1(kNames[f]))),
                     {value, rowId, storedNumber}) == 1;
}

bool InstrumentTable::numberUsedElsewhere(const QString& number, std::optional<qint64> rowId) const {
  const QVariant hit = db_.scalar(QStringLiteral("SELECT 1 FROM \"Instruments\" WHERE \"InstrumentNum\"=? AND rowid<>? LIMIT 1"),
                                  {number, rowId.value_or(-1)});
  // An invalid or Null result means no other row matched, so only a real hit returns true.
  return hit.isValid() && !hit.isNull();
}

}  // namespace vel::inst
