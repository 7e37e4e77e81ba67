/*
 * Checks, reads and writes rows of the Masters table for the master window. checkMaster tests the
 * fields in a fixed order and returns the first refusal, with the field to focus. readMaster maps
 * one row's columns onto MasterFields and keeps the row as read. saveMaster and writeMasterMemo
 * run inside a write transaction: each re-checks the row read at opening, then updates or inserts.
 * saveMaster writes only the columns that differ from the snapshot.
 */
#include "certificates/masters/master_record.h"

#include "app/core/items.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/changed_columns.h"
#include "certificates/common/number_rule.h"


namespace vel::masters {

using namespace certs;

namespace {

// The field is carried as an int; the window turns it back into a MasterField to choose which box
// to focus.
Refusal refuse(MasterField field, const QString& message, const QString& title) {
  return Refusal{int(field), message, title};
}

}  // namespace

// The first failing test wins. With both the number and the date empty, only "No Number" is
// reported. Text that is only spaces counts as empty because each value is trimmed first.
std::optional<Refusal> checkMaster(const MasterFields& f) {
  if (f.number.trimmed().isEmpty())
    return refuse(MasterField::Number, QStringLiteral("Please Enter an Instrument Number"), QStringLiteral("No Number"));
  if (f.calItem.trimmed().isEmpty())
    return refuse(MasterField::CalItem, QStringLiteral("Please Enter a Calibration Item"),
                  QStringLiteral("No Calibration Item"));
  if (f.lastTest.trimmed().isEmpty())
    return refuse(MasterField::LastTest, QStringLiteral("Please Enter a Last Test Date"),
                  QStringLiteral("No Last Test Date"));
  // Reached only with a non-blank date, so this catches malformed dates rather than missing ones.
  if (!isValidDate(f.lastTest))
    return refuse(MasterField::LastTest, lastTestErrorText(), QString::fromLatin1(kDateErrorTitle));
  if (f.refStd.trimmed().isEmpty())
    return refuse(MasterField::RefStd, QStringLiteral("Please select a Reference Standard"),
                  QStringLiteral("No Standard"));
  // A frequency and date the lists could show no due date for are refused
  // here, not reported at every load of the list.
  if (const auto fault = lists::dueFault(lists::kMasters, f.frequency, f.lastTest); fault != lists::DueFault::None) {
    const bool frequency = fault == lists::DueFault::Frequency;
    // A frequency fault sends focus to the frequency. Any other fault is blamed on the last test
    // date.
    return refuse(frequency ? MasterField::Frequency : MasterField::LastTest,
                  certs::noDueDateText(frequency, f.frequency, QStringLiteral("Last Test"), f.lastTest),
                  QString::fromLatin1(certs::kNoDueDateTitle));
  }
  return std::nullopt;
}

std::optional<MasterRecord> readMaster(store::Database& db, qint64 id) {
  std::optional<certs::RowAsRead> row = certs::RowAsRead::read(db, QStringLiteral("Masters"), id);
  if (!row) return std::nullopt;
  auto text = [&row](const char* column) { return row->value(QLatin1String(column)).toString(); };
  MasterRecord m;
  m.id = id;
  m.fields.number = text("InstrumentNumber");
  m.fields.calItem = text("CalibrationItem");
  m.fields.refStd = text("ReferenceSTD");
  m.fields.certificate = text("Procedure");
  m.fields.frequency = text("CalibrationFrequency");
  // The date is passed through formatDate so the box shows it in the window's date form.
  m.fields.lastTest = formatDate(text("LastTest"));
  m.memo = text("MasterMemo");
  m.fields.status = text("Status");
  // The whole row is kept so that a later save can check it has not changed since it was read.
  m.row = std::move(*row);
  return m;
}

bool saveMaster(store::Database& db, const MasterSaveRequest& q) {
  using certs::textChanged;
  const MasterFields& f = q.fields;
  const std::optional<MasterFields>& shown = q.shown;
  const auto stored = [](const QString& text) { return store::blankAsSpace(text.trimmed()); };
  // Each entry's third value decides whether that column is written. For all columns but the
  // number and memo, it is true only when the value differs from the snapshot.
  const certs::RowWrite row = {
      // The number rule may change a number whose box was left as it was.
      {"InstrumentNumber", q.number,
       !shown || !q.asRead || q.number != q.asRead->value(QStringLiteral("InstrumentNumber")).toString()},
      {"CalibrationItem", stored(f.calItem), textChanged(shown, f, &MasterFields::calItem)},
      {"ReferenceSTD", stored(f.refStd), textChanged(shown, f, &MasterFields::refStd)},
      {"Procedure", stored(f.certificate), textChanged(shown, f, &MasterFields::certificate)},
      {"CalibrationFrequency", stored(f.frequency), textChanged(shown, f, &MasterFields::frequency)},
      {"LastTest", stored(formatDate(f.lastTest.trimmed())), textChanged(shown, f, &MasterFields::lastTest)},
      {"Status", stored(f.status), textChanged(shown, f, &MasterFields::status)},
      {"MasterMemo", stored(q.memo), q.memoChanged},
  };
  store::Transaction tx(db, store::Transaction::Lock::Write);
  if (q.editing && q.asRead) q.asRead->check(db);
  // When editing, the master's own id is excluded so that keeping its number is not a clash; a new
  // master passes 0.
  if (certs::numberTakenByAnother(db, "Masters", "InstrumentNumber", q.number, q.editing ? q.recordId : 0))
    return false;
  if (q.editing) {
    // The update must touch exactly one row. Zero rows means the master is gone, which throws
    // instead of returning false.
    if (certs::updateChanged(db, QStringLiteral("Masters"), row, q.recordId) != 1)
      throw store::StoreError(store::errNoCurrentRecord, QStringLiteral("No current record."));
  } else {
    certs::insertRow(db, QStringLiteral("Masters"), row);
  }
  // Commit is reached only after the duplicate check and the write have both passed.
  tx.commit();
  return true;
}

void writeMasterMemo(store::Database& db, qint64 id, const QString& storedNumber, const QString& memo,
                     const certs::RowAsRead* asRead) {
  const QString m = memo.trimmed();
  // A memo that is blank after trimming writes nothing.
  if (m.isEmpty()) return;
  store::Transaction tx(db, store::Transaction::Lock::Write);
  if (asRead) asRead->check(db);
  // Matching the number too means a master renumbered elsewhere updates no row, which is reported
  // as changed elsewhere.
  if (db.execute(QStringLiteral("UPDATE Masters SET MasterMemo = ? WHERE rowid = ? AND InstrumentNumber = ?"),
                 {m, id, storedNumber}) != 1)
    throw certs::changedElsewhere();
  tx.commit();
}

}  // namespace vel::masters
