/*
 * Paints the letterhead pixmap for the head of printouts: a white strip with the gauge mark at its
 * left, the program's name in bold 24-pixel type and a 12-pixel subtitle beside it, and a navy
 * rule along the bottom.
 */
#include "app/ui/printing/letterhead.h"

#include "app/core/textfmt.h"
#include "app/ui/colors.h"

#include <QPainter>

namespace vel::pictures {

// The gauge mark of the program: a caliper jaw over a scale.
void drawMark(QPainter& p, const QRectF& r, const QColor& colour) {
  // Saving and restoring gives the caller back its pen and brush. The pen is a fourteenth of the
  // height, at least 1: a mark 36 high gets a pen about 2.6 wide.
  p.save();
  p.setPen(QPen(colour, qMax(1.0, r.height() / 14)));
  p.setBrush(Qt::NoBrush);
  const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
  p.drawLine(QPointF(x, y + h * 0.7), QPointF(x + w, y + h * 0.7));
  // Eleven ticks at tenths of the width rise from the scale line, which lies at 70% of the height;
  // ticks 0, 5 and 10 reach up to 45% of the height, the rest to 58%.
  for (int i = 0; i <= 10; ++i) {
    const qreal tx = x + w * i / 10.0;
    p.drawLine(QPointF(tx, y + h * 0.7), QPointF(tx, y + h * (i % 5 == 0 ? 0.45 : 0.58)));
  }
  p.drawLine(QPointF(x + w * 0.1, y), QPointF(x + w * 0.1, y + h * 0.7));
  p.drawLine(QPointF(x + w * 0.7, y), QPointF(x + w * 0.7, y + h * 0.7));
  p.restore();
}

QPixmap letterhead() {
  const int w = fmt::twipsToPixels(5730), h = fmt::twipsToPixels(900);
  QPixmap pm(w, h);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  drawMark(p, QRectF(4, 8, 64, 36), toQColor(kNavy));
  QFont f(QStringLiteral("Sans Serif"));
  f.setPixelSize(24);
  f.setBold(true);
  p.setFont(f);
  p.setPen(toQColor(kNavy));
  p.drawText(QRectF(80, 2, w - 80, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VELTRANOR"));
  f.setPixelSize(12);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(80, 32, w - 80, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Metrology Services - Calibration Records"));
  p.setPen(QPen(toQColor(kNavy), 2));
  p.drawLine(0, h - 2, w, h - 2);
  return pm;
}

}  // namespace vel::pictures
