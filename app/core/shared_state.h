// The state every window shares: the open customer database, the log-on
// level, the copy buffers and the lists of items saved since log-on. One thread:
// nothing here is locked.
#pragma once

#include "app/core/items.h"
#include "app/store/database.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace Globals {

using RecordsetPtr = std::unique_ptr<store::Recordset>;

// The open customer database and the shared recordsets on it.
inline store::DatabasePtr dbData;
inline RecordsetPtr rsGaugeSave;
inline RecordsetPtr rsInstrumentSave;
inline RecordsetPtr rsInstrumentTypes;
inline RecordsetPtr rsMeasurementUnits;
inline RecordsetPtr rsDataFormats;
inline RecordsetPtr rsStandards;
inline RecordsetPtr rsStatus;

// Log-on and edit state.
inline QString sUserLevel;
inline bool bDataChanged = false;

// Copy buffers, every field text, in this order.
struct InstrumentCopyBuffer {
  QString instType, instNum, instFormat, instMake, instProc, status, instDep, instUser, instStandard, instCalib, memo;
};
struct GaugeCopyBuffer {
  QString gNum, gDep, gUser, gCalibItem, gProc, refStd, meas, gCalib, gNomMeas, gGoMax, gGoMin, gNoGoMax, gNoGoMin,
      status, memo;
};
struct MasterCopyBuffer {
  QString instNum, calItem, refStd, proc, calFreq, lastTest, status, memo;
};
inline InstrumentCopyBuffer InstrumentCopy;
inline GaugeCopyBuffer GaugeCopy;
inline MasterCopyBuffer MasterCopy;

// A list of item numbers at positions 1 to n; an emptied list holds only a
// blank position 0, so an upper position of 0 means it holds no numbers.
class SavedList {
 public:
  void append(const QString& number) { items_.append(number); }
  void clear() { items_ = QStringList{QString()}; }
  int upper() const { return int(items_.size()) - 1; }
  // Position 1 to upper(); position 0 is always blank.
  QString at(int pos) const { return items_.value(pos); }
  QStringList numbers() const { return items_.mid(1); }

 private:
  QStringList items_{QString()};
};

inline SavedList sMastersUsed;
inline SavedList sGaugesUsed;
inline SavedList sInstrumentsUsed;

// The open customer database; throws error 91 when none is open.
store::Database& OpenDb();

// Closes every shared recordset (before the database they stand on goes).
void CloseSharedRecordsets();

}  // namespace Globals
