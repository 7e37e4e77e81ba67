#include "certificates/gauges/entry_rules.h"

#include "app/textfmt.h"

namespace vel::gauges {

QString formatReading(const QString& text) {
  if (!fmt::isNumeric(text)) return text;
  return fmt::fixed4(fmt::val(text.trimmed()));
}

QString formatDate(const QString& text) { return fmt::normaliseDate(text).value_or(text); }

bool isValidDate(const QString& text) { return fmt::isDate(text); }

bool dateCellAccepts(const QString& text) {
  return text.trimmed() == QLatin1String(kDeleteMark) || isValidDate(text);
}

QString dateCellErrorText() {
  return QStringLiteral("The date you have entered is not a\r\nvalid date. Please re-enter.");
}

QString lastTestErrorText() {
  return QStringLiteral("The last test date you have entered\r\nis not a valid date. Please re-enter.");
}

bool statusHighlighted(const QString& status) { return status != QLatin1String(kFitForUse); }

QStringList statusEntries(const QStringList& tableStatuses) {
  QStringList entries{QString::fromLatin1(kFitForUse),
                      QStringLiteral("NOT FIT FOR USE"),
                      QStringLiteral("REMOVE FROM SYSTEM"),
                      QStringLiteral("SCRAP"),
                      QStringLiteral("LIMITATION (SEE MEMO)"),
                      QStringLiteral("RESIGNED"),
                      QStringLiteral("NOT AVAIBLE FOR CALIBRATION"),
                      QStringLiteral("REMOVE FOR REPAIR"),
                      QStringLiteral("REMOVE FOR EXTERNAL CAL"),
                      QStringLiteral("MISSING")};
  for (const QString& s : tableStatuses)
    if (!entries.contains(s, Qt::CaseSensitive)) entries.append(s);
  return entries;
}

const QStringList& frequencies() {
  static const QStringList list{"3", "4", "6", "12", "1", "2", "5", "7", "8", "9", "10", "11", "24", "36", "99"};
  return list;
}

QString numberToStore(const QString& typed, bool editing, bool xItemMode) {
  const QString t = typed.trimmed();
  const QString prefix = QString::fromLatin1(kUserEntryPrefix);
  const bool prefixed = t.startsWith(prefix, Qt::CaseSensitive);
  if (!editing) return xItemMode ? prefix + t : t;
  if (xItemMode) return prefixed ? t : prefix + t;
  return prefixed ? t.mid(prefix.size()) : t;
}

}  // namespace vel::gauges
