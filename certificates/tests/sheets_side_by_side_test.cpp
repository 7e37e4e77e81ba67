// The master and gauge information sheets side by side.
#include "certificates/common/info_sheet.h"
#include "certificates/gauges/gauge_pages.h"
#include "certificates/gauges/gauge_sheet.h"
#include "certificates/masters/master_sheet.h"

#include "app/ui/printing/printing.h"

#include <gtest/gtest.h>

using namespace vel::gauges;
using vel::masters::masterSheetLines;

namespace {

GaugeHeader fullHeader(const QString& number) {
  return {number, "Dep", "Usr", "Plug", "P1", "STD", "mm", "12", "10.000", "10.0100", "10.0000", "9.9900",
          "9.9800", "FIT FOR USE"};
}

}  // namespace

// The gauge and master sheets of a realistic customer: a header value too
// long for the page wraps under its own start; the reading rows keep the
// sheet's 10 points (they fit), and no line ends off the page.
TEST(InformationSheets, LongValuesPrintInsideThePageAtTheirSize) {
  const QString customer =
      QStringLiteral("Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG \"Werk Süd\" Kalibrierlabor Zürich");
  GaugeHeader h = fullHeader("000000123456789-&-\"Müller\"-Süd");
  h.department = customer;
  h.user = customer + " O'Brien";
  h.calItem = QString(212, QLatin1Char('W'));  // one unbroken run
  PageRows rows = clearedPage();
  for (GaugeRow& row : rows) {
    row.date = "05/03/2004";
    row.readings = {"12345.678912", "12345.678912", "12345.678912", "12345.678912", "12345.678912", "12345.678912"};
  }
  const QList<QStringList> sheets{
      gaugeSheetLines(h, 4, rows, "14/12/2026"),
      masterSheetLines({"000000123456789-&-\"Müller\"-Süd", customer, customer + " Referenzlabor", QString(90, 'C'),
                        "12", "01/01/2020", "LIMITATION (SEE MEMO)"},
                       "14/12/2026")};
  for (const QStringList& sheet : sheets) {
    QList<vel::certs::sheet::Line> lines;
    for (const QString& l : sheet) lines.append({l});
    vel::RecordingPrinter printer;
    ASSERT_TRUE(vel::certs::sheet::print(printer, lines));
    QStringList texts;
    for (const vel::PrintOp& op : printer.ops) {
      if (op.kind != vel::PrintOp::Text) continue;
      texts << op.text;
      EXPECT_LE(op.x + op.text.size() * 120.0 * op.font.size / 10.0, printer.pageWidth) << op.text.toStdString();
      EXPECT_EQ(op.font.size, 10);
    }
    EXPECT_GT(texts.size(), sheet.size());  // wrapped, not shrunk
    for (const QString& l : sheet)
      if (l.contains("NO GO   ")) { EXPECT_TRUE(texts.contains(l)) << l.toStdString(); }
  }
}
