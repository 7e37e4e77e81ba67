/*
 * Records the end of a Save in shared state. Numbers are listed only for edited items at
 * Administrator level. The trimmed number is kept, and changed data is flagged unless the level is
 * User.
 */
#include "certificates/gauges/end_of_save.h"

namespace vel::certsave {

void noteSaved(Globals::SavedList& used, const QString& number, bool editing, const QString& level) {
  if (editing && level == QLatin1String("Administrator")) used.append(number);
}

void finishSave(const QString& numberBoxText, const QString& level) {
  Globals::sLastSavedNumber = numberBoxText.trimmed();
  if (level != QLatin1String("User")) Globals::bDataChanged = true;
}

}  // namespace vel::certsave
