/*
 * Builds the date stamp and page heading of line-by-line printouts, prints that heading when the
 * printer reaches a new page, and shrinks the printer font until the widest given line fits the
 * printable width.
 */
#include "app/ui/print_lines.h"

#include "app/core/textfmt.h"

#include <algorithm>
#include <cmath>

namespace vel {

QString printDateTime(const QDateTime& when) {
  const QString date = fmt::date(when.date());
  // A time of exactly 00:00 counts as no time, so such a value prints as its date alone.
  if (when.time() == QTime(0, 0)) return date;
  return date + QLatin1Char(' ') + fmt::time(when.time());
}

QString pageHeaderLine(int page, const QDateTime& when) {
  return QStringLiteral("- Page %1 -    [%2]").arg(page).arg(printDateTime(when));
}

void headNewPage(PrinterDevice& printer, long& iPage, double left, const QDateTime& when) {
  const int current = printer.page();
  if (current == iPage) return;
  // The first call only records page 1, so the first page never gets a heading.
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

void fitFontToLines(PrinterDevice& printer, const QStringList& lines, double left) {
  const double room = printer.scaleWidth() - left;
  auto widest = [&] {
    double w = 0;
    for (const QString& l : lines) w = std::max(w, printer.textWidth(l));
    return w;
  };
  const double width = widest();
  if (width <= room || room <= 0) return;
  constexpr double kStep = 0.25;  // points
  // The size is scaled by room over width and floored to a quarter point: size 10, room 7900,
  // width 10000 gives 7.9, floored to 7.75.
  double size = std::floor(printer.font.size * room / width / kStep) * kStep;
  printer.font.size = std::max(kStep, size);
  while (printer.font.size > kStep && widest() > room) printer.font.size -= kStep;
}

}  // namespace vel
