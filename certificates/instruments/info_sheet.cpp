/*
 * Builds the printed instrument sheet as plain text lines: a head from the page combo text and the
 * trimmed page name, ten labelled header fields, a column heading, the nominal line, a rule, then
 * one underlined line per page row. sheetRow puts together the label, the date and every column
 * from cOne through cRange, and sheetValue pads each of those values so the columns line up.
 */
#include "certificates/instruments/info_sheet.h"

#include "app/core/textfmt.h"
#include "app/ui/printing/print_lines.h"
#include "certificates/common/number_rule.h"

namespace vel::inst {

QString sheetValue(const QString& cell) {
  // Line breaks become blanks before trimming, so a multi-line cell still prints on one line; only
  // text that fmt::isNumeric accepts is reformatted, and any other text prints as typed.
  const QString t = certs::trim(lineBreaksAsBlanks(cell));
  QString f = t;
  if (!t.isEmpty() && fmt::isNumeric(t)) f = fmt::number(fmt::val(t), QStringLiteral("000.0000"));
  // The test is on the length after formatting, so any result other than exactly nine characters,
  // including a longer text, gets one leading space.
  return f.size() == 9 ? f : QLatin1Char(' ') + f;
}

QString sheetRow(const PageGrid& grid, int r) {
  // The label is right-justified to two characters, so labels "1" and "12" end in the same column;
  // a longer label is not cut.
  QString line = lineBreaksAsBlanks(grid.at(r, cLabel)).rightJustified(2, QLatin1Char(' ')) + QStringLiteral("  ") +
                 lineBreaksAsBlanks(grid.at(r, cDate));
  for (int c = cOne; c <= cRange; ++c) line += QStringLiteral("  ") + sheetValue(grid.at(r, c));
  return line.size() >= 88 ? line + QLatin1Char(' ') : certs::trim(line);
}

QList<certs::sheet::Line> instrumentSheet(const SheetInput& in) {
  namespace sheet = certs::sheet;
  QList<sheet::Line> lines = sheet::head(QStringLiteral("Instrument"), in.today,
                                         QStringLiteral(" - ") + in.pageText + QStringLiteral(" - ") +
                                             certs::trim(lineBreaksAsBlanks(in.pageName)));
  const Header& h = in.header;
  // The pairs point into in.header rather than copying it, and their order is the order the fields
  // print in.
  const std::array<std::pair<const char*, const QString*>, 10> labels{{
      {"Instrument Type", &h.type},
      {"Instrument Number", &h.number},
      {"Data Format", &h.format},
      {"Instrument Make", &h.make},
      {"Procedure", &h.proc},
      {"Status", &h.status},
      {"Department", &h.dep},
      {"User", &h.user},
      {"Standards", &h.standard},
      {"Calibration Freq.", &h.calib},
  }};
  for (const auto& [name, value] : labels) lines.append({sheet::label(QString::fromLatin1(name), 20, *value)});
  lines.append({QString()});
  lines.append({QStringLiteral("No  Date         1ST        2ND        3RD        4TH        5TH        MEAN       RANGE   ")});
  QString nominal = QStringLiteral("Nominal Std.     ");
  // Each nominal value is padded to eleven characters but never cut, so a longer one pushes the
  // rest of the line to the right.
  for (const QString& n : in.nominal) nominal += lineBreaksAsBlanks(n).leftJustified(11, QLatin1Char(' '));
  lines.append({nominal});
  lines.append({sheet::rule()});
  for (int r = 1; r <= kRows; ++r) lines.append({sheetRow(in.grid, r), true});
  return lines;
}

}  // namespace vel::inst
