// A program that prints one page on the default printer as the windows do,
// having made its start as the real program makes it (endOnSignals()), for
// the tests of a program ended by a signal while the printout waits.
// Arguments: the folder for printouts, the printer look-up program. It
// writes "printing" once the printout has begun, "printout over" once it
// has ended, and ends with the event loop's exit code.
#include "app/core/settings.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/printing/printing.h"
#include "program/startup.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QApplication app(argc, argv);
  vel::endOnSignals();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), QString::fromLocal8Bit(argv[1]));
  vel::setPrinterLookUpProgram(QString::fromLocal8Bit(argv[2]));
  QTimer::singleShot(0, &app, [] {
    vel::DevicePrinter printer;
    std::puts("printing");
    std::fflush(stdout);
    vel::runPrintJob(printer, [&] {
      printer.print(QStringLiteral("A page the printer did not take"));
      printer.endDoc();
    });
    std::puts("printout over");
    std::fflush(stdout);
  });
  return QApplication::exec();
}
