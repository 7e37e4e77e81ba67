// The instrument's information sheet as lines of text: the header fields and
// the thirty rows of the page shown, with their dates, readings, means and
// ranges. Rows are underlined.
#pragma once

#include "certificates/common/info_sheet.h"
#include "certificates/instruments/instrument_record.h"
#include "certificates/instruments/readings.h"

#include <QList>
#include <QString>

#include <array>

namespace vel::inst {

struct SheetInput {
  Header header;                   // the boxes as shown
  QString pageText;                // the page combo's text ("P 1")
  QString pageName;                // the page name box
  std::array<QString, 5> nominal;  // lblNom1 to lblNom5
  PageGrid grid;                   // the page, flushed
  QString today;                   // "dd/MM/yyyy"
};

// A value field of a row line: one space and the cell as "000.0000"; a
// nine-character value stands without the space; an empty cell gives one
// space and a text that is no number stands as it is.
QString sheetValue(const QString& cell);
// The line of page row r (1 to 30), as printed: a line of 88 characters or
// more gets one trailing space, a shorter one is trimmed.
QString sheetRow(const PageGrid& grid, int r);
// All 47 lines of the sheet, rows 18 to 47 underlined.
QList<certs::sheet::Line> instrumentSheet(const SheetInput& in);

}  // namespace vel::inst
