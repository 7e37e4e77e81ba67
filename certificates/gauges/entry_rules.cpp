/*
 * Text rules for the gauge cells. A reading that fmt::isNumeric accepts is rewritten through
 * fixed4 from its trimmed text; other text is kept. A date is normalised when possible, otherwise
 * returned as typed.
 */
#include "certificates/gauges/entry_rules.h"

#include "app/core/textfmt.h"

namespace vel::gauges {

QString formatReading(const QString& text) {
  if (!fmt::isNumeric(text)) return text;
  return fmt::fixed4(fmt::val(text.trimmed()));
}

QString formatDate(const QString& text) { return fmt::normaliseDate(text).value_or(text); }

bool isValidDate(const QString& text) { return fmt::isDate(text); }

bool dateCellAccepts(const QString& text) {
  // Only the delete-mark comparison trims, so the mark passes with spaces around it, while
  // isValidDate sees the text untrimmed.
  return text.trimmed() == QLatin1String(kDeleteMark) || isValidDate(text);
}

QString dateCellErrorText() {
  return QStringLiteral("The date you have entered is not a\r\nvalid date. Please re-enter.");
}

QString lastTestErrorText() {
  return QStringLiteral("The last test date you have entered\r\nis not a valid date. Please re-enter.");
}

}  // namespace vel::gauges
