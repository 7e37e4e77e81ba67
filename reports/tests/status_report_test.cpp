#include "reports/status_report.h"
#include "reports/tests/reports_fixture.h"

#include "app/ui/printing/printing.h"
#include "app/core/settings.h"
#include "app/core/shown_text.h"
#include "app/ui/seams/ui_seam.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

#include <functional>

using namespace vel::reports;
using namespace reportstest;

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 30, 0));  // the fixed clock
const QString kRule(90, QChar(0x00AF));

struct Collect : StatusSink {
  QStringList lines;
  int pages = 1;
  void line(const QString& text) override { lines << text; }
  void newPage() override {
    ++pages;
    lines << "<new page>";
  }
};

class StatusReport : public CustomerDb {
 protected:
  // Masters: one number on two rows, a missing one, one standing in the
  // spelling the windows store; gauges: a number with a quote, a missing one
  // with a long number, one in a status of the Status table; instruments:
  // none saved, so the placeholder number is counted.
  void seed() {
    master("M-1", "12", "01/01/2026", "FIT FOR USE");
    master("M-1", "12", "01/01/2026", "LIMITATION (SEE MEMO)");
    master("M-2", "12", "02/02/2026", "MISSING");
    master("M-3", "12", "02/02/2026", "NOT AVAIBLE FOR CALIBRATION");
    master("M-4", "12", "04/04/2026", "SCRAP");
    gauge("G-O'NEIL", 12, "03/03/2026", "SCRAP");
    gauge("G-LONGNUMBER-ABCDEFGHIJKLMNOPQRSTUVWXYZ", 12, "03/03/2026", "MISSING");
    gauge("G-2", 12, "05/05/2026", "CHECK LATER");
    instrument("I-3", "12", "01/01/2026 extra", "REMOVE FOR REPAIR");
    instrument("I-1", "12", "01/01/2026", "FIT FOR USE");
    instrument("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "12", "01/01/2026", "RESIGNED");
    instrument("I-2", "12", QVariant(), QVariant());
  }
  const SavedNumbers saved{QStringList{"M-1", "M-2", "M-3", "M-1"},
                           QStringList{"G-O'NEIL", "G-LONGNUMBER-ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, QStringList{}};
};

TEST_F(StatusReport, ScreenTextAgainstGolden) {
  seed();
  Collect out;
  writeStatusReport(db(), saved, true, kNow, StatusLayout::Screen, out);
  const QStringList golden = {
      "VELTRANOR",
      "Status Report - 14/12/2026 09:30:00",
      kRule,
      "                    MASTERS                GAUGES                 INSTRUMENTS             ",
      kRule,
      "FIT FOR USE         1                      -                      -                       ",
      "NOT FIT FOR USE     -                      -                      -                       ",
      "REMOVE FROM SYSTEM  -                      -                      -                       ",
      "SCRAP               -                      1                      -                       ",
      "LIMITATION          1                      -                      -                       ",
      "RESIGNED            -                      -                      1                       ",
      "NOT AVBLE FOR CALIB 1                      -                      -                       ",
      "REMOVE FOR REPAIR   -                      -                      -                       ",
      "REMOVE FOR EXTR CAL -                      -                      -                       ",
      "MISSING             1                      1                      -                       ",
      kRule,
      "MISSING MASTERS (Number and Date)",
      kRule,
      "    M-2                             02/02/2026",
      "MISSING GAUGES (Number and Date)",
      kRule,
      "    G-LONGNUMBER-ABCDEFGHIJKLMNOPQ  03/03/2026",
      "MISSING INSTRUMENTS (Number and Date)",
      kRule,
      " - none - ",
      "LIST OF MASTERS NOT USED DURING SESSION",
      kRule,
      "    M-4                             04/04/2026    SCRAP",
      "LIST OF GAUGES NOT USED DURING SESSION",
      kRule,
      "    G-2                             05/05/2026    CHECK LATER",
      "LIST OF INSTRUMENTS NOT USED DURING SESSION",
      kRule,
      "    I-1                             01/01/2026    FIT FOR USE",
      "    I-2                                           ",
      "    I-3                             01/01/2026 e  REMOVE FOR REPAIR",
  };
  EXPECT_EQ(out.lines, golden);
  for (int i = 2; i <= 15; ++i) EXPECT_EQ(out.lines[i].size(), 90) << i;
  EXPECT_EQ(out.pages, 1);

  // Answer No: the report ends with the missing instruments.
  Collect no;
  writeStatusReport(db(), saved, false, kNow, StatusLayout::Screen, no);
  EXPECT_EQ(no.lines, golden.mid(0, 25));
}

TEST_F(StatusReport, NothingSavedCountsDashesAndListsEveryItem) {
  seed();
  Collect out;
  writeStatusReport(db(), SavedNumbers{}, true, QDateTime(QDate(2026, 12, 14), QTime(0, 0)), StatusLayout::Screen,
                    out);
  EXPECT_EQ(out.lines[1], "Status Report - 14/12/2026");  // the date alone at midnight
  for (int i = 5; i < 15; ++i)
    EXPECT_EQ(out.lines[i].mid(20), i == 10 ? "-                      -                      1                       "
                                            : "-                      -                      -                       ")
        << i;  // only the item numbered as the placeholder is counted
  EXPECT_EQ(out.lines.count(" - none - "), 3);
  const int masters = int(out.lines.indexOf("LIST OF MASTERS NOT USED DURING SESSION"));
  EXPECT_EQ(out.lines.mid(masters + 2, 5).join('|').count("    M-"), 5);
}

// A status stored with blanks at its ends (an import, another program; an
// untouched Save keeps them) is the status the window shows: counted on its
// line, and a MISSING item listed as missing.
TEST_F(StatusReport, StatusesWithBlanksAtTheEndsCountAsTheWindowShowsThem) {
  master("M-1", "12", "01/01/2026", "MISSING");
  master("M-2", "12", "02/01/2026", "MISSING ");
  master("M-3", "12", "03/01/2026", "  missing");
  master("M-4", "12", "04/01/2026", QString("\tMISSING") + QChar(0x00A0));
  master("M-5", "12", "05/01/2026", "FIT FOR USE   ");
  gauge("G-1", 12, "01/01/2026", " SCRAP ");
  gauge("G-2", 12, "01/01/2026", "MISSINGS");  // another text: no status of the report
  instrument("I-1", "12", "01/01/2026", "\nREMOVE FOR REPAIR\r\n");
  const SavedNumbers all{QStringList{"M-1", "M-2", "M-3", "M-4", "M-5"}, QStringList{"G-1", "G-2"},
                         QStringList{"I-1"}};
  Collect out;
  writeStatusReport(db(), all, true, kNow, StatusLayout::Screen, out);
  EXPECT_EQ(out.lines[5], statusCountLine(0, {1, 0, 0}));  // FIT FOR USE
  EXPECT_EQ(out.lines[8], statusCountLine(3, {0, 1, 0}));  // SCRAP
  EXPECT_EQ(out.lines[12], statusCountLine(7, {0, 0, 1}));  // REMOVE FOR REPAIR
  EXPECT_EQ(out.lines[14], statusCountLine(9, {4, 0, 0}));  // MISSING
  const int missing = int(out.lines.indexOf("MISSING MASTERS (Number and Date)"));
  ASSERT_GE(missing, 0);
  EXPECT_EQ(out.lines.mid(missing + 2, 4),
            QStringList({"    M-1                             01/01/2026", "    M-2                             02/01/2026",
                         "    M-3                             03/01/2026", "    M-4                             04/01/2026"}));
  EXPECT_EQ(out.lines[missing + 6], "MISSING GAUGES (Number and Date)");
}

TEST(StatusLines, CellsAndColumnHead) {
  EXPECT_EQ(statusCountLine(6, {1234567890123456780LL, 0, 7}),
            "NOT AVBLE FOR CALIB 1234567890123456780    -                      7                       ");
  EXPECT_EQ(statusColumnHead().size(), 90);
  EXPECT_EQ(statusColumnHead().indexOf("MASTERS"), 20);
  EXPECT_EQ(statusColumnHead().indexOf("GAUGES"), 43);
  EXPECT_EQ(statusColumnHead().indexOf("INSTRUMENTS"), 66);
}

// A stored value of any length (another tool's doing) is shown and printed
// by its start, as the lists show it; the value stored stays whole.
TEST_F(StatusReport, ALongValueIsShownAndPrintedByItsStart) {
  const QString status = "MISSING" + QString(200000, u'S');
  const QString date = "01/01/2026" + QString(200000, u'D');
  const QString number = "M-" + QString(200000, u'N');
  master(number, "12", date, status);
  master("M-3" + number, "12", date, "MISSING");
  const SavedNumbers none{};
  Collect out;
  writeStatusReport(db(), none, true, kNow, StatusLayout::Screen, out);
  const QString shownDate = vel::fmt::shownStart(date);
  ASSERT_EQ(shownDate.size(), vel::fmt::kShownCharacters + 1);
  const QString notUsed = "    " + number.left(30) + "  " + shownDate.left(12) + "  " + vel::fmt::shownStart(status);
  EXPECT_TRUE(out.lines.contains(notUsed));
  for (const QString& line : out.lines) EXPECT_LE(line.size(), 4 + 30 + 2 + 12 + 2 + vel::fmt::kShownCharacters + 1);

  const SavedNumbers saved{QStringList{"M-3" + number}, {}, {}};
  Collect missing;
  writeStatusReport(db(), saved, false, kNow, StatusLayout::Screen, missing);
  EXPECT_TRUE(missing.lines.contains("    " + ("M-3" + number).left(30) + "  " + shownDate));

  vel::RecordingPrinter p;
  StatusPrintJob j;
  j.saved = saved;
  j.withNotUsed = true;
  j.letterhead = QImage(382, 60, QImage::Format_RGB32);
  ASSERT_TRUE(printStatusReport(p, db(), j));
  QString printed;
  for (const vel::PrintOp& op : p.ops)
    if (op.kind == vel::PrintOp::Text) printed += op.text.trimmed();
  EXPECT_TRUE(printed.contains(shownDate.left(200)));
  EXPECT_LT(printed.size(), 20000);
  EXPECT_EQ(db().scalar("SELECT Status FROM Masters WHERE length(Status) > 1000").toString(), status);
}

class StatusPrintout : public StatusReport {
 protected:
  StatusPrintJob job(bool notUsed) {
    StatusPrintJob j;
    j.saved = saved;
    j.withNotUsed = notUsed;
    j.letterhead = QImage(382, 60, QImage::Format_RGB32);
    return j;
  }
};

TEST_F(StatusPrintout, PaperLinesAndPageHeads) {
  seed();
  vel::RecordingPrinter p;
  ASSERT_TRUE(printStatusReport(p, db(), job(true)));
  EXPECT_EQ(p.pagesEnded(), 1);
  ASSERT_FALSE(p.ops.isEmpty());
  EXPECT_EQ(p.ops[0].kind, vel::PrintOp::Picture);
  EXPECT_EQ(QRectF(QPointF(p.ops[0].x, p.ops[0].y), QPointF(p.ops[0].x2, p.ops[0].y2)), QRectF(200, 100, 5730, 900));

  const QStringList first = p.pageTexts(1);
  ASSERT_EQ(first.size(), 31);
  EXPECT_EQ(first[0], "");
  EXPECT_EQ(first[1], "VELTRANOR");
  EXPECT_EQ(first[2], "Status Report - 14/12/2026 09:30:00");
  EXPECT_EQ(first[3], kRule);
  EXPECT_EQ(first[16], kRule);
  EXPECT_EQ(first.mid(17, 5), QStringList({"", "MISSING MASTERS (Number and Date)", kRule,
                                           "M-2                             02/02/2026", ""}));
  EXPECT_EQ(first[22], "");
  EXPECT_EQ(first[23], "MISSING GAUGES (Number and Date)");
  EXPECT_EQ(first.mid(first.size() - 3), QStringList({"MISSING INSTRUMENTS (Number and Date)", kRule, " - none - "}));
  // The second page: its heading, then the masters not used.
  EXPECT_EQ(p.pageTexts(2), QStringList({"", "- Page 2 -    [14/12/2026 09:30:00]", "", "",
                                         "LIST OF MASTERS NOT USED DURING SESSION", kRule,
                                         "M-4                             04/04/2026    SCRAP"}));
  EXPECT_EQ(p.pageTexts(3)[6], "G-2                             05/05/2026    CHECK LATER");
  EXPECT_EQ(p.pageTexts(4).size(), 9);

  // Every line in Courier New 10 bold; text lines 200 twips from the left,
  // below the letterhead.
  for (const vel::PrintOp& op : p.ops) {
    if (op.kind != vel::PrintOp::Text) continue;
    EXPECT_EQ(op.font.name, "Courier New");
    EXPECT_EQ(op.font.size, 10);
    EXPECT_TRUE(op.font.bold);
    if (!op.text.isEmpty()) { EXPECT_EQ(op.x, 200) << op.text.toStdString(); }
    if (op.text == "VELTRANOR") { EXPECT_EQ(op.y, 900 + 160); }
  }
}

TEST_F(StatusPrintout, NotUsedListsBreakAfter57RowsThen58) {
  for (int i = 1; i <= 116; ++i) master(QString("M-%1").arg(i, 3, 10, QChar('0')), "12", "01/01/2026");
  vel::RecordingPrinter p;
  ASSERT_TRUE(printStatusReport(p, db(), job(true)));
  auto rows = [&](int page) {
    int n = 0;
    for (const QString& t : p.pageTexts(page)) n += t.startsWith("M-") ? 1 : 0;
    return n;
  };
  EXPECT_EQ(rows(2), 57);
  EXPECT_EQ(rows(3), 58);
  EXPECT_EQ(rows(4), 1);
  EXPECT_EQ(p.pageTexts(3).mid(0, 4), QStringList({"", "- Page 3 -    [14/12/2026 09:30:00]", "", "M-058" + QString(25, ' ') + "  01/01/2026    FIT FOR USE"}));
  EXPECT_EQ(p.pageTexts(5)[4], "LIST OF GAUGES NOT USED DURING SESSION");
  EXPECT_EQ(p.pageTexts(6)[4], "LIST OF INSTRUMENTS NOT USED DURING SESSION");

  // Answer No: one page, no new page started.
  vel::RecordingPrinter no;
  ASSERT_TRUE(printStatusReport(no, db(), job(false)));
  EXPECT_FALSE(std::any_of(no.ops.cbegin(), no.ops.cend(), [](const vel::PrintOp& op) { return op.kind == vel::PrintOp::NewPage; }));
}

TEST_F(StatusPrintout, FailureAbandonsTheDocument) {
  seed();
  db().execute("DROP TABLE FixedGauges");
  vel::RecordingPrinter p;
  vel::seam::queueAnswer(vel::vbOK);
  EXPECT_FALSE(printStatusReport(p, db(), job(true)));
  EXPECT_TRUE(p.killed());
  EXPECT_EQ(p.pagesEnded(), 0);
  const auto m = vel::seam::last();
  EXPECT_TRUE(m.prompt.startsWith("Number: ")) << m.prompt.toStdString();
  EXPECT_TRUE(m.prompt.contains("\nDescription: "));
  EXPECT_EQ(m.style, vel::vbOKOnly);
  EXPECT_EQ(m.title, vel::kAppTitle);
}

TEST_F(StatusPrintout, PdfReadsBack) {
  seed();
  auto dir = testenv::scratch();
  vel::settings::set(vel::settings::kPdfFolder, dir->path());
  auto printer = std::make_shared<vel::DevicePrinter>(vel::DevicePrinter::Target::PdfFile);
  vel::seam::queueAnswer(vel::vbOK);
  ASSERT_TRUE(printStatusReport(*printer, db(), job(true)));
  const QString pdf = printer->destination();
  const QString text = testenv::printedToPdf(pdf);
  EXPECT_TRUE(text.contains("Status Report - 14/12/2026 09:30:00")) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression(R"(NOT AVBLE FOR CALIB\s+1\s+-\s+-)")));
  EXPECT_TRUE(text.contains(QRegularExpression(R"(- Page 2 -\s+\[14/12/2026 09:30:00\])")));
  EXPECT_TRUE(text.contains("G-LONGNUMBER-ABCDEFGHIJKLMNOPQ"));
  EXPECT_FALSE(text.contains("G-LONGNUMBER-ABCDEFGHIJKLMNOPQR"));
  EXPECT_EQ(text.count('\f'), 4);
}

}  // namespace

