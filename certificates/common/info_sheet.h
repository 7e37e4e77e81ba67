// The information sheets of the three certificate windows share one scheme:
// one page of bold 10-point Courier New, every line printed at 200 twips
// from the left; "VELTRANOR", the title with today's date, a rule of 108
// macrons, then label lines whose labels are padded to the sheet's width
// and followed by ":" and six spaces, then the sheet's own lines.
//
// On the page: the sheet's table (readings, their headings) sets the size,
// 10 points where its widest line fits, smaller only so far as it needs and
// never below 8; a rule is cut to the width; the title and a label line too
// long for the page wrap, a label's value going on under its own start.
// No header value, however long, makes the readings smaller.
#pragma once

#include "app/ui/printing/printing.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vel::certs::sheet {

inline constexpr double kLeft = 200;  // twips
inline constexpr int kRuleLength = 108;
inline constexpr double kMinSize = 8;  // points: the least size of a sheet's table

PrintFont font();  // "Courier New", 10, bold
// 108 macrons (character 175 of the Western code page).
QString rule();
// "<kind> Information (Printed: <today><additions>)".
QString title(const QString& kind, const QString& today, const QString& additions = QString());
// The label padded with spaces to width, ":", six spaces, the value without
// its leading and trailing spaces, each line break in it a blank (as every
// printed line takes a stored text: lineBreaksAsBlanks()).
QString label(const QString& name, int width, const QString& value);

struct Line {
  QString text;
  bool underline = false;
};
// The three lines every sheet begins with, as text and as sheet lines.
QStringList headText(const QString& kind, const QString& today, const QString& additions = QString());
QList<Line> head(const QString& kind, const QString& today, const QString& additions = QString());

// The printer's font size for the lines: the largest, in quarter points
// from the font's size down to kMinSize, at which every line of the table
// ends within the page.
void fitFont(PrinterDevice& printer, const QList<Line>& lines);
// The lines as they go on the page at the printer's font: each rule cut to
// the printable width, each line too wide wrapped (a label line under its
// value's start, any other line at the margin).
QList<Line> fitToPage(const PrinterDevice& printer, const QList<Line>& lines);

// Prints the lines as one document and ends it. Any failure abandons the
// document (nothing of it is printed) and shows "Number: " with the error's
// number, a line break and "Description: " with its text. busy(true) is
// called before the first line, busy(false) once the sheet has ended or
// failed, before any box.
// True when the sheet went to the printer.
bool print(PrinterDevice& printer, const QList<Line>& lines, const std::function<void(bool)>& busy = {});

}  // namespace vel::certs::sheet
