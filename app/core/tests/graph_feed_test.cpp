/*
 * Tests how stored readings become graph charts: a GridNum maps to an axis and point, a dimensions
 * value picks a chart set, and rows fill fixed-length charts with their limits. The plain
 * functions are checked on rows built in place. The FeedDb fixture then seeds a customer database,
 * so instrumentFeed and gaugeFeed are checked end to end. They read saved rows by key and page,
 * and limits from the type, format or gauge tables.
 */
#include "app/core/graph_feed.h"

#include "app/store/database.h"
#include "tests/support/customer_db.h"

#include <gtest/gtest.h>

using namespace vel::graph;

// The cases follow one rule. With 1 to 3 axes, each axis has 30 / axes points, and GridNum g falls
// on axis (g - 1) % axes at point (g - 1) / axes + 1. For 3 axes, 29 gives axis 28 % 3 = 1 and
// point 28 / 3 + 1 = 10. A GridNum below 1 or above 30, or an axis count outside 1 to 3, gives no
// point.
TEST(GraphFeed, GridNumToAxisAndPoint) {
  const struct {
    int axes, grid;
    std::optional<PointRef> at;
  } cases[] = {
      {1, 1, PointRef{0, 1}},   {1, 7, PointRef{0, 7}},   {1, 30, PointRef{0, 30}}, {2, 1, PointRef{0, 1}},
      {2, 2, PointRef{1, 1}},   {2, 6, PointRef{1, 3}},   {2, 29, PointRef{0, 15}}, {2, 30, PointRef{1, 15}},
      {3, 1, PointRef{0, 1}},   {3, 5, PointRef{1, 2}},   {3, 28, PointRef{0, 10}}, {3, 29, PointRef{1, 10}},
      {3, 30, PointRef{2, 10}}, {1, 0, std::nullopt},     {1, 31, std::nullopt},    {3, -2, std::nullopt},
      {0, 5, std::nullopt},     {4, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.axes) + " axes, GridNum " + std::to_string(c.grid));
    EXPECT_EQ(instrumentPoint(c.axes, c.grid), c.at);
  }
}

// Text is trimmed and read as a number, so ' 3 ' and '2.0' give 3 and 2, while text that is no
// number gives 1 axis. Null, 0, 4 and -1 give 0 axes. The kind is twice the axes as text, and
// empty for 0.
TEST(GraphFeed, DimensionsChooseTheChartSet) {
  const struct {
    QVariant dims;
    int axes;
    const char* kind;
  } cases[] = {{"1", 1, "2"},  {"2", 2, "4"},   {2, 2, "4"},  {"3", 3, "6"},        {" 3 ", 3, "6"},
               {"2.0", 2, "4"}, {"axes", 1, "2"}, {" ", 1, "2"}, {QVariant(), 0, ""}, {"0", 0, ""},
               {"4", 0, ""},   {-1, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dims.toString().toStdString());
    EXPECT_EQ(axesOfDimensions(c.dims), c.axes);
    EXPECT_EQ(kindForAxes(c.axes), QString::fromLatin1(c.kind));
  }
}

TEST(GraphFeed, InstrumentChartsPointsAxesAndRowsOutsideThePage) {
  // Two axes: GridNum 6 is point 3 of Y1, 29 point 15 of X1; the later of two
  // rows with one GridNum stays; an unreadable value and a row off the page
  // change nothing.
  const std::vector<InstrumentRow> rows{{6, 0.25, 0.5},  {29, -0.1, 0.2}, {1, 1.0, 2.0}, {1, 3.0, 4.0},
                                        {2, QVariant(), "x"}, {31, 9.0, 9.0}, {0, 9.0, 9.0}};
  const auto charts = instrumentCharts(2, rows, 0.05f, 0.02f);
  ASSERT_EQ(charts.size(), 4u);  // cF1 mean X1, cF2 mean Y1, cF3 range X1, cF4 range Y1
  for (const auto& c : charts) ASSERT_EQ(c.points.size(), 15u);
  // Point p of an axis sits at index p - 1, so point 3 is index 2 and point 15 is index 14.
  EXPECT_EQ(charts[1].points[2], 0.25);
  EXPECT_EQ(charts[3].points[2], 0.5);
  EXPECT_EQ(charts[0].points[14], -0.1);
  EXPECT_EQ(charts[2].points[14], 0.2);
  // GridNum 1 was given twice; the later row's 3 and 4 stand.
  EXPECT_EQ(charts[0].points[0], 3.0);
  EXPECT_EQ(charts[2].points[0], 4.0);
  EXPECT_EQ(charts[1].points[0], 0);
  EXPECT_EQ(charts[3].points[0], 0);
  double sum = 0;
  for (const auto& c : charts)
    for (double v : c.points) sum += v;
  // The sum shows that GridNum 31 and 0, off the page, and the unreadable row wrote nothing.
  EXPECT_DOUBLE_EQ(sum, 0.25 + 0.5 - 0.1 + 0.2 + 3 + 4);
  // Mean charts span plus and minus the mean limit; range charts run from 0 up to the range limit.
  for (int i : {0, 1}) {
    EXPECT_EQ(charts[i].maximum, 0.05f);
    EXPECT_EQ(charts[i].minimum, -0.05f);
    EXPECT_EQ(charts[i + 2].maximum, 0.02f);
    EXPECT_EQ(charts[i + 2].minimum, 0.0f);
  }
  // With no rows the charts keep their full length, 30 points for one axis; no axes give no
  // charts.
  EXPECT_EQ(instrumentCharts(1, {}, 1, 1).at(0).points.size(), 30u);
  EXPECT_EQ(instrumentCharts(3, {}, 1, 1).size(), 6u);
  EXPECT_TRUE(instrumentCharts(0, rows, 1, 1).empty());
}

