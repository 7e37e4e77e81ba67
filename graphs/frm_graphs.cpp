/*
 * Builds a graph dialog with four hidden picture boxes holding fourteen charts, white caption
 * frames over them, an identification strip and Print and Close buttons. setFeed fills the strip,
 * loads the charts of the feed's kind, writes that kind into the hidden lblW_ label and shows the
 * matching box. cmdPrint_Click reads the kind back from lblW_ and calls a Do routine, which passes
 * printPage a layout function for that kind. printPage measures the charts, lays out the page and
 * paints each chart into its rectangle in black. The printing_ flag makes Print and Close do
 * nothing while a page is being printed.
 */
#include "graphs/frm_graphs.h"

#include "app/ui/fonts.h"
#include "app/ui/placement.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/printing.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "graphs/graph_chart.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>


namespace vel::graph {

namespace {

// All four boxes get the same geometry, so they overlap in one place; they start hidden, and
// setFeed shows the box whose kind matches the feed.
QWidget* pictureBox(QWidget* parent, const QString& name) {
  auto* box = control<QWidget>(parent, name, 60, 60, 8775, 5535);
  box->hide();
  return box;
}

// A caption in a small white frame without border, lying over the charts.
// Positions of the frame in the box, of the label in the frame (twips).
void captionFrame(QWidget* box, const QString& name, const QString& text, int fx, int fy, int fw, int fh, int lx,
                  int ly, int lw, int lh, const QFont& font) {
  // The frame is a child of the box and the label a child of the frame, both filled white; raise()
  // keeps the frame above the charts that share the box.
  auto* frame = control<QFrame>(box, name, fx, fy, fw, fh);
  frame->setFrameShape(QFrame::NoFrame);
  frame->setAutoFillBackground(true);
  QPalette pal = frame->palette();
  pal.setColor(QPalette::Window, Qt::white);
  frame->setPalette(pal);
  auto* label = control<QLabel>(frame, name + QStringLiteral("_label"), lx, ly, lw, lh, text);
  label->setFont(font);
  label->setAutoFillBackground(true);
  label->setPalette(pal);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  frame->raise();
}

// The mean sign on the window: an X with a bar over it.
const QString kMeanSign = QStringLiteral("<span style=\"text-decoration: overline\">X</span>");

// The chart's first series black while it is painted into the page, and its
// own colour again afterwards, also when the painting fails.
class BlackWhilePrinted {
 public:
  // The colour is saved before black is set, so the destructor restores the chart's own colour;
  // copying is deleted so that the restore happens once.
  explicit BlackWhilePrinted(GraphChart* chart) : chart_(chart), saved_(chart->seriesColor()) {
    chart_->setSeriesColor(Qt::black);
  }
  ~BlackWhilePrinted() { chart_->setSeriesColor(saved_); }
  BlackWhilePrinted(const BlackWhilePrinted&) = delete;
  BlackWhilePrinted& operator=(const BlackWhilePrinted&) = delete;

