// The status report without the window: for masters, fixed gauges and
// instruments, how many of the items saved since log-on stand in each of
// ten statuses, which of them are missing and, on request, every item not
// saved; laid out in 90-character lines for the screen or for paper, and
// printed through the print layer.
#pragma once

#include "app/ui/printing/printing.h"
#include "app/store/database.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>

namespace vel::reports {

// The numbers saved since log-on, masters, fixed gauges, instruments.
using SavedNumbers = std::array<QStringList, 3>;

// The ten counted statuses, in the order of the report's lines.
struct CountedStatus {
  const char* label;   // 20 characters, blanks at the end included
  const char* status;  // the stored status counted
};
const std::array<CountedStatus, 10>& countedStatuses();

inline constexpr int kStatusWidth = 90;
// Stands for an empty list of saved numbers, so an item of that number is
// counted whenever its kind's list is empty.
inline constexpr const char* kNoNumbers = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The last line of a report on screen whose reading failed part-way.
inline constexpr const char* kStatusIncomplete =
    "*** INCOMPLETE: the rest of the report could not be read (see the message). ***";

// The lines of the report.
QString statusRule();                                     // 90 macrons
QString statusColumnHead();                               // MASTERS, GAUGES, INSTRUMENTS at 21, 44, 67
QString statusCountLine(int status, const std::array<qint64, 3>& counts);  // "-" for 0

// Where the report's lines go. Paper gets empty lines between the sections
// and the not-used lists on pages of their own; the screen gets neither.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void line(const QString& text) = 0;
  // A line of a list of items (MISSING, NOT USED) whose last field, from
  // column hang, is the item's own text and may be of any length: paper
  // wraps it under its own start rather than let it run off the page.
  virtual void item(const QString& text, int hang) {
    (void)hang;
    line(text);
  }
  virtual void newPage() {}
  // The page being written (paper; the screen has one).
  virtual long page() const { return 1; }
};

enum class StatusLayout { Screen, Paper };

// Writes the report from its title on, reading the customer database. A
// failure of the database throws store::StoreError after the lines written
// so far.
void writeStatusReport(store::Database& db, const SavedNumbers& saved, bool withNotUsed, const QDateTime& now,
                       StatusLayout layout, StatusSink& sink);

// The status report's own line routine on paper: heads each page after the
// first ("- Page n -    [date time]" between empty lines, in bold) before its
// first line; a blank text prints an empty line, any other one is printed
// 200 twips from the left edge. A line that would not fit starts a new page
// first. iPage is the run's page counter, 0 before its first line.
void SendToPrinter(PrinterDevice& printer, const QString& sText, long& iPage, const QDateTime& now);

struct StatusPrintJob {
  SavedNumbers saved;
  bool withNotUsed = false;
  QImage letterhead;
  double letterheadWidth = 5730;  // twips
  double letterheadHeight = 900;
};

// Prints the report in Courier New 10 bold under the letterhead and ends the
// document. An item line too long for the page (a long typed status) goes on
// in the next line under its last field's start, never cut. On a failure the document is abandoned and the box "Number: ...
// / Description: ..." shown; returns false then.
bool printStatusReport(PrinterDevice& printer, store::Database& db, const StatusPrintJob& job);

}  // namespace vel::reports