namespace {

// A status typed at length stays whole on paper: its item line goes on in the
// next line under the status's own start, and nothing is printed past the
// printable width of the page.
TEST_F(StatusPrintout, ALongTypedStatusWrapsInsideThePage) {
  const QString status = "RETURN EXPECTED AFTER EXTERNAL CALIBRATION AT THE MAKERS SITE";  // 61 characters
  master("M-9", "12", "09/09/2026", status);
  vel::RecordingPrinter p;
  ASSERT_TRUE(printStatusReport(p, db(), job(true)));
  QStringList texts;
  for (const vel::PrintOp& op : p.ops) {
    if (op.kind != vel::PrintOp::Text) continue;
    texts << op.text;
    EXPECT_LE(op.x + p.textWidth(op.text), p.pageWidth) << op.text.toStdString();
  }
  const qsizetype at = texts.indexOf(QRegularExpression("^M-9 .*"));
  ASSERT_GE(at, 0);
  ASSERT_LT(at + 1, texts.size());
  const QString first = texts[at], second = texts[at + 1];
  EXPECT_TRUE(first.startsWith("M-9" + QString(27, ' ') + "  09/09/2026    RETURN")) << first.toStdString();
  EXPECT_TRUE(second.startsWith(QString(46, ' '))) << second.toStdString();
  EXPECT_EQ(first.mid(46).trimmed() + " " + second.trimmed(), status);

  // As drawn in a PDF file: the ink stays inside the margin, and the status
  // reads whole.
  auto dir = testenv::scratch();
  vel::settings::set(vel::settings::kPdfFolder, dir->path());
  auto printer = std::make_shared<vel::DevicePrinter>(vel::DevicePrinter::Target::PdfFile);
  vel::seam::queueAnswer(vel::vbOK);
  ASSERT_TRUE(printStatusReport(*printer, db(), job(true)));
  const QString text = testenv::printedToPdf(printer->destination()).simplified();
  EXPECT_TRUE(text.contains("09/09/2026 " + status)) << text.toStdString();
  const testenv::PdfInk ink = testenv::pdfInk(printer->destination());
  EXPECT_GT(ink.right, 500);
  EXPECT_LE(ink.right, ink.pageWidth - testenv::kPrintMarginPoints + 0.5) << ink.pageWidth;
}

// A wrapped row's lines are printed on one page: a row that would not end
// on the page starts the next one, after its heading, with its number and
// date.
TEST_F(StatusPrintout, AWrappedRowStaysWholeOnOnePage) {
  const QString status = "REMOVE FOR EXTERNAL CAL AT THE NATIONAL LABORATORY";
  for (int i = 1; i <= 40; ++i) master(QString("M-%1").arg(i, 3, 10, QChar('0')), "12", "01/01/2026", status);
  vel::RecordingPrinter p;
  ASSERT_TRUE(printStatusReport(p, db(), job(true)));
  const vel::PrintOp* before = nullptr;
  int tails = 0;
  for (const vel::PrintOp& op : p.ops) {
    if (op.kind != vel::PrintOp::Text) continue;
    if (op.text.trimmed() == "LABORATORY") {
      ++tails;
      ASSERT_NE(before, nullptr);
      EXPECT_TRUE(before->text.startsWith("M-")) << before->text.toStdString();
      EXPECT_EQ(op.page, before->page) << before->text.toStdString();
    }
    before = &op;
  }
  EXPECT_EQ(tails, 40);
  // The page that could not hold the 31st row whole ends after the 30th.
  ASSERT_GE(p.pageTexts(3).size(), 4);
  EXPECT_TRUE(p.pageTexts(3)[3].startsWith("M-031")) << p.pageTexts(3)[3].toStdString();
}

}  // namespace

