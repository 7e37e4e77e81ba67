// The printed graph report: one page with the header (title and the four
// identification lines) and the charts of one chart set, each with its bold
// label at its left. The positions are pure functions of the printable width
// and the charts' sizes, all in twips, worked in single precision and passed
// on unrounded (an odd width gives half twips).
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vel {
class PrinterDevice;
}

namespace vel::graph {

struct ChartSize {
  double width = 0;
  double height = 0;
};

// One chart on the page: its picture's top left corner and size, its label
// text and the label's top left corner. A mean chart's label is an X with a
// bar over it ("¯" printed over "X"); the others print their text.
struct ChartPlacement {
  int chart = 0;  // index in the kind's chart set
  double x = 0, y = 0;
  double width = 0, height = 0;
  QString label;
  bool barred = false;
  double labelX = 0, labelY = 0;
};

struct PageLayout {
  QString routine;  // "DoG", "Do2", "Do4", "Do6"
  double left = 0;  // where the title and identification lines start
  std::vector<ChartPlacement> charts;  // in printing order
};

// The charts' sizes as the graph window places them, in chart-set order.
std::vector<ChartSize> designSizes(const QString& kind);

PageLayout layoutDoG(double sw, const std::vector<ChartSize>& sizes);
PageLayout layoutDo2(double sw, const std::vector<ChartSize>& sizes);
PageLayout layoutDo4(double sw, const std::vector<ChartSize>& sizes);
PageLayout layoutDo6(double sw, const std::vector<ChartSize>& sizes);

// The page of the graph kind: "G", "2", "4" or "6", compared whole and with
// case; any other text has no page.
std::optional<PageLayout> layoutFor(const QString& kind, double sw, const std::vector<ChartSize>& sizes);

struct HeaderTexts {
  QString instName, cal, dep, user;
};
inline constexpr const char* kReportTitle = "Veltranor Graph Report";
// The four identification lines, each a 20-character caption and the text.
inline constexpr int kCaptionColumn = 20;
QStringList identificationLines(const HeaderTexts& texts);

// Paints chart `chart` of the set into the printer over the rectangle (twips).
using ChartPainter = std::function<void(int chart, const QRectF& twips)>;

// Prints one graph page: the header at layout.left, then each chart through
// paintChart with its label, then ends the document. An identification line
// too long for the page wraps, its text going on at the caption column, and
// the charts and their labels move down by the added lines. Errors pass to
// the caller, which abandons the document.
void printGraphPage(PrinterDevice& printer, const PageLayout& layout, const HeaderTexts& texts,
                    const ChartPainter& paintChart);

}  // namespace vel::graph
