// frmToolTips: the tool-tip popup of the buttons. One window serves every
// button; it is loaded when a tip is shown and released when it is unloaded,
// so each tip starts from the design state.
#pragma once

#include <QObject>
#include <QWidget>

class QLabel;
class QTimer;

namespace vel {

// A drawn line of a window (its ends in twips, its colour &H00BBGGRR&).
class LineShape : public QObject {
  Q_OBJECT
 public:
  LineShape(const QString& name, int x1, int y1, int x2, int y2, quint32 color, QObject* parent);
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  quint32 borderColor = 0;
};

class ToolTipWindow : public QWidget {
  Q_OBJECT
 public:
  // The loaded tip, or nullptr.
  static ToolTipWindow* loaded();
  // The loaded tip, loading it first when there is none.
  static ToolTipWindow* load();
  // Unloads the tip; nothing happens when none is loaded.
  static void unload();

  QLabel* lblTip = nullptr;
  LineShape* LTop = nullptr;
  LineShape* LLeft = nullptr;
  LineShape* LRight = nullptr;
  LineShape* LBottom = nullptr;
  QTimer* tmrUnload = nullptr;

  // Background colour (&H00BBGGRR& or a system colour).
  void setBackColor(quint32 color);
  quint32 backColor() const { return backColor_; }
  // The tip's life: 0 or less leaves the timer without ticks.
  void setLifeMilliseconds(int ms);
  // Size and place in twips.
  void setSizeTwips(double width, double height);
  void moveTwips(double left, double top);
  double widthTwips() const { return widthTw_; }
  double heightTwips() const { return heightTw_; }
  double leftTwips() const { return leftTw_; }
  double topTwips() const { return topTw_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  ToolTipWindow();
  void layoutEdges();

  quint32 backColor_ = 0x00C0C0C0;
  double widthTw_ = 4680;
  double heightTw_ = 255;
  double leftTw_ = 0;
  double topTw_ = 0;
};

}  // namespace vel
