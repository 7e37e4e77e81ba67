// What is truly program-wide, in one object: the open customer database,
// the log-on level, the data-changed flag, the current customer, the copy
// buffers and the lists of items saved since log-on. Everything else a
// window uses it keeps as its own.
//
// The program makes one ProgramState (runProgram() in program/startup.cpp)
// and installs it for as long as it runs; code reaches it through state().
// The tests install a fresh one before each test (testenv::resetAll()).
// With none installed, state() ends the program with a message saying so:
// state read or written where no one installed any is a fault, never an
// empty default. One thread: nothing here is locked.
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QStringList>

#include <any>

namespace vel {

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

class ProgramState {
 public:
  ProgramState() = default;
  // The customer database closes with the state that holds it, even while a
  // recordset on it is still held elsewhere.
  ~ProgramState();
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // The open customer database (unset when none is open), and the same as
  // a reference: throws noCustomerDatabase() (app/core/datafiles.h) when
  // none is open: error 91, or the refusal of a file a newer version wrote.
  store::DatabasePtr dbData;
  store::Database& OpenDb();

  // The level of the user logged on ("Administrator", "User", ...; empty
  // before the first log-on).
  QString sUserLevel;
  // Data saved since the last copy to disk.
  bool bDataChanged = false;
  // The current customer: the name of the program folder's sub-folder that
  // holds its databases, as the log-on or the customer choice set it
  // (untrimmed); empty when none is chosen. The main window's banner shows
  // it; DataFolder() takes it.
  QString customer;

  // Copy / Paste of the certificate windows: what the last Copy of each kind
  // took, as that kind's own record (certificates/common/copy_buffer.h);
  // empty before the first.
  std::any MasterCopy;
  std::any GaugeCopy;
  std::any InstrumentCopy;

  // Items saved since log-on, by kind.
  SavedList sMastersUsed;
  SavedList sGaugesUsed;
  SavedList sInstrumentsUsed;
};

// The installed state. Ends the program (qFatal) when none is installed.
ProgramState& state();

// Makes `state` the one state() returns (nullptr: none), and returns the
// one installed before. The caller keeps the object alive while installed.
ProgramState* installState(ProgramState* state);

// Installs a state for this object's lifetime, then puts back the one
// installed before.
class InstalledState {
 public:
  explicit InstalledState(ProgramState& state);
  ~InstalledState();
  InstalledState(const InstalledState&) = delete;
  InstalledState& operator=(const InstalledState&) = delete;

 private:
  ProgramState* previous_;
};

}  // namespace vel
