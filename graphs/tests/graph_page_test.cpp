#include "graphs/graph_page.h"

#include "app/ui/printing/printing.h"
#include "app/core/graph_feed.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vel::graph;
using vel::PrintOp;
using vel::RecordingPrinter;

namespace {

// Chart top-left, label top-left, in printing order.
struct Pos {
  double x, y, lx, ly;
};

struct GeometryCase {
  const char* kind;
  double sw;
  double left;
  std::vector<Pos> charts;
};

const GeometryCase kCases[] = {
    {"G", 11400, 1342.5, {{1342.5, 1200, 1092.5, 2580}, {1342.5, 4100, 1092.5, 5510}}},
    {"G", 11401, 1343, {{1343, 1200, 1093, 2580}, {1343, 4100, 1093, 5510}}},
    {"2", 11400, 1342.5, {{1342.5, 1200, 1142.5, 2580}, {1342.5, 4100, 1142.5, 5510}}},
    {"2", 11401, 1343, {{1343, 1200, 1143, 2580}, {1343, 4100, 1143, 5510}}},
    {"4", 11400, 1213,
     {{1213, 1200, 1113, 2580}, {5800, 1200, 5700, 2580}, {1213, 4100, 1113, 5450}, {5800, 4160, 5700, 5510}}},
    {"4", 11401, 1213.5,
     {{1213.5, 1200, 1113.5, 2580},
      {5800.5, 1200, 5700.5, 2580},
      {1213.5, 4100, 1113.5, 5450},
      {5800.5, 4160, 5700.5, 5510}}},
    {"6", 11400, 1152.5,
     {{1152.5, 1200, 1052.5, 2580},
      {4252.5, 1200, 4152.5, 2580},
      {7377.5, 1200, 7277.5, 2580},
      {1095, 4160, 1052.5, 5510},
      {4252.5, 4160, 4152.5, 5510},
      {7377.5, 4100, 7277.5, 5510}}},
    {"6", 11401, 1153,
     {{1153, 1200, 1053, 2580},
      {4253, 1200, 4153, 2580},
      {7378, 1200, 7278, 2580},
      {1095.5, 4160, 1053, 5510},
      {4253, 4160, 4153, 5510},
      {7378, 4100, 7278, 5510}}},
    {"6", 12000, 1452.5,
     {{1452.5, 1200, 1352.5, 2580},
      {4552.5, 1200, 4452.5, 2580},
      {7677.5, 1200, 7577.5, 2580},
      {1395, 4160, 1352.5, 5510},
      {4552.5, 4160, 4452.5, 5510},
      {7677.5, 4100, 7577.5, 5510}}},
};

}  // namespace

TEST(GraphPage, GeometryOfEveryPageAtEvenAndOddWidths) {
  for (const GeometryCase& c : kCases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + std::to_string(c.sw));
    const auto page = layoutFor(QString::fromLatin1(c.kind), c.sw, designSizes(QString::fromLatin1(c.kind)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->left, c.left);  // exact: halves are kept, nothing is rounded
    ASSERT_EQ(page->charts.size(), c.charts.size());
    for (size_t i = 0; i < c.charts.size(); ++i) {
      SCOPED_TRACE(i);
      const ChartPlacement& p = page->charts[i];
      EXPECT_EQ(p.chart, int(i));
      EXPECT_EQ(p.x, c.charts[i].x);
      EXPECT_EQ(p.y, c.charts[i].y);
      EXPECT_EQ(p.labelX, c.charts[i].lx);
      EXPECT_EQ(p.labelY, c.charts[i].ly);
      EXPECT_EQ(p.width, designSizes(QString::fromLatin1(c.kind))[i].width);
    }
  }
}

TEST(GraphPage, SizesEnterTheFormulasWhereTheyAreRead) {
  // Do6 with every chart a different size: cS4 takes W(cS3), cS6 its Y from
  // H(cS5) and its label's from H(cS3); the label of cS4 stays at cS1's.
  const std::vector<ChartSize> s{{3000, 2000}, {2000, 2100}, {2600, 2200}, {2400, 2300}, {2200, 2400}, {2800, 2500}};
  const PageLayout p = layoutDo6(10000, s);
  EXPECT_EQ(p.left, 5000 - (1000 + 3000 + 200));
  EXPECT_EQ(p.charts[3].x, 5000 - (1200 + 2600 + 200));
  EXPECT_EQ(p.charts[3].y, 2000 + 1400);
  EXPECT_EQ(p.charts[3].labelX, p.left - 100);
  EXPECT_EQ(p.charts[4].labelY, 2000 + 1400 + 1200);
  EXPECT_EQ(p.charts[5].y, 2400 + 1400);
  EXPECT_EQ(p.charts[5].labelY, 2200 + 1400 + 1250);
  // Negative positions pass on unclamped.
  EXPECT_LT(layoutDo2(8000, designSizes("2")).charts[0].x, 0);
}

