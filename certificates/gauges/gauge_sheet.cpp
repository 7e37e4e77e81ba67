/*
 * Builds the fixed gauge's information sheet as plain monospaced lines. gaugeSheetLines puts out
 * the head lines, one labelled line per header field, the column headings and a rule, then a GO
 * line, a NO GO line and a rule for each reading row of the page. sheetReading formats every
 * reading cell on the way. The GO and NO GO lines use the same offsets, so their readings line up
 * under each other.
 */
#include "certificates/gauges/gauge_sheet.h"

#include "app/core/textfmt.h"
#include "app/ui/printing/print_lines.h"
#include "certificates/common/info_sheet.h"
#include "certificates/common/number_rule.h"

#include <cmath>

namespace vel::gauges {

namespace {

// The label is padded to 20 columns before the colon, as in "Gauge Number        :      G1".
QString gaugeLine(const char* name, const QString& value) {
  return certs::sheet::label(QString::fromLatin1(name), 20, value);
}
// "<max> (MAX)   <min> (MIN)" after the label.
QString limitsLine(const char* name, const QString& max, const QString& min) {
  // Gives "GO Dimensions       :      0.1234 (MAX)   0.1200 (MIN)" for a maximum of 0.1234 and a
  // minimum of 0.1200.
  return gaugeLine(name, max) + QStringLiteral(" (MAX)   ") + certs::trim(min) + QStringLiteral(" (MIN)");
}

}  // namespace

QString sheetReading(const QString& text) {
  // Line breaks become blanks, so a multi-line cell still prints on its own single sheet line.
  const QString t = lineBreaksAsBlanks(text).trimmed();
  if (!fmt::isNumeric(t)) return t;
  const double v = fmt::val(t);
  // Text such as "1e999" counts as numeric but overflows to infinity, so it prints as typed rather
  // than as a formatted "inf".
  if (!std::isfinite(v)) return t;
  return fmt::number(v, QStringLiteral("0000.0000"));
}

QStringList gaugeSheetLines(const GaugeHeader& h, int page, const PageRows& rows, const QString& today) {
  QStringList lines = certs::sheet::headText(QStringLiteral("Gauge"), today);
  lines << QStringList{gaugeLine("Gauge Number", h.number),
                       gaugeLine("Department", h.department),
                       gaugeLine("User", h.user),
                       gaugeLine("Calibration Item", h.calItem),
                       gaugeLine("Procedure", h.procedure),
                       gaugeLine("Reference Std.", h.refStd),
                       gaugeLine("Measurement Unit", h.unit),
                       gaugeLine("Calibration Freq.", h.frequency),
                       gaugeLine("Nominal Measurement", h.nominal),
                       limitsLine("GO Dimensions", h.goMax, h.goMin),
                       limitsLine("NO GO Dimensions", h.noGoMax, h.noGoMin),
                       gaugeLine("Status", h.status),
                       QString(),
                       QStringLiteral("   Date                 LEAD        CENTER      TRAIL    "),
                       certs::sheet::rule()};
  const QString gap(3, QLatin1Char(' '));
  for (int n = 1; n <= kRowsPerPage; ++n) {
    const GaugeRow& row = rows[size_t(n - 1)];
    auto r = [&row](Reading k) { return sheetReading(row.readings[size_t(k)]); };
    // The row number is padded or cut to three columns: 17 gives "17 " and 1 gives "1  ".
    const QString rowLabel = (QString::number(gridNum(page, n)) + gap).left(3);
    lines << rowLabel + certs::trim(lineBreaksAsBlanks(row.date)) + QStringLiteral("   GO      ") + r(LeadGo) + gap + r(CentreGo) + gap +
                 r(TrailGo);
    // Sixteen blanks put "NO GO" under "GO" (3 for the label, 10 for the date, 3 blanks), so both
    // lines' readings start at column 24.
    lines << QString(16, QLatin1Char(' ')) + QStringLiteral("NO GO   ") + r(LeadNoGo) + gap + r(CentreNoGo) + gap +
                 r(TrailNoGo);
    lines << certs::sheet::rule();
  }
  return lines;
}

}  // namespace vel::gauges
