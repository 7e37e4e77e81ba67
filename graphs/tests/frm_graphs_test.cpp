/*
 * Drives the graph window through its public controls against a recording printer. The fixture
 * installs a PicturePrinter 11400 twips wide as the application's printer, so each Print click
 * lands in its operation list. The tests cover the window's design state and feed hand-over,
 * values far outside a chart's axis, and the identification strip's rows. They also check that
 * printing paints charts in black and restores their colours, that a mid-page failure abandons the
 * job, and that a real PDF reads back.
 */
#include "graphs/frm_graphs.h"
#include "app/core/textfmt.h"

#include "app/ui/printing/printing.h"
#include "app/core/settings.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "graphs/graph_chart.h"
#include "tests/support/test_env.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QXYSeries>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace vel::graph;
using vel::PrintOp;
using vel::RecordingPrinter;

namespace {

// The n-th painting (from 1) fails, while the chart is drawn, when failAt is set.
class PicturePrinter : public RecordingPrinter {
 public:
  // Counts every painting, and on the one numbered failAt throws a PrintError from inside the
  // drawing callback after the chart has drawn. The failure therefore comes mid-paint. failAt 0
  // never matches, since count starts at 1.
  void paint(double x, double y, double width, double height, const PaintFn& fn) override {
    const bool fail = ++count == failAt;
    RecordingPrinter::paint(x, y, width, height, [&](QPainter& painter, const QRectF& target) {
      fn(painter, target);
      if (fail) throw vel::PrintError(QStringLiteral("The printer is out of paper"));
    });
  }
  // Only Paint operations carry a picture; text and other operations are skipped.
  QList<QImage> pictures() const {
    QList<QImage> out;
    for (const PrintOp& op : ops)
      if (op.kind == PrintOp::Paint) out.append(op.picture);
    return out;
  }
  int failAt = 0;
  int count = 0;
};

// Sets the four header texts and fills every chart of the kind with the cycle 0, 0.01, 0.02 under
// limits of -0.05 to 0.05, so all points lie inside the axis.
GraphFeed feedOf(const QString& kind) {
  GraphFeed feed = emptyFeed(kind);
  feed.instName = QStringLiteral("INS-42");
  feed.cal = QStringLiteral("12");
  feed.dep = QStringLiteral("Metrology");
  feed.user = QStringLiteral("A. Reyes");
  for (auto& c : feed.charts) {
    for (size_t i = 0; i < c.points.size(); ++i) c.points[i] = (i % 3) * 0.01;
    c.maximum = 0.05f;
    c.minimum = -0.05f;
  }
  return feed;
}

// Scans every pixel and compares only the low 24 bits, so alpha is ignored; one matching pixel is
// enough.
bool hasColour(const QImage& img, QRgb colour) {
  for (int y = 0; y < img.height(); y += 1)
    for (int x = 0; x < img.width(); x += 1)
      if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
  return false;
}

// Each test gets a fresh PicturePrinter 11400 twips wide as the window's printer; TearDown clears
// it so later tests cannot print into it.
class GraphWindow : public testenv::Fresh {
 protected:
  void SetUp() override {
    Fresh::SetUp();
    printer = std::make_shared<PicturePrinter>();
    printer->pageWidth = 11400;
    vel::setPrinter(printer);
  }
  void TearDown() override { vel::setPrinter(nullptr); }
  std::shared_ptr<PicturePrinter> printer;
};

}  // namespace

