#include "certificates/common/number_rule.h"

namespace vel::certs {

namespace {
const QString kPrefix = QStringLiteral("[X]-");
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
  const bool carries = n.startsWith(kPrefix, Qt::CaseSensitive);
  if (!editing) return xItemMode ? kPrefix + n : n;
  if (xItemMode) return carries ? n : kPrefix + n;
  return carries ? n.mid(kPrefix.size()) : n;
}

}  // namespace vel::certs
