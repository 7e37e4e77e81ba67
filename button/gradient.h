// GradientRect: the linear gradient fill of the button's background. A
// straight line is swept across the area one pixel at a time and every
// position is drawn in its own colour, blending from Color1 to Color2. The
// arithmetic keeps the single-precision stores of the original routine, so
// that the lines land on the same pixels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace vel {

// A point of two single-precision coordinates.
struct PointF32 {
  float x = 0;
  float y = 0;
};

// A trapped error of the sweep (6 overflow, 7 out of memory).
struct GradientError {
  int number = 0;
  QString description;
};

class Gradient {
 public:
  Gradient() = default;

  quint32 Color1() const { return color1_; }
  // Stores the colour; a system colour with index 0..24 is stored resolved.
  void setColor1(quint32 lData);
  quint32 Color2() const { return color2_; }
  void setColor2(quint32 lData);
  float Angle() const { return angle_; }
  // Stores the angle brought into 0 up to (not including) 360.
  void setAngle(float fData);

  // Fills the whole image with the gradient. False when the image is missing
  // (after an error box) or smaller than 2 x 2 pixels, or nothing was drawn.
  // With failure given, an error of the sweep is handed back there instead
  // of shown, for a caller that draws while painting and shows it after.
  bool Draw(QImage* picObj, QString* failure = nullptr);

  // Fills laRetColors with n = max(lSteps, 2) colours: lColor1, n - 2 blends
  // in steps of one n-th of the difference, and lColor2; returns n.
  static int BlendColors(quint32 lColor1, quint32 lColor2, int lSteps, std::vector<quint32>& laRetColors);
  // Turns p about c by t degrees (counter-clockwise on the screen).
  static void RotatePoint(const PointF32& c, PointF32& p, float t);
  // a / b, or 0 when b is 0.
  static double SafeDivide(double a, double b);

  // One line of the sweep: from `from` up to (not including) `to`.
  struct Line {
    QPoint from;
    QPoint to;
    quint32 color = 0;
  };
  // The whole sweep over a w x h area: every point written (line k is points
  // 2k and 2k + 1; an odd count ends with a lone start point), the lines with
  // their colours, and the result (the first even index not drawn).
  struct Sweep {
    std::vector<QPoint> points;
    std::vector<Line> lines;
    int result = 0;
  };
  // Throws GradientError when a coordinate overflows or the area is too big.
  Sweep ComputeSweep(int w, int h) const;

  // Draws the sweep on dc; the result, or 0 after an error box titled
  // "GradientRect" (or, with failure given, with the error's text there). An
  // error ends the sweep.
  int DrawGradient(QImage& dc, int w, int h, QString* failure = nullptr) const;

 private:
  quint32 color1_ = 0x00C0C0C0;
  quint32 color2_ = 0x00C0C0C0;
  float angle_ = 305.0f;
};

// Draws a one-pixel line from a up to but not including b, as the platform's
// line drawing does; pixels outside the image are skipped.
void drawLineEndExclusive(QImage& img, QPoint a, QPoint b, QRgb color);

}  // namespace vel