TEST_F(GraphWindow, DesignStateAndHandOver) {
  FrmGraphs w;
  EXPECT_EQ(w.windowTitle(), "Graph");
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  const struct {
    const char* kind;
    const char* box;
    int points;
  } sets[] = {{"G", "picG", 8}, {"2", "picTwo", 30}, {"4", "picFour", 15}, {"6", "picSix", 10}};
  for (const auto& s : sets) {
    EXPECT_TRUE(w.findChild<QWidget*>(s.box)->isHidden()) << s.box;
    for (const QString& name : chartNames(s.kind)) {
      GraphChart* c = w.findChild<GraphChart*>(name);
      ASSERT_TRUE(c) << name.toStdString();
      EXPECT_EQ(c->pointCount(), s.points);
      EXPECT_EQ(c->parentWidget()->objectName(), s.box);
    }
  }
  // 4387 is the first four-chart width from designSizes, so the window keeps the twips exactly as
  // given.
  EXPECT_EQ(w.chart("cF1")->widthTwips(), 4387);  // kept exactly for the page

  GraphFeed feed = feedOf("6");
  // charts[4] is shown as cS5, and index 9 is its point 10 because points are 1-based; the limits
  // 0 to 0.04 replace the feed's ±0.05.
  feed.charts[4].points[9] = 0.031;
  feed.charts[4].maximum = 0.04f;
  feed.charts[4].minimum = 0;
  w.setFeed(feed);
  EXPECT_EQ(w.lblW()->text(), "6");
  EXPECT_FALSE(w.findChild<QWidget*>("picSix")->isHidden());
  for (const char* box : {"picG", "picTwo", "picFour"}) EXPECT_TRUE(w.findChild<QWidget*>(box)->isHidden());
  EXPECT_EQ(w.findChild<QLabel*>("lblInstName")->text(), "INS-42");
  EXPECT_EQ(w.findChild<QLabel*>("lblUser")->text(), "A. Reyes");
  EXPECT_DOUBLE_EQ(w.chart("cS5")->point(10), 0.031);
  EXPECT_DOUBLE_EQ(w.chart("cS5")->axisHigh(), 0.04);
  EXPECT_DOUBLE_EQ(w.chart("cS5")->axisLow(), 0);

  // Escape leaves it open; Close closes it.
  w.show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &esc);
  EXPECT_TRUE(w.isVisible());
  w.findChild<vel::Button*>("cmdClose")->click();
  EXPECT_FALSE(w.isVisible());

  // Equal limits still give an axis to draw on.
  w.chart("cS1")->setMaximum(0);
  w.chart("cS1")->setMinimum(0);
  EXPECT_LT(w.chart("cS1")->axisLow(), w.chart("cS1")->axisHigh());
}

// A mean far beyond the chart's axis (1e300 over -0.05 to 0.05, as another
// tool can store it): the chart keeps the value, and what it is given to
// draw stays near the plot, so that the other points show and nothing is
// painted over them; a line to it still leaves the plot at once.
TEST_F(GraphWindow, AMeanFarBeyondTheAxisLeavesThePlotAndTheOtherPointsInSight) {
  GraphFeed feed = feedOf("2");
  const std::vector<double> huge = {1e300, -1e300, std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::infinity(), 1e30};
  // The five out-of-range values land on indexes 1, 4, 7, 10 and 13, which are points 2, 5, 8, 11
  // and 14 of the chart's 30; the other points keep feedOf's in-range cycle.
  for (size_t i = 0; i < huge.size(); ++i) feed.charts[0].points[3 * i + 1] = huge[i];
  FrmGraphs w;
  w.setFeed(feed);
  w.show();
  GraphChart* chart = w.chart("cT1");
  // Waits for the chart to be shown and laid out, because the plot area is not usable before the
  // first layout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chart->isVisible() && chart->chart()->plotArea().height() > 10; }));
  auto* series = qobject_cast<QXYSeries*>(chart->chart()->series().value(0));
  ASSERT_TRUE(series);
  const QRectF plot = chart->chart()->plotArea();
  const double low = chart->axisLow(), high = chart->axisHigh();
  ASSERT_DOUBLE_EQ(high, 0.05);
  for (int n = 1; n <= chart->pointCount(); ++n) {
    SCOPED_TRACE(n);
    const double value = feed.charts[0].points[size_t(n - 1)];
    EXPECT_EQ(chart->point(n), value);  // kept as given
    const QPointF drawn = series->at(n - 1);
    const QPointF at = chart->chart()->mapToPosition(drawn, series);
    // An in-range value is drawn unchanged and maps inside the plot.
    if (value >= low && value <= high) {
      EXPECT_EQ(drawn.y(), value);
      EXPECT_TRUE(plot.contains(at)) << at.x() << " " << at.y();
    } else {
      // Out of sight on its own side, within a hundred heights of the plot.
      EXPECT_EQ(value > high, at.y() < plot.top()) << at.y();
      EXPECT_EQ(value < low, at.y() > plot.bottom()) << at.y();
      // A far value is moved, but stays within 101 plot heights of the plot's centre, so 1e300,
      // the largest double and infinity all stay placeable.
      EXPECT_LT(std::abs(at.y() - plot.center().y()), 101 * plot.height()) << at.y();
    }
  }
  // Limits set again after the points: the points are drawn for them.
  chart->setMaximum(1e29);
  chart->setMinimum(0);
  EXPECT_EQ(series->at(13).y(), 1e30);
  EXPECT_LE(series->at(1).y(), 102 * 1e29);
}

