// What the line-by-line printouts (the report grid, the status report)
// share: the date and time they print, and the heading of each page after
// the first.
#pragma once

#include "app/ui/printing/printing.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vel {

// "dd/MM/yyyy HH:mm:ss", or the date alone at exactly midnight.
QString printDateTime(const QDateTime& when);

// "- Page n -    [date time]".
QString pageHeaderLine(int page, const QDateTime& when);

// Before a line: when the printer has moved to another page than iPage (the
// run's page counter, 0 before its first line), iPage follows it, and a
// page after the first gets its heading: an empty line, the page line at
// left twips from the edge and an empty line, all bold; the bold setting
// is then given back and the print position set to left.
void headNewPage(PrinterDevice& printer, long& iPage, double left, const QDateTime& when);

// A text as one printed line: each line break in it (CR LF, LF, CR, a
// vertical tab, a form feed, NEL, a line or paragraph separator) and each
// TAB is a blank, so that the words on either side stay apart and no TAB
// jumps to a tab stop. The one rule of every printed line: both printers
// print and measure a text so; a line laid out in columns takes it for each
// value (fitToCells) before filling it to its width, so that the columns
// after it keep their places.
QString lineBreaksAsBlanks(const QString& text);

// The character cells a printed text takes in a fixed-pitch face: a wide
// character (the ideographs, kana and Hangul of East Asian scripts, the
// full-width forms, the pictographs) two, which the printers give it
// whatever its glyph's own width (a fallback face draws it wider than one
// cell); a mark that joins the character before it none; any other one.
int printedCells(const QString& text);

// A value as one column of a printed line: as one line (lineBreaksAsBlanks),
// cut to at most `cells` cells (a wide character that would cross the
// column's end is left out) and filled with blanks to exactly that many, so
// that the next column starts at the same place on every line.
QString fitToCells(const QString& text, int cells);

// Makes the lines fit across the page: when the widest of them, printed in
// the printer's font from left twips, would end beyond the printable width,
// the font's size goes down (in quarter points) until it ends within it.
// The whole face is scaled, so that characters keep their columns; the
// size never goes up.
void fitFontToLines(PrinterDevice& printer, const QStringList& lines, double left);

// Splits a line that would end beyond room twips (in the printer's current
// font, its trailing blanks not counted) into lines that each end within it:
// a break falls at the last blank that leaves the line fitting, else (one
// unbroken run) after the last character that fits. Every line after the
// first begins with hang blanks, so that in a fixed-pitch face a value goes
// on under its own start; the first line is never broken at or before
// column hang (the label it begins with stays whole). A line that fits
// comes back alone; every character of the text is kept, blanks at a break
// aside.
QStringList wrapToWidth(const PrinterDevice& printer, const QString& text, double room, int hang = 0);

}  // namespace vel