 private:
  GraphChart* chart_;
  QColor saved_;
};

}  // namespace

FrmGraphs::FrmGraphs(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGraphs"));
  setWindowFrame(this, {});
  setWindowTitle(QStringLiteral("Graph"));
  setFixedSize(fmt::twipsToPixels(8910), fmt::twipsToPixels(6165));

  picG_ = pictureBox(this, QStringLiteral("picG"));
  picG_->setAutoFillBackground(true);
  QPalette white = picG_->palette();
  white.setColor(QPalette::Window, Qt::white);
  picG_->setPalette(white);
  picTwo_ = pictureBox(this, QStringLiteral("picTwo"));
  picFour_ = pictureBox(this, QStringLiteral("picFour"));
  picSix_ = pictureBox(this, QStringLiteral("picSix"));

  // Geometry is in twips inside the owning box, and kind selects the chart's point count;
  // neighbouring charts overlap slightly, for example cF1 ends at 4387 while cF2 starts at 4320.
  const struct {
    QWidget* box;
    const char* name;
    int left, top, width, height;
    const char* kind;
  } charts[] = {
      {picG_, "cG1", 0, 0, 8715, 2760, kGauge},        {picG_, "cG2", 0, 2760, 8715, 2700, kGauge},
      {picTwo_, "cT1", 0, 0, 8715, 2760, kOneAxis},    {picTwo_, "cT2", 0, 2760, 8715, 2700, kOneAxis},
      {picFour_, "cF1", 0, 0, 4387, 2760, kTwoAxes},   {picFour_, "cF2", 4320, 0, 4380, 2760, kTwoAxes},
      {picFour_, "cF3", 0, 2760, 4387, 2700, kTwoAxes}, {picFour_, "cF4", 4320, 2760, 4380, 2700, kTwoAxes},
      {picSix_, "cS1", 0, 0, 2900, 2760, kThreeAxes},  {picSix_, "cS2", 2880, 0, 2895, 2760, kThreeAxes},
      {picSix_, "cS3", 5760, 0, 2955, 2760, kThreeAxes}, {picSix_, "cS4", 0, 2760, 2900, 2700, kThreeAxes},
      {picSix_, "cS5", 2880, 2760, 2895, 2700, kThreeAxes}, {picSix_, "cS6", 5760, 2760, 2955, 2700, kThreeAxes},
  };
  for (const auto& c : charts) {
    // Each chart is a child of its box, so it shows and hides with that box.
    auto* chart = new GraphChart(pointsPerChart(QString::fromLatin1(c.kind)), c.box);
    chart->setObjectName(QString::fromLatin1(c.name));
    chart->placeTwips(c.left, c.top, c.width, c.height);
    // Room for the captions at the charts' left; fewer ticks on narrow charts.
    const bool axisCaptions = c.box == picFour_ || c.box == picSix_;
    // Left margin in pixels: 66 for gauge charts, 40 where axis captions sit on the left (four and
    // six charts), 20 for the two charts.
    chart->setLeftMargin(c.box == picG_ ? 66 : axisCaptions ? 40 : 20);
    if (axisCaptions) chart->setValueTicks(3);
    // Charts are keyed by object name, which chart() and chartsOf() look up.
    charts_[chart->objectName()] = chart;
  }

  // Caption frames over the charts.
  const QFont bold8 = sansSerif(8.25, true), bold10 = sansSerif(9.75, true), plain = sansSerif(8.25, false);
  captionFrame(picG_, QStringLiteral("fraGO"), QStringLiteral("GO"), 420, 2460, 375, 435, 60, 0, 315, 255, bold8);
  captionFrame(picG_, QStringLiteral("fraNOGO"), QStringLiteral("NO GO"), 60, 5160, 915, 315, 60, 0, 675, 255,
               bold8);
  // For each column x there is a mean sign at y 1140 and an R at y 3900, numbered by position;
  // picFour_ with {0, 4320} gives fraFMean_0, fraFRange_0, fraFMean_1 and fraFRange_1.
  const auto meanAndRange = [&](QWidget* box, const QString& prefix, std::initializer_list<int> columns) {
    int i = 0;
    for (int x : columns) {
      captionFrame(box, prefix + QStringLiteral("Mean_%1").arg(i), kMeanSign, x, 1140, 255, 495, 60, 0, 195, 315,
                   bold10);
      captionFrame(box, prefix + QStringLiteral("Range_%1").arg(i), QStringLiteral("R"), x, 3900, 255, 495, 60, 0,
                   195, 315, bold10);
      ++i;
    }
  };
  // Each axis name is placed in the upper row (y 2340, suffix _0) and the lower row (y 5040,
  // suffix _1), for example fraFX1_0 and fraFX1_1.
  const auto axisNames = [&](QWidget* box, const QString& prefix, std::initializer_list<std::pair<int, const char*>> axes) {
    for (const auto& [x, name] : axes)
      for (int y : {2340, 5040})
        captionFrame(box, prefix + QString::fromLatin1(name) + QStringLiteral("_%1").arg(y == 2340 ? 0 : 1),
                     QString::fromLatin1(name), x, y, 315, 375, 60, 0, 255, 255, plain);
  };
  meanAndRange(picTwo_, QStringLiteral("fraT"), {0});
  meanAndRange(picFour_, QStringLiteral("fraF"), {0, 4320});
  axisNames(picFour_, QStringLiteral("fraF"), {{240, "X1"}, {4560, "Y1"}});
  meanAndRange(picSix_, QStringLiteral("fraS"), {0, 2880, 5760});
  axisNames(picSix_, QStringLiteral("fraS"), {{240, "X1"}, {3120, "Y1"}, {6000, "Z1"}});

  // The identification strip and the buttons.
  const auto caption = [&](const char* text, int left, int top, int width) {
    // Caption labels have no object name and are 195 twips high, the same height as the value
    // labels beside them.
    auto* l = control<QLabel>(this, QString(), left, top, width, 195, QString::fromLatin1(text));
    l->setFont(bold8);
    return l;
  };
  QLabel* const firstRow[] = {caption("Instrument No.:", 1560, 5700, 1575), caption("Department:", 4860, 5700, 1155)};
  QLabel* const secondRow[] = {caption("Calibration Freq.:", 1560, 5880, 1575), caption("User:", 4860, 5880, 1155)};
  lblInstName_ = control<QLabel>(this, QStringLiteral("lblInstName"), 3180, 5700, 1515, 195);
  lblCal_ = control<QLabel>(this, QStringLiteral("lblCal"), 3180, 5880, 1515, 195);
  lblDep_ = control<QLabel>(this, QStringLiteral("lblDep"), 6060, 5700, 1395, 195);
  lblUser_ = control<QLabel>(this, QStringLiteral("lblUser"), 6060, 5880, 1395, 195);
  // lblW_ holds the feed's kind as text; cmdPrint_Click dispatches on it, so it must keep the
  // exact kind string.
  lblW_ = control<QLabel>(this, QStringLiteral("lblW"), 7560, 5700, 195, 195);
  lblW_->hide();
  // Plain text keeps feed values from being read as rich text.
  for (QLabel* l : {lblInstName_, lblCal_, lblDep_, lblUser_}) l->setTextFormat(Qt::PlainText);
  // The two rows stand 180 twips apart: a face taller than that (a larger
  // face, a scaled screen) gets rows as high as its lines, the second below
  // the first, so that neither row is cut.
  int line = fmt::twipsToPixels(195);
  // Only the bold caption and the value label of the first row are measured; if either needs 20
  // pixels, all eight labels become 20 high.
  for (QLabel* l : {firstRow[0], lblInstName_}) line = std::max(line, l->fontMetrics().height());
  if (line > fmt::twipsToPixels(195)) {
    for (QLabel* l : {firstRow[0], firstRow[1], lblInstName_, lblDep_}) l->resize(l->width(), line);
    // The second row is placed relative to the first row's top plus the line height, no longer at
    // its own 5880 twips.
    for (QLabel* l : {secondRow[0], secondRow[1], lblCal_, lblUser_}) l->setGeometry(l->x(), firstRow[0]->y() + line, l->width(), line);
  }

  // Every button sits at top 5700 with the same 975 by 375 twips size and styling; only the name,
  // left edge and caption differ.
  const auto button = [&](const char* name, int left, const char* text) {
    auto* b = control<Button>(this, QString::fromLatin1(name), left, 5700, 975, 375);
    b->setCaption(QString::fromLatin1(text));
    b->setFont(sansSerif(8.25, false));
    b->setToolTipFont(sansSerif(8.25, false));
    b->setBorderStyle(5);
    b->setFocusIndicator(true);
    b->setForeColorHigh(0xFF0000);
    b->setBackColAngle(0);
    return b;
  };
  cmdPrint_ = button("cmdPrint", 120, "&Print");
  cmdClose_ = button("cmdClose", 7800, "&Close");
  connect(cmdPrint_, &Button::Click, this, &FrmGraphs::cmdPrint_Click);
  connect(cmdClose_, &Button::Click, this, &FrmGraphs::cmdClose_Click);
}

// Returns null for a name that no chart was built with.
GraphChart* FrmGraphs::chart(const QString& name) const {
  const auto it = charts_.find(name);
  return it == charts_.end() ? nullptr : it->second;
}

// Order follows chartNames(kind): setFeed pairs it index by index with feed.charts, and printPage
// with the layout's chart indices. A name missing from charts_ gives a null entry.
std::vector<GraphChart*> FrmGraphs::chartsOf(const QString& kind) const {
  std::vector<GraphChart*> out;
  for (const QString& name : chartNames(kind)) out.push_back(chart(name));
  return out;
}

void FrmGraphs::setFeed(const GraphFeed& feed) {
  lblInstName_->setText(feed.instName);
  lblCal_->setText(feed.cal);
  lblDep_->setText(feed.dep);
  lblUser_->setText(feed.user);
  const std::vector<GraphChart*> charts = chartsOf(feed.kind);
  if (charts.empty()) return;  // no chart set: the boxes stay hidden, Print prints nothing
  // Loads only as many charts as both lists hold; with four charts and a feed of two, charts three
  // and four keep their earlier points.
  for (size_t i = 0; i < charts.size() && i < feed.charts.size(); ++i) charts[i]->load(feed.charts[i]);
  // The kind is written only after a non-empty chart set, so Print dispatches only on a kind that
  // has charts.
  lblW_->setText(feed.kind);
  picG_->setVisible(feed.kind == QLatin1String(kGauge));
  picTwo_->setVisible(feed.kind == QLatin1String(kOneAxis));
  picFour_->setVisible(feed.kind == QLatin1String(kTwoAxes));
  picSix_->setVisible(feed.kind == QLatin1String(kThreeAxes));
}

// Escape is accepted and swallowed so QDialog's default handling cannot close the window; every
// other key goes to QDialog.
void FrmGraphs::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void FrmGraphs::cmdClose_Click() {
  // A close request during printing is ignored until printPage clears the flag.
  if (printing_) return;
  close();
}

void FrmGraphs::cmdPrint_Click() {
  // An empty or unknown kind matches no branch, so nothing is printed.
  const QString kind = lblW_->text();
  if (kind == QLatin1String(kGauge)) DoG();
  else if (kind == QLatin1String(kOneAxis)) Do2();
  else if (kind == QLatin1String(kTwoAxes)) Do4();
  else if (kind == QLatin1String(kThreeAxes)) Do6();
}

// Each routine pairs its kind's charts with the page layout for that kind.
void FrmGraphs::DoG() { printPage(QString::fromLatin1(kGauge), &layoutDoG); }
void FrmGraphs::Do2() { printPage(QString::fromLatin1(kOneAxis), &layoutDo2); }
void FrmGraphs::Do4() { printPage(QString::fromLatin1(kTwoAxes), &layoutDo4); }
void FrmGraphs::Do6() { printPage(QString::fromLatin1(kThreeAxes), &layoutDo6); }

void FrmGraphs::printPage(const QString& kind, PageLayout (*layoutOf)(double, const std::vector<ChartSize>&)) {
  if (printing_) return;  // Print and Close wait for the page
  printing_ = true;
  PrinterDevice& printer = Printer();
  // The chart list is read once, and its indices line up with the sizes below and the i passed to
  // the paint callback.
  const std::vector<GraphChart*> charts = chartsOf(kind);
  runPrintJob(printer, [&] {
    std::vector<ChartSize> sizes;
    // Sizes are the twips recorded by placeTwips, not the widgets' current pixel sizes.
    for (GraphChart* c : charts) sizes.push_back({c->widthTwips(), c->heightTwips()});
    const PageLayout layout = layoutOf(printer.scaleWidth(), sizes);
    printGraphPage(printer, layout, {lblInstName_->text(), lblCal_->text(), lblDep_->text(), lblUser_->text()},
                   [&](int i, const QRectF& twips) {
                     // Created per chart, so only the chart being drawn is black; its colour comes
                     // back when the callback leaves, even if painting throws.
                     const BlackWhilePrinted black(charts[i]);
                     printer.paint(twips.x(), twips.y(), twips.width(), twips.height(),
                                   [&](QPainter& painter, const QRectF& target) {
                                     // paintInto fits the chart's scene into the printer's target
                                     // rectangle, leaving a band free at the top.
                                     charts[i]->paintInto(painter, target);
                                   });
                   });
  });
  // Lowered after runPrintJob returns, so Print and Close work again.
  printing_ = false;
}

void showGraphs(const GraphFeed& feed, QWidget* parent) {
  // Centred on the window that hands the charts over.
  FrmGraphs window(parent ? parent : QApplication::activeWindow());
  window.setFeed(feed);
  ShowModal(&window);
}

}  // namespace vel::graph