// The identification strip's two rows: each label as high as its lines,
// the second row below the first row's text, both inside the window.
TEST_F(GraphWindow, TheStripsTwoRowsShowTheirLinesWhole) {
  FrmGraphs w;
  QList<QLabel*> rows[2];
  for (QLabel* l : w.findChildren<QLabel*>()) {
    if (l->parentWidget() != &w || l->isHidden()) continue;
    // Labels are split into rows by whether their top lies above 5790 twips converted to pixels;
    // each row must hold exactly four.
    const int y = l->y();
    (y < vel::fmt::twipsToPixels(5790) ? rows[0] : rows[1]).append(l);
  }
  ASSERT_EQ(rows[0].size(), 4);
  ASSERT_EQ(rows[1].size(), 4);
  for (const auto& row : rows)
    for (QLabel* l : row) {
      EXPECT_GE(l->height(), l->fontMetrics().height()) << l->text().toStdString() << l->objectName().toStdString();
      EXPECT_LE(l->geometry().bottom(), w.height() - 1);
    }
  // Each lower label must start at least one font line below every upper label's top.
  for (QLabel* upper : rows[0])
    for (QLabel* lower : rows[1]) EXPECT_GE(lower->y(), upper->y() + upper->fontMetrics().height());
}

TEST_F(GraphWindow, WithoutAKindNothingShowsAndPrintPrintsNothing) {
  FrmGraphs w;
  // A default feed names no chart set, so no box shows, Print sends nothing to the printer and no
  // message appears.
  GraphFeed feed;  // a type naming no chart set
  feed.instName = QStringLiteral("INS-1");
  w.setFeed(feed);
  EXPECT_EQ(w.lblW()->text(), "");
  for (const char* box : {"picG", "picTwo", "picFour", "picSix"}) EXPECT_TRUE(w.findChild<QWidget*>(box)->isHidden());
  w.findChild<vel::Button*>("cmdPrint")->click();
  EXPECT_TRUE(printer->ops.isEmpty());
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

TEST_F(GraphWindow, PrintPaintsEachChartBlackAndKeepsItsColour) {
  FrmGraphs w;
  w.setFeed(feedOf("4"));
  const QColor own = w.chart("cF1")->seriesColor();
  // The series colour must differ from black, or the two picture checks below would contradict
  // each other.
  ASSERT_NE(own, QColor(Qt::black));
  w.findChild<vel::Button*>("cmdPrint")->click();
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(printer->pagesEnded(), 1);
  EXPECT_EQ(printer->texts().first(), "Veltranor Graph Report");
  ASSERT_EQ(printer->pictures().size(), 4);
  // Do4 at 11400 twips puts the columns at 1213 and 5800. The lower-left top is 4100 and the
  // lower-right 4160, following the layout's height reads. Widths alternate 4387 and 4380.
  const double xs[] = {1213, 5800, 1213, 5800}, ys[] = {1200, 1200, 4100, 4160};
  int i = 0;
  for (const PrintOp& op : printer->ops) {
    if (op.kind != PrintOp::Paint) continue;
    EXPECT_EQ(op.x, xs[i]);
    EXPECT_EQ(op.y, ys[i]);
    EXPECT_NEAR(op.x2 - op.x, i % 2 ? 4380 : 4387, 0.01);
    ++i;
  }
  for (const QImage& p : printer->pictures()) {
    EXPECT_TRUE(hasColour(p, qRgb(0, 0, 0)));
    EXPECT_FALSE(hasColour(p, own.rgb()));
  }
  // After printing, every chart has its own colour back.
  for (const QString& name : chartNames("4")) EXPECT_EQ(w.chart(name)->seriesColor(), own);
}

TEST_F(GraphWindow, PrintErrorMidPageRestoresColourAndAbandonsTheJob) {
  FrmGraphs w;
  w.setFeed(feedOf("2"));
  const QColor own = w.chart("cT2")->seriesColor();
  // Painting 2 is the second chart, cT2; the throw comes from inside its drawing, after cT1 and
  // its label have printed.
  printer->failAt = 2;  // the range chart
  // Answers the error message box that the failure raises.
  vel::seam::queueAnswer(vel::vbOK);
  w.findChild<vel::Button*>("cmdPrint")->click();
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().prompt, "Number: 482\nDescription: The printer is out of paper");
  EXPECT_EQ(vel::seam::last().title, vel::kAppTitle);
  // The job is killed rather than ended, no page counts as ended, and both charts' colours are
  // restored.
  EXPECT_TRUE(printer->killed());
  EXPECT_EQ(printer->pagesEnded(), 0);
  EXPECT_EQ(w.chart("cT1")->seriesColor(), own);
  EXPECT_EQ(w.chart("cT2")->seriesColor(), own);
  EXPECT_FALSE(printer->texts().contains("R"));  // the page stopped at the failing chart

  // The window stays usable: Print again prints the whole page.
  printer->failAt = 0;
  printer->ops.clear();
  w.findChild<vel::Button*>("cmdPrint")->click();
  EXPECT_EQ(printer->pagesEnded(), 1);
}

