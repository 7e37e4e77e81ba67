/*
 * Draws the program's own pictures onto pixmaps with QPainter: the splash, the log-on light in two
 * states and the main window's banner. The splash and the banner share one navy-to-steel gradient
 * behind a white mark and text, and the two lights share one shaded-disc helper.
 */
#include "program/pictures.h"

#include "app/core/textfmt.h"
#include "app/ui/printing/letterhead.h"
#include "app/ui/colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace vel::pictures {

namespace {

const QColor kSteel(70, 110, 170);

// Shades a disc. The gradient's centre sits up and to the left, so the lightened colour reads as a
// highlight; with size 20 it is at (7.6, 7) with radius 12. The circle is inset by one pixel so
// its 1-pixel outline stays inside the pixmap.
QPixmap light(int size, const QColor& centre, const QColor& rim) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(QPointF(size * 0.38, size * 0.35), size * 0.6);
  g.setColorAt(0, centre.lighter(160));
  g.setColorAt(0.5, centre);
  g.setColorAt(1, rim);
  p.setBrush(g);
  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  return pm;
}

}  // namespace

QPixmap splash(int width, int height) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, toQColor(kNavy));
  g.setColorAt(1, kSteel);
  // The gradient covers every pixel, so the pixmap needs no fill first.
  p.fillRect(pm.rect(), g);
  p.setPen(QPen(Qt::white, 2));
  p.drawRect(QRectF(4, 4, width - 8, height - 8));
  drawMark(p, QRectF(width * 0.1, height * 0.12, width * 0.8, height * 0.22), Qt::white);
  QFont title(QStringLiteral("Sans Serif"));
  // The title scales with the height but never drops below 12 pixels; a height of 300 gives 50.
  title.setPixelSize(qMax(12, height / 6));
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, height * 0.40, width, height * 0.22), Qt::AlignCenter, QStringLiteral("VELTRANOR"));
  QFont sub(QStringLiteral("Sans Serif"));
  sub.setPixelSize(qMax(9, height / 14));
  p.setFont(sub);
  p.drawText(QRectF(0, height * 0.62, width, height * 0.12), Qt::AlignCenter, QStringLiteral("Metrology Services"));
  sub.setPixelSize(qMax(8, height / 20));
  p.setFont(sub);
  p.drawText(QRectF(0, height * 0.80, width, height * 0.1), Qt::AlignCenter, QStringLiteral("Version 1 R"));
  return pm;
}

QPixmap lightOff(int size) { return light(size, QColor(90, 90, 90), QColor(30, 30, 30)); }
QPixmap lightOn(int size) { return light(size, QColor(0, 200, 0), QColor(0, 90, 0)); }

QPixmap banner(int width, int height) {
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width, 0);
  g.setColorAt(0, toQColor(kNavy));
  g.setColorAt(1, kSteel);
  p.fillRect(pm.rect(), g);
  drawMark(p, QRectF(10, height * 0.2, height * 1.4, height * 0.6), Qt::white);
  QFont f(QStringLiteral("Sans Serif"));
  f.setPixelSize(qMax(10, height * 2 / 5));
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  // The text starts 10 pixels past the mark's right edge at 10 + 1.4·height; a height of 50 puts
  // the mark at 10 to 80 and the text at 90.
  p.drawText(QRectF(height * 1.6 + 10, 0, width, height), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("VELTRANOR"));
  return pm;
}

}  // namespace vel::pictures
