/*
 * Tests the report printout, from the text of its single lines to whole printed jobs. The line
 * builders (firstLine, ruleLine, pageHeaderLine, gridLine) are checked for exact widths at print
 * sizes 0 and 1. printReport is then run on a RecordingPrinter to check layout, fonts, paging and
 * SendToPrinter's page heading, on a FailingPrinter to check failure handling, and through the
 * default and device printers to check real PDF pages. The clock is fixed to kWhen around every
 * printout so dates and times in the expected text never drift.
 */
#include "app/core/clock.h"
#include "app/ui/printing/letterhead.h"
#include "reports/report_printout.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/printing/printing.h"
#include "app/core/settings.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/test_env.h"
#include "tests/support/window_test.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

using namespace vel::cmds;

namespace {

// Has a non-zero time of day, so firstLine prints the time; the midnight case below shows the time
// left out.
const QDateTime kWhen(QDate(2026, 12, 13), QTime(7, 37, 2));

// Builds a job whose first row holds the column titles, followed by `items` rows numbered M-001,
// M-002 and so on. Zero-padding the numbers to three digits lets the paging test find each page's
// first item by prefix.
ReportPrintJob jobOf(int index, int items) {
  ReportPrintJob job;
  job.index = index;
  job.letterhead = vel::pictures::letterhead().toImage();
  // The heading has a leading blank, yet it prints as "Report on Masters - 2 - All Masters": the
  // blank is dropped and the report name is joined with " - ".
  job.heading = " Report on Masters - " + QString::number(items);
  job.reportName = "All Masters";
  job.rows << QStringList{"Instr N", "Instrument Type", "Instrument User", "Cert. #", "Due Date", "key"};
  for (int i = 1; i <= items; ++i)
    job.rows << QStringList{QString("M-%1").arg(i, 3, 10, QChar('0')), "Micrometer", "Std", "C1", "13/12/2026", "-1"};
  return job;
}

// The texts printed on one page, empty lines included.
QStringList pageLines(const vel::RecordingPrinter& p, int page) { return p.pageTexts(page); }

TEST(ReportLines, WidthsOfEverySize) {
  // 9 letters + 59 blanks + 19 characters of date and time = 87 at size 0; size 1 pads the same
  // texts out to 107.
  EXPECT_EQ(firstLine(0, kWhen), "VELTRANOR" + QString(59, ' ') + "13/12/2026 07:37:02");
  EXPECT_EQ(firstLine(0, kWhen).size(), 87);
  EXPECT_EQ(firstLine(1, kWhen).size(), 107);
  const QDateTime midnight(QDate(2026, 12, 13), QTime(0, 0));
  // At midnight only the date is printed, and the padding grows by 9 so the line stays 87 wide (9
  // + 68 + 10).
  EXPECT_EQ(firstLine(0, midnight), "VELTRANOR" + QString(68, ' ') + "13/12/2026");
  EXPECT_EQ(firstLine(1, midnight).size(), 107);
  EXPECT_EQ(ruleLine(0), QString(90, QChar(0x00AF)));
  EXPECT_EQ(ruleLine(1), QString(108, QChar(0x00AF)));
  EXPECT_EQ(pageHeaderLine(2, kWhen), "- Page 2 -    [13/12/2026 07:37:02]");

  const QStringList cells{"AB-123456789012345", "Type", "", "C", "01/02/2025", "ignored"};
  // Each column at its width, with a blank between neighbours.
  const QString ten = gridLine(0, cells);
  // At size 0 the first column takes 13 characters (12 of text plus a blank), so the 18-character
  // number is cut to 12. The date column, which ends the line, has no trailing blank. The sixth
  // cell is never printed.
  EXPECT_EQ(ten.size(), 94);
  EXPECT_EQ(ten.left(13), "AB-123456789 ");  // cut to its width
  EXPECT_EQ(ten.mid(13, 35), "Type" + QString(31, ' '));
  EXPECT_EQ(ten.mid(84), "01/02/2025");
  const QString eight = gridLine(1, cells);
  EXPECT_EQ(eight.size(), 117);
  EXPECT_EQ(eight.left(17), "AB-1234567890123 ");
  EXPECT_EQ(eight.mid(103), "01/02/2025    ");
  // With no cells at all, the line is still padded to the full grid width.
  EXPECT_EQ(gridLine(0, {}), QString(94, ' '));
  // Full cells never run together.
  EXPECT_EQ(gridLine(0, {"Gauge N", "Calibration Item", "Department", "Nom. Meas.", "Due Date"}).mid(72).trimmed(),
            "Nom. Meas. Due Date");
}

// Every line of the printout ends within the printable width of A4 and of
// Letter, at either print size; the face is scaled as a whole.
TEST(ReportLines, EveryLineFitsThePage) {
  for (int index : {0, 1})
    for (double width : {11906.0 - 720, 12240.0 - 720}) {
      // This is a plain TEST, outside the fixture, so it fixes and releases the clock itself
      // around each printout.
      vel::clock::fix(kWhen);
      vel::RecordingPrinter p;
      p.pageWidth = width;
      ReportPrintJob job = jobOf(index, 3);
      // Overlong cells in the first item row test that cutting each cell to its column keeps the
      // row within the page.
      job.rows[1] = QStringList{QString(20, 'N'), QString(40, 'I'), QString(30, 'D'), QString(15, 'M'), "01/02/2025"};
      ASSERT_TRUE(printReport(p, job));
      double size = 0;
      for (const vel::PrintOp& op : p.ops) {
        if (op.kind != vel::PrintOp::Text || op.text.isEmpty()) continue;
        // Estimates a line's width as 120 units per character at 10 points, scaled by the font
        // size. Example: 94 characters at 9.5 points is 10716 units; starting at x 200 that
        // reaches 10916, within the 11186 given for A4.
        EXPECT_LE(op.x + op.text.size() * 120.0 * op.font.size / 10.0, width) << index << " " << op.text.toStdString();
        if (size == 0) size = op.font.size;
        EXPECT_EQ(op.font.size, size);
      }
      // One font size is used for every line, and it is never larger than the size's nominal font:
      // the face shrinks as a whole to fit rather than being cut.
      EXPECT_LE(size, printSize(index).fontSize);
      vel::clock::release();
    }
}

// SetUp fixes the clock only after the base set-up has run; TearDown releases it.
class ReportPrintout : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    vel::clock::fix(kWhen);
  }
  void TearDown() override { vel::clock::release(); }
};

