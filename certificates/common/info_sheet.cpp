#include "certificates/common/info_sheet.h"

#include "app/ui/printing/print_job.h"
#include "app/ui/printing/print_lines.h"
#include "certificates/common/number_rule.h"

#include <algorithm>

namespace vel::certs::sheet {

PrintFont font() {
  PrintFont f;
  f.name = QStringLiteral("Courier New");
  f.size = 10;
  f.bold = true;
  return f;
}

QString rule() { return QString(kRuleLength, QChar(0x00AF)); }

QString title(const QString& kind, const QString& today, const QString& additions) {
  return kind + QStringLiteral(" Information (Printed: ") + today + additions + QLatin1Char(')');
}

QString label(const QString& name, int width, const QString& value) {
  return name.leftJustified(width, QLatin1Char(' ')) + QStringLiteral(":      ") + trim(lineBreaksAsBlanks(value));
}

QStringList headText(const QString& kind, const QString& today, const QString& additions) {
  return {QStringLiteral("VELTRANOR"), title(kind, today, additions), rule()};
}

QList<Line> head(const QString& kind, const QString& today, const QString& additions) {
  QList<Line> lines;
  for (const QString& text : headText(kind, today, additions)) lines.append({text});
  return lines;
}

namespace {

QString withoutTrailingBlanks(QString text) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

bool isRule(const QString& text) {
  return !text.isEmpty() && text.count(QChar(0x00AF)) == text.size();
}

// Where the value of a label line starts (after ":" and six spaces), or -1
// for a line that is no label line.
int valueColumn(const QString& text) {
  const qsizetype colon = text.indexOf(QStringLiteral(":      "));
  return colon > 0 && colon <= 24 ? int(colon) + 7 : -1;
}

bool isTitle(const QString& text) {
  return text.contains(QStringLiteral(" Information (Printed: ")) && text.endsWith(QLatin1Char(')'));
}

// The header lines (the title and the label lines) wrap; the rules follow
// the width; every other line belongs to the sheet's table.
bool isTableLine(const QString& text) { return !isRule(text) && !isTitle(text) && valueColumn(text) < 0; }

}  // namespace

void fitFont(PrinterDevice& printer, const QList<Line>& lines) {
  const double room = printer.scaleWidth() - kLeft;
  auto widest = [&] {
    double w = 0;
    for (const Line& line : lines) {
      if (!isTableLine(line.text)) continue;
      // Trailing blanks print nothing (and are not underlined).
      w = std::max(w, printer.textWidth(withoutTrailingBlanks(line.text)));
    }
    return w;
  };
  constexpr double kStep = 0.25;  // points
  while (printer.font.size > kMinSize && widest() > room)
    printer.font.size = std::max(kMinSize, printer.font.size - kStep);
}

QList<Line> fitToPage(const PrinterDevice& printer, const QList<Line>& lines) {
  const double room = printer.scaleWidth() - kLeft;
  QList<Line> out;
  for (const Line& line : lines) {
    if (isRule(line.text)) {
      QString rule = line.text;
      while (rule.size() > 1 && printer.textWidth(rule) > room) rule.chop(1);
      out.append({rule, line.underline});
      continue;
    }
    const int hang = std::max(valueColumn(line.text), 0);
    for (const QString& piece : wrapToWidth(printer, line.text, room, hang)) out.append({piece, line.underline});
  }
  return out;
}

bool print(PrinterDevice& printer, const QList<Line>& lines, const std::function<void(bool)>& busy) {
  if (busy) busy(true);
  const bool printed = runPrintJob(
      printer,
      [&] {
        printer.font = font();
        fitFont(printer, lines);
        for (const Line& line : fitToPage(printer, lines)) {
          printer.font.underline = line.underline;
          printer.currentX = kLeft;
          // An underline stops at the text: trailing blanks would carry it
          // on, past the width the font was fitted to.
          printer.print(line.underline ? withoutTrailingBlanks(line.text) : line.text);
        }
        printer.font.underline = false;
        printer.endDoc();
      },
      [&] {
        if (busy) busy(false);
      });
  return printed;
}

}  // namespace vel::certs::sheet
