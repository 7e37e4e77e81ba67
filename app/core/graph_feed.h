// What a certificate window hands the graph window: the kind label, the
// label texts, and per chart its series of points with the axis ranges. The
// graph window owns this shape and may extend it.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vel::graphs {

struct GraphSeries {
  QString name;
  QVector<QPointF> points;  // x, y
};

struct GraphChart {
  QString title;
  QVector<GraphSeries> series;
  double xMin = 0, xMax = 0;  // axis ranges
  double yMin = 0, yMax = 0;
};

struct GraphFeed {
  QString kindLabel;    // the text of lblW
  QStringList labels;   // the label texts, in the window's order
  QVector<GraphChart> charts;
};

}  // namespace vel::graphs
