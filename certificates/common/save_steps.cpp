#include "certificates/common/save_steps.h"

#include "app/core/levels.h"
#include "certificates/common/number_rule.h"

namespace vel::certs {

void noteSaved(Globals::SavedList& used, const QString& number, bool editing, const QString& level) {
  if (editing && level == QLatin1String(logon::kAdministrator)) used.append(number);
}

void finishSave(const QString& numberBoxText, const QString& level) {
  Globals::sLastSavedNumber = trim(numberBoxText);
  if (level != QLatin1String(logon::kUser)) Globals::bDataChanged = true;
}

}  // namespace vel::certs
