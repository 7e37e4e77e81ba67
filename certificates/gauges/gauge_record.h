// A fixed gauge's header as the gauge window shows and saves it: reading it
// from FixedGauges, Save's field checks in their order, the gauge's date and
// the save itself (the record and the page on screen in one transaction).
#pragma once

#include "app/store/database.h"
#include "certificates/gauges/entry_rules.h"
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
// the date cell of the first row of the page on screen.
std::optional<Refusal> checkGauge(const GaugeHeader& header, const QString& firstDate);

// The gauge's date: the date of the last row in use of the page on screen
// (rows are taken from the first until one holds the placeholder), unless a
// row stored further on is the last; today's date when that is no date.
QString gaugeDate(const PageRows& rows, int page, std::optional<int> highestStored, const QString& highestStoredDate,
                  const QString& today);

// A stored gauge: its row in FixedGauges, its header as the window shows it
// (texts untrimmed, the limits as "0.0000") and its memo.
struct GaugeRecord {
  qint64 id = 0;
  GaugeHeader header;
  QString memo;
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
  QString today;        // "dd/MM/yyyy"
};

// Writes the gauge record (the row opened, or a new one), moves its reading
// rows to a changed number and writes the page on screen, all in one
// transaction. On failure nothing is written, `readings` is as before, and
// the StoreError is thrown. Returns the gauge date stored.
QString saveGauge(store::Database& db, GaugeReadings& readings, const GaugeSaveRequest& request);

// Cancel's memo write into the gauge opened (a blank memo writes nothing).
void writeGaugeMemo(store::Database& db, qint64 id, const QString& memo);
// The pick-list buttons' write of one field (Department, User or
// CalibrationItem) into the gauge opened.
void writeGaugeField(store::Database& db, qint64 id, const QString& field, const QString& value);

}  // namespace vel::gauges