TEST_F(ReportPrintout, FirstPageLayout) {
  vel::RecordingPrinter p;
  bool finished = false;
  ReportPrintJob job = jobOf(0, 2);
  job.rows << QStringList{"", "", "", "", "", "-5"};  // an empty row prints as an empty line
  job.finished = [&] { finished = true; };
  ASSERT_TRUE(printReport(p, job));
  EXPECT_TRUE(finished);
  EXPECT_EQ(p.pagesEnded(), 1);
  EXPECT_FALSE(p.killed());
  const QStringList lines = pageLines(p, 1);
  // Nine lines: six lead lines, the two items, and the empty row keyed -5.
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], firstLine(0, kWhen));
  EXPECT_EQ(lines[2], "Report on Masters - 2 - All Masters");
  EXPECT_EQ(lines[3], gridLine(0, job.rows[0]));
  EXPECT_EQ(lines[4], ruleLine(0));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], gridLine(0, job.rows[1]));
  EXPECT_EQ(lines[6].size(), 94);
  EXPECT_EQ(lines[8], "");

  // Letterhead at (200, 100), the lines below it, all bold Courier New 10
  // scaled to 9.5 points, at which the 94 characters of a row fit A4.
  const vel::PrintOp* picture = nullptr;
  for (const vel::PrintOp& op : p.ops)
    if (op.kind == vel::PrintOp::Picture) picture = &op;
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->x, 200);
  EXPECT_EQ(picture->y, 100);
  // The letterhead is 5730 by 900, so its bottom edge is at y 1000; the first text line sits below
  // it at 1060.
  EXPECT_EQ(picture->x2 - picture->x, 5730);
  EXPECT_EQ(picture->y2 - picture->y, 900);
  for (const vel::PrintOp& op : p.ops) {
    if (op.kind != vel::PrintOp::Text || op.text.isEmpty()) continue;
    EXPECT_EQ(op.x, 200) << op.text.toStdString();
    EXPECT_TRUE(op.font.bold);
    EXPECT_EQ(op.font.name, "Courier New");
    EXPECT_EQ(op.font.size, 9.5);
    if (op.text == lines[1]) { EXPECT_EQ(op.y, 1060); }
  }
}

