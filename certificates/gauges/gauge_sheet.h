// The information sheet of a fixed gauge: one page of plain
// monospaced lines made from what the window shows, typed and unsaved
// values included.
#pragma once

#include "certificates/gauges/gauge_pages.h"
#include "certificates/gauges/gauge_record.h"

#include <QString>
#include <QStringList>

namespace vel::gauges {

// A reading as the gauge sheet prints it: "0000.0000" for a number
// (0.5 -> 0000.5000, -1.25 -> -0001.2500), nothing for an empty cell, any
// other text unchanged; so is a number beyond the largest double ("1e999"),
// which no format can write, as the window shows it.
QString sheetReading(const QString& text);

// The sheets follow the scheme of every certificate sheet
// (certificates/common/info_sheet.h).
// The gauge sheet's 42 lines; the reading rows are those of `page`
// (numbered 1 to 8, 9 to 16, ...). Line 16 is the empty line.
QStringList gaugeSheetLines(const GaugeHeader& header, int page, const PageRows& rows, const QString& today);

}  // namespace vel::gauges
