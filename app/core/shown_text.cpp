#include "app/core/shown_text.h"

namespace vel::fmt {

const QString& shownBlanks() {
  static const QString blanks = [] {
    QString out;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      if (QChar::isSpace(c)) out += QString::fromUcs4(&c, 1);
    }
    return out;
  }();
  return blanks;
}

QString shownColumnSql(const QString& quotedColumn) { return QStringLiteral("trim(%1, ?)").arg(quotedColumn); }

QString shownKey(const QString& text) {
  QString key = text.trimmed();
  for (QChar& c : key)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return key;
}

bool sameShownText(const QString& a, const QString& b) { return shownKey(a) == shownKey(b); }

}  // namespace vel::fmt
