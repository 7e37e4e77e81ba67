/*
 * Gives the program's own error numbers their descriptions, builds error 91 as a store error,
 * tells disk-full system errors apart and turns reasons into sentences; the functions share no
 * state.
 */
#include "app/core/errors.h"

#include <cerrno>

namespace vel {

// Only these four numbers get words of their own; any other number, kErrPrinter and kErrDiskFull
// among them, gets the generic text.
QString errorDescription(int number) {
  switch (number) {
    case kErrTypeMismatch: return QStringLiteral("Type mismatch");
    case kErrInvalidNull: return QStringLiteral("Invalid use of Null");
    case kErrInvalidArgument: return QStringLiteral("Invalid procedure call or argument");
    case kErrObjectNotSet: return QStringLiteral("Object variable or With block variable not set");
  }
  return QStringLiteral("Application-defined or object-defined error");
}

bool isDiskFull(int systemError) {
  // A reached quota or a file-size limit is reported the same way as a full disk.
  return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

store::StoreError objectNotSet(const QString& description) {
  return store::StoreError(kErrObjectNotSet,
                           description.isEmpty() ? errorDescription(kErrObjectNotSet) : description);
}

QString asSentence(const QString& reason) {
  // Trimmed first, so "Disk full " becomes "Disk full."; an empty reason stays empty rather than
  // becoming a lone full stop.
  const QString text = reason.trimmed();
  if (text.isEmpty() || text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) ||
      text.endsWith(QLatin1Char('?')))
    return text;
  return text + QLatin1Char('.');
}

}  // namespace vel