TEST(GraphPage, DispatchOnTheWholeKindTextWithCase) {
  const struct {
    const char* kind;
    const char* routine;
  } cases[] = {{"G", "DoG"}, {"2", "Do2"}, {"4", "Do4"}, {"6", "Do6"}, {"", nullptr},  {"g", nullptr},
               {"G ", nullptr}, {" 2", nullptr}, {"3", nullptr}, {"GO", nullptr}, {"66", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const auto page = layoutFor(QString::fromLatin1(c.kind), 11400, designSizes(QString::fromLatin1(c.kind)));
    if (!c.routine) {
      EXPECT_FALSE(page);
    } else {
      ASSERT_TRUE(page);
      EXPECT_EQ(page->routine, QString::fromLatin1(c.routine));
    }
  }
}

TEST(GraphPage, PrintsHeaderChartsAndOverprintedLabelsThenEndsTheDocument) {
  RecordingPrinter printer;
  printer.pageWidth = 11400;
  const PageLayout layout = *layoutFor("2", printer.scaleWidth(), designSizes("2"));
  std::vector<int> painted;
  printGraphPage(printer, layout, {"INS-7", "12", "", "J. Hale"}, [&](int chart, const QRectF& r) {
    painted.push_back(chart);
    printer.paintPicture(QImage(int(r.width() / 15), int(r.height() / 15), QImage::Format_RGB32), r.x(), r.y());
  });
  EXPECT_EQ(painted, (std::vector<int>{0, 1}));
  EXPECT_EQ(printer.texts(), (QStringList{"Veltranor Graph Report", "", "Instrument No.    : INS-7",
                                          "Calibration Freq. : 12", "Department        : ",
                                          "User              : J. Hale", "\u00AF", "X", "R"}));
  QList<PrintOp> text;
  for (const PrintOp& op : printer.ops)
    if (op.kind == PrintOp::Text) text.append(op);
  // Title bold and underlined, identification lines plain, all at the left margin.
  EXPECT_TRUE(text[0].font.bold && text[0].font.underline);
  EXPECT_EQ(text[0].font.name, "Courier New");
  EXPECT_EQ(text[0].font.size, 10);
  for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(text[i].x, 1342.5) << i;
  for (int i : {2, 3, 4, 5}) EXPECT_FALSE(text[i].font.bold || text[i].font.underline) << i;
  // The bar and the X at one point; the labels bold, not underlined.
  EXPECT_EQ(text[6].x, 1142.5);
  EXPECT_EQ(text[6].y, 2580);
  EXPECT_EQ(text[7].x, text[6].x);
  EXPECT_EQ(text[7].y, text[6].y);
  EXPECT_EQ(text[8].x, 1142.5);
  EXPECT_EQ(text[8].y, 5510);
  for (int i : {6, 7, 8}) EXPECT_TRUE(text[i].font.bold && !text[i].font.underline) << i;
  // Pictures at the chart positions, at the charts' sizes; one page, ended.
  QList<PrintOp> pictures;
  for (const PrintOp& op : printer.ops)
    if (op.kind == PrintOp::Picture) pictures.append(op);
  ASSERT_EQ(pictures.size(), 2);
  EXPECT_EQ(pictures[1].x, 1342.5);
  EXPECT_EQ(pictures[1].y, 4100);
  EXPECT_EQ(printer.ops.last().kind, PrintOp::EndDoc);
  EXPECT_EQ(printer.pagesEnded(), 1);
  EXPECT_EQ(printer.page(), 1);
}

TEST(GraphPage, GaugeLabelsAreTheirWords) {
  RecordingPrinter printer;
  printGraphPage(printer, *layoutFor("G", printer.scaleWidth(), designSizes("G")), {}, [](int, const QRectF&) {});
  EXPECT_EQ(printer.texts().mid(6), (QStringList{"GO", "NO GO"}));
  EXPECT_EQ(printer.texts()[2], "Instrument No.    : ");
}

// Long real-world captions on every layout at A4 and Letter: each printed
// line ends within the page, every caption prints whole (its pieces go on
// at the caption column), and the charts and their labels move down by the
// lines added, so nothing of the header runs into them.
TEST(GraphPage, LongCaptionsWrapInsideThePageAndPushTheChartsDown) {
  const QString customer =
      QStringLiteral("Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG \"Werk Süd\" Kalibrierlabor Zürich");
  const HeaderTexts texts{QStringLiteral("000000123456789-&-\"Müller\"-Süd-0000000000123456789012345678901234567890"),
                          QStringLiteral("12"), QStringLiteral("Qualitätssicherung & Prüfmittelüberwachung Abteilung F"),
                          customer + QStringLiteral(" Kalibrierdienst")};
  for (double width : {11906.0 - 720, 12240.0 - 720}) {
    for (const char* kind : {"G", "2", "4", "6"}) {
      SCOPED_TRACE(std::string(kind) + " at " + std::to_string(width));
      RecordingPrinter printer;
      printer.pageWidth = width;
      const PageLayout layout = *layoutFor(kind, width, designSizes(kind));
      std::vector<QRectF> painted;
      printGraphPage(printer, layout, texts, [&](int, const QRectF& r) { painted.push_back(r); });
      QStringList header;
      double headerBottom = 0;
      for (const PrintOp& op : printer.ops) {
        if (op.kind != PrintOp::Text) continue;
        EXPECT_LE(op.x + printer.textWidth(op.text), width) << op.text.toStdString();
        if (op.x == layout.left) {  // the title and the identification lines
          header << op.text;
          headerBottom = op.y + printer.textHeight();
        }
      }
      // The pieces of each caption, joined again, give the caption whole.
      const QStringList lines = identificationLines(texts);
      QString printed;
      for (const QString& l : header.mid(1)) printed += l.mid(kCaptionColumn).trimmed() + QLatin1Char(' ');
      QString expected;
      for (const QString& l : lines) expected += l.mid(kCaptionColumn) + QLatin1Char(' ');
      // (a break drops blanks, and an unbroken run breaks where it must)
      EXPECT_EQ(printed.remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')));
      const int added = int(header.size()) - 5;
      EXPECT_GT(added, 0);
      ASSERT_EQ(painted.size(), layout.charts.size());
      for (size_t i = 0; i < painted.size(); ++i) {
        EXPECT_EQ(painted[i].y(), layout.charts[i].y + added * printer.textHeight());
        EXPECT_GE(painted[i].y() + (1440 - 1200), headerBottom);
      }
    }
  }
}
