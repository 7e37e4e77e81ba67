/*
 * Turns stored reading rows and limits into what the graph window is given. The kind decides the
 * chart set: chartNames and pointsPerChart shape an empty feed, and instrumentCharts and
 * gaugeCharts fill its points and axis limits. instrumentFeed and gaugeFeed query the database for
 * the axis count, the limits and the rows before calling them. An unknown kind yields no charts
 * and an empty kind text. Null or non-numeric values become 0 through pointValue and singleOf, so
 * a bad stored value shows as a zero point rather than as a failure.
 */
#include "app/core/graph_feed.h"

#include "app/store/database.h"
#include "app/core/items.h"
#include "app/core/textfmt.h"

namespace vel::graph {

namespace {

const std::vector<QString> kGaugeCharts{QStringLiteral("cG1"), QStringLiteral("cG2")};
const std::vector<QString> kTwoCharts{QStringLiteral("cT1"), QStringLiteral("cT2")};
const std::vector<QString> kFourCharts{QStringLiteral("cF1"), QStringLiteral("cF2"), QStringLiteral("cF3"),
                                       QStringLiteral("cF4")};
const std::vector<QString> kSixCharts{QStringLiteral("cS1"), QStringLiteral("cS2"), QStringLiteral("cS3"),
                                      QStringLiteral("cS4"), QStringLiteral("cS5"), QStringLiteral("cS6")};
// Returned for any unknown kind, so a caller can test empty() and still hold a reference that
// stays valid.
const std::vector<QString> kNoCharts;

// Shared among the axes: 30 points for one axis, 15 for two, 10 for three.
constexpr int kRowsPerInstrumentPage = 30;

// Fills only the identification texts; kind and charts stay empty until the caller sets them, so
// an early return yields a labelled feed with no charts.
GraphFeed labelled(const QString& number, const QString& cal, const QString& dep, const QString& user) {
  GraphFeed feed;
  feed.instName = number;
  feed.cal = cal;
  feed.dep = dep;
  feed.user = user;
  return feed;
}

// Numeric variants are taken as they are; text counts only when fmt::isNumeric accepts it, so
// "abc" gives 0. Points stay double, while singleOf narrows limits to float.
double pointValue(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
    return v.toDouble();
  const QString text = v.toString();
  return fmt::isNumeric(text) ? fmt::val(text.trimmed()) : 0;
}

}  // namespace

const std::vector<QString>& chartNames(const QString& kind) {
  if (kind == QLatin1String(kGauge)) return kGaugeCharts;
  if (kind == QLatin1String(kOneAxis)) return kTwoCharts;
  if (kind == QLatin1String(kTwoAxes)) return kFourCharts;
  if (kind == QLatin1String(kThreeAxes)) return kSixCharts;
  return kNoCharts;
}

int pointsPerChart(const QString& kind) {
  if (kind == QLatin1String(kGauge)) return kGaugeRowsPerPage;
  if (kind == QLatin1String(kOneAxis)) return kRowsPerInstrumentPage;
  if (kind == QLatin1String(kTwoAxes)) return kRowsPerInstrumentPage / 2;
  if (kind == QLatin1String(kThreeAxes)) return kRowsPerInstrumentPage / 3;
  return 0;
}

GraphFeed emptyFeed(const QString& kind) {
  GraphFeed feed;
  // The kind is kept only when it has a chart set: "4" gives four charts of 15 zeros, and "x"
  // gives an empty kind and no charts.
  feed.kind = chartNames(kind).empty() ? QString() : kind;
  feed.charts.assign(chartNames(kind).size(), ChartFeed{std::vector<double>(pointsPerChart(kind), 0.0)});
  return feed;
}

float singleOf(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return 0;
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
    return float(v.toDouble());
  const QString text = v.toString();
  return fmt::isNumeric(text) ? float(fmt::val(text.trimmed())) : 0.0f;
}

// ----------------------------------------------------------- instruments

int axesOfDimensions(const QVariant& dimensions) {
  if (dimensions.isNull() || !dimensions.isValid()) return 0;
  const QString text = dimensions.toString();
  if (!fmt::isNumeric(text)) return 1;  // a text that is no number takes the one-axis layout
  const double n = fmt::val(text.trimmed());
  // Compared exactly, so 2.5 or 4 gives 0 (no chart set), while the text "2" gives 2.
  return n == 1 ? 1 : n == 2 ? 2 : n == 3 ? 3 : 0;
}

QString kindForAxes(int axes) {
  switch (axes) {
    case 1: return QString::fromLatin1(kOneAxis);
    case 2: return QString::fromLatin1(kTwoAxes);
    case 3: return QString::fromLatin1(kThreeAxes);
    default: return QString();
  }
}

std::optional<PointRef> instrumentPoint(int axes, int gridNum) {
  // Example: with axes 3 and gridNum 5, the axis is 4 % 3 = 1 and the point is (5 + 2) / 3 = 2;
  // gridNum 30 gives axis 2, point 10, the last point.
  if (axes < 1 || axes > 3 || gridNum < 1 || gridNum > kRowsPerInstrumentPage) return std::nullopt;
  // The rows of a page take the axes in turn (1x, 1y, 1z, 2x ...).
  return PointRef{(gridNum - 1) % axes, (gridNum + axes - 1) / axes};
}

std::vector<ChartFeed> instrumentCharts(int axes, const std::vector<InstrumentRow>& rows, float meanLimit,
                                        float rangeLimit) {
  const QString kind = kindForAxes(axes);
  std::vector<ChartFeed> charts = emptyFeed(kind).charts;
  // An axis count other than 1 to 3 gives no charts, so returning here keeps the indexing below in
  // range.
  if (charts.empty()) return charts;
  // Mean charts first (one per axis), then the range charts in the same order.
  for (int a = 0; a < axes; ++a) {
    // With two axes, indices 0 and 1 are the mean charts and indices 2 and 3 the range charts.
    charts[a].maximum = meanLimit;
    charts[a].minimum = -meanLimit;
    charts[axes + a].maximum = rangeLimit;
    charts[axes + a].minimum = 0;
  }
  for (const InstrumentRow& row : rows) {
    const auto at = instrumentPoint(axes, row.gridNum);
    // A row outside the page is skipped; a later row with the same GridNum overwrites the earlier
    // one's point.
    if (!at) continue;
    charts[at->axis].points[at->point - 1] = pointValue(row.mean);
    charts[axes + at->axis].points[at->point - 1] = pointValue(row.range);
  }
  return charts;
}

GraphFeed instrumentFeed(store::Database& db, const InstrumentHeader& header, const QString& readingKey, int page) {
  GraphFeed feed = labelled(header.number, header.calibration, header.department, header.user);

  auto type = db.openQuery(QStringLiteral("SELECT Dimensions FROM InstrumentTypes WHERE InstrumentName = ? "
                                          "ORDER BY rowid LIMIT 1"),
                           {header.type});
  // A type with no InstrumentTypes row leaves the feed labelled, with no kind and no charts.
  if (type->eof()) return feed;
  const int axes = axesOfDimensions(type->value(0));
  type->close();
  if (axes == 0) return feed;

  auto format = db.openQuery(QStringLiteral("SELECT GraphRangeMean, GraphRangeRange FROM DataFormats "
                                            "WHERE FormatDescription = ? ORDER BY rowid LIMIT 1"),
                             {header.dataFormat.trimmed()});
  // A data format that is not in the list limits nothing (as limits that are
  // no number): the charts of the page still show.
  float meanLimit = 0;
  float rangeLimit = 0;
  if (!format->eof()) {
    meanLimit = singleOf(format->value(0));
    rangeLimit = singleOf(format->value(1));
  }
  format->close();

  std::vector<InstrumentRow> rows;
  if (!readingKey.isEmpty()) {  // a new instrument with nothing stored has no key yet
    // Only the filter text from lists::ownReadingRows is spliced in through arg; the key and the
    // page stay bound, with the page as parameter 2.
    auto rs = db.openQuery(QStringLiteral("SELECT GridNum, Mean, Range FROM InstrumentSave "
                                          "WHERE %1 AND Page = ?2 ORDER BY GridNum, rowid")
                               .arg(lists::ownReadingRows(lists::kInstruments, 1)),
                           {readingKey, page});
    // Mean and Range stay QVariant so that pointValue judges Null or text later; the GridNum,
    // rowid order lets the later stored duplicate win.
    for (; !rs->eof(); rs->moveNext()) rows.push_back({rs->value(0).toInt(), rs->value(1), rs->value(2)});
  }

  // Set only once the axis count is known, so each early return above leaves the kind empty.
  feed.kind = kindForAxes(axes);
  feed.charts = instrumentCharts(axes, rows, meanLimit, rangeLimit);
  return feed;
}

// ----------------------------------------------------------------- gauges

std::vector<ChartFeed> gaugeCharts(const std::vector<GaugeRow>& rows, const GaugeLimits& limits, int page) {
  // The gauge kind always has two charts of 8 points, so indices 0 and 1 are in range.
  std::vector<ChartFeed> charts = emptyFeed(QString::fromLatin1(kGauge)).charts;
  charts[0].maximum = limits.goMax;
  charts[0].minimum = limits.goMin;
  charts[1].maximum = limits.noGoMax;
  charts[1].minimum = limits.noGoMin;
  // Example: page 2 gives first = 9, so GridNum 9 lands at r = 1 and GridNum 16 at r = 8, while
  // GridNum 17 gives r = 9 and is skipped.
  const int first = (page - 1) * kGaugeRowsPerPage + 1;
  for (const GaugeRow& row : rows) {
    const int r = row.gridNum - first + 1;
    if (r < 1 || r > kGaugeRowsPerPage) continue;
    charts[0].points[r - 1] = pointValue(row.leadGo);
    charts[1].points[r - 1] = pointValue(row.leadNoGo);
  }
  return charts;
}

GraphFeed gaugeFeed(store::Database& db, const GaugeHeader& header, const QString& readingKey, int page) {
  GraphFeed feed = labelled(header.number, header.calibration, header.department, header.user);
  // Set up front, unlike for instruments, so even an empty key yields the two zero charts.
  feed.kind = QString::fromLatin1(kGauge);

  GaugeLimits limits;
  std::vector<GaugeRow> rows;
  if (readingKey.isEmpty()) {  // a new gauge with nothing stored
    feed.charts = gaugeCharts(rows, limits, page);
    return feed;
  }
  auto lim = db.openQuery(QStringLiteral("SELECT GoDimensionsMax, GoDimensionsMin, NoGoDimensionsMax, "
                                         "NoGoDimensionsMin FROM FixedGauges WHERE FixedGaugeNum = ? "
                                         "ORDER BY rowid LIMIT 1"),
                          {readingKey});
  // A gauge with no FixedGauges row keeps all four limits at 0, and its rows are still read.
  if (!lim->eof()) {
    limits.goMax = singleOf(lim->value(0));
    limits.goMin = singleOf(lim->value(1));
    limits.noGoMax = singleOf(lim->value(2));
    limits.noGoMin = singleOf(lim->value(3));
  }
  lim->close();

  auto rs = db.openQuery(QStringLiteral("SELECT GridNum, LeadGo, LeadNoGo FROM GaugeSave WHERE %1 "
                                        "ORDER BY GridNum, rowid")
                             .arg(lists::ownReadingRows(lists::kGauges, 1)),
                         {readingKey});
  // The lead readings are taken as text; pointValue parses them later, and a text that is no
  // number stays a 0 point.
  for (; !rs->eof(); rs->moveNext()) rows.push_back({rs->value(0).toInt(), rs->text(1), rs->text(2)});
  rs->close();

  feed.charts = gaugeCharts(rows, limits, page);
  return feed;
}

}  // namespace vel::graph
