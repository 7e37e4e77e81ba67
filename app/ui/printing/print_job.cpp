#include "app/ui/printing/print_job.h"

#include "app/core/errors.h"
#include "app/ui/seams/ui_seam.h"

#include <QCursor>
#include <QGuiApplication>

#include <exception>

namespace vel {

namespace {

// The busy pointer while a printout is being made (a long one takes a while
// before the print system is even asked), down before anything is shown.
class PrintoutBusyPointer {
 public:
  PrintoutBusyPointer() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~PrintoutBusyPointer() { done(); }
  PrintoutBusyPointer(const PrintoutBusyPointer&) = delete;
  PrintoutBusyPointer& operator=(const PrintoutBusyPointer&) = delete;
  void done() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
    shown_ = false;
  }

 private:
  bool shown_;
};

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
  PrintoutBusyPointer busy;
  try {
    if (body) body();
  } catch (const store::StoreError& e) {
    busy.done();
    abandon(printer, ended, e.number(), e.description());
    return false;
  } catch (const std::exception& e) {
    busy.done();
    abandon(printer, ended, kErrPrinter, QString::fromLocal8Bit(e.what()));
    return false;
  }
  busy.done();
  if (ended) ended();
  // A printout that went to a PDF file and not to a printer says where it
  // is, or the Print button would seem to have done nothing.
  const QString notice = printer.savedNotice();
  if (!notice.isEmpty()) MsgBox(notice, vbInformation, QStringLiteral("Printout"));
  return true;
}

}  // namespace vel
