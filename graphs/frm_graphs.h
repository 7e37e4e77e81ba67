// The graph window: the charts of one certificate (a gauge's GO and NO GO
// readings, or the means and ranges of an instrument page on one, two or
// three axes) over the identification strip, with Print (the one-page graph
// report of the shown kind) and Close.
#pragma once

#include "app/core/graph_feed.h"
#include "graphs/graph_page.h"

#include <QDialog>

#include <map>

class QLabel;
class QWidget;

namespace vel {
class Button;
}

namespace vel::graph {

class GraphChart;

class FrmGraphs : public QDialog {
  Q_OBJECT

 public:
  explicit FrmGraphs(QWidget* parent = nullptr);

  // The hand-over: the identification labels, the charts of the feed's
  // kind, the kind label and the picture box of that kind. A feed without a
  // kind shows no chart set (Print then prints nothing).
  void setFeed(const GraphFeed& feed);

  // The page routines and the buttons.
  void DoG();
  void Do2();
  void Do4();
  void Do6();
  void cmdPrint_Click();
  void cmdClose_Click();

  GraphChart* chart(const QString& name) const;
  QLabel* lblW() const { return lblW_; }

 protected:
  // Close is the window's way out: Escape does not close it.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void printPage(const QString& kind, PageLayout (*layout)(double, const std::vector<ChartSize>&));
  std::vector<GraphChart*> chartsOf(const QString& kind) const;

  QWidget* picG_ = nullptr;
  QWidget* picTwo_ = nullptr;
  QWidget* picFour_ = nullptr;
  QWidget* picSix_ = nullptr;
  QLabel* lblInstName_ = nullptr;
  QLabel* lblCal_ = nullptr;
  QLabel* lblDep_ = nullptr;
  QLabel* lblUser_ = nullptr;
  QLabel* lblW_ = nullptr;
  Button* cmdPrint_ = nullptr;
  Button* cmdClose_ = nullptr;
  std::map<QString, GraphChart*> charts_;
  bool printing_ = false;
};

// Builds a fresh graph window, hands it the feed and shows it modally; the
// window is gone when this returns.
void showGraphs(const GraphFeed& feed, QWidget* parent = nullptr);

}  // namespace vel::graph
