/*
 * Sends a sheet's lines to the printer while a busy label shows. The label is shown and events are
 * processed first so it paints before the job runs, and it is hidden again on both failure and
 * success.
 */
#include "certificates/gauges/sheet_printing.h"

#include "app/ui/print_job.h"
#include "app/ui/printing.h"

#include <QApplication>
#include <QLabel>

namespace vel::gauges {

bool printSheet(const QStringList& lines, QLabel* busy) {
  if (busy) busy->show();
  QApplication::processEvents();
  PrinterDevice& printer = Printer();
  const bool ok = runPrintJob(
      printer,
      [&] {
        printer.font = PrintFont{QStringLiteral("Courier New"), 10, true};
        for (const QString& line : lines) {
          // Only lines with text are moved 200 from the left; empty lines just advance.
          if (!line.isEmpty()) printer.currentX = 200;
          printer.print(line);
        }
        printer.endDoc();
      },
      [busy] {
        if (busy) busy->hide();
      });
  if (busy) busy->hide();
  QApplication::processEvents();
  return ok;
}

}  // namespace vel::gauges