TEST_F(GraphWindow, PrintedReportReadsBackFromPdf) {
  auto dir = testenv::scratch();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), dir->path());
  // A real PDF printer writing into the scratch folder named in the settings; exactly one file
  // must appear.
  vel::setPrinter(std::make_shared<vel::DevicePrinter>(vel::DevicePrinter::Target::PdfFile));
  FrmGraphs w;
  w.setFeed(feedOf("6"));
  vel::seam::queueAnswer(vel::vbOK);
  w.findChild<vel::Button*>("cmdPrint")->click();
  const QStringList pdfs = QDir(dir->path()).entryList({"*.pdf"}, QDir::Files);
  ASSERT_EQ(pdfs.size(), 1);
  const QString path = dir->filePath(pdfs.first());
  // The text is read back from the PDF, and pdfinfo, which must be on the path, reports the page
  // count.
  const QString out = testenv::printedToPdf(path);
  QProcess info;
  info.start("pdfinfo", {path});
  ASSERT_TRUE(info.waitForFinished(30000));
  // The report must be exactly one page even with six charts.
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
  EXPECT_TRUE(out.contains("Veltranor Graph Report")) << out.toStdString();
  EXPECT_TRUE(out.contains("Instrument No.    : INS-42"));
  EXPECT_TRUE(out.contains("Calibration Freq. : 12"));
  EXPECT_TRUE(out.contains("User              : A. Reyes"));
}
