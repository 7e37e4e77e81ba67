// Printing an information sheet: the busy label shown while the lines go to
// the printer in bold 10-point Courier New, each 200 twips from the left.
#pragma once

#include <QStringList>

class QLabel;

namespace vel::gauges {

// True when the sheet went to the printer; a failure abandons it and shows
// the print error box.
bool printSheet(const QStringList& lines, QLabel* busy);

}  // namespace vel::gauges
