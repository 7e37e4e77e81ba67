// One chart of the graph window: one series with a fixed number of points
// (1-based), a value axis fixed to the limits it is given, the colour of its
// series, and painting of the chart as drawn into any painter (the printer's
// page included), where it stays drawn in vectors.
#pragma once

#include "app/core/graph_feed.h"

#include <QChartView>
#include <QColor>

class QLineSeries;
class QGraphicsSimpleTextItem;
class QValueAxis;

namespace vel::graph {

class GraphChart : public QChartView {
  Q_OBJECT

 public:
  GraphChart(int points, QWidget* parent = nullptr);

  int pointCount() const { return int(values_.size()); }
  // Point n (1 to pointCount()); a point outside is refused with false.
  // The chart keeps the value; a value far outside the value axis is drawn
  // at a height just as far out of sight (a line to it leaves the plot as
  // steeply), since a drawing of it where it stands (1e300 over an axis of
  // -0.05 to 0.05) runs past what the painter can place.
  bool setPoint(int n, double value);
  double point(int n) const;
  // The value axis: maximum, then minimum, as the feed sets them. An axis
  // whose limits are equal (or come reversed) is drawn around them.
  void setMaximum(double v);
  void setMinimum(double v);
  double maximum() const { return maximum_; }
  double minimum() const { return minimum_; }
  // The shown range of the value axis.
  double axisLow() const;
  double axisHigh() const;
  // Points and axis of a feed's chart (a point count that differs is cut or
  // padded with 0: the chart keeps its own count).
  void load(const ChartFeed& feed);

  // The colour of the first (only) series: its line and its points.
  QColor seriesColor() const;
  void setSeriesColor(const QColor& c);

  // The chart's place in twips, kept exactly (pixels round).
  void placeTwips(int left, int top, int width, int height);
  double widthTwips() const { return widthTwips_; }
  double heightTwips() const { return heightTwips_; }

  // Room left of the plot (for captions laid over the chart), in pixels;
  // and the number of ticks on the value axis.
  void setLeftMargin(int pixels);
  void setValueTicks(int ticks);

  // Draws the chart as it stands at its window size, scaled into target
  // below a free band at its top, without its background.
  void paintInto(QPainter& painter, const QRectF& target);

 private:
  void applyAxis();
  void placeNumbers();
  double drawnValue(double v) const;
  std::vector<double> values_;
  double maximum_ = 0, minimum_ = 0;
  double widthTwips_ = 0, heightTwips_ = 0;
  QLineSeries* series_ = nullptr;
  QValueAxis* axisX_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> numbers_;
  QValueAxis* axisY_ = nullptr;
};

}  // namespace vel::graph
