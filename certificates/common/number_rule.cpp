/*
 * Shapes the header-box texts and item numbers that Save stores. Only space characters are
 * trimmed. A number gains or loses the user-entry prefix by mode, and the database is checked for
 * another item already carrying the number Save would store.
 */
#include "certificates/common/number_rule.h"

#include "app/core/levels.h"

namespace vel::certs {

namespace {
const QString kPrefix = QString::fromLatin1(cmds::kUserEntryPrefix);
}

QString trim(const QString& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
  while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
  return text.mid(begin, end - begin);
}

QString storedText(const QString& text) {
  const QString t = trim(text);
  return t.isEmpty() ? QStringLiteral(" ") : t;
}

QString storedNumber(const QString& boxText, bool editing, bool xItemMode) {
  const QString n = trim(boxText);
  const bool carries = cmds::hasUserEntryPrefix(n);
  if (!editing) return xItemMode ? kPrefix + n : n;
  if (xItemMode) return carries ? n : kPrefix + n;
  return carries ? n.mid(kPrefix.size()) : n;
}

QString numberToSave(const QString& boxText, bool editing, bool xItemMode, const QString& stored,
                     const std::optional<QString>& shown) {
  // Example: stored " 12 ", edited outside user-entry mode with the box unchanged: storedNumber
  // gives "12", which equals trim(stored), so " 12 " is returned with its blanks.
  const bool untouched = editing && shown && boxText == *shown;
  const QString n = storedNumber(untouched ? stored : boxText, editing, xItemMode);
  return editing && n == trim(stored) ? stored : n;
}

bool numberTakenByAnother(store::Database& db, const char* table, const char* numberField, const QString& number,
                          qint64 recordId) {
  const QString t = store::quoteName(QLatin1String(table));
  const QString f = store::quoteName(QLatin1String(numberField));
  // An item whose stored number is already this number keeps it; a new item (recordId 0) skips
  // this and goes straight to the search.
  if (recordId != 0) {
    const QVariant old = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(f, t), {recordId});
    if (old.isValid() && old.toString() == number) return false;
  }
  const QVariant hit =
      db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND rowid <> ? LIMIT 1").arg(t, f), {number, recordId});
  // No matching row gives a null or invalid value, so only a found row counts as taken.
  return hit.isValid() && !hit.isNull();
}

}  // namespace vel::certs