namespace {

int lastPage(const vel::RecordingPrinter& p) { return p.ops.isEmpty() ? 0 : p.ops.last().page; }

// The not-used rows on each page of a printout, by their numbers.
QList<QStringList> notUsedRowsByPage(const vel::RecordingPrinter& p) {
  QList<QStringList> pages;
  for (int page = 1; page <= lastPage(p); ++page) {
    QStringList rows;
    for (const QString& t : p.pageTexts(page))
      if (t.startsWith("M-")) rows << t.section(' ', 0, 0);
    pages << rows;
  }
  return pages;
}

// A page break of any kind starts the count of the rows again: after a row
// that went on to the next page (a wrapped row the page could not hold
// whole, or a page filled by wrapped rows before its count was full), the
// next page holds the rows that follow it up to its full count, and no page
// goes out with its page line and one row.
TEST_F(StatusPrintout, EveryPageBreakStartsTheRowCountAgain) {
  const QString wrapped = "REMOVE FOR EXTERNAL CAL AT THE NATIONAL LABORATORY";
  const struct {
    const char* what;
    std::function<bool(int)> wraps;  // which rows have a status of two lines
    QList<int> rowsPerPage;          // of the masters' list, from page 2
  } cases[] = {
      // Rows 52 to 57 wrap: the 57th does not end on its page, and opens
      // the next one.
      {"a wrapped row as the 57th", [](int i) { return i >= 52 && i <= 57; }, {56, 58, 38}},
      // Every seventh wraps: the pages are full before their count.
      {"every seventh row wrapped", [](int i) { return i % 7 == 0; }, {54, 56, 42}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db().execute("DELETE FROM Masters");
    for (int i = 1; i <= 152; ++i)
      master(QString("M-%1").arg(i, 3, 10, QChar('0')), "12", "01/01/2026", c.wraps(i) ? wrapped : "FIT FOR USE");
    vel::RecordingPrinter p;
    ASSERT_TRUE(printStatusReport(p, db(), job(true)));
    const QList<QStringList> pages = notUsedRowsByPage(p);
    ASSERT_GE(pages.size(), 2 + c.rowsPerPage.size());
    EXPECT_TRUE(pages[0].isEmpty());  // the counts and the missing items
    QStringList inOrder;
    for (int i = 0; i < c.rowsPerPage.size(); ++i) {
      EXPECT_EQ(pages[1 + i].size(), c.rowsPerPage[i]) << "page " << 2 + i;
      inOrder += pages[1 + i];
    }
    EXPECT_EQ(inOrder.size(), 152);
    for (int i = 0; i < inOrder.size(); ++i) EXPECT_EQ(inOrder[i], QString("M-%1").arg(i + 1, 3, 10, QChar('0')));
    // Every page after the first holds something past its page line.
    for (int page = 2; page <= lastPage(p); ++page) EXPECT_GT(p.pageTexts(page).size(), 4) << "page " << page;
  }
}

// A status stored with a line break in it prints as one line, the break as
// a blank; the number and the date of a row alike.
TEST_F(StatusPrintout, ALineBreakInAStoredTextPrintsAsABlank) {
  master("M-7\n2", "12", "01/01/2026", "LINE ONE\nLINE TWO");
  master("M-8", "12", "02/01/2026", QString("CR LF\r\nLINE SEP") + QChar(0x2028) + "PARA SEP" + QChar(0x2029) + "END");
  instrument("I-1", "12", "01/01/\r2026", "\rIN\r\rOUT\n");
  vel::RecordingPrinter p;
  ASSERT_TRUE(printStatusReport(p, db(), job(true)));
  const QStringList texts = p.texts();
  EXPECT_TRUE(texts.contains("M-7 2                           01/01/2026    LINE ONE LINE TWO")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("M-8                             02/01/2026    CR LF LINE SEP PARA SEP END"))
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("I-1                             01/01/ 2026   IN  OUT"));

  // As drawn: the words stay apart.
  auto dir = testenv::scratch();
  vel::settings::set(vel::settings::kPdfFolder, dir->path());
  auto printer = std::make_shared<vel::DevicePrinter>(vel::DevicePrinter::Target::PdfFile);
  vel::seam::queueAnswer(vel::vbOK);
  ASSERT_TRUE(printStatusReport(*printer, db(), job(true)));
  const QString text = testenv::printedToPdf(printer->destination());
  EXPECT_TRUE(text.contains(QRegularExpression(R"(01/01/2026\s+LINE ONE LINE TWO)"))) << text.toStdString();
  EXPECT_FALSE(text.contains("ONELINE"));
}

}  // namespace
