/*
 * Builds and manages the one tool-tip popup that the buttons share. A guarded static pointer holds
 * the loaded window: load creates it on demand, loaded only reads it, and unload clears the
 * pointer before hiding the window and scheduling its deletion, so the next load starts again from
 * the design values. The window fills its back colour and then paints four LineShape edges whose
 * ends are kept in twips. setSizeTwips moves the right and bottom edges along with the size, and
 * tmrUnload unloads the tip once its life runs out.
 */
#include "button/tooltip_window.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "app/core/textfmt.h"
#include "app/ui/colors.h"

namespace vel {

namespace {
// QPointer falls back to null once the window is destroyed, so loaded() never hands out a deleted
// window after deleteLater has run.
QPointer<ToolTipWindow>& instance() {
  static QPointer<ToolTipWindow> tip;
  return tip;
}
}  // namespace

LineShape::LineShape(const QString& name, int ax1, int ay1, int ax2, int ay2, quint32 color, QObject* parent)
    : QObject(parent), x1(ax1), y1(ay1), x2(ax2), y2(ay2), borderColor(color) {
  setObjectName(name);
}

// The tool-tip flags and WA_ShowWithoutActivating keep the popup from taking activation from the
// window under the pointer.
ToolTipWindow::ToolTipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmToolTips"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);

  lblTip = new QLabel(QStringLiteral("Start"), this);
  lblTip->setObjectName(QStringLiteral("lblTip"));
  lblTip->move(fmt::twipsToPixels(60), 0);
  lblTip->setAutoFillBackground(false);
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(9.75);
  lblTip->setFont(f);
  QPalette pal = lblTip->palette();
  pal.setColor(QPalette::WindowText, toQColor(0x00000000));
  lblTip->setPalette(pal);
  lblTip->adjustSize();

  // The design edges for a 4680 x 255 twip window are white on the top and left and black on the
  // right and bottom. layoutEdges recomputes their ends whenever the size changes.
  LTop = new LineShape(QStringLiteral("LTop"), 0, 0, 4680, 0, 0x00FFFFFF, this);
  LLeft = new LineShape(QStringLiteral("LLeft"), 0, 0, 0, 255, 0x00FFFFFF, this);
  LRight = new LineShape(QStringLiteral("LRight"), 4670, 0, 4670, 240, 0x00000000, this);
  LBottom = new LineShape(QStringLiteral("LBottom"), 0, 245, 4680, 245, 0x00000000, this);

  tmrUnload = new QTimer(this);
  tmrUnload->setObjectName(QStringLiteral("tmrUnload"));
  // The timeout unloads the tip through the static path, so the shared pointer is cleared as well.
  connect(tmrUnload, &QTimer::timeout, this, [] { ToolTipWindow::unload(); });

  setBackColor(0x00C0C0C0);
  resize(fmt::twipsToPixels(widthTw_), fmt::twipsToPixels(heightTw_));
}

ToolTipWindow* ToolTipWindow::loaded() { return instance().data(); }

ToolTipWindow* ToolTipWindow::load() {
  if (!instance()) instance() = new ToolTipWindow();
  return instance().data();
}

void ToolTipWindow::unload() {
  ToolTipWindow* tip = instance().data();
  if (!tip) return;
  // The pointer is cleared before deleteLater, so a load that comes while deletion is still
  // pending builds a new window instead of reusing the one being deleted.
  instance().clear();
  tip->tmrUnload->stop();
  tip->hide();
  tip->deleteLater();
}

void ToolTipWindow::setBackColor(quint32 color) {
  backColor_ = color;
  update();
}

// A positive life restarts the countdown from its full length. Zero or less stops the timer, so
// the tip stays up until it is unloaded.
void ToolTipWindow::setLifeMilliseconds(int ms) {
  if (ms > 0) {
    tmrUnload->setInterval(ms);
    tmrUnload->start();
  } else {
    tmrUnload->stop();
    tmrUnload->setInterval(0);
  }
}

void ToolTipWindow::setSizeTwips(double width, double height) {
  widthTw_ = width;
  heightTw_ = height;
  resize(fmt::twipsToPixels(width), fmt::twipsToPixels(height));
  layoutEdges();
}

void ToolTipWindow::moveTwips(double left, double top) {
  leftTw_ = left;
  topTw_ = top;
  move(fmt::twipsToPixels(left), fmt::twipsToPixels(top));
}

// Worked example: a 1500.4 x 300 twip tip rounds to 1500 x 300, which puts the right edge at x
// 1490 and the bottom edge at y 290, each ten twips inside.
void ToolTipWindow::layoutEdges() {
  const int w = int(fmt::roundToInt(widthTw_));
  const int h = int(fmt::roundToInt(heightTw_));
  LTop->x2 = w;
  LTop->y2 = 0;
  LLeft->x2 = 0;
  LLeft->y2 = h;
  LRight->x1 = w - 10;
  LRight->y1 = 0;
  LRight->x2 = w - 10;
  LRight->y2 = h;
  LBottom->x1 = 0;
  LBottom->y1 = h - 10;
  LBottom->x2 = w;
  LBottom->y2 = h - 10;
  update();
}

// The edges are drawn after the fill so they lie over the background. Each end is converted from
// twips to pixels on its own.
void ToolTipWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), toQColor(backColor_));
  for (const LineShape* line : {LTop, LLeft, LRight, LBottom}) {
    p.setPen(toQColor(line->borderColor));
    p.drawLine(fmt::twipsToPixels(line->x1), fmt::twipsToPixels(line->y1), fmt::twipsToPixels(line->x2),
               fmt::twipsToPixels(line->y2));
  }
}

}  // namespace vel
