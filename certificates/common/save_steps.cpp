/*
 * Closing steps of a certificate Save. noteSaved records the number only for an edit at exactly
 * the "Administrator" level. finishSave sets the data-changed flag unless the level is exactly
 * "User", then returns the trimmed number text. The two text builders wrap a store error into the
 * load-failure boxes.
 */
#include "certificates/common/save_steps.h"

#include "app/core/levels.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "certificates/common/number_rule.h"
#include "app/core/program_state.h"

namespace vel::certs {

void noteSaved(vel::SavedList& used, const QString& number, bool editing, const QString& level) {
  if (editing && level == QLatin1String(logon::kAdministrator)) used.append(number);
}

QString finishSave(const QString& numberBoxText, const QString& level) {
  if (level != QLatin1String(logon::kUser)) vel::state().bDataChanged = true;
  return trim(numberBoxText);
}

QString loadFailureText(int number, const QString& description) {
  // A missing current record gets its own wording; every other error is shown through errorText
  // with the number and description.
  if (number == store::errNoCurrentRecord)
    return QStringLiteral("The item chosen is no longer in the data file: another user may have deleted it.\n"
                          "Nothing was changed.");
  return errorText(number, description) + QStringLiteral("\nThe item could not be read; nothing was changed.");
}

QString pageLoadFailureText(int number, const QString& description) {
  return errorText(number, description) +
         QStringLiteral("\nThe readings of this page could not be read. They are shown empty and cannot be saved "
                        "from this window; the stored readings are kept.");
}

}  // namespace vel::certs
