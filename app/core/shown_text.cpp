/*
 * Makes stored text match what a window shows: the blanks trimmed() drops, for SQL trim; a
 * trimmed, A-to-Z folded key; and a capped start ending in an ellipsis.
 */
#include "app/core/shown_text.h"

#include "app/store/database.h"

#include <algorithm>

namespace vel::fmt {

const QString& shownBlanks() {
  static const QString blanks = [] {
    QString out;
    // Collects, once, every code point outside the surrogate range that QChar::isSpace accepts.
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

QString shownStart(const QString& text) {
  if (text.size() <= kShownCharacters) return text;
  qsizetype n = kShownCharacters;
  // Cutting before a high surrogate avoids showing half a pair, leaving 999 units.
  if (text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n) + QChar(0x2026);
}

QString shownStart(std::string_view utf8) {
  // A character takes at most four bytes: the first 4 x kShownCharacters
  // bytes (cut before a continuation byte) hold every character shown.
  constexpr size_t kMostBytes = size_t(4 * kShownCharacters);
  // At most 1000 bytes holds at most 1000 characters, so it is decoded whole.
  if (utf8.size() <= size_t(kShownCharacters)) return store::storedText(utf8);
  size_t cut = std::min(utf8.size(), kMostBytes + 1);
  if (cut < utf8.size())
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  const QString start = store::storedText(utf8.substr(0, cut));
  // At the text's end or past the cap, the QString overload makes the cut.
  if (cut == utf8.size() || start.size() > kShownCharacters) return shownStart(start);
  return start + QChar(0x2026);
}

}  // namespace vel::fmt
