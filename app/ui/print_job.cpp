#include "app/ui/print_job.h"

#include "app/core/errors.h"
#include "app/ui/ui_seam.h"

#include <exception>

namespace vel {

namespace {

void abandon(PrinterDevice& printer, const std::function<void()>& ended, int number, const QString& description) {
  if (ended) ended();
  try {
    printer.killDoc();
  } catch (const std::exception&) {
    // The job's own failure is the one shown below; a printer that cannot even abandon the document adds nothing to
    // tell.
  }
  MsgBox(printErrorText(number, description), vbOKOnly);
}

}  // namespace

QString printErrorText(int number, const QString& description) {
  return QStringLiteral("Number: %1\nDescription: %2").arg(number).arg(description);
}

bool runPrintJob(PrinterDevice& printer, const std::function<void()>& body, const std::function<void()>& ended) {
  try {
    if (body) body();
  } catch (const store::StoreError& e) {
    abandon(printer, ended, e.number(), e.description());
    return false;
  } catch (const std::exception& e) {
    abandon(printer, ended, kErrPrinter, QString::fromLocal8Bit(e.what()));
    return false;
  }
  if (ended) ended();
  // A printout that went to a PDF file and not to a printer says where it
  // is, or the Print button would seem to have done nothing.
  const QString notice = printer.savedNotice();
  if (!notice.isEmpty()) MsgBox(notice, vbInformation, QStringLiteral("Printout"));
  return true;
}

}  // namespace vel
