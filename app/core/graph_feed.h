// What a certificate window hands the graph window (the graph hook's
// argument): the identification texts, the kind of graph and the values and
// value-axis limits of each chart of that kind's chart set; and the feeds
// that build it from the reading rows and limits of one instrument page or
// one gauge. The mapping from a row's GridNum to a chart point is a pure
// function so that it can be checked on its own.
#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace store {
class Database;
}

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


// The chart names of a kind's set ("cG1", "cG2"; "cT1", "cT2"; "cF1".."cF4";
// "cS1".."cS6"), empty for any other kind.
const std::vector<QString>& chartNames(const QString& kind);
// Points per chart: 8, 30, 15 or 10; 0 for any other kind.
int pointsPerChart(const QString& kind);
// A feed of the kind with every point at 0 and every axis at 0 to 0.
GraphFeed emptyFeed(const QString& kind);

// ----------------------------------------------------------- instruments

// The number of axes of an instrument type's Dimensions value: 1, 2 or 3,
// or 0 when it names no chart set (Null, or a number other than 1, 2, 3).
// A text that is no number counts as one axis.
int axesOfDimensions(const QVariant& dimensions);
// The kind of graph for 1, 2 or 3 axes ("2", "4", "6"); empty otherwise.
QString kindForAxes(int axes);

// Where a reading row lands: the axis (0 = X1, 1 = Y1, 2 = Z1) and the point
// (1-based) of that axis's mean and range charts. Nothing for a row outside
// the page (GridNum not in 1 to 30) or an axis count other than 1, 2, 3.
struct PointRef {
  int axis = 0;
  int point = 0;
  bool operator==(const PointRef&) const = default;
};
std::optional<PointRef> instrumentPoint(int axes, int gridNum);

// A stored reading row of an instrument page.
struct InstrumentRow {
  int gridNum = 0;
  QVariant mean;   // Null or not a number: the point stays 0
  QVariant range;
};

// The charts of a 1, 2 or 3 axis instrument: each axis has its mean chart
// (axis -meanLimit to +meanLimit) and its range chart (0 to rangeLimit), in
// the order of chartNames. Rows are applied in order, so of two rows with one
// GridNum the later one stays.
std::vector<ChartFeed> instrumentCharts(int axes, const std::vector<InstrumentRow>& rows, float meanLimit,
                                        float rangeLimit);

// What the instrument window shows when its graph button is pressed.
struct InstrumentHeader {
  QString number;       // the labels take these texts as they stand
  QString calibration;
  QString department;
  QString user;
  QString type;         // instrument type name
  QString dataFormat;   // data format description (trimmed here)
};

// The feed of one page of an instrument: the rows stored under readingKey
// (the key the window reads its pages back with) and page. The kind is empty
// (no chart set) when the type names no InstrumentTypes row or its
// Dimensions name no chart set, or when the data format names no DataFormats
// row. An empty key (a new instrument with nothing stored) reads no rows.
// Every value is bound; a key holding quotes is read like any other.
GraphFeed instrumentFeed(store::Database& db, const InstrumentHeader& header, const QString& readingKey, int page);

// ----------------------------------------------------------------- gauges

inline constexpr int kGaugeRowsPerPage = 8;

// A stored reading row of a gauge: its lead GO and NO GO readings as text.
struct GaugeRow {
  int gridNum = 0;
  QString leadGo;
  QString leadNoGo;
};

// The gauge's limits, read from their texts (0 when a text is no number).
struct GaugeLimits {
  float goMax = 0, goMin = 0, noGoMax = 0, noGoMin = 0;
};

// The GO chart (cG1) and the NO GO chart (cG2) of one gauge page (1 to 4):
// GridNum (page - 1) * 8 + r goes to point r; other rows are left out.
std::vector<ChartFeed> gaugeCharts(const std::vector<GaugeRow>& rows, const GaugeLimits& limits, int page = 1);

struct GaugeHeader {
  QString number;
  QString calibration;  // the gauge window hands its calibration frequency
  QString department;
  QString user;
};

// The feed of a gauge: the reading rows and limits stored under readingKey
// (none for an empty key).
GraphFeed gaugeFeed(store::Database& db, const GaugeHeader& header, const QString& readingKey, int page = 1);

// A stored text or number read as a single-precision value: 0 when it is
// Null or no number.
float singleOf(const QVariant& v);

}  // namespace vel::graph
