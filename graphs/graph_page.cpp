/*
 * Works out where each chart and label of the printed graph report goes, then prints the page.
 * designSizes gives a kind's chart sizes, and layoutFor picks one of four layout functions by the
 * kind. Each layout reads those sizes through Sizes and builds ChartPlacements from the fixed top
 * (kTop) and gap (kGap). printGraphPage prints the header, counts how many lines the wrapped
 * identification captions added, and paints every chart and label that much lower before ending
 * the document.
 */
#include "graphs/graph_page.h"

#include "app/ui/printing/print_lines.h"
#include "app/ui/printing/printing.h"
#include "app/core/graph_feed.h"

namespace vel::graph {

namespace {

// Each page reads the chart sizes it needs by index; a missing size is 0.
struct Sizes {
  // Holds a reference, so the vector passed to a layout must outlive this view. An index at or
  // past its end reads as width and height 0 rather than failing.
  const std::vector<ChartSize>& s;
  float W(int i) const { return i < int(s.size()) ? float(s[i].width) : 0.0f; }
  float H(int i) const { return i < int(s.size()) ? float(s[i].height) : 0.0f; }
};

constexpr float kTop = 1200;  // top of the upper row of charts
constexpr float kGap = 200;   // added to a chart height for the lower row

// The chart's width and height come from its own index in the sizes, while x and y come from the
// caller's formula, which may read other charts' sizes.
ChartPlacement place(const Sizes& z, int chart, float x, float y, const QString& label, bool barred, float lx,
                     float ly) {
  return ChartPlacement{chart, x, y, z.W(chart), z.H(chart), label, barred, lx, ly};
}

const QString kR = QStringLiteral("R");
const QString kX = QStringLiteral("X");

}  // namespace

// Widths and heights in twips, indexed by chart; the upper row is 2760 high and the lower row
// 2700. An unknown kind gives an empty list, which Sizes reads as all zeros.
std::vector<ChartSize> designSizes(const QString& kind) {
  if (kind == QLatin1String(kGauge)) return {{8715, 2760}, {8715, 2700}};
  if (kind == QLatin1String(kOneAxis)) return {{8715, 2760}, {8715, 2700}};
  if (kind == QLatin1String(kTwoAxes)) return {{4387, 2760}, {4380, 2760}, {4387, 2700}, {4380, 2700}};
  if (kind == QLatin1String(kThreeAxes))
    return {{2900, 2760}, {2895, 2760}, {2955, 2760}, {2900, 2700}, {2895, 2700}, {2955, 2700}};
  return {};
}

// Centres both charts on the width of chart 0. At sw 11400: left = (11400 - 8715) / 2 = 1342.5.
// The lower chart's top is H(1) + 1400 = 4100, and its label sits 250 to the left at 1092.5, at
// 2760 + 1400 + 1350 = 5510.
PageLayout layoutDoG(double swIn, const std::vector<ChartSize>& sizes) {
  const Sizes z{sizes};
  const float sw = float(swIn);
  PageLayout p{QStringLiteral("DoG"), (sw - z.W(0)) / 2, {}};
  p.charts.push_back(place(z, 0, (sw - z.W(0)) / 2, kTop, QStringLiteral("GO"), false, (sw - z.W(0)) / 2 - 250,
                           z.H(0) / 2 + kTop));
  p.charts.push_back(place(z, 1, (sw - z.W(0)) / 2, z.H(1) + kTop + kGap, QStringLiteral("NO GO"), false,
                           (sw - z.W(1)) / 2 - 250, z.H(0) + kTop + kGap + z.H(1) / 2));
  return p;
}

// Places the charts as layoutDoG does, with labels 200 left of the charts instead of 250; the
// upper chart carries the barred X and the lower an R.
PageLayout layoutDo2(double swIn, const std::vector<ChartSize>& sizes) {
  const Sizes z{sizes};
  const float sw = float(swIn);
  PageLayout p{QStringLiteral("Do2"), (sw - z.W(0)) / 2, {}};
  p.charts.push_back(place(z, 0, (sw - z.W(0)) / 2, kTop, kX, true, (sw - z.W(0)) / 2 - 200, z.H(0) / 2 + kTop));
  p.charts.push_back(place(z, 1, (sw - z.W(0)) / 2, z.H(1) + kTop + kGap, kR, false, (sw - z.W(1)) / 2 - 200,
                           z.H(0) + kTop + kGap + z.H(1) / 2));
  return p;
}

// Two columns 100 either side of the middle. At sw 11400 with the design sizes, x1 = 5700 - 4487 =
// 1213 and x2 = 5800. The lower-left top is H(2) + 1400 = 4100, while the lower-right top reads
// H(1) and gives 4160. Labels sit 100 to the left, half of H(3) below each chart's top.
PageLayout layoutDo4(double swIn, const std::vector<ChartSize>& sizes) {
  const Sizes z{sizes};
  const float sw = float(swIn);
  PageLayout p{QStringLiteral("Do4"), sw / 2 - (z.W(0) + 100), {}};
  const float x1 = sw / 2 - (z.W(0) + 100);
  const float x2 = sw / 2 + 100;
  const float x3 = sw / 2 - (z.W(2) + 100);
  const float y3 = z.H(2) + kTop + kGap;
  const float y4 = z.H(1) + kTop + kGap;
  p.charts.push_back(place(z, 0, x1, kTop, kX, true, x1 - 100, z.H(0) / 2 + kTop));
  p.charts.push_back(place(z, 1, x2, kTop, kX, true, x2 - 100, z.H(0) / 2 + kTop));
  p.charts.push_back(place(z, 2, x3, y3, kR, false, x3 - 100, z.H(3) / 2 + y3));
  p.charts.push_back(place(z, 3, x2, y4, kR, false, x2 - 100, z.H(3) / 2 + y4));
  return p;
}

PageLayout layoutDo6(double swIn, const std::vector<ChartSize>& sizes) {
  const Sizes z{sizes};
  const float sw = float(swIn);
  const float left = sw / 2 - (z.W(1) / 2 + z.W(0) + 200);
  PageLayout p{QStringLiteral("Do6"), left, {}};
  const float lower = kTop + kGap;
  p.charts.push_back(place(z, 0, left, kTop, kX, true, left - 100, z.H(0) / 2 + kTop));
  p.charts.push_back(place(z, 1, (sw - z.W(1)) / 2, kTop, kX, true, (sw - z.W(1)) / 2 - 100, z.H(1) / 2 + kTop));
  p.charts.push_back(place(z, 2, sw / 2 + z.W(2) / 2 + 200, kTop, kX, true, sw / 2 + z.W(2) / 2 + 200 - 100,
                           z.H(2) / 2 + kTop));
  // The lower-left x reads W(3) and W(2), giving 1095 at sw 11400, yet its label reuses the upper
  // row's left - 100 and its top reads H(0).
  p.charts.push_back(place(z, 3, sw / 2 - (z.W(3) / 2 + z.W(2) + 200), z.H(0) + lower, kR, false, left - 100,
                           z.H(0) + lower + z.H(3) / 2));
  p.charts.push_back(place(z, 4, (sw - z.W(4)) / 2, z.H(1) + lower, kR, false, (sw - z.W(4)) / 2 - 100,
                           z.H(0) + lower + z.H(4) / 2));
  // The lower-right top reads H(4), giving 4100 with the design sizes, and its label reads H(2).
  // The lower row's tops therefore differ while all three labels land at 5510.
  p.charts.push_back(place(z, 5, sw / 2 + z.W(5) / 2 + 200, z.H(4) + lower, kR, false,
                           sw / 2 + z.W(5) / 2 + 200 - 100, z.H(2) + lower + z.H(5) / 2));
  return p;
}

// Only the four exact kind texts match, so "g" or "G " give no layout. The sizes are used as
// passed and are not checked against the kind.
std::optional<PageLayout> layoutFor(const QString& kind, double sw, const std::vector<ChartSize>& sizes) {
  if (kind == QLatin1String(kGauge)) return layoutDoG(sw, sizes);
  if (kind == QLatin1String(kOneAxis)) return layoutDo2(sw, sizes);
  if (kind == QLatin1String(kTwoAxes)) return layoutDo4(sw, sizes);
  if (kind == QLatin1String(kThreeAxes)) return layoutDo6(sw, sizes);
  return std::nullopt;
}

// Each caption is padded to kCaptionColumn characters, so the texts line up in the fixed-width
// font printGraphPage sets. An empty text still prints its caption.
QStringList identificationLines(const HeaderTexts& t) {
  return {QStringLiteral("Instrument No.    : ") + t.instName, QStringLiteral("Calibration Freq. : ") + t.cal,
          QStringLiteral("Department        : ") + t.dep, QStringLiteral("User              : ") + t.user};
}

void printGraphPage(PrinterDevice& printer, const PageLayout& layout, const HeaderTexts& texts,
                    const ChartPainter& paintChart) {
  // The title alone prints bold and underlined; both are turned off before the identification
  // lines.
  printer.font.name = QStringLiteral("Courier New");
  printer.font.size = 10;
  printer.font.bold = true;
  printer.font.underline = true;
  printer.currentX = layout.left;
  printer.print(QString::fromLatin1(kReportTitle));
  printer.font.bold = false;
  printer.font.underline = false;
  // An empty print gives the blank line between the title and the identification lines.
  printer.print(QString());
  // A caption too long for the page goes on under its own start on the
  // lines below, and the charts move down by those lines.
  const double room = printer.scaleWidth() - layout.left;
  // Counts the pieces beyond the first for each line: one piece adds nothing, three pieces add
  // two.
  int extraLines = 0;
  for (const QString& line : identificationLines(texts)) {
    const QStringList pieces = wrapToWidth(printer, line, room, kCaptionColumn);
    extraLines += int(pieces.size()) - 1;
    for (const QString& piece : pieces) {
      // Every piece, first or continued, starts at layout.left; wrapToWidth is handed the room
      // right of that margin and kCaptionColumn.
      printer.currentX = layout.left;
      printer.print(piece);
    }
  }
  // Two added lines at a text height h lower every chart and label by 2h. With no wrapping the
  // drop is 0 and the layout positions hold as computed.
  const double drop = extraLines * printer.textHeight();

  for (const ChartPlacement& c : layout.charts) {
    // The chart is painted before its label, so a failure inside paintChart leaves that label
    // unprinted. The exception then passes to the caller with endDoc never reached.
    paintChart(c.chart, QRectF(c.x, c.y + drop, c.width, c.height));
    printer.currentX = c.labelX;
    printer.currentY = c.labelY + drop;
    // Labels stay bold from here to the end of the page; underline is already off.
    printer.font.bold = true;
    if (c.barred) {
      // The bar and the X share one origin, so the bar stands over the X.
      printer.print(QStringLiteral("\u00AF"));
      // Resetting both coordinates puts the label exactly at the bar's corner, whatever position
      // the bar's print left behind.
      printer.currentX = c.labelX;
      printer.currentY = c.labelY + drop;
    }
    printer.print(c.label);
  }
  // Ends the document once every chart and label is out, giving the caller one page.
  printer.endDoc();
}

}  // namespace vel::graph
