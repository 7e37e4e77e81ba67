/*
 * Tests the window-free parts of the instrument certificate. They cover WorkOut's mean and range,
 * the row labels from Dimensions, the page combo texts and blocks, the order of the header checks,
 * and the stored instrument date. The info sheet's lines are checked, and so is their printing at
 * one readable size within the page's margin. The procedure file is checked for both its item
 * splitting and its decoding.
 */
#include "certificates/instruments/info_sheet.h"
#include "certificates/instruments/instrument_record.h"
#include "certificates/instruments/readings.h"
#include "app/core/settings.h"
#include "app/ui/printing/printing.h"
#include "app/ui/seams/ui_seam.h"
#include "certificates/common/info_sheet.h"
#include "tests/support/window_test.h"

#include <gtest/gtest.h>

namespace {

using namespace vel::inst;

// Each case is traced through WorkOut: blank and non-numeric cells count 0, the divisor is always
// 5, the mean has three decimals and the range four.
TEST(WorkOut, MeanAndRangeTable) {
  struct Case {
    // The five reading texts, as the grid would hold them.
    std::array<QString, 5> in;
    const char* mean;
    const char* range;
  } cases[] = {
      {{"1", "2", "3", "4", "5"}, "3.000", "4.0000"},
      {{"2.5", "2.5", "2.5", "2.5", "2.5"}, "2.500", "0.0000"},
      {{"1", "", "", "", ""}, "0.200", "1.0000"},          // blanks count 0, divisor 5
      {{"-1", "-2", "", " ", ""}, "-0.600", "2.0000"},
      {{"1-2", "3", "", "", ""}, "0.600", "3.0000"},       // no number: 0
      {{"0.0001", "0.0002", "0.0003", "0.0004", "0.0005"}, "0.000", "0.0004"},
      {{"1.0005", "1.0005", "1.0005", "1.0005", "1.0005"}, "1.001", "0.0000"},  // half away from zero
  };
  // Mean and range are checked separately, both as exact strings.
  for (const Case& c : cases) {
    const MeanRange r = WorkOut(c.in);
    // Streaming the first input names the failing case.
    EXPECT_EQ(r.mean, QString::fromLatin1(c.mean)) << c.in[0].toStdString();
    EXPECT_EQ(r.range, QString::fromLatin1(c.range)) << c.in[0].toStdString();
  }
}

// Every label set has 30 entries: one axis gives 30 points, two give 15, three give 10.
TEST(RowLabels, ByDimensions) {
  EXPECT_EQ(rowLabels(QStringLiteral("1"))->at(29), QStringLiteral("30"));
  const QStringList two = *rowLabels(QStringLiteral("2"));
  EXPECT_EQ(two.mid(0, 5), QStringList({"1x", "1y", "2x", "2y", "3x"}));
  EXPECT_EQ(two.last(), QStringLiteral("15y"));
  // A double 3.0 gives the same labels as the text "3", since rowLabels reads the value as a
  // string.
  const QStringList three = *rowLabels(QVariant(3.0));
  EXPECT_EQ(three.mid(0, 5), QStringList({"1x", "1y", "1z", "2x", "2y"}));
  EXPECT_EQ(three.last(), QStringLiteral("10z"));
  EXPECT_EQ(*rowLabels(QStringLiteral(" ")), plainLabels());    // blank counts as 1
  EXPECT_EQ(*rowLabels(QStringLiteral("abc")), plainLabels());  // so does text
  // 4 is a number but not 1, 2 or 3, so the labels are left as they were.
  EXPECT_FALSE(rowLabels(QStringLiteral("4")).has_value());     // labels stay
  EXPECT_FALSE(rowLabels(QVariant()).has_value());
}

TEST(Pages, ComboTextAndBlocks) {
  EXPECT_EQ(pageOfText(QStringLiteral("P 1")), 1);
  EXPECT_EQ(pageOfText(QStringLiteral("P10")), 10);
  // "P 10" is four characters, but its last two still read 10.
  EXPECT_EQ(pageOfText(QStringLiteral("P 10")), 10);
  EXPECT_FALSE(pageOfText(QStringLiteral("Px")).has_value());
  EXPECT_EQ(pageText(1), QStringLiteral("P 1"));
  EXPECT_EQ(pageText(10), QStringLiteral("P10"));
  // pageRow(3, 1) is 5 * 2 + 1 + 1 = 12; block 6, row 4 is the last row, 30.
  EXPECT_EQ(pageRow(1, 0), 1);
  EXPECT_EQ(pageRow(3, 1), 12);
  EXPECT_EQ(pageRow(6, 4), 30);
}

// The header checks run in the order number, type, format, standard, calibration, and the first
// one missing is reported; a field of spaces counts as missing.
TEST(SaveChecks, OrderAndMessages) {
  Header h;
  h.type = QStringLiteral("Caliper");
  // Only the type is set, so the number is reported first.
  auto m = firstMissing(h);
  ASSERT_TRUE(m);
  EXPECT_STREQ(m->title, "No Number");
  EXPECT_STREQ(m->message, "Please Enter an Instrument Number");
  h.number = QStringLiteral("A1");
  h.type = QStringLiteral("   ");
  EXPECT_STREQ(firstMissing(h)->control, "txtInstType");
  h.type = QStringLiteral("Caliper");
  EXPECT_STREQ(firstMissing(h)->title, "No Format");
  h.format = QStringLiteral("F");
  EXPECT_STREQ(firstMissing(h)->message, "Please Select an Instrument Standard");
  h.standard = QStringLiteral("S");
  h.calib = QStringLiteral(" ");
  EXPECT_STREQ(firstMissing(h)->title, "No Calibration");
  h.calib = QStringLiteral("3");
  EXPECT_FALSE(firstMissing(h));
}

// A stored date is padded to dd/mm/yyyy, and a two-digit year 20 becomes 2020.
TEST(InstDate, ADateBoxThatHoldsNoDateMeansNoEntries) {
  EXPECT_EQ(instDateToStore(QStringLiteral("5/3/2024")), QStringLiteral("05/03/2024"));
  EXPECT_EQ(instDateToStore(QStringLiteral("31/12/2025")), QStringLiteral("31/12/2025"));
  EXPECT_EQ(instDateToStore(QStringLiteral("25/12/20")), QStringLiteral("25/12/2020"));
  // No date, no entries: never today's date in its place.
  for (const char* none : {"00/00/0000", "0", "", " ", "31/02/2025", "abc"})
    EXPECT_EQ(instDateToStore(QString::fromLatin1(none)), std::nullopt) << none;
}

// A full row has the label, the date, then seven value fields of nine characters eleven apart,
// from offset 16 to 82, 92 characters with the trailing space.
TEST(InfoSheetLines, RowFields) {
  PageGrid g;
  g.setLabels(plainLabels());
  g.at(1, cDate) = QStringLiteral("05/03/2004");
  for (int c = cOne; c <= cRange; ++c) g.at(1, c) = QStringLiteral("1.5");
  const QString full = sheetRow(g, 1);
  EXPECT_EQ(full.size(), 92);  // 91 and one trailing space
  EXPECT_EQ(full.left(16), QStringLiteral(" 1  05/03/2004  "));
  EXPECT_EQ(full.mid(16, 9), QStringLiteral(" 001.5000"));
  EXPECT_EQ(full.mid(82, 9), QStringLiteral(" 001.5000"));

  // With a reading blank, the row is trimmed at both ends, so the label loses its leading space.
  g.at(1, cOne + 3).clear();  // an empty 4th reading: trimmed
  EXPECT_EQ(sheetRow(g, 1).left(3), QStringLiteral("1  "));
  EXPECT_FALSE(sheetRow(g, 1).endsWith(QLatin1Char(' ')));
  // A row without a date prints its label alone.
  EXPECT_EQ(sheetRow(g, 2), QStringLiteral("2"));  // no date, no values

  // Numbers get three integer digits and four decimals, with a space in place of a plus sign; a
  // non-number gets only a space before it, and an empty value becomes one space.
  EXPECT_EQ(sheetValue(QStringLiteral("-1.5")), QStringLiteral("-001.5000"));
  EXPECT_EQ(sheetValue(QStringLiteral("3.100")), QStringLiteral(" 003.1000"));
  EXPECT_EQ(sheetValue(QStringLiteral("1234.5")), QStringLiteral("1234.5000"));
  EXPECT_EQ(sheetValue(QString()), QStringLiteral(" "));
  EXPECT_EQ(sheetValue(QStringLiteral("1--")), QStringLiteral(" 1--"));
}

TEST(InfoSheetLines, WholeSheet) {
  SheetInput in;
  in.header.type = QStringLiteral(" Caliper ");
  in.header.number = QStringLiteral("A1");
  in.header.calib = QStringLiteral("12");
  in.pageText = QStringLiteral("P 2");
  in.pageName = QStringLiteral("  ");
  in.nominal = {QStringLiteral("10.000"), QStringLiteral("20.000"), QString(), QString(), QStringLiteral("50")};
  in.grid.setLabels(plainLabels());
  in.today = QStringLiteral("05/03/2004");
  const auto lines = instrumentSheet(in);
  ASSERT_EQ(lines.size(), 47);
  // The title carries the page text and the page name, here blank, so it ends " - )".
  EXPECT_EQ(lines[1].text, QStringLiteral("Instrument Information (Printed: 05/03/2004 - P 2 - )"));
  // The type is trimmed behind a label padded to twenty characters and a colon.
  EXPECT_EQ(lines[3].text, QStringLiteral("Instrument Type     :      Caliper"));
  EXPECT_EQ(lines[5].text, QStringLiteral("Data Format         :      "));
  EXPECT_EQ(lines[12].text, QStringLiteral("Calibration Freq.   :      12"));
  EXPECT_TRUE(lines[13].text.isEmpty());
  EXPECT_EQ(lines[14].text.size(), 91);
  EXPECT_EQ(lines[15].text, QStringLiteral("Nominal Std.     10.000     20.000                           50         "));
  EXPECT_EQ(lines[16].text, QString(108, QChar(0x00AF)));
  EXPECT_FALSE(lines[16].underline);
  EXPECT_TRUE(lines[17].underline);
  EXPECT_EQ(lines[17].text, QStringLiteral("1"));
  EXPECT_EQ(lines[46].text, QStringLiteral("30"));
}

// A realistic instrument printed: the customer's name in two header fields,
// a number of 30 characters, a page name of 212 or 390 characters and
// readings of 12345.678912 in every cell. The readings keep one size of at
// least 8 points, every reading row prints whole on its line, and no line
// ends off the page.
TEST(InfoSheetLines, LongValuesPrintInsideThePageAtAReadableSize) {
  const QString customer =
      QStringLiteral("Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG \"Werk Süd\" Kalibrierlabor Zürich");
  // A short name and two long ones, to show the font fits the widest line each time.
  for (int nameLength : {64, 212, 390}) {
    SCOPED_TRACE(nameLength);
    SheetInput in;
    in.header.number = QStringLiteral("000000123456789-&-\"Müller\"-Süd");
    in.header.dep = customer;
    in.header.user = customer + QStringLiteral(" O'Brien");
    in.header.calib = QStringLiteral("12");
    in.pageText = QStringLiteral("P 10");
    while (in.pageName.size() < nameLength) in.pageName += customer + QLatin1Char(' ');
    in.pageName.truncate(nameLength);
    in.nominal = {QStringLiteral("12345.678"), QStringLiteral("12345.678"), QStringLiteral("12345.678"),
                  QStringLiteral("12345.678"), QStringLiteral("12345.678")};
    in.grid.setLabels(plainLabels());
    for (int r = 1; r <= kRows; ++r) {
      in.grid.at(r, cDate) = QStringLiteral("05/03/2004");
      for (int c = cOne; c <= cRange; ++c) in.grid.at(r, c) = QStringLiteral("12345.678912");
    }
    in.today = QStringLiteral("05/03/2004");
    const auto lines = instrumentSheet(in);
    vel::RecordingPrinter printer;
    ASSERT_TRUE(vel::certs::sheet::print(printer, lines));
    QStringList texts;
    for (const vel::PrintOp& op : printer.ops) {
      if (op.kind != vel::PrintOp::Text) continue;
      texts << op.text;
      // The width is estimated at 120 units a character at 10 points, scaled by size: 91
      // characters at 8 points reach x + 8736.
      EXPECT_LE(op.x + op.text.trimmed().size() * 120.0 * op.font.size / 10.0, printer.pageWidth)
          << op.text.toStdString();
      EXPECT_GE(op.font.size, 8);
      // Every text is printed at the first text's size, so the sheet keeps one size.
      EXPECT_EQ(op.font.size, printer.ops[0].font.size);
    }
    for (int r = 1; r <= kRows; ++r) {
      QString row = sheetRow(in.grid, r);
      while (row.endsWith(QLatin1Char(' '))) row.chop(1);  // an underline stops at the text
      // Each reading row, untrimmed at the start, must come out whole as one text.
      EXPECT_TRUE(texts.contains(row)) << r;
    }
  }
}

// The reading rows are underlined: the underline stops at the row's text, so
// that the row, underline and all, ends inside the page's margin, as the
// table's font was fitted to.
class InfoSheetPrint : public testenv::WindowTest {};

// The recorded printer checks the underlines; a PDF then checks that the ink ends inside the
// margin.
TEST_F(InfoSheetPrint, UnderlinedReadingRowsStayInsideTheMargin) {
  SheetInput in;
  in.header.number = QStringLiteral("A1");
  in.pageText = QStringLiteral("P 1");
  in.grid.setLabels(plainLabels());
  for (int r = 1; r <= kRows; ++r) {
    in.grid.at(r, cDate) = QStringLiteral("05/03/2004");
    for (int c = cOne; c <= cRange; ++c) in.grid.at(r, c) = QStringLiteral("1.5");
  }
  in.today = QStringLiteral("05/03/2004");
  const auto lines = instrumentSheet(in);

  vel::RecordingPrinter recorded;
  ASSERT_TRUE(vel::certs::sheet::print(recorded, lines));
  int underlined = 0;
  for (const vel::PrintOp& op : recorded.ops) {
    if (op.kind != vel::PrintOp::Text || !op.font.underline) continue;
    ++underlined;
    EXPECT_FALSE(op.text.endsWith(QLatin1Char(' '))) << op.text.toStdString();
    // Measured untrimmed here, since an underlined row must carry no trailing space.
    EXPECT_LE(op.x + op.text.size() * 120.0 * op.font.size / 10.0, recorded.pageWidth) << op.text.toStdString();
  }
  // Exactly one underlined text for each reading row.
  EXPECT_EQ(underlined, kRows);

  auto dir = testenv::scratch();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), dir->path());
  vel::DevicePrinter pdf(vel::DevicePrinter::Target::PdfFile);
  // An OK answer is queued through the UI seam before the PDF print.
  vel::seam::queueAnswer(vel::vbOK);
  ASSERT_TRUE(vel::certs::sheet::print(pdf, lines));
  EXPECT_TRUE(testenv::printedToPdf(pdf.destination()).contains(QStringLiteral("001.5000")));
  const testenv::PdfInk ink = testenv::pdfInk(pdf.destination());
  // Ink past 500 points shows the table filled the width; its right edge may exceed the margin by
  // half a point at most.
  EXPECT_GT(ink.right, 500);
  EXPECT_LE(ink.right, ink.pageWidth - testenv::kPrintMarginPoints + 0.5) << ink.pageWidth;
}

}  // namespace