TEST(GraphFeed, GaugeChartsTakeThePageAndTheirOwnLimits) {
  const std::vector<GaugeRow> rows{{3, "10.0020", "10.0300"}, {1, "0010.0010", " "}, {9, "11", "12"},
                                   {12, "13", "14"},          {33, "15", "16"},       {3, "10.0040", "10.0400"}};
  const GaugeLimits limits{10.01f, 10.0f, 10.05f, 10.02f};
  // A gauge page holds 8 GridNums: page 1 takes 1 to 8 at index GridNum - 1, and page 2 takes 9 to
  // 16, so 12 lands at index 3; 33 is on neither. '0010.0010' reads as 10.001 and ' ' as 0, and of
  // the two rows for GridNum 3 the later stands.
  auto charts = gaugeCharts(rows, limits, 1);
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].points, (std::vector<double>{10.001, 0, 10.004, 0, 0, 0, 0, 0}));
  EXPECT_EQ(charts[1].points, (std::vector<double>{0, 0, 10.04, 0, 0, 0, 0, 0}));
  // The first two limits bound the first chart, the last two the second.
  EXPECT_EQ(charts[0].maximum, 10.01f);
  EXPECT_EQ(charts[0].minimum, 10.0f);
  EXPECT_EQ(charts[1].maximum, 10.05f);
  EXPECT_EQ(charts[1].minimum, 10.02f);
  charts = gaugeCharts(rows, limits, 2);
  EXPECT_EQ(charts[0].points, (std::vector<double>{11, 0, 0, 13, 0, 0, 0, 0}));
}

namespace {

class FeedDb : public testdb::OpenCustomerDb {
 protected:
  // Seeds types with dimensions '2', '1', '4' and NULL, plus one format with numeric limits and
  // one whose limits are no number.
  void SetUp() override {
    OpenCustomerDb::SetUp();
    db_ = &db();
    db_->execute("INSERT INTO InstrumentTypes (InstrumentName, Dimensions) VALUES ('Bore Gauge', '2'), "
                 "('Caliper', '1'), ('Odd', '4'), ('Blank', NULL)");
    db_->execute("INSERT INTO DataFormats (FormatDescription, GraphRangeMean, GraphRangeRange) VALUES "
                 "('0.001 mm', '0.05', '0.02'), ('Unset', ' ', 'n/a')");
  }
  // Binds the values, so quotes in the key reach the database as data.
  void reading(const QString& key, int page, int grid, double mean, double range) {
    db_->execute("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date, Mean, Range) "
                 "VALUES (?, ?, ?, '01/02/2026', ?, ?)",
                 {key, page, grid, mean, range});
  }
  store::Database* db_ = nullptr;
};

}  // namespace

TEST_F(FeedDb, InstrumentFeedReadsTheKeyAndPageItIsGiven) {
  const QString key = "O'Brien's \"7\"";
  reading(key, 10, 6, 0.004, 0.003);
  reading(key, 10, 29, -0.002, 0.001);
  reading(key, 1, 6, 9, 9);      // another page
  reading("OTHER", 10, 6, 8, 8);  // another instrument
  // Type and format match the seeded rows despite case, and the format despite surrounding spaces.
  const InstrumentHeader header{" INS 7 ", "12", "Lab", "", "bore gauge", "  0.001 MM "};
  const GraphFeed feed = instrumentFeed(*db_, header, key, 10);
  EXPECT_EQ(feed.instName, " INS 7 ");  // as shown, untrimmed
  EXPECT_EQ(feed.cal, "12");
  // Bore Gauge has 2 dimensions, hence kind '4' and 4 charts. Only the key's page 10 rows fill
  // them, though the page 1 and OTHER rows share GridNum 6.
  EXPECT_EQ(feed.kind, "4");
  ASSERT_EQ(feed.charts.size(), 4u);
  EXPECT_DOUBLE_EQ(feed.charts[1].points[2], 0.004);
  EXPECT_DOUBLE_EQ(feed.charts[3].points[2], 0.003);
  EXPECT_DOUBLE_EQ(feed.charts[0].points[14], -0.002);
  EXPECT_EQ(feed.charts[0].maximum, 0.05f);
  EXPECT_EQ(feed.charts[0].minimum, -0.05f);
  EXPECT_EQ(feed.charts[2].maximum, 0.02f);

  // Nothing stored under the key, or no key yet (a new instrument): the set
  // shows, all 0, even beside rows stored under an empty number.
  reading("", 1, 1, 5, 5);
  for (const char* k : {"NEW-1", ""}) {
    const GraphFeed none = instrumentFeed(*db_, {"", "", "", "", "Caliper", "0.001 mm"}, k, 1);
    EXPECT_EQ(none.kind, "2");
    for (const auto& c : none.charts)
      for (double v : c.points) EXPECT_EQ(v, 0);
  }

  // Limits that are no number read as 0.
  const GraphFeed unset = instrumentFeed(*db_, {"", "", "", "", "Caliper", "Unset"}, key, 10);
  EXPECT_EQ(unset.kind, "2");
  EXPECT_EQ(unset.charts[0].maximum, 0.0f);
  EXPECT_EQ(unset.charts[1].maximum, 0.0f);
}

