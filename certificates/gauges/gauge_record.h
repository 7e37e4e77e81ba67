// A fixed gauge's header as the gauge window shows and saves it: reading it
// from FixedGauges, Save's field checks in their order, the gauge's date and
// the save itself (the record and the page on screen in one transaction).
#pragma once

#include "app/store/database.h"
#include "certificates/common/row_as_read.h"
#include "certificates/common/entry_rules.h"
#include "certificates/gauges/gauge_pages.h"

#include <QString>

#include <optional>

namespace vel::gauges {

// The header fields, in the order of the gauge copy buffer.
struct GaugeHeader {
  QString number, department, user, calItem, procedure, refStd, unit, frequency, nominal, goMax, goMin, noGoMax,
      noGoMin, status;
  bool operator==(const GaugeHeader&) const = default;
};

// The fields Save can refuse, in the order of its checks.
enum class GaugeField { Number, RefStd, Unit, Frequency, Nominal, GoMax, GoMin, NoGoMax, NoGoMin, FirstDate };

// Save's checks in order; the first that fails, or nothing. `firstDate` is
// the date cell of the first row of the page on screen; `dated` tells
// whether any row holds a date (gaugeDate below): without one there is no
// data to save. A frequency, or the gauge's date (`gaugeDate`, as gaugeDate
// below gives it) with the frequency, that gives no due date the lists can
// show is refused too.
std::optional<certs::Refusal> checkGauge(const GaugeHeader& header, const QString& firstDate, bool dated,
                                  const QString& gaugeDate = QString());

// The gauge's date, "dd/MM/yyyy": the date of the last row (by GridNum) that
// holds a real date once Save has written the page on screen over the rows
// stored (`stored`, GridNum to date text): the page's rows in use replace
// theirs, a row dated "0" deletes its own, a row not in use leaves the
// stored one. Rows dated "0" and rows holding no date never count; nullopt
// when no row holds a date.
std::optional<QString> gaugeDate(const PageRows& rows, int page, const std::map<int, QString>& stored);

// A stored gauge: its row in FixedGauges, its header as the window shows it
// (texts untrimmed, the limits as "0.0000") and its memo.
struct GaugeRecord {
  qint64 id = 0;
  GaugeHeader header;
  QString memo;
  certs::RowAsRead row;  // the row as read, for Save to find it again
};
std::optional<GaugeRecord> readGauge(store::Database& db, qint64 id);

struct GaugeSaveRequest {
  bool editing = false;
  qint64 recordId = 0;  // editing: the row opened
  QString number;       // the number to store
  GaugeHeader header;   // as typed
  QString memo;
  int page = 1;         // the page on screen and its rows
  PageRows rows;
  std::optional<certs::RowAsRead> asRead;  // editing: the row as the window read it
  // Editing: the header as the window showed it at opening, and whether the
  // memo was changed. A field whose text is as shown keeps its stored value
  // (the gauge's date, which follows the readings, is always written);
  // without them every field is written.
  std::optional<GaugeHeader> shown = std::nullopt;
  bool memoChanged = true;
};

// Writes the page on screen, moves the gauge's reading rows to a changed
// number and writes the gauge record (the row opened, or a new one) with
// the gauge's date as the rows are then stored, all in one transaction that
// holds the write lock from its start. It begins with the checks: another
// gauge carrying the number (certs::numberTakenByAnother: nullopt is
// returned, nothing written), the row opened and the rows shown no longer as
// read (errChangedElsewhere). On failure nothing is written, `readings` is
// as before, and the StoreError is thrown (94, "Invalid use of Null", when
// no row holds a date: checkGauge refuses that first). Returns the gauge
// date stored.
std::optional<QString> saveGauge(store::Database& db, GaugeReadings& readings, const GaugeSaveRequest& request);

// Cancel's memo write into the gauge opened (a blank memo writes nothing);
// with asRead given, refused (errChangedElsewhere) unless the row still
// holds what the window read, checked as Save checks it in the write's own
// transaction. Both writes find the gauge by its row id and its stored
// number together, and throw errChangedElsewhere when that row is no longer
// there.
void writeGaugeMemo(store::Database& db, qint64 id, const QString& storedNumber, const QString& memo,
                    const certs::RowAsRead* asRead = nullptr);
// The pick-list buttons' write of one field (Department, User or
// CalibrationItem) into the gauge opened.
void writeGaugeField(store::Database& db, qint64 id, const QString& storedNumber, const QString& field,
                     const QString& value);

}  // namespace vel::gauges
