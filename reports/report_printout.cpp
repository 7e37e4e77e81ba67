/*
 * Lays out and prints the report grid as fixed-width text lines. printSize picks one of two sets
 * of widths, and firstLine, ruleLine and gridLine build the lines from it. printReport draws the
 * letterhead, prints the heading block and the rows inside one print job, and starts new pages by
 * a line counter. Each line goes through SendToPrinter, which calls headNewPage with the run's
 * page counter before printing.
 */
#include "reports/report_printout.h"

#include "app/core/clock.h"
#include "app/core/textfmt.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/print_lines.h"

namespace vel::cmds {

namespace {

constexpr double kLeft = 200;          // twips: left edge of every line
constexpr double kLetterheadTop = 100;
// The first text line starts at letterheadHeight plus this, which is 60 twips below the bottom of
// the picture drawn at kLetterheadTop.
constexpr double kBelowLetterhead = 160;
// The rule character, U+00AF, is written as UTF-8 and read back as one QChar in ruleLine.
constexpr const char* kMacron = "\u00AF";

QDateTime nowFrom() { return clock::now(); }
}  // namespace

const PrintSize& printSize(int index) {
  static const PrintSize sizes[2] = {
      {10, 90, {12, 34, 24, 10, 10}, 78, 58},
      {8, 108, {16, 39, 29, 15, 14}, 98, 78},
  };
  // Any index other than 1 gives the size-10 widths.
  return sizes[index == 1 ? 1 : 0];
}

QString dateTimeText(const QDateTime& when) { return printDateTime(when); }

QString firstLine(int index, const QDateTime& when) {
  const QString stamp = dateTimeText(when);
  // The stamp ends at the same column whatever its length. With size 0's 78 blanks, a 19-character
  // stamp gets 59 blanks and a date alone gets 68, so both lines are 87 characters; the count
  // never goes below zero.
  const int blanks = printSize(index).firstLineBlanks - int(stamp.size());
  return QStringLiteral("VELTRANOR") + QString(qMax(0, blanks), QLatin1Char(' ')) + stamp;
}

QString ruleLine(int index) { return QString(printSize(index).ruleLength, QString::fromUtf8(kMacron).at(0)); }

QString gridLine(int index, const QStringList& cells) {
  const PrintSize& size = printSize(index);
  QString line;
  // A row with fewer than five cells prints blank columns for the rest, since value() gives an
  // empty string past the end.
  for (int c = 0; c < 5; ++c) {
    // A blank between neighbouring columns, so that full cells never run
    // together.
    if (c > 0) line += QLatin1Char(' ');
    // A cell's line breaks are blanks before it is filled to its width, so
    // that the columns after it keep their places.
    line += fitToCells(cells.value(c), size.columns[size_t(c)]);
  }
  return line;
}

void SendToPrinter(PrinterDevice& printer, const QString& sText, long& iPage) {
  headNewPage(printer, iPage, kLeft, nowFrom());
  printer.print(sText.trimmed().isEmpty() ? QString() : sText);
}

bool printReport(PrinterDevice& printer, const ReportPrintJob& job) {
  const PrintSize& size = printSize(job.index);
  long page = 0;
  const bool done = runPrintJob(printer, [&] {
    SendToPrinter(printer, QString(), page);
    printer.font.name = QStringLiteral("Courier New");
    printer.font.size = size.fontSize;
    printer.paintPicture(job.letterhead, kLeft, kLetterheadTop, job.letterheadWidth, job.letterheadHeight);
    printer.font.bold = true;
    const QString first = firstLine(job.index, nowFrom());
    const QString heading = job.heading.trimmed() + QStringLiteral(" - ") + job.reportName.trimmed();
    QStringList all{first, heading, ruleLine(job.index)};
    for (const QStringList& row : job.rows) all << gridLine(job.index, row);
    // Every line, headings and rows alike, is passed to fitFontToLines before any is printed, and
    // no font change follows.
    fitFontToLines(printer, all, kLeft);
    printer.currentX = kLeft;
    printer.currentY = job.letterheadHeight + kBelowLetterhead;
    SendToPrinter(printer, first, page);
    printer.currentX = kLeft;
    SendToPrinter(printer, heading, page);
    printer.currentX = kLeft;
    // Row 0 holds the column headings; when there are no rows, an empty list prints a blank
    // heading line.
    SendToPrinter(printer, gridLine(job.index, job.rows.value(0)), page);
    printer.currentX = kLeft;
    SendToPrinter(printer, ruleLine(job.index), page);
    SendToPrinter(printer, QString(), page);
    // The counter starts at 3, and a page break comes when it reaches newPageAt; it then restarts
    // at 1 for the row that opens the page. With size 10 (58), the first page takes rows 1 to 54
    // and each later page takes 57 rows.
    int lines = 3;
    for (int r = 1; r < job.rows.size(); ++r) {
      if (++lines == size.newPageAt) {
        printer.newPage();
        lines = 1;
      }
      printer.currentX = kLeft;
      SendToPrinter(printer, gridLine(job.index, job.rows[r]), page);
    }
    printer.endDoc();
  }, job.finished);
  return done;
}

}  // namespace vel::cmds