TEST_F(FeedDb, NoChartSetWithoutAMatchingTypeButTheChartsWithoutAListedFormat) {
  reading("A", 1, 1, 1, 1);
  // A data format that is not in the list: the type's charts with the page's
  // points, limited by nothing (0), as a format whose limits are no number.
  for (const char* format : {"0.01 mm", ""}) {
    SCOPED_TRACE(format);
    const GraphFeed feed = instrumentFeed(*db_, {"A", "6", "D", "U", "Caliper", format}, "A", 1);
    EXPECT_EQ(feed.kind, "2");
    ASSERT_EQ(feed.charts.size(), 2u);
    EXPECT_EQ(feed.charts[0].points[0], 1.0);
    EXPECT_EQ(feed.charts[0].maximum, 0.0f);
    EXPECT_EQ(feed.charts[1].maximum, 0.0f);
  }
  const struct {
    const char* type;
    const char* format;
  } cases[] = {{"Micrometer", "0.001 mm"}, {"Odd", "0.001 mm"}, {"Blank", "0.001 mm"}, {"Caliper ", "0.001 mm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " / " + c.format);
    const GraphFeed feed = instrumentFeed(*db_, {"A", "6", "D", "U", c.type, c.format}, "A", 1);
    EXPECT_EQ(feed.kind, "");
    EXPECT_TRUE(feed.charts.empty());
    EXPECT_EQ(feed.instName, "A");
    EXPECT_EQ(feed.user, "U");
  }
}

TEST_F(FeedDb, GaugeFeedReadsRowsAndLimitsOfItsKey) {
  const QString key = "[X]-G'12";
  // 'none' is no number and reads as 0.
  db_->execute("INSERT INTO FixedGauges (FixedGaugeNum, GoDimensionsMax, GoDimensionsMin, NoGoDimensionsMax, "
               "NoGoDimensionsMin) VALUES (?, '10.0100', '10.0000', 'none', '10.0200')",
               {key});
  const auto row = [&](const QString& k, int grid, const QString& go, const QString& noGo) {
    db_->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo) "
                 "VALUES (?, ?, '01/02/2026', ?, ?, '99')",
                 {k, grid, go, noGo});
  };
  row(key, 5, "10.0050", "10.0250");
  row(key, 2, "10.0020", "10.0220");
  row("OTHER", 1, "1", "1");
  // Only this key's LeadGo and LeadNoGo values fill the charts, not CentreGo or the OTHER row;
  // GridNum 5 and 2 sit at index 4 and 1.
  const GraphFeed feed = gaugeFeed(*db_, {"G 12", "12", "Dep", "Usr"}, key);
  EXPECT_EQ(feed.kind, "G");
  EXPECT_EQ(feed.instName, "G 12");
  ASSERT_EQ(feed.charts.size(), 2u);
  EXPECT_EQ(feed.charts[0].points, (std::vector<double>{0, 10.002, 0, 0, 10.005, 0, 0, 0}));
  EXPECT_EQ(feed.charts[1].points, (std::vector<double>{0, 10.022, 0, 0, 10.025, 0, 0, 0}));
  EXPECT_EQ(feed.charts[0].maximum, 10.01f);
  EXPECT_EQ(feed.charts[0].minimum, 10.0f);
  EXPECT_EQ(feed.charts[1].maximum, 0.0f);  // not a number
  EXPECT_EQ(feed.charts[1].minimum, 10.02f);

  // A gauge being added, nothing stored: the charts are empty, axes 0 to 0.
  const GraphFeed fresh = gaugeFeed(*db_, {"NEW", "", "", ""}, "NEW");
  // With no FixedGauges row for the key, the limits read as 0.
  EXPECT_EQ(fresh.kind, "G");
  EXPECT_EQ(fresh.charts[0].points, std::vector<double>(8, 0.0));
  EXPECT_EQ(fresh.charts[0].maximum, 0.0f);
}
