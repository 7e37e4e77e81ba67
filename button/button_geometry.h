// Geometry of the button face that needs no window: caption rectangles, border
// boxes, focus dots, the access key of a caption, the clamps of the numeric
// properties and the placement of the tool-tip popup.
#pragma once

#include "app/ui/colors.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace vel::btn {

// A rectangle as the platform's text function takes it: right and bottom are
// one past the last pixel.
struct WinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const WinRect&) const = default;
  QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
};

// Text format flags of the caption (left 0, centre 1, right 2, word break 16).
inline constexpr int kDtLeft = 0;
inline constexpr int kDtCenter = 1;
inline constexpr int kDtRight = 2;
inline constexpr int kDtWordBreak = 16;

// The format of a caption position 0..8 (16, 17 or 18), or nullopt for a
// position outside 0..8, which draws no caption.
std::optional<int> captionFormat(int captionAlign);

// The caption's rectangles in pixels of the face's client area.
struct CaptionLayout {
  WinRect text;
  WinRect shadow;
  std::optional<int> format;  // nullopt: no caption and no shadow drawn
};

// Lays out a caption of measured height g on a client area of r x b pixels.
CaptionLayout captionLayout(int r, int b, int g, int captionAlign, bool pressed, bool enabled);

// The text drawn for a caption: one space when the trimmed caption is empty.
QString captionToDraw(const QString& caption);

// One filled box between two corners in twips, in one colour (&H00BBGGRR&).
struct TwipBox {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  quint32 color = 0;
  bool operator==(const TwipBox&) const = default;
};

// Colours of the 3-D border styles 0 and 5.
inline constexpr quint32 kLightGrey = 0x00DEDFDE;
inline constexpr quint32 kDarkGrey = 0x00848284;

// The border boxes of a style on a face of w x h twips, in drawing order.
std::vector<TwipBox> borderBoxes(int style, int w, int h, bool pressed, bool over, quint32 highlight,
                                 quint32 shadow);

// The pixel rectangle a box covers: both corners converted to pixels (half to
// even) and everything between them inclusive.
QRect boxToPixels(const TwipBox& box);
// A point in twips as a pixel.
QPoint twipsToPixel(int x, int y);

// The dots of the focus rectangle (x1, y1)-(x2, y2) in twips: top edge, bottom
// edge, left edge, right edge, one every 30 twips from the first corner.
std::vector<QPoint> focusDots(int x1, int y1, int x2, int y2);

// The corners of the focus rectangle on a face of w x h twips.
QRect focusRectTwips(double w, double h);

// The access key after scanning a caption: the character after the first
// "&", empty when "&" ends the caption, and the current key when there is no
// "&" at all.
QString accessKeyFrom(const QString& caption, const QString& current);

// Clamps of BackColAngle (0..360) and ToolTipSeconds (0..60).
int clampAngle(int degrees);
int clampSeconds(int seconds);

// True when a value fits a signed 16-bit property.
bool fitsInt16(qint64 v);

// Placement of the tool-tip popup, in twips.
struct TipPlacement {
  double left = 0;
  double top = 0;
  bool operator==(const TipPlacement&) const = default;
};

// workArea: left, top, right, bottom of the desktop work area in pixels (right
// and bottom one past the last pixel); tppX / tppY the screen's twips per
// pixel; pointer in screen pixels; width and height of the tip in twips.
TipPlacement placeToolTip(const WinRect& workArea, double tppX, double tppY, QPoint pointer, double width,
                          double height);

}  // namespace vel::btn
