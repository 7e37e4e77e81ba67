/*
 * Works out the parts of a button face that need no window. These are the caption's text and
 * shadow rectangles with their format flags, the twip boxes of each border style and their pixel
 * rectangles, the focus-rectangle dots, the access key of a caption, the clamps of two numeric
 * properties and the place of the tool-tip popup. Each function stands alone and keeps no state:
 * captionLayout builds on captionFormat and placeVertically, and boxToPixels on twipsToPixel.
 */
#include "button/button_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/textfmt.h"

namespace vel::btn {

// captionAlign reads as a 3 x 3 grid: its column (value % 3) picks left, centre or right, and
// placeVertically handles its row. For example, 5 gives 16 + 2 = 18, word break and right.
std::optional<int> captionFormat(int captionAlign) {
  if (captionAlign < 0 || captionAlign > 8) return std::nullopt;
  return kDtWordBreak + captionAlign % 3;
}

namespace {

// Moves a rectangle's top for the caption's row; the bottom stays.
void placeVertically(WinRect& r, int g, int captionAlign) {
  // Rows 0..2 keep the top, so the caption sits at the top. Example for the middle row: top 3,
  // bottom 47 and g 14 give (44 - 14) / 2 + 3 = 18.
  if (captionAlign >= 3 && captionAlign <= 5) {
    r.top = int(fmt::roundToInt(double(r.bottom - r.top - g) / 2.0 + r.top));
  } else if (captionAlign >= 6 && captionAlign <= 8) {
    r.top = r.bottom - g;
  }
}

}  // namespace

CaptionLayout captionLayout(int r, int b, int g, int captionAlign, bool pressed, bool enabled) {
  const int off = pressed ? 1 : 0;
  CaptionLayout out;
  // Pressing moves the whole text rectangle one pixel right and down. The shadow ignores the
  // press: it sits 2 pixels off the text when enabled and 1 pixel off when disabled. For r 100 and
  // b 50, unpressed and enabled, this gives text {3,3,97,47} and shadow {5,5,99,49}.
  out.text = WinRect{3 + off, 3 + off, r - 3 + off, b - 3 + off};
  out.shadow = enabled ? WinRect{5, 5, r - 1, b - 1} : WinRect{4, 4, r - 2, b - 2};
  placeVertically(out.text, g, captionAlign);
  // Both rectangles take the same g, so the shadow keeps its offset from the text in the middle
  // and bottom rows, apart from rounding.
  placeVertically(out.shadow, g, captionAlign);
  // An out-of-range position still gets rectangles; only the format is nullopt.
  out.format = captionFormat(captionAlign);
  return out;
}

QString captionToDraw(const QString& caption) {
  // A caption that is not blank is returned as written, with its spaces kept.
  return caption.trimmed().isEmpty() ? QStringLiteral(" ") : caption;
}

std::vector<TwipBox> borderBoxes(int style, int w, int h, bool pressed, bool over, quint32 highlight,
                                 quint32 shadow) {
  // Pressing swaps each colour pair, from the white-to-black order to black-to-white, so the bevel
  // appears sunken. tl and br swap highlight and shadow the same way.
  const quint32 a = pressed ? kDarkGrey : kWhite;
  const quint32 b = pressed ? kBlack : kLightGrey;
  const quint32 c = pressed ? kLightGrey : kDarkGrey;
  const quint32 d = pressed ? kWhite : kBlack;
  const quint32 tl = pressed ? shadow : highlight;
  const quint32 br = pressed ? highlight : shadow;

  // The two rings every style is made of: the outer one at the edge and the
  // inner one 10 twips in, each with its top-left and bottom-right colour.
  auto outer = [&](std::vector<TwipBox>& v, quint32 topLeft, quint32 bottomRight) {
    v.push_back({0, 0, w, 5, topLeft});
    v.push_back({0, 0, 5, h, topLeft});
    // The right and bottom edges have zero width (x1 == x2, y1 == y2). boxToPixels takes both
    // corners inclusively, so each becomes a line one pixel wide, 20 twips in from the far edge.
    v.push_back({w - 20, 0, w - 20, h, bottomRight});
    v.push_back({0, h - 20, w, h - 20, bottomRight});
  };
  auto doubleRing = [&](std::vector<TwipBox>& v, quint32 o1, quint32 i1, quint32 i2, quint32 o2) {
    v.push_back({0, 0, w, 5, o1});
    v.push_back({0, 0, 5, h, o1});
    v.push_back({10, 10, w, 15, i1});
    v.push_back({10, 10, 15, h, i1});
    v.push_back({w - 25, 10, w - 25, h, i2});
    v.push_back({10, h - 25, w, h - 25, i2});
    v.push_back({w - 20, 0, w - 20, h, o2});
    v.push_back({0, h - 20, w, h - 20, o2});
  };

  std::vector<TwipBox> v;
  // Style 1 and any unlisted style give no boxes. Style 6 draws only while over is true.
  switch (style) {
    case 0:
      doubleRing(v, a, b, c, d);
      break;
    case 2:
      outer(v, tl, tl);
      break;
    case 3:
      outer(v, tl, br);
      break;
    case 4:
      doubleRing(v, tl, tl, br, br);
      break;
    case 5:
      // Style 5 first lays its own eight boxes 20 twips further in, in the press-dependent
      // colours. It then appends the standard double ring in fixed colours, which do not change
      // when pressed.
      v = {{20, 20, w, 25, a},        {20, 20, 25, h, a},         {40, 40, w, 45, b},
           {40, 40, 45, h, b},        {w - 45, 20, w - 45, h, c}, {20, h - 45, w, h - 45, c},
           {w - 40, 0, w - 40, h, d}, {0, h - 40, w, h - 40, d}};
      doubleRing(v, kDarkGrey, kBlack, kLightGrey, kWhite);
      break;
    case 6:
      if (over) outer(v, tl, br);
      break;
    default:
      break;
  }
  return v;
}

QPoint twipsToPixel(int x, int y) { return QPoint(fmt::twipsToPixels(x), fmt::twipsToPixels(y)); }

QRect boxToPixels(const TwipBox& box) {
  const QPoint p1 = twipsToPixel(box.x1, box.y1);
  const QPoint p2 = twipsToPixel(box.x2, box.y2);
  // Taking min and max of both corners makes the rectangle valid whatever order the corners come
  // in.
  return QRect(QPoint(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y())),
               QPoint(std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y())));
}