TEST_F(ReportPrintout, PagingAtBothSizes) {
  struct Case {
    int index, items;
    // Item counts for each page in turn. At size 0 the first page holds 54 items and later pages
    // 57. The first page spends 6 lines on its head and later pages 3, so a page is 60 lines at
    // size 0 and 80 at size 1 (74 + 6, 77 + 3).
    QList<int> perPage;
  } cases[] = {
      {0, 54, {54}},         {0, 55, {54, 1}},  {0, 111, {54, 57}},
      {0, 112, {54, 57, 1}}, {1, 74, {74}},     {1, 75, {74, 1}},
      {1, 151, {74, 77}},    {1, 152, {74, 77, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("size %1, %2 items").arg(c.index).arg(c.items).toStdString());
    // A page long enough that only the printout's own counting breaks pages
    // (the PDF test below shows real pages hold them).
    vel::RecordingPrinter p;
    // Without such a tall page the recorder could break pages by height, hiding whether the
    // printout counts its lines correctly.
    p.pageHeight = 100000;
    ReportPrintJob job = jobOf(c.index, c.items);
    ASSERT_TRUE(printReport(p, job));
    int pages = 1;
    // Each NewPage op starts one more page after the first.
    for (const vel::PrintOp& op : p.ops) pages += op.kind == vel::PrintOp::NewPage;
    ASSERT_EQ(pages, c.perPage.size());
    int item = 1;
    for (int page = 1; page <= c.perPage.size(); ++page) {
      QStringList lines = pageLines(p, page);
      if (page == 1) {
        // Drops the first page's head: empty line, first line, heading, column titles, rule, empty
        // line.
        lines = lines.mid(6);
      } else {
        // Every later page: an empty line, the bold page line, an empty line.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], pageHeaderLine(page, kWhen));
        EXPECT_EQ(lines[2], "");
        lines = lines.mid(3);
      }
      ASSERT_EQ(lines.size(), c.perPage[page - 1]);
      // Checks that items carry on across pages with none lost or repeated.
      EXPECT_TRUE(lines.first().startsWith(QString("M-%1").arg(item, 3, 10, QChar('0'))));
      item += int(lines.size());
    }
    for (const vel::PrintOp& op : p.ops)
      if (op.kind == vel::PrintOp::Text && op.text.startsWith("- Page")) { EXPECT_TRUE(op.font.bold); }
  }
}

TEST_F(ReportPrintout, SendToPrinterHeadsOnlyLaterPages) {
  vel::RecordingPrinter p;
  long page = 0;
  // With the counter at 0, the first text only moves the counter to page 1; no page line is
  // printed before it.
  SendToPrinter(p, "one", page);
  EXPECT_EQ(page, 1);
  // A text of blanks only is recorded as an empty line.
  SendToPrinter(p, "   ", page);
  p.newPage();
  p.font.bold = false;
  // This is the first text after newPage, so it is preceded by an empty line, the page line for
  // page 2 and another empty line.
  SendToPrinter(p, "two", page);
  EXPECT_EQ(page, 2);
  EXPECT_FALSE(p.font.bold);  // the page line's bold is put back
  // Still on page 2, so no further heading is added.
  SendToPrinter(p, "three", page);
  EXPECT_EQ(p.texts(), QStringList({"one", "", "", pageHeaderLine(2, kWhen), "", "two", "three"}));
}

// A printer that fails on its n-th text.
class FailingPrinter : public vel::RecordingPrinter {
 public:
  explicit FailingPrinter(int failAt) : failAt_(failAt) {}
  void print(const QString& text, bool newLine) override {
    // Counts every print call, empty lines included, and throws on the failAt-th one.
    if (++n_ == failAt_) throw std::runtime_error("The printer is out of paper.");
    RecordingPrinter::print(text, newLine);
  }

 private:
  int failAt_, n_ = 0;
};

TEST_F(ReportPrintout, AFailureAbandonsTheDocumentAndShowsTheError) {
  // The 20th text falls on the first page, so the job fails before any page has ended.
  FailingPrinter p(20);
  int finished = 0;
  ReportPrintJob job = jobOf(0, 30);
  job.finished = [&] {
    ++finished;
    EXPECT_TRUE(vel::seam::shown().isEmpty());  // the status is back before the box
  };
  // Queues the answer for the error box that the failure brings up.
  vel::seam::queueAnswer(vel::vbOK);
  EXPECT_FALSE(printReport(p, job));
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(p.killed());
  EXPECT_EQ(p.pagesEnded(), 0);
  const auto m = vel::seam::last();
  // The box has number 482, and its description is the exception's message.
  EXPECT_EQ(m.prompt, "Number: 482\nDescription: The printer is out of paper.");
  EXPECT_EQ(m.style, vel::vbOKOnly);
  EXPECT_EQ(m.title, vel::kAppTitle);
}

TEST_F(ReportPrintout, RealPdfReadsBack) {
  auto dir = testenv::scratch();
  vel::settings::set(vel::settings::kPdfFolder, dir->path());
  auto printer = vel::makeDefaultPrinter();
  vel::seam::queueAnswer(vel::vbOK);
  // At size 1, 80 items fill the 74 on page one, leaving 6 for page two.
  ASSERT_TRUE(printReport(*printer, jobOf(1, 80)));
  const QString pdf = printer->destination();
  const QString text = testenv::printedToPdf(pdf);
  EXPECT_TRUE(text.contains("VELTRANOR")) << text.toStdString();
  EXPECT_TRUE(text.contains("13/12/2026 07:37:02"));
  EXPECT_TRUE(text.contains("Report on Masters - 80 - All Masters"));
  // (the text extraction narrows runs of blanks)
  EXPECT_TRUE(text.contains(QRegularExpression(R"(- Page 2 -\s+\[13/12/2026 07:37:02\])"))) << text.toStdString();
  // The first page carries no page line; only later pages are headed.
  EXPECT_FALSE(text.contains("- Page 1 -"));
  EXPECT_TRUE(text.contains("M-074"));
  EXPECT_TRUE(text.contains("M-080"));
  EXPECT_EQ(text.count('\f'), 2);  // two pages
  EXPECT_LT(text.indexOf("M-074"), text.indexOf("- Page 2 -"));
  EXPECT_LT(text.indexOf("- Page 2 -"), text.indexOf("M-075"));
}

// Laid out for A4, the printout keeps its pages on the printer's Letter
// paper: no line runs off a page and starts one of its own.
TEST_F(ReportPrintout, TheA4PagesFitOnLetter) {
  // Writes the PDF to a scratch folder and reads its page count from pdfinfo's "Pages:" line.
  const auto pagesOf = [](const QByteArray& pdf) {
    auto dir = testenv::scratch();
    testenv::writeFile(dir->filePath("job.pdf"), pdf);
    QProcess info;
    info.start("pdfinfo", {dir->filePath("job.pdf")});
    info.waitForFinished(20000);
    return QRegularExpression(R"(Pages:\s+(\d+))").match(QString::fromUtf8(info.readAllStandardOutput())).captured(1);
  };
  for (int index : {0, 1}) {
    vel::RecordingPrinter unbroken;  // a page that never ends: only the printout's own page breaks
    unbroken.pageHeight = 1e9;
    // 250 items force several of the printout's own breaks. These are counted on a page tall
    // enough never to break by itself.
    ASSERT_TRUE(printReport(unbroken, jobOf(index, 250)));
    const auto breaks = std::count_if(unbroken.ops.cbegin(), unbroken.ops.cend(),
                                      [](const vel::PrintOp& op) { return op.kind == vel::PrintOp::NewPage; });
    for (const QPageSize::PageSizeId paper : {QPageSize::A4, QPageSize::Letter}) {
      auto system = std::make_shared<vel::RecordingPrintSystem>();
      system->setPrinter("Office", QPageSize(paper));
      vel::setPrintSystem(system);
      vel::DevicePrinter printer;
      ASSERT_TRUE(printReport(printer, jobOf(index, 250)));
      ASSERT_EQ(system->jobs().size(), 1);
      // The device printer's page count must equal those breaks + 1 on both A4 and Letter; an
      // extra page would mean some line ran off a page and started one of its own.
      EXPECT_EQ(pagesOf(system->jobs()[0].pdf), QString::number(breaks + 1)) << index << " " << paper;
    }
  }
}

}  // namespace
