// What a certificate window hands the graph window (the graph hook's
// argument): the identification texts, the kind of graph and the values and
// value-axis limits of each chart. The graph window owns this shape and
// builds the feeds (graphs/graph_feed.h).
#pragma once

#include <QString>

#include <vector>

namespace vel::graph {

// The kinds of graph, as the graph window's hidden kind label holds them.
inline constexpr const char* kGauge = "G";      // cG1, cG2
inline constexpr const char* kOneAxis = "2";    // cT1, cT2
inline constexpr const char* kTwoAxes = "4";    // cF1 to cF4
inline constexpr const char* kThreeAxes = "6";  // cS1 to cS6

// One chart: a fixed number of points (1-based on the chart, index 0 here)
// and its value axis from minimum to maximum.
struct ChartFeed {
  std::vector<double> points;
  float maximum = 0;
  float minimum = 0;
};

struct GraphFeed {
  // The identification strip, as the certificate window shows the texts.
  QString instName;
  QString cal;
  QString dep;
  QString user;
  // "G", "2", "4", "6", or empty when no chart set applies.
  QString kind;
  // The charts of the kind's set in the order of chartNames(kind).
  std::vector<ChartFeed> charts;
};

}  // namespace vel::graph
