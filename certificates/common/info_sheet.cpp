#include "certificates/common/info_sheet.h"

#include "app/ui/print_job.h"
#include "app/ui/print_lines.h"
#include "certificates/common/number_rule.h"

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
  return name.leftJustified(width, QLatin1Char(' ')) + QStringLiteral(":      ") + trim(value);
}

QStringList headText(const QString& kind, const QString& today, const QString& additions) {
  return {QStringLiteral("VELTRANOR"), title(kind, today, additions), rule()};
}

QList<Line> head(const QString& kind, const QString& today, const QString& additions) {
  QList<Line> lines;
  for (const QString& text : headText(kind, today, additions)) lines.append({text});
  return lines;
}

bool print(PrinterDevice& printer, const QList<Line>& lines, const std::function<void(bool)>& busy) {
  if (busy) busy(true);
  const bool printed = runPrintJob(
      printer,
      [&] {
        printer.font = font();
        // A sheet's lines are as wide as its rule: the face shrinks to fit
        // the page where the rule would run off it.
        QStringList texts;
        for (const Line& line : lines) texts << line.text;
        fitFontToLines(printer, texts, kLeft);
        for (const Line& line : lines) {
          printer.font.underline = line.underline;
          printer.currentX = kLeft;
          printer.print(line.text);
        }
        printer.font.underline = false;
        printer.endDoc();
      },
      [&] {
        if (busy) busy(false);
      });
  if (printed && busy) busy(false);
  return printed;
}

}  // namespace vel::certs::sheet
