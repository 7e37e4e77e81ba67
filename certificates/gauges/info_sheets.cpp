/*
 * Builds the master and gauge information sheets as lists of plain monospaced lines. Both sheets
 * start with a fixed title line, a printed-date line and a full-width rule, then give one line per
 * field. Each field line has its label padded to a set width (18 columns for a master, 20 for a
 * gauge), a colon, six blanks and the trimmed value. The gauge sheet then adds the column headings
 * and, for each reading row of the page, a GO line, a NO GO line and a rule. Readings go through
 * sheetReading.
 */
#include "certificates/gauges/info_sheets.h"

#include "app/textfmt.h"

namespace vel::gauges {

namespace {

// A label padded to `width`, a colon and six blanks.
QString label(const char* name, int width) {
  // leftJustified pads but does not cut, so a name longer than the width keeps its full length and
  // pushes its colon to the right; "Gauge Number" (12 characters) gets 8 blanks.
  return QString::fromLatin1(name).leftJustified(width, QLatin1Char(' ')) + QStringLiteral(":      ");
}

QString masterLine(const char* name, const QString& value) { return label(name, 18) + value.trimmed(); }
QString gaugeLine(const char* name, const QString& value) { return label(name, 20) + value.trimmed(); }

}  // namespace

// 108 copies of U+00AF (macron) make an overline as wide as the sheet.
QString sheetRule() { return QString(108, QChar(0x00AF)); }

// Non-numeric text comes back only trimmed. Line breaks are kept here, and no finiteness check is
// made before formatting.
QString sheetReading(const QString& text) {
  const QString t = text.trimmed();
  if (!fmt::isNumeric(t)) return t;
  // For example "12.25" becomes "0012.2500" and "-1.25" becomes "-0001.2500".
  return fmt::number(fmt::val(t), QStringLiteral("0000.0000"));
}

// Ten lines: the title, the printed date, the rule and seven fields.
QStringList masterSheetLines(const MasterFields& f, const QString& today) {
  return {QStringLiteral("VELTRANOR"),
          QStringLiteral("Master Information (Printed: ") + today + QLatin1Char(')'),
          sheetRule(),
          masterLine("Instrument Number", f.number),
          masterLine("Calibration Item", f.calItem),
          masterLine("Reference Lab", f.refStd),
          masterLine("Certificate Number", f.certificate),
          masterLine("Calibration Freq.", f.frequency),
          masterLine("Last Test", f.lastTest),
          masterLine("Status", f.status)};
}

QStringList gaugeSheetLines(const GaugeHeader& h, int page, const PageRows& rows, const QString& today) {
  QStringList lines{QStringLiteral("VELTRANOR"),
                    QStringLiteral("Gauge Information (Printed: ") + today + QLatin1Char(')'),
                    sheetRule(),
                    gaugeLine("Gauge Number", h.number),
                    gaugeLine("Department", h.department),
                    gaugeLine("User", h.user),
                    gaugeLine("Calibration Item", h.calItem),
                    gaugeLine("Procedure", h.procedure),
                    gaugeLine("Reference Std.", h.refStd),
                    gaugeLine("Measurement Unit", h.unit),
                    gaugeLine("Calibration Freq.", h.frequency),
                    gaugeLine("Nominal Measurement", h.nominal),
                    gaugeLine("GO Dimensions", h.goMax) + QStringLiteral(" (MAX)   ") + h.goMin.trimmed() +
                        QStringLiteral(" (MIN)"),
                    gaugeLine("NO GO Dimensions", h.noGoMax) + QStringLiteral(" (MAX)   ") + h.noGoMin.trimmed() +
                        QStringLiteral(" (MIN)"),
                    gaugeLine("Status", h.status),
                    QString(),
                    QStringLiteral("   Date                 LEAD        CENTER      TRAIL    "),
                    sheetRule()};
  const QString gap(3, QLatin1Char(' '));
  // Each row gives three lines, so the reading rows follow the 18 lines above.
  for (int n = 1; n <= kRowsPerPage; ++n) {
    const GaugeRow& row = rows[size_t(n - 1)];
    auto r = [&row](Reading k) { return sheetReading(row.readings[size_t(k)]); };
    const QString rowLabel = (QString::number(gridNum(page, n)) + gap).left(3);
    // "   GO      " puts the first reading at column 24 for a ten-character date, matching the 16
    // blanks plus "NO GO   " of the next line.
    lines << rowLabel + row.date.trimmed() + QStringLiteral("   GO      ") + r(LeadGo) + gap + r(CentreGo) + gap +
                 r(TrailGo);
    lines << QString(16, QLatin1Char(' ')) + QStringLiteral("NO GO   ") + r(LeadNoGo) + gap + r(CentreNoGo) + gap +
                 r(TrailNoGo);
    lines << sheetRule();
  }
  return lines;
}

}  // namespace vel::gauges
