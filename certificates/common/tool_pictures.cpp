/*
 * Draws the small pictures of the certificate windows with QPainter, each into a new pixmap of its
 * own, so calls share no state and may come in any order. certificateBanner fills a horizontal
 * gradient and writes a bold word on the left and the title on the right. toolIcon draws one 16 x
 * 16 picture per tool on a transparent ground, reusing the ruled white sheet for Copy and Paste.
 * pageDigit centres a bold number on a transparent square.
 */
#include "certificates/common/tool_pictures.h"

#include "app/ui/printing/letterhead.h"
#include "app/ui/colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vel::pictures {

namespace {

// A new QPixmap's pixels are not cleared, so filling with transparent lets the button face show
// around the drawing.
QPixmap blank(int w, int h) {
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  return pm;
}

// Ruled lines start 3 px below the top, every 2.5 px, inset 2 px each side, and stop 1 px above
// the bottom. For the Copy sheet at top 1.5 and height 10, lines fall at 4.5, 7 and 9.5; 12 is
// past the 10.5 limit.
void sheet(QPainter& p, const QRectF& r) {
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5) p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

}  // namespace

QPixmap certificateBanner(int width, int height, const QString& title) {
  // No transparent fill is needed, since the gradient covers every pixel.
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width, 0);
  g.setColorAt(0, toQColor(kNavy));
  g.setColorAt(1, QColor(70, 110, 170));
  p.fillRect(pm.rect(), g);
  QFont f(QStringLiteral("Sans Serif"));
  f.setBold(true);
  f.setPixelSize(std::clamp(height / 2, 10, 22));  // a tall band keeps the letters' size
  p.setFont(f);
  p.setPen(Qt::white);
  // The word and the title share one rectangle inset 12 px each side, one aligned left and one
  // right.
  p.drawText(pm.rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("VELTRANOR"));
  f.setBold(false);
  // For a 24 px band, the word gets 12 px (24/2) and the title 9 px, since 24/3 = 8 is raised to
  // the minimum.
  f.setPixelSize(std::clamp(height / 3, 9, 14));
  p.setFont(f);
  p.drawText(pm.rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignRight, title);
  return pm;
}

QPixmap toolIcon(Tool tool) {
  QPixmap pm = blank(16, 16);
  QPainter p(&pm);
  // Antialiasing stays off so the 1 px outlines stay sharp on the 16 x 16 grid.
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (tool) {
    case Tool::Copy:
      sheet(p, QRectF(1.5, 1.5, 8, 10));
      // The second sheet is drawn last, so it covers the lower right of the first.
      sheet(p, QRectF(6.5, 4.5, 8, 10));
      break;
    case Tool::Paste:
      p.setPen(Qt::black);
      p.setBrush(QColor(170, 120, 60));
      p.drawRect(QRectF(1.5, 2.5, 10, 12));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(4.5, 1.5, 4, 3));
      sheet(p, QRectF(7.5, 6.5, 7, 8));
      break;
    case Tool::Print:
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      p.setBrush(QColor(190, 190, 190));
      p.drawRect(QRectF(1.5, 6.5, 13, 6));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));
      p.fillRect(QRectF(12, 8, 1.5, 1.5), Qt::green);
      break;
    case Tool::Memo:
    case Tool::MemoAlternate: {
      // The alternate memo icon is red with white lines, the other yellow with black ones. Both
      // have three lines, at y 5, 8 and 11.
      const bool alt = tool == Tool::MemoAlternate;
      p.setPen(Qt::black);
      p.setBrush(alt ? QColor(255, 64, 64) : QColor(255, 255, 160));
      p.drawRect(QRectF(2.5, 1.5, 11, 13));
      p.setPen(alt ? Qt::white : Qt::black);
      for (int y = 5; y <= 11; y += 3) p.drawLine(5, y, 11, y);
      break;
    }
    case Tool::Graph:
      p.setPen(Qt::black);
      p.drawLine(1, 14, 15, 14);
      p.drawLine(1, 1, 1, 14);
      p.fillRect(QRect(3, 8, 3, 6), QColor(0, 0, 200));
      p.fillRect(QRect(7, 4, 3, 10), QColor(200, 0, 0));
      p.fillRect(QRect(11, 6, 3, 8), QColor(0, 150, 0));
      break;
    case Tool::RR: {
      QFont f(QStringLiteral("Sans Serif"));
      f.setPixelSize(9);
      f.setBold(true);
      p.setFont(f);
      p.setPen(toQColor(kNavy));
      // drawText without Qt::TextShowMnemonic shows the ampersand as written.
      p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("R&R"));
      break;
    }
  }
  return pm;
}

QPixmap pageDigit(int digit, int size) {
  QPixmap pm = blank(size, size);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("Sans Serif"));
  f.setBold(true);
  // The digit is two thirds of the square: 16 gives 10 px, and 9 gives 6, raised to the minimum of
  // 8.
  f.setPixelSize(std::max(8, size * 2 / 3));
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(pm.rect(), Qt::AlignCenter, QString::number(digit));
  return pm;
}

}  // namespace vel::pictures
