/*
 * Lays out text for line-by-line printouts: the date stamp and page heading, a text flattened to
 * one line, its width in fixed-pitch cells, a value cut and padded to a column, a font shrunk to
 * fit, and a long line wrapped at blanks. fitToCells builds on lineBreaksAsBlanks, codePointAt and
 * cellsOf. wrapToWidth measures with the printer's font as it is set when it is called.
 */
#include "app/ui/printing/print_lines.h"

#include "app/core/textfmt.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vel {

QString printDateTime(const QDateTime& when) {
  const QString date = fmt::date(when.date());
  if (when.time() == QTime(0, 0)) return date;
  return date + QLatin1Char(' ') + fmt::time(when.time());
}

QString pageHeaderLine(int page, const QDateTime& when) {
  return QStringLiteral("- Page %1 -    [%2]").arg(page).arg(printDateTime(when));
}

void headNewPage(PrinterDevice& printer, long& iPage, double left, const QDateTime& when) {
  const int current = printer.page();
  if (current == iPage) return;
  iPage = iPage == 0 ? 1 : current;
  if (iPage == 1) return;
  const bool wasBold = printer.font.bold;
  printer.font.bold = true;
  printer.print(QString());
  printer.currentX = left;
  printer.print(pageHeaderLine(int(iPage), when));
  printer.print(QString());
  printer.currentX = left;
  printer.font.bold = wasBold;
}

QString lineBreaksAsBlanks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028 ||
                           c == 0x2029 || c == u'\t';
    if (!lineBreak) {
      out += text.at(i);
      continue;
    }
    // A CR directly followed by LF is one break, so "a\r\nb" becomes "a b" and not "a  b".
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    out += QLatin1Char(' ');
  }
  return out;
}

namespace {

// The cells of one character (a whole code point).
int cellsOf(char32_t c) {
  const QChar::Category cat = QChar::category(c);
  // Non-spacing and enclosing marks and the zero-width space, non-joiner and joiner take no cell.
  if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || c == 0x200B || c == 0x200C || c == 0x200D)
    return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                    (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                    (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x2FFFD) || (c >= 0x30000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The code point at i and its length in UTF-16 units (a lone surrogate is
// one unit of its own).
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype i) {
  const QChar c = text.at(i);
  // A pair is formed only by a high surrogate followed by a low one; anything else stands as one
  // unit, so callers always advance by at least one.
  if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
  return {c.unicode(), 1};
}

}  // namespace

int printedCells(const QString& text) {
  int cells = 0;
  for (qsizetype i = 0; i < text.size();) {
    const auto [c, n] = codePointAt(text, i);
    cells += cellsOf(c);
    i += n;
  }
  return cells;
}

QString fitToCells(const QString& text, int cells) {
  const QString line = lineBreaksAsBlanks(text);
  QString out;
  int used = 0;
  for (qsizetype i = 0; i < line.size();) {
    const auto [c, n] = codePointAt(line, i);
    const int w = cellsOf(c);
    // Stops at the first character that would overflow: "ab", a wide character and "c", fitted to
    // 3 cells, keeps "ab" (2 cells), because the wide one would make 4, and then pads one blank.
    if (used + w > cells) break;
    out += line.mid(i, n);
    used += w;
    i += n;
  }
  // When cells is zero or more, the padding makes the result take exactly cells cells.
  return out + QString(std::max(0, cells - used), QLatin1Char(' '));
}

void fitFontToLines(PrinterDevice& printer, const QStringList& lines, double left) {
  const double room = printer.scaleWidth() - left;
  auto widest = [&] {
    double w = 0;
    for (const QString& l : lines) w = std::max(w, printer.textWidth(l));
    return w;
  };
  const double width = widest();
  // Nothing changes when the lines already fit or when the left margin leaves no room at all.
  if (width <= room || room <= 0) return;
  constexpr double kStep = 0.25;  // points
  // The loop that follows steps the size down while the widest line still overflows, and stops at
  // one quarter point.
  double size = std::floor(printer.font.size * room / width / kStep) * kStep;
  printer.font.size = std::max(kStep, size);
  while (printer.font.size > kStep && widest() > room) printer.font.size -= kStep;
}

namespace {

QString withoutTrailingBlanks(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
  return s.left(n);
}

}  // namespace

QStringList wrapToWidth(const PrinterDevice& printer, const QString& text, double room, int hang) {
  auto fits = [&](const QString& s) { return printer.textWidth(withoutTrailingBlanks(s)) <= room; };
  QStringList out;
  QString indent;
  QString rest = text;
  // The first line keeps its first `hang` characters whole (the label).
  qsizetype keep = std::min<qsizetype>(std::max(hang, 0), text.size());
  while (!fits(indent + rest)) {
    // The longest head of rest that fits after the indent, at least one
    // character past what must stay whole, so that every turn moves on.
    qsizetype lo = keep + 1, hi = rest.size();
    while (lo < hi) {
      const qsizetype mid = (lo + hi + 1) / 2;
      if (fits(indent + rest.left(mid))) lo = mid;
      else hi = mid - 1;
    }
    qsizetype cut = lo;
    if (cut < rest.size() && rest.at(cut) != QLatin1Char(' ')) {
      // The break moves back to the last blank before the cut only when that blank lies past the
      // kept label; an unbroken run is cut at lo, mid-word.
      const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
      if (blank > keep) cut = blank;
    }
    out << withoutTrailingBlanks(indent + rest.left(cut));
    qsizetype next = cut;
    while (next < rest.size() && rest.at(next) == QLatin1Char(' ')) ++next;
    rest = rest.mid(next);
    if (rest.isEmpty()) return out;
    keep = 0;
    // Lines after the first have no label to keep and start with hang blanks.
    indent = QString(std::max(hang, 0), QLatin1Char(' '));
    // A hang that leaves no room for a character is dropped.
    if (!fits(indent + rest.left(1))) indent.clear();
  }
  // The remainder that fits becomes the last line, indent included; a text that fits at once comes
  // back as its only line.
  out << indent + rest;
  return out;
}

}  // namespace vel
