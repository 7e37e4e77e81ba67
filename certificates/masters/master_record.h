// A master as the master window shows and saves it: reading it from
// Masters, Save's field checks in their order and the save itself.
#pragma once

#include "app/store/database.h"
#include "certificates/common/row_as_read.h"
#include "certificates/common/entry_rules.h"

#include <QString>

#include <optional>

namespace vel::masters {

// The fields, in the order of the master copy buffer.
struct MasterFields {
  QString number, calItem, refStd, certificate, frequency, lastTest, status;
  bool operator==(const MasterFields&) const = default;
};

// The fields Save can refuse.
enum class MasterField { Number, CalItem, LastTest, RefStd, Frequency };

// Save's checks in order; the first that fails, or nothing. A last-test
// text that is no date is refused with the date box's own message.
std::optional<certs::Refusal> checkMaster(const MasterFields& fields);

struct MasterRecord {
  qint64 id = 0;
  MasterFields fields;  // texts as stored, the last test as "dd/MM/yyyy"
  QString memo;
  certs::RowAsRead row;  // the row as read, for Save to find it again
};
std::optional<MasterRecord> readMaster(store::Database& db, qint64 id);

struct MasterSaveRequest {
  bool editing = false;
  qint64 recordId = 0;  // editing: the row opened
  QString number;       // the number to store
  MasterFields fields;  // as typed
  QString memo;
  std::optional<certs::RowAsRead> asRead;  // editing: the row as the window read it
  // Editing: the fields as the window showed them at opening, and whether
  // the memo was changed. A field whose text is as shown keeps its stored
  // value; without them every field is written.
  std::optional<MasterFields> shown = std::nullopt;
  bool memoChanged = true;
};

// Writes the fields of the master (the row opened, of it the fields changed
// since it was shown, or a new one; the measurement unit and widths are
// never written) in one transaction that
// holds the write lock from its start: the number check, the check that the
// row opened is still the one read (asRead; refused with
// errChangedElsewhere), then the write. Returns false, with nothing written,
// when another master carries the number (certs::numberTakenByAnother);
// throws StoreError with nothing written on failure.
bool saveMaster(store::Database& db, const MasterSaveRequest& request);

// Cancel's memo write into the master opened, found by its row id and its
// stored number together (a blank memo writes nothing); throws
// errChangedElsewhere when that row is no longer there, or (asRead given)
// no longer holds what the window read: checked as Save checks it, in the
// write's own transaction.
void writeMasterMemo(store::Database& db, qint64 id, const QString& storedNumber, const QString& memo,
                     const certs::RowAsRead* asRead = nullptr);

}  // namespace vel::masters