std::vector<QPoint> focusDots(int x1, int y1, int x2, int y2) {
  std::vector<QPoint> dots;
  // Each edge steps 30 twips from the first corner, so the last dot lands on x2 or y2 only when
  // the span is a multiple of 30. Corner dots repeat, and an edge with x1 > x2 or y1 > y2 gets no
  // dots.
  for (int x = x1; x <= x2; x += 30) dots.emplace_back(x, y1);
  for (int x = x1; x <= x2; x += 30) dots.emplace_back(x, y2);
  for (int y = y1; y <= y2; y += 30) dots.emplace_back(x1, y);
  for (int y = y1; y <= y2; y += 30) dots.emplace_back(x2, y);
  return dots;
}

QRect focusRectTwips(double w, double h) {
  // The rectangle is inset 60 twips at the top left and 70 at the bottom right. For example, w
  // 1200 and h 450 give (60,60)-(1130,380).
  return QRect(QPoint(60, 60), QPoint(int(fmt::roundToInt(w - 70)), int(fmt::roundToInt(h - 70))));
}

QString accessKeyFrom(const QString& caption, const QString& current) {
  // Only the first "&" counts, and the key is the single character after it. "Sa&ve" gives "v",
  // and "&&x" gives "&".
  const qsizetype at = caption.indexOf(QLatin1Char('&'));
  if (at < 0) return current;
  if (at + 1 >= caption.size()) return QString();
  return caption.mid(at + 1, 1);
}

int clampAngle(int degrees) { return std::clamp(degrees, 0, 360); }
int clampSeconds(int seconds) { return std::clamp(seconds, 0, 60); }

bool fitsInt16(qint64 v) {
  // The accepted range is -32768 to 32767.
  return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
}

TipPlacement placeToolTip(const WinRect& workArea, double tppX, double tppY, QPoint pointer, double width,
                          double height) {
  // The edges use twips per pixel rounded to a whole number, while the pointer below uses the
  // unrounded value.
  const double rightEdge = double(workArea.right) * double(fmt::roundToInt(tppX));
  const double bottomEdge = double(workArea.bottom) * double(fmt::roundToInt(tppY));
  TipPlacement p;
  // The tip starts 30 pixels below the pointer and is centred on it. It is moved only when it
  // passes the bottom or right edge, never for the top or left. Example: tppY 15, work-area bottom
  // 768 and pointer y 700 give bottomEdge 11520 and top 10950. With height 900 the tip would reach
  // 11850, so top becomes 10620.
  p.top = double(pointer.y() + 30) * tppY;
  if (p.top + height > bottomEdge) p.top = bottomEdge - height;
  p.left = double(pointer.x()) * tppX - width / 2.0;
  if (p.left + width > rightEdge) p.left = rightEdge - width;
  return p;
}

}  // namespace vel::btn
