// An instrument's header and its row of the Instruments table: the texts the
// window's header shows, the checks Save makes on them, the row as read and
// as written, and the date Save stores.
#pragma once

#include "app/store/database.h"
#include "certificates/common/row_as_read.h"

#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace vel::inst {

// The header boxes, as the window shows them (untrimmed).
struct Header {
  QString type, number, format, make, proc, status, dep, user, standard, calib;
};

// The Instruments columns, in their stored order.
enum Field {
  fType, fNumber, fFormat, fMake, fProc, fDep, fUser, fStandard, fCalib, fMemo, fInstDate, fStatus, kFieldCount
};
const char* fieldName(Field f);

// A stored row read field by field (Null stays Null, nothing trimmed).
using StoredRow = std::array<QVariant, kFieldCount>;

// The instrument opened for editing as stored now, not as the list read it
// (another user may have changed or deleted it since): its fields, and its
// row as read for Save to find it again. Nullopt when the row is gone.
struct InstrumentRecord {
  StoredRow fields;
  certs::RowAsRead row;
};
std::optional<InstrumentRecord> readInstrument(store::Database& db, qint64 rowId);

// The first empty field among number, type, format, standard and frequency,
// with its message and title; nullopt when none is empty.
struct MissingField {
  const char* control;  // object name of the box
  const char* message;
  const char* title;
};
std::optional<MissingField> firstMissing(const Header& h);

// The date Save stores: the box's date as "dd/MM/yyyy"; nullopt when the box
// holds no date ("00/00/0000", "0", empty, or any text that is no date):
// then no reading was ever dated and Save refuses with "No Entries.".
std::optional<QString> instDateToStore(const QString& dateBox);

// Editing: what the window showed at opening. A field whose text is as
// shown keeps its stored value, byte for byte.
struct AsShown {
  Header header;         // the boxes as shown
  QString storedNumber;  // the number as read
  bool memoChanged = true;
};

// Writes of the Instruments row, always by its row id.
class InstrumentTable {
 public:
  explicit InstrumentTable(store::Database& db) : db_(db) {}
  // Writes the row (text fields trimmed, blanks as one space); a new row
  // when rowId is empty. With `shown`, an existing row takes only the fields
  // changed since (and the date, which follows the readings); else the
  // whole row. Returns the row id written.
  qint64 write(std::optional<qint64> rowId, const QString& storedNumber, const Header& h, const QString& memo,
               const QString& instDate, const std::optional<AsShown>& shown = std::nullopt);
  // One field of an existing row, found by its row id and its stored
  // number together; false when that row is no longer there.
  bool writeField(qint64 rowId, const QString& storedNumber, Field f, const QString& value);
  // True when another row than rowId carries the number (letter case ignored).
  bool numberUsedElsewhere(const QString& number, std::optional<qint64> rowId) const;

 private:
  store::Database& db_;
};

}  // namespace vel::inst
