// The printout of the report grid: the letterhead picture, a bold first line
// "VELTRANOR" with the date and time, the report's heading, the column
// headings, a rule, and one line per grid row, in Courier New of size 10
// (print button 0) or 8 (print button 1); every page after the first is
// headed "- Page n -    [date time]". A failing step abandons the document
// and shows the error.
#pragma once

#include "app/ui/printing/print_lines.h"
#include "app/ui/printing/printing.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace vel::cmds {

// The widths of one print size.
struct PrintSize {
  int fontSize;                // points
  int ruleLength;              // characters of the rule
  std::array<int, 5> columns;  // characters of columns 0 to 4
  int firstLineBlanks;         // blanks of the first line before the date and time text
  int newPageAt;               // the line counter value that starts a new page
};
// Index 0: size 10; index 1: size 8.
const PrintSize& printSize(int index);

// The current date and time as the program writes it: "dd/MM/yyyy HH:mm:ss",
// or the date alone at exactly midnight.
QString dateTimeText(const QDateTime& when);

// The lines of the printout.
QString firstLine(int index, const QDateTime& when);
QString ruleLine(int index);
// Cells 0 to 4, each with its line breaks as blanks (lineBreaksAsBlanks()),
// filled with blanks or cut to its column's width.
QString gridLine(int index, const QStringList& cells);
using vel::pageHeaderLine;  // "- Page n -    [date time]" (app/ui/printing/print_lines.h)

// Prints one line at the printer's current position and ends the line; when
// a page after the first has begun since the last call, heads it first. The
// caller's page counter starts at 0 for a run.
void SendToPrinter(PrinterDevice& printer, const QString& sText, long& iPage);

// What the printout takes from the main window.
struct ReportPrintJob {
  int index = 0;             // the print button: 0 size 10, 1 size 8
  QImage letterhead;         // the letterhead picture
  double letterheadWidth = 5730;   // twips
  double letterheadHeight = 900;
  QString heading;           // the report heading's caption
  QString reportName;        // the report combo's text
  QVector<QStringList> rows; // the grid's rows, row 0 the column headings
  // Called when the run is over, before any box: after the document has
  // ended, or before it is abandoned and the error shown (the window
  // restores its status line).
  std::function<void()> finished;
};

// Prints the report grid and ends the document, as one print job (see
// app/ui/printing/print_job.h); returns false when the job was abandoned. The date and
// time come from the program's clock.
bool printReport(PrinterDevice& printer, const ReportPrintJob& job);

}  // namespace vel::cmds
