/*
 * Checks the printing layer through two printers used through one interface. RecordingPrinter
 * keeps each print, picture and page break as an op with fixed metrics. DevicePrinter, in these
 * tests, writes PDF files into the folder named by the kPdfFolder setting. The device tests read
 * the PDFs back through pdfText or `pdftotext -bbox` to see what was laid down. A document opens
 * on the first output and closes with endDoc, or is dropped with killDoc, after which page and
 * position start over. The tests also cover swapping the process-wide printer, shrinking a font
 * until lines fit the page, and padding values into columns of fixed cell width.
 */
#include "app/ui/printing/printing.h"
#include "app/ui/printing/print_lines.h"

#include "app/core/settings.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using vel::PrintOp;
using vel::RecordingPrinter;

namespace {

using testenv::pdfText;

// Names of the plain files in folder, used to check which printouts and part files exist; a folder
// not yet made gives an empty list.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

}  // namespace

TEST(RecordingPrinter, PositionsFollowPrintAndMetrics) {
  RecordingPrinter p;
  p.print(QStringLiteral("AB"));
  EXPECT_EQ(p.currentX, 0);
  EXPECT_EQ(p.currentY, 240);
  // Without a line break X moves on by the text's width (2 × 120 = 240) and Y stays, so the next
  // output continues this line.
  p.print(QStringLiteral("CD"), false);
  EXPECT_EQ(p.currentX, 240);
  p.font.size = 8;
  // The op records where the text starts (240, 240) and the font of the moment; the break then
  // adds 8 × 24 = 192 to Y.
  p.print(QStringLiteral("E"));
  EXPECT_EQ(p.currentY, 240 + 192);
  ASSERT_EQ(p.ops.size(), 3);
  EXPECT_EQ(p.ops[2].x, 240);
  EXPECT_EQ(p.ops[2].y, 240);
  EXPECT_EQ(p.ops[2].font.size, 8);
  EXPECT_EQ(p.textWidth(QStringLiteral("abcd")), 4 * 96);
  EXPECT_EQ(p.texts(), (QStringList{"AB", "CD", "E"}));

  // A picture is sized at 15 twips per pixel: 382 × 15 = 5730 and 60 × 15 = 900, added to the
  // given corner.
  p.paintPicture(QImage(382, 60, QImage::Format_RGB32), 200, 100);
  EXPECT_EQ(p.ops.last().kind, PrintOp::Picture);
  EXPECT_NEAR(p.ops.last().x2, 200 + 5730, 1);
  EXPECT_NEAR(p.ops.last().y2, 100 + 900, 1);
}

TEST(RecordingPrinter, PagingAndDocuments) {
  RecordingPrinter p;
  EXPECT_EQ(p.page(), 1);
  p.print(QStringLiteral("one"));
  p.newPage();
  EXPECT_EQ(p.page(), 2);
  EXPECT_EQ(p.currentY, 0);
  p.print(QStringLiteral("two"));
  EXPECT_EQ(p.pageTexts(1), QStringList{"one"});
  EXPECT_EQ(p.pageTexts(2), QStringList{"two"});

  // A line that would pass the page's foot starts a new page.
  p.pageHeight = 600;
  // After "two", Y is 240, so "a" ends at 480, within 600. "b" would end at 720, so it moves to
  // page 3 at Y 0.
  p.print(QStringLiteral("a"));
  p.print(QStringLiteral("b"));
  EXPECT_EQ(p.page(), 3);
  EXPECT_EQ(p.ops.last().y, 0);
  EXPECT_EQ(p.pageTexts(3), QStringList{"b"});

  // Ending the document resets page and position and raises pagesEnded. killDoc instead marks the
  // document killed, and it too returns to page 1.
  p.endDoc();
  EXPECT_EQ(p.pagesEnded(), 1);
  EXPECT_EQ(p.page(), 1);
  EXPECT_EQ(p.currentX, 0);
  EXPECT_EQ(p.currentY, 0);
  EXPECT_FALSE(p.killed());
  p.print(QStringLiteral("next"));
  p.killDoc();
  EXPECT_TRUE(p.killed());
  EXPECT_EQ(p.page(), 1);
}

// Each test gets fresh settings and a scratch folder, and the PDF folder setting points at a
// subfolder of it.
class DevicePrinterTest : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    dir = testenv::scratch();
    folder = dir->path() + QStringLiteral("/Print outs");  // made on the first document
    vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), folder);
  }
  std::unique_ptr<QTemporaryDir> dir;
  QString folder;
};

