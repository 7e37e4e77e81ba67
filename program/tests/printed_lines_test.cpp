// A stored text holding line breaks (another tool wrote it) prints as the
// windows show it, on every printout that takes stored texts: the master,
// gauge and instrument information sheets, the report grid's printout and
// the graph page.
// Each line break is a blank, so the words on either side stay apart, and a
// report row's later columns keep their places.
#include "app/core/settings.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/printing.h"
#include "app/ui/seams/ui_seam.h"
#include "certificates/common/info_sheet.h"
#include "certificates/gauges/gauge_sheet.h"
#include "certificates/instruments/info_sheet.h"
#include "certificates/masters/master_sheet.h"
#include "graphs/graph_page.h"
#include "reports/report_printout.h"
#include "tests/support/test_env.h"
#include "tests/support/window_test.h"

#include <QRegularExpression>

#include <functional>

namespace {

using namespace vel;

class PrintedLines : public testenv::WindowTest {};

// Two values with line breaks of every kind a stored text can hold.
const QString kTwoLines = QStringLiteral("LINE ONE\r\nLINE TWO");
const QString kDepartment = QStringLiteral("DEP\nTWO");
const QString kOddBreaks = QStringLiteral("ODD\u2028ONE\vTWO\u0085END");

QList<certs::sheet::Line> asSheet(const QStringList& lines) {
  QList<certs::sheet::Line> out;
  for (const QString& l : lines) out.append({l});
  return out;
}

bool holdsALineBreak(const QString& text) {
  return text.contains(QRegularExpression(QStringLiteral("[\\r\\n\\v\\f\\x{0085}\\x{2028}\\x{2029}]")));
}

// The report's rows: one whose number and description hold line breaks, and
// one without, whose columns are where every row's must be.
const QStringList kBrokenRow{QStringLiteral("M-R3\nX"), kTwoLines, kDepartment, QStringLiteral("C\r\n1"),
                             QStringLiteral("13/12/2026")};
const QStringList kPlainRow{QStringLiteral("M-R4"), QStringLiteral("PLAIN"), QStringLiteral("STORES"),
                            QStringLiteral("C2"), QStringLiteral("13/12/2026")};

void printReportRows(PrinterDevice& printer, int index = 0) {
  cmds::ReportPrintJob job;
  job.index = index;
  job.heading = QStringLiteral(" Report on Masters");
  job.reportName = QStringLiteral("All Masters");
  job.rows << QStringList{QStringLiteral("Instr N"), QStringLiteral("Instrument Type"), QStringLiteral("User"),
                          QStringLiteral("Cert. #"), QStringLiteral("Due Date")}
           << kBrokenRow << kPlainRow;
  EXPECT_TRUE(cmds::printReport(printer, job));
}

TEST_F(PrintedLines, ALineBreakInAStoredTextPrintsAsABlankOnEveryPrintout) {
  const struct {
    const char* name;
    std::function<void(PrinterDevice&)> print;
    QStringList printed;  // what the page must show, each a run of one line
  } printouts[] = {
      {"the master sheet",
       [](PrinterDevice& p) {
         masters::MasterFields f{QStringLiteral("M-1"), kTwoLines,          kOddBreaks, QStringLiteral("C-1"),
                                 QStringLiteral("12"), QStringLiteral("01/01/2024"), kDepartment};
         EXPECT_TRUE(certs::sheet::print(p, asSheet(masters::masterSheetLines(f, QStringLiteral("14/12/2026")))));
       },
       {QStringLiteral("LINE ONE LINE TWO"), QStringLiteral("ODD ONE TWO END"), QStringLiteral("DEP TWO")}},
      {"the gauge sheet",
       [](PrinterDevice& p) {
         gauges::GaugeHeader h;
         h.number = QStringLiteral("G-1");
         h.department = kDepartment;
         h.calItem = kTwoLines;
         h.status = kOddBreaks;
         gauges::PageRows rows = gauges::clearedPage();
         rows[0].date = QStringLiteral("01/02/\n2024");
         EXPECT_TRUE(certs::sheet::print(p, asSheet(gauges::gaugeSheetLines(h, 1, rows, QStringLiteral("14/12/2026")))));
       },
       {QStringLiteral("LINE ONE LINE TWO"), QStringLiteral("DEP TWO"), QStringLiteral("ODD ONE TWO END"),
        QStringLiteral("01/02/ 2024")}},
      {"the instrument sheet",
       [](PrinterDevice& p) {
         inst::SheetInput in;
         in.header.number = QStringLiteral("I-1");
         in.header.dep = kDepartment;
         in.header.make = kTwoLines;
         in.header.user = kOddBreaks;
         in.pageText = QStringLiteral("P 1");
         in.pageName = QStringLiteral("PAGE\nNAME");
         in.nominal = {QStringLiteral("1\n0"), QStringLiteral("20"), QString(), QString(), QString()};
         in.grid.at(1, inst::cDate) = QStringLiteral("05/03/\r\n2024");
         in.today = QStringLiteral("14/12/2026");
         EXPECT_TRUE(certs::sheet::print(p, inst::instrumentSheet(in)));
       },
       {QStringLiteral("LINE ONE LINE TWO"), QStringLiteral("DEP TWO"), QStringLiteral("ODD ONE TWO END"),
        QStringLiteral("PAGE NAME"), QStringLiteral("05/03/ 2024")}},
      {"the report printout", [](PrinterDevice& p) { printReportRows(p); },
       {QStringLiteral("M-R3 X"), QStringLiteral("LINE ONE LINE TWO"), QStringLiteral("DEP TWO")}},
      {"the graph page",
       [](PrinterDevice& p) {
         // As the graph window prints it: one print job.
         EXPECT_TRUE(runPrintJob(p, [&p] {
           graph::printGraphPage(p, graph::PageLayout{QStringLiteral("Do2"), 200, {}},
                                 {QStringLiteral("I-1"), QStringLiteral("12"), kDepartment, kTwoLines},
                                 [](int, const QRectF&) {});
         }));
       },
       {QStringLiteral("DEP TWO"), QStringLiteral("LINE ONE LINE TWO")}},
  };
  for (const auto& printout : printouts) {
    SCOPED_TRACE(printout.name);
    {
      SCOPED_TRACE("on the recording printer");
      RecordingPrinter recording;
      printout.print(recording);
      const QString all = recording.texts().join(QLatin1Char('|'));
      EXPECT_FALSE(holdsALineBreak(all)) << all.toStdString();
      for (const QString& run : printout.printed) EXPECT_TRUE(all.contains(run)) << run.toStdString();
    }
    {
      SCOPED_TRACE("on paper (a PDF file)");
      auto dir = testenv::scratch();
      settings::set(settings::kPdfFolder, dir->path());
      seam::clearShown();
      seam::queueAnswer(vbOK);
      auto printer = makeDefaultPrinter();
      printout.print(*printer);
      // (the text extraction narrows runs of blanks)
      const QString text = testenv::printedToPdf(printer->destination());
      for (const QString& run : printout.printed) EXPECT_TRUE(text.contains(run)) << text.toStdString();
    }
  }
}

// A report row whose cells hold line breaks prints each on one line, and
// every column after such a cell starts where the other rows' do.
TEST_F(PrintedLines, AReportRowWithLineBreaksKeepsItsColumnsInPlace) {
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index == 0 ? "size 10" : "size 8");
    RecordingPrinter recording;
    printReportRows(recording, index);
    const QStringList texts = recording.texts();
    const auto lineOf = [&](const QString& start) {
      for (const QString& t : texts)
        if (t.startsWith(start)) return t;
      return QString();
    };
    const QString broken = lineOf(QStringLiteral("M-R3"));
    const QString plain = lineOf(QStringLiteral("M-R4"));
    ASSERT_FALSE(broken.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(broken.indexOf(QStringLiteral("LINE ONE")), plain.indexOf(QStringLiteral("PLAIN")));
    EXPECT_EQ(broken.indexOf(QStringLiteral("DEP TWO")), plain.indexOf(QStringLiteral("STORES")));
    EXPECT_EQ(broken.indexOf(QStringLiteral("C 1")), plain.indexOf(QStringLiteral("C2")));
    EXPECT_EQ(broken.indexOf(QStringLiteral("13/12/2026")), plain.indexOf(QStringLiteral("13/12/2026")));
    EXPECT_EQ(broken.size(), plain.size());
  }
}

}  // namespace
