/*
 * Keeps the installed ProgramState in a function-local static pointer that installState swaps and
 * state() reads. InstalledState saves the previous pointer when built and restores it when
 * destroyed, so nested installs unwind in reverse order.
 */
#include "app/core/program_state.h"

#include "app/core/datafiles.h"
#include "app/core/errors.h"

#include <QtGlobal>

namespace vel {

namespace {
ProgramState*& installed() {
  static ProgramState* current = nullptr;
  return current;
}
}  // namespace

ProgramState::~ProgramState() {
  if (dbData) dbData->close();
}

store::Database& ProgramState::OpenDb() {
  // A database object that exists but is closed counts as none open.
  if (!dbData || !dbData->isOpen()) throw noCustomerDatabase();
  return *dbData;
}

ProgramState& state() {
  ProgramState* s = installed();
  if (!s) qFatal("vel::state(): no program state is installed (runProgram() or the test environment installs one)");
  return *s;
}

ProgramState* installState(ProgramState* state) {
  ProgramState* previous = installed();
  installed() = state;
  return previous;
}

InstalledState::InstalledState(ProgramState& state) : previous_(installState(&state)) {}
InstalledState::~InstalledState() { installState(previous_); }

}  // namespace vel