#include "certificates/instruments/procedures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Covers CR LF, blanks before an item, quoted items holding a comma, an empty line, a bare LF and
// a last number without a description.
TEST(Procedures, FileItems) {
  const auto list = vel::inst::parseProcedures(
      QStringLiteral("P-01, Caliper check\r\n  \"P-02\",\"Micrometer, outside\"\r\n\r\nP-03,Height gauge\nP-04"));
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[0], vel::inst::Procedure("P-01", "Caliper check"));
  EXPECT_EQ(list[1], vel::inst::Procedure("P-02", "Micrometer, outside"));
  EXPECT_EQ(list[2], vel::inst::Procedure("P-03", "Height gauge"));
  EXPECT_EQ(list[3], vel::inst::Procedure("P-04", ""));
  // A path that does not exist gives the single placeholder row.
  const auto missing = vel::inst::readProcedureFile(QStringLiteral("/nonexistent/Proc.dat"));
  ASSERT_EQ(missing.size(), 1);
  EXPECT_EQ(missing[0], vel::inst::Procedure("", "No Procedure File"));
}

TEST(Procedures, FileTextIsUtf8WhenItReadsAsUtf8ElseTheWesternCodePage) {
  // A list written on this system (UTF-8) and one from the earlier program
  // (one byte a character) both keep their accented letters and signs.
  const QString dir = QDir::tempPath() + QStringLiteral("/proc_%1").arg(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  const QString path = dir + QStringLiteral("/Proc.dat");
  const QString text = QStringLiteral("P-\u00b5,Gr\u00f6\u00dfe \u00b5m check");
  // The same text written as UTF-8 and as Latin-1 must read back identically.
  for (const QByteArray& bytes : {text.toUtf8(), text.toLatin1()}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    const auto list = vel::inst::readProcedureFile(path);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], vel::inst::Procedure(QStringLiteral("P-\u00b5"), QStringLiteral("Gr\u00f6\u00dfe \u00b5m check")));
  }
  // The scratch folder is removed after both files are read.
  QDir(dir).removeRecursively();
}

}  // namespace
