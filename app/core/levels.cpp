/*
 * Maps a user level to the Gate a command takes, adding the user-entry mode for add and the item's
 * number for delete. Each check compares against the level names of levels.h, so any other level
 * falls to each function's own default result.
 */
#include "app/core/levels.h"

namespace vel::cmds {

Gate addGate(const QString& level, bool xItemMode) {
  return (!xItemMode && level == QLatin1String(logon::kUser)) ? Gate::Refuse : Gate::Proceed;
}

Gate editGate(const QString& selectedNumber) {
  return selectedNumber.isEmpty() ? Gate::Stop : Gate::Proceed;
}

Gate deleteGate(const QString& level, const QString& currentNumber) {
  return (level == QLatin1String(logon::kUser) && !hasUserEntryPrefix(currentNumber)) ? Gate::Refuse : Gate::Proceed;
}

Gate optionsGate(const QString& level) {
  if (level == QLatin1String(logon::kUser)) return Gate::Refuse;
  if (level == QLatin1String(logon::kAdministrator)) return Gate::Proceed;
  return Gate::Stop;
}

Gate administratorGate(const QString& level) {
  return level == QLatin1String(logon::kAdministrator) ? Gate::Proceed : Gate::Refuse;
}

}  // namespace vel::cmds
