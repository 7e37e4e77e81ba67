#include "certificates/common/entry_rules.h"

#include "app/core/textfmt.h"

#include <QDate>

#include <cmath>

namespace vel::certs {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Already "0.0000": an optional minus, one digit or more without a leading
// zero (but a lone one), the point and four digits. Stored readings are so.
bool isFixed4(const QString& t) {
  const qsizetype n = t.size();
  qsizetype i = (n > 0 && t[0] == QLatin1Char('-')) ? 1 : 0;
  const qsizetype point = n - 5;
  if (point <= i || t[point] != QLatin1Char('.')) return false;
  if (t[i] == QLatin1Char('0') && point - i > 1) return false;
  for (qsizetype k = i; k < n; ++k)
    if (k != point && !isDigit(t[k])) return false;
  // "-0.0000" is written "0.0000".
  return !(i == 1 && t == QLatin1String("-0.0000"));
}

// Already "dd/MM/yyyy" and a real date.
bool isDateText(const QString& t) {
  if (t.size() != 10 || t[2] != QLatin1Char('/') || t[5] != QLatin1Char('/')) return false;
  for (int k : {0, 1, 3, 4, 6, 7, 8, 9})
    if (!isDigit(t[k])) return false;
  auto num = [&t](int at, int len) {
    int v = 0;
    for (int k = at; k < at + len; ++k) v = v * 10 + t[k].digitValue();
    return v;
  };
  return QDate(num(6, 4), num(3, 2), num(0, 2)).isValid();
}

}  // namespace

QString formatReading(const QString& text) {
  if (isFixed4(text)) return text;
  if (!fmt::isNumeric(text)) return text;
  const double v = fmt::val(text.trimmed());
  // A number beyond the largest double ("1e999") cannot be written with
  // four decimals: it is shown, and kept, as stored.
  if (!std::isfinite(v)) return text;
  return fmt::fixed4(v);
}

QString formatDate(const QString& text) {
  if (isDateText(text)) return text;
  return fmt::normaliseDate(text).value_or(text);
}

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

}  // namespace vel::certs
