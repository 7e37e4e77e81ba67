/*
 * Turns the procedure file's text into number and description pairs. items() splits the text into
 * a flat list, and parseProcedures pairs its entries two by two. readProcedureFile decodes the
 * file through fmt::textOfFile and tells a missing file apart from one it cannot open.
 */
#include "certificates/instruments/procedures.h"

#include "app/core/textfmt.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vel::inst {

namespace {
// One pass over the text, one item per separator. A quoted item keeps commas and line ends up to
// its closing quote, and whatever follows that quote before the separator is dropped; an unquoted
// item loses its trailing spaces.
QStringList items(const QString& text) {
  QStringList out;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto isEnd = [&](QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  while (i < n) {
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) ++i;
    if (i >= n) break;
    QString item;
    if (text.at(i) == QLatin1Char('"')) {
      const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
      const qsizetype stop = close < 0 ? n : close;
      item = text.mid(i + 1, stop - i - 1);
      i = close < 0 ? n : close + 1;
      while (i < n && !isEnd(text.at(i))) ++i;
    } else {
      const qsizetype start = i;
      while (i < n && !isEnd(text.at(i))) ++i;
      item = text.mid(start, i - start);
      while (item.endsWith(QLatin1Char(' '))) item.chop(1);
    }
    // One separator ends the item; a CR LF pair counts as one line end.
    if (i < n && text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
    // At the text's end i equals n, so a last item counts as no line end.
    const bool lineEnd = i < n && text.at(i) != QLatin1Char(',');
    ++i;
    // An empty line holds no item.
    if (item.isEmpty() && lineEnd && (out.size() % 2 == 0)) continue;
    out << item;
  }
  return out;
}
}  // namespace

QList<Procedure> parseProcedures(const QString& text) {
  const QStringList all = items(text);
  QList<Procedure> out;
  // value() gives an empty description to a last number standing alone.
  for (qsizetype k = 0; k < all.size(); k += 2) out.append({all[k], all.value(k + 1)});
  return out;
}

QList<Procedure> readProcedureFile(const QString& path) {
  // A missing file gives one placeholder row, unlike the empty list for a file that cannot be
  // opened.
  if (!QFileInfo::exists(path)) return {{QString(), QStringLiteral("No Procedure File")}};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return parseProcedures(fmt::textOfFile(f.readAll()));
}

}  // namespace vel::inst
