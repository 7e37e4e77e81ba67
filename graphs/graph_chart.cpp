#include "graphs/graph_chart.h"

#include "app/core/textfmt.h"

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vel::graph {

namespace {

const QColor kSeriesColor(0, 64, 192);
// A band left free above the printed chart: the last header line of the
// page reaches into the top of the first row of charts.
constexpr int kPrintedTopBand = 18;  // pixels of the window

QFont axisFont() {
  QFont f;
  f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
  f.setPixelSize(8);
  return f;
}

}  // namespace

GraphChart::GraphChart(int points, QWidget* parent) : QChartView(parent), values_(std::max(points, 1), 0.0) {
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(2, 2, 2, 10));
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  chart->setAnimationOptions(QChart::NoAnimation);

  series_ = new QLineSeries;
  series_->setPointsVisible(true);
  QPen pen(kSeriesColor);
  pen.setWidthF(1.5);
  series_->setPen(pen);
  series_->setBrush(kSeriesColor);
  for (int i = 0; i < pointCount(); ++i) series_->append(i + 1, 0);
  chart->addSeries(series_);

  // The points are numbered under the plot by the chart itself (the axis's
  // own labels elide two digits on narrow charts), each under its point.
  axisX_ = new QValueAxis;
  axisX_->setRange(0.5, pointCount() + 0.5);
  axisX_->setLabelsVisible(false);
  axisX_->setTickCount(2);
  axisX_->setGridLineVisible(false);
  axisY_ = new QValueAxis;
  axisY_->setTickCount(5);
  axisY_->setLabelFormat(QStringLiteral("%g"));
  axisY_->setLabelsFont(axisFont());
  chart->addAxis(axisX_, Qt::AlignBottom);
  chart->addAxis(axisY_, Qt::AlignLeft);
  series_->attachAxis(axisX_);
  series_->attachAxis(axisY_);
  applyAxis();

  for (int n = 1; n <= pointCount(); ++n) {
    auto* number = new QGraphicsSimpleTextItem(QString::number(n), chart);
    number->setFont(axisFont());
    numbers_.push_back(number);
  }
  connect(chart, &QChart::plotAreaChanged, this, &GraphChart::placeNumbers);
  // The view lets go of the chart it was built with when given another.
  const std::unique_ptr<QChart> builtWith(this->chart());
  setChart(chart);
  setRenderHint(QPainter::Antialiasing);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void GraphChart::placeNumbers() {
  const QRectF plot = chart()->plotArea();
  for (int n = 1; n <= pointCount(); ++n) {
    QGraphicsSimpleTextItem* number = numbers_[n - 1];
    const double x = plot.left() + plot.width() * (n - 0.5) / pointCount();
    number->setPos(x - number->boundingRect().width() / 2, plot.bottom() + 1);
  }
}

bool GraphChart::setPoint(int n, double value) {
  if (n < 1 || n > pointCount()) return false;
  values_[n - 1] = value;
  series_->replace(n - 1, QPointF(n, drawnValue(value)));
  return true;
}

double GraphChart::drawnValue(double v) const {
  // A hundred heights of the axis beyond either end is out of sight and
  // still leaves the plot as steeply as the value itself would.
  const double low = axisY_->min(), high = axisY_->max();
  const double room = 100 * (high - low);
  if (std::isnan(v)) return v;
  return std::clamp(v, low - room, high + room);
}

double GraphChart::point(int n) const { return n < 1 || n > pointCount() ? 0 : values_[n - 1]; }

void GraphChart::setMaximum(double v) {
  maximum_ = v;
  applyAxis();
}

void GraphChart::setMinimum(double v) {
  minimum_ = v;
  applyAxis();
}

double GraphChart::axisLow() const { return axisY_->min(); }
double GraphChart::axisHigh() const { return axisY_->max(); }

void GraphChart::applyAxis() {
  double low = std::min(minimum_, maximum_), high = std::max(minimum_, maximum_);
  if (high - low <= 0) {
    // Equal limits (0 to 0 when a data format has no ranges): one unit
    // either side, or a tenth of the value, so the points still show.
    const double pad = low == 0 ? 1 : std::abs(low) / 10;
    low -= pad;
    high += pad;
  }
  axisY_->setRange(low, high);
  // The points are drawn again for the new axis.
  for (int n = 1; n <= pointCount(); ++n) series_->replace(n - 1, QPointF(n, drawnValue(values_[n - 1])));
  // New limits give labels of another width: lay the chart out again.
  if (QChart* c = series_->chart()) c->layout()->invalidate();
}

void GraphChart::load(const ChartFeed& feed) {
  for (int n = 1; n <= pointCount(); ++n) setPoint(n, n <= int(feed.points.size()) ? feed.points[n - 1] : 0.0);
  setMaximum(fmt::singleValue(feed.maximum));
  setMinimum(fmt::singleValue(feed.minimum));
}

QColor GraphChart::seriesColor() const { return series_->color(); }

void GraphChart::setSeriesColor(const QColor& c) {
  QPen pen = series_->pen();
  pen.setColor(c);
  series_->setPen(pen);
  series_->setBrush(c);
}

void GraphChart::setLeftMargin(int pixels) {
  QMargins m = chart()->margins();
  m.setLeft(pixels);
  chart()->setMargins(m);
}

void GraphChart::setValueTicks(int ticks) { axisY_->setTickCount(ticks); }

void GraphChart::placeTwips(int left, int top, int width, int height) {
  widthTwips_ = width;
  heightTwips_ = height;
  setGeometry(fmt::twipsToPixels(left), fmt::twipsToPixels(top), fmt::twipsToPixels(width),
              fmt::twipsToPixels(height));
}

void GraphChart::paintInto(QPainter& painter, const QRectF& target) {
  // A window that was never shown has not laid its chart out yet.
  const QRectF own(QPointF(0, 0), QSizeF(size()));
  if (chart()->size() != own.size()) {
    chart()->resize(own.size());
    scene()->setSceneRect(own);
  }
  // Without its background, so that what the page holds beneath shows.
  const bool background = chart()->isBackgroundVisible();
  chart()->setBackgroundVisible(false);
  const double band = target.height() * kPrintedTopBand / std::max(1.0, own.height());
  scene()->render(&painter, target.adjusted(0, band, 0, 0), own, Qt::IgnoreAspectRatio);
  chart()->setBackgroundVisible(background);
}

}  // namespace vel::graph
