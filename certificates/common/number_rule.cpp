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

}  // namespace vel::certs
