// One print job as every printout runs it: the body prints and ends the
// document; when any step fails the job is abandoned (the document killed)
// and the error box "Number: n" / "Description: text" is shown, with no
// title of its own. Used by the report printout, the information sheets, the
// status report and the graph pages.
#pragma once

#include "app/ui/printing/printing.h"

#include <QString>

#include <functional>

namespace vel {

// The box of a failed print job: "Number: " number, a line break,
// "Description: " text.
QString printErrorText(int number, const QString& description);

// Runs body on the printer. ended runs once body has finished or failed,
// before anything else and before any box (a window hides its busy sign and
// restores its status line: the printout waits no longer). On an error
// thrown by body (a StoreError or a PrintError with its number, any other
// exception as 482 with its text) the document is then killed (a failure to
// kill it is ignored) and the error box is shown. The pointer is busy while
// body runs. Returns true when body
// finished without error; a printout that went to a PDF file and not to a
// printer then says where the file is, and why.
bool runPrintJob(PrinterDevice& printer, const std::function<void()>& body,
                 const std::function<void()>& ended = {});

}  // namespace vel