TEST_F(DevicePrinterTest, WritesPdfIntoPdfFolder) {
  vel::DevicePrinter p(vel::DevicePrinter::Target::PdfFile);
  ASSERT_TRUE(p.writesPdf());
  // The printable extent is A4 in twips (11906 × 16838) less 720 on each axis, within 20 twips.
  EXPECT_NEAR(p.scaleWidth(), 11906 - 720, 20);
  EXPECT_NEAR(p.scaleHeight(), 16838 - 720, 20);
  EXPECT_EQ(p.page(), 1);
  EXPECT_FALSE(p.inDocument());

  p.font.name = QStringLiteral("Courier New");
  p.font.size = 10;
  p.currentX = 200;
  // The first output opens the document; without a line break X advances by the text's width in
  // the current font.
  p.print(QStringLiteral("VELTRANOR"), false);
  EXPECT_TRUE(p.inDocument());
  EXPECT_NEAR(p.currentX, 200 + p.textWidth(QStringLiteral("VELTRANOR")), 1);
  EXPECT_GT(p.textWidth(QStringLiteral("VELTRANOR")), 0);
  // This joins the line left open above, which is why the PDF text holds both parts as one phrase.
  p.print(QStringLiteral(" Calibration Report"));
  EXPECT_EQ(p.currentX, 0);
  EXPECT_NEAR(p.currentY, p.textHeight(), 1);
  p.foreColor = 0x000000FF;
  p.drawWidth = 2;
  p.line(200, 800, 5000, 800);
  p.box(200, 900, 1200, 1400, true, 0x00C0C0C0);
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  p.paintPicture(picture, 2000, 1000);
  p.newPage();
  EXPECT_EQ(p.page(), 2);
  p.print(QStringLiteral("Second page line"));
  p.endDoc();

  // The file is named from the program name and the time to the second, and after endDoc it is the
  // only file in the folder.
  const QString file = p.destination();
  EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Veltranor \\d{4}-\\d\\d-\\d\\d \\d{6}\\.pdf$"))
                  .match(QFileInfo(file).fileName())
                  .hasMatch())
      << file.toStdString();
  EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(file).fileName()});
  const QString text = pdfText(file);
  EXPECT_TRUE(text.contains(QStringLiteral("VELTRANOR Calibration Report"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Second page line"))) << text.toStdString();
  // pdftotext ends each page with a form feed.
  EXPECT_TRUE(text.contains(QLatin1Char('\f')));  // two pages

  // The next output starts a new document in a file of its own.
  EXPECT_EQ(p.page(), 1);
  EXPECT_EQ(p.currentY, 0);
  p.print(QStringLiteral("Another"));
  p.endDoc();
  // A new document gets a different file and leaves the finished one readable as before.
  EXPECT_NE(p.destination(), file);
  EXPECT_EQ(filesIn(folder).size(), 2);
  EXPECT_TRUE(pdfText(file).contains(QStringLiteral("VELTRANOR")));
  EXPECT_TRUE(pdfText(p.destination()).contains(QStringLiteral("Another")));
}

// Another station printing into the same folder in the same second may take
// the name chosen for a printout before it is finished: the printout takes
// the next free name, never overwriting the other's file nor taking a name
// still being written under.
TEST_F(DevicePrinterTest, ANameTakenMeanwhileGivesTheNextFreeName) {
  vel::DevicePrinter p(vel::DevicePrinter::Target::PdfFile);
  // While a document is open it is written under the chosen name plus ".part". Chopping ".part"
  // and then ".pdf" gives the final name and its base.
  p.print(QStringLiteral("Mine"));
  const QStringList writing = filesIn(folder);
  ASSERT_EQ(writing.size(), 1);
  ASSERT_TRUE(writing.first().endsWith(QStringLiteral(".pdf.part")));
  const QString wanted = QDir(folder).filePath(writing.first().chopped(5));
  const QString base = wanted.chopped(4);
  // The other station holds the final name and has " (2)" still as a part file, so the first name
  // free of both is " (3).pdf".
  QFile other(wanted), otherWriting(base + QStringLiteral(" (2).pdf.part"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write("the other station's") > 0);
  other.close();
  ASSERT_TRUE(otherWriting.open(QIODevice::WriteOnly));
  otherWriting.close();
  p.endDoc();
  EXPECT_EQ(p.destination(), base + QStringLiteral(" (3).pdf"));
  EXPECT_TRUE(pdfText(p.destination()).contains(QStringLiteral("Mine")));
  EXPECT_EQ(testenv::readFile(wanted), "the other station's");
  // Three files remain: the other's PDF, the other's part file and this printout.
  EXPECT_EQ(filesIn(folder).size(), 3);  // no part file of its own left
}

TEST_F(DevicePrinterTest, KillDocLeavesNoFile) {
  vel::DevicePrinter p(vel::DevicePrinter::Target::PdfFile);
  p.print(QStringLiteral("abandoned"));
  p.newPage();
  // Killing after a page break still discards the whole document, leaving no part file and no
  // destination.
  p.killDoc();
  EXPECT_FALSE(p.inDocument());
  EXPECT_EQ(p.page(), 1);
  EXPECT_TRUE(filesIn(folder).isEmpty());
  EXPECT_TRUE(p.destination().isEmpty());
  p.endDoc();  // nothing open: nothing written
  EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(DevicePrinterTest, UnusablePdfFolderIsAPrintError) {
  QFile blocker(dir->path() + QStringLiteral("/plain file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A folder below a plain file cannot be created, so the first print raises a StoreError carrying
  // PrintError's number, and no document stays open.
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), blocker.fileName() + QStringLiteral("/sub"));
  vel::DevicePrinter p(vel::DevicePrinter::Target::PdfFile);
  try {
    p.print(QStringLiteral("x"));
    FAIL() << "no error";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.number(), vel::PrintError::kNumber);
  }
  EXPECT_FALSE(p.inDocument());
}

TEST_F(DevicePrinterTest, PrinterInUseIsReplaceable) {
  auto recording = std::make_shared<RecordingPrinter>();
  // A printer set here is what Printer() hands every caller until it is cleared.
  vel::setPrinter(recording);
  EXPECT_EQ(&vel::Printer(), recording.get());
  vel::Printer().print(QStringLiteral("to the recorder"));
  EXPECT_EQ(recording->texts(), QStringList{"to the recorder"});
  // Clearing it falls back to a DevicePrinter that is created once and then returned on each call.
  vel::setPrinter(nullptr);
  auto* device = dynamic_cast<vel::DevicePrinter*>(&vel::Printer());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(&vel::Printer(), device);  // made once, then kept
  // The default device is only expected to write PDF when there is no system printer, so the print
  // check runs only then.
  if (!vel::hasSystemPrinter()) {
    EXPECT_TRUE(device->writesPdf());
    vel::Printer().print(QStringLiteral("default device"));
    vel::Printer().endDoc();
    EXPECT_TRUE(pdfText(vel::Printer().destination()).contains(QStringLiteral("default device")));
  }
  vel::setPrinter(nullptr);
}

TEST(FitFontToLines, TheWidestLineEndsWithinThePrintableWidth) {
  struct Case {
    double pageWidth;
    int chars;
    double size;
    bool shrinks;
  } cases[] = {
      {11906 - 720, 108, 10, true},  // A4
      {12240 - 720, 108, 10, true},  // Letter
      {11906 - 720, 108, 8, false},  // fits already
      {11906 - 720, 90, 10, false},
      {3000, 200, 14.25, true},
  };
  for (const Case& c : cases) {
    vel::RecordingPrinter p;
    p.pageWidth = c.pageWidth;
    p.font.size = c.size;
    // A short line and a line of c.chars identical characters; only the long one decides the size.
    const QStringList lines{"short", QString(c.chars, QChar(0x00AF))};
    // At size 10 the A4 case ends at 200 + 108 × 120 = 13160 twips, past 11186, so the font must
    // shrink. Size 8.25 ends at 10892 and 8.5 at 11216, so 8.25 meets both checks. At size 8 the
    // line ends at 10568 and the size stays.
    vel::fitFontToLines(p, lines, 200);
    const double end = 200 + p.textWidth(lines[1]);
    EXPECT_LE(end, c.pageWidth) << c.pageWidth << " " << c.chars;
    EXPECT_EQ(p.font.size < c.size, c.shrinks) << c.pageWidth << " " << c.chars;
    // As large as fits: a quarter point more would not.
    if (c.shrinks) {
      // Shows the size is the largest that fits, not merely one that fits.
      p.font.size += 0.25;
      EXPECT_GT(200 + p.textWidth(lines[1]), c.pageWidth);
    }
  }
}

// A value as a printed column: a TAB and each line break are one blank; a
// wide character takes two cells; a mark joining the character before it
// none; a wide character that would cross the column's end is left out.
TEST(PrintedColumns, AValueFillsItsColumnByCells) {
  const struct {
    QString text;
    int cells;
    QString column;
  } cases[] = {
      {QStringLiteral("AB\tCD"), 8, QStringLiteral("AB CD   ")},
      {QStringLiteral("a\r\nb"), 4, QStringLiteral("a b ")},
      {QStringLiteral("\u6e2c\u5b9a"), 6, QStringLiteral("\u6e2c\u5b9a  ")},
      {QStringLiteral("\u7528\u6237X"), 4, QStringLiteral("\u7528\u6237")},
      {QStringLiteral("\u7528\u6237"), 3, QStringLiteral("\u7528 ")},
      {QStringLiteral("e\u0301t\u00e9"), 4, QStringLiteral("e\u0301t\u00e9 ")},
      {QStringLiteral("\U0001F600x"), 2, QStringLiteral("\U0001F600")},
      {QStringLiteral("toolong"), 3, QStringLiteral("too")},
  };
  // Besides the exact text, each result must take exactly the column's cells. Two ideographs in 3
  // cells: the first takes 2, the second would need cells 3 and 4 and is dropped, and one blank
  // pads to 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(vel::fitToCells(c.text, c.cells), c.column);
    EXPECT_EQ(vel::printedCells(vel::fitToCells(c.text, c.cells)), c.cells);
  }
  // Outside a column, lineBreaksAsBlanks turns a TAB into one blank the same way.
  EXPECT_EQ(vel::lineBreaksAsBlanks(QStringLiteral("a\tb")), QStringLiteral("a b"));
}

// Lines laid out in columns, printed in the fixed-pitch face of the
// reports: whatever a value holds (a TAB, ideographs the face has no glyph
// for and a fallback draws in its own width), the column after it starts at
// the same place on every line of the PDF.
TEST_F(DevicePrinterTest, EveryLinesColumnsStartAtTheSamePlace) {
  vel::DevicePrinter p(vel::DevicePrinter::Target::PdfFile);
  p.font.name = QStringLiteral("Courier New");
  p.font.size = 8;
  // The values mix plain text, a TAB, ideographs and one that overflows 10 cells.
  const QStringList values{QStringLiteral("plain"), QStringLiteral("AB\tCD"), QStringLiteral("\u6e2c\u5b9a"),
                           QStringLiteral("\u7528\u6237 x"), QStringLiteral("\u6e2c\u5b9a\u7528\u6237\u6e2c\u5b9a")};
  for (int i = 0; i < values.size(); ++i) {
    p.currentX = 300;
    // Each line pairs value i with the next one, so every value appears in both columns. The
    // marker words C<i> and D<i>, set off by blanks, mark where each following column starts.
    p.print(vel::fitToCells(values[i], 10) + QStringLiteral(" C%1 ").arg(i) +
            vel::fitToCells(values[(i + 1) % values.size()], 10) + QStringLiteral(" D%1").arg(i));
  }
  p.endDoc();
  QProcess bbox;
  // `pdftotext -bbox` writes each word with its box as XHTML to standard output.
  bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), p.destination(), QStringLiteral("-")});
  ASSERT_TRUE(bbox.waitForFinished(30000));
  const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
  // Where each marker word starts.
  auto startOf = [&html](const QString& word) {
    // Takes the xMin of the first word element whose text is exactly the marker, or -1 when there
    // is none.
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>%1</word>").arg(word));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
  };
  for (const char* column : {"C", "D"}) {
    const double first = startOf(QLatin1String(column) + QLatin1Char('0'));
    // A missing marker gives -1 and stops the check here, printing the whole output.
    ASSERT_GT(first, 0) << column << "\n" << html.toStdString();
    for (int i = 1; i < values.size(); ++i)
      EXPECT_NEAR(startOf(QLatin1String(column) + QString::number(i)), first, 0.2)
          << column << i << " after " << values[i].toStdString();
  }
}
