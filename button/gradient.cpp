/*
 * Fills an image with a linear gradient by sweeping a rotated straight segment across it one pixel
 * per step. The setters normalise the angle and resolve system colours. Draw checks the image and
 * calls DrawGradient, which runs ComputeSweep and draws each resulting line with
 * drawLineEndExclusive. ComputeSweep builds the segment, picks a sweep direction from the angle
 * and the segment's slope, and steps until it leaves the area. BlendColors then gives every line
 * its colour. An overflow or the point limit is thrown as GradientError and reported once, either
 * in a message box or through the failure text.
 */
#include "button/gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "app/ui/seams/ui_seam.h"
#include "app/ui/colors.h"

namespace vel {

namespace {

// Int: rounded down towards minus infinity.
double intOf(double v) { return std::floor(v); }

// Brings an angle into 0 up to 360.
float normalise(double a) { return float(a - intOf(intOf(a / 360.0) * 360.0)); }

// Rounds half to even into a 32-bit integer, as the platform's conversion of
// a floating value to a long does; overflows as it does.
int toLong(double v) {
  // With the default rounding mode, nearbyint rounds half to even. The check is written as a
  // negation so that NaN also throws.
  const double r = std::nearbyint(v);
  if (!(r >= double(std::numeric_limits<int>::min()) && r <= double(std::numeric_limits<int>::max())))
    throw GradientError{6, QStringLiteral("Overflow")};
  return int(r);
}

// More points than any drawable surface needs: the sweep of a runaway area
// stops here instead of taking all memory.
constexpr size_t kMaxPoints = size_t(1) << 24;

quint32 resolve(quint32 lData) {
  // Only a value with the high bit set and an index of 24 or less goes through sysColor; for
  // example, 0x80000005 becomes the resolved colour of index 5. Every other value is stored
  // unchanged.
  if ((lData & 0x80000000u) && (lData & 0x7FFFFFFFu) <= 24) return sysColor(int(lData & 0x7FFFFFFFu));
  return lData;
}

}  // namespace

void Gradient::setColor1(quint32 lData) { color1_ = resolve(lData); }
void Gradient::setColor2(quint32 lData) { color2_ = resolve(lData); }
// normalise subtracts whole turns, using floor so negative angles work too: -30 becomes 330 and
// 725 becomes 5.
void Gradient::setAngle(float fData) { angle_ = normalise(double(fData)); }

double Gradient::SafeDivide(double a, double b) { return b == 0 ? 0.0 : a / b; }

void Gradient::RotatePoint(const PointF32& c, PointF32& p, float t) {
  // Multiplying by this factor turns degrees into radians, and the single-precision stores round
  // at each step.
  const float r = float(double(t) * 0.017453292519943278);
  const float dx = float(double(p.x) - double(c.x));
  const float dy = float(double(p.y) - double(c.y));
  const double s = std::sin(double(r));
  const double co = std::cos(double(r));
  p.x = float(double(dy) * s + double(dx) * co + double(c.x));
  p.y = float(double(dy) * co - double(dx) * s + double(c.y));
}

int Gradient::BlendColors(quint32 lColor1, quint32 lColor2, int lSteps,
                             std::vector<quint32>& laRetColors) {
  // n is at least 2, so both ends exist. The step is one n-th of the difference, so the last blend
  // stops short of lColor2. For red going from 0 to 100 with n 4, the step is 25 and the entries
  // are 0, 25, 50 and 100.
  const int n = std::max(lSteps, 2);
  const int r1 = int(lColor1 & 0xFF), g1 = int((lColor1 >> 8) & 0xFF), b1 = int((lColor1 >> 16) & 0xFF);
  const int r2 = int(lColor2 & 0xFF), g2 = int((lColor2 >> 8) & 0xFF), b2 = int((lColor2 >> 16) & 0xFF);
  const float fn = float(n);
  const float sR = float(SafeDivide(double(float(r2 - r1)), double(fn)));
  const float sG = float(SafeDivide(double(float(g2 - g1)), double(fn)));
  const float sB = float(SafeDivide(double(float(b2 - b1)), double(fn)));
  laRetColors.assign(size_t(n), 0);
  laRetColors[0] = lColor1;
  laRetColors[size_t(n - 1)] = lColor2;
  for (int i = 1; i <= n - 2; ++i) {
    const double fi = double(float(i));
    const long long r = std::llround(std::nearbyint(fi * double(sR) + r1));
    const long long g = std::llround(std::nearbyint(fi * double(sG) + g1));
    const long long b = std::llround(std::nearbyint(fi * double(sB) + b1));
    // The channels are packed back as &H00BBGGRR: red is the low byte and blue the third.
    laRetColors[size_t(i)] = quint32(g * 256 + r + b * 65536);
  }
  return n;
}

Gradient::Sweep Gradient::ComputeSweep(int w, int h) const {
  // The segment: horizontal, centred, 2 pixels longer than the diagonal of a
  // square on the longer side.
  const PointF32 c{float(intOf(double(w) / 2.0)), float(intOf(double(h) / 2.0))};
  const double m = w > h ? double(w) : double(h);
  // Half the diagonal of an m x m square plus one pixel on each side keeps the segment long enough
  // to cover the whole area at any angle. For w 100 and h 40, m is 100 and half is about 71.71.
  const float half = float((std::sqrt(m * m + m * m) + 2.0) / 2.0);
  PointF32 e0{float(double(c.x) - double(half)), c.y};
  PointF32 e1{float(double(half) + double(c.x)), c.y};

  // Adding 90 degrees sets the segment across the gradient's direction, so each line joins points
  // of equal colour.
  const float turn = normalise(double(angle_) + 90.0);
  RotatePoint(c, e0, turn);
  RotatePoint(c, e1, turn);
  const float dX = float(std::fabs(double(e0.x) - double(e1.x)));
  const float dY = float(std::fabs(double(e0.y) - double(e1.y)));

  // Where the sweep starts and which way it goes.
  enum class Dir { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  // A segment that is more vertical than horizontal is swept sideways, and otherwise up or down.
  // The quadrant of the angle picks which way.
  const bool steep = dY >= dX;
  Dir dir;
  if (angle_ <= 90.0f)
    dir = steep ? Dir::LeftToRight : Dir::BottomToTop;
  else if (angle_ <= 180.0f)
    dir = steep ? Dir::RightToLeft : Dir::BottomToTop;
  else if (angle_ <= 270.0f)
    dir = steep ? Dir::RightToLeft : Dir::TopToBottom;
  else
    dir = steep ? Dir::LeftToRight : Dir::TopToBottom;

  float offX = 0, offY = 0;
  int stepX = 0, stepY = 0;
  switch (dir) {
    case Dir::LeftToRight:
      // Each offset shifts the segment just outside its starting edge. For LeftToRight, the
      // rightmost end lands at x 0.
      offX = float(-double(std::max(e0.x, e1.x)));
      stepX = 1;
      break;
    case Dir::RightToLeft:
      offX = float(double(w) - double(std::min(e0.x, e1.x)));
      stepX = -1;
      break;
    case Dir::BottomToTop:
      offY = float(double(h) - double(std::min(e0.y, e1.y)));
      stepY = -1;
      break;
    case Dir::TopToBottom:
      offY = float(-double(std::max(e0.y, e1.y)));
      stepY = 1;
      break;
  }
  auto beyond = [&](const QPoint& p) {
    switch (dir) {
      case Dir::LeftToRight:
        return p.x() > w;
      case Dir::RightToLeft:
        return p.x() < 0;
      case Dir::BottomToTop:
        return p.y() < 0;
      case Dir::TopToBottom:
        return p.y() > h;
    }
    return true;
  };

  Sweep s;
  s.points.reserve(1000);
  // Points alternate between line starts and line ends. Each new point is the one two places back
  // moved by one step, so every line is the previous line shifted by one pixel.
  s.points.emplace_back(toLong(double(offX) + double(e0.x)), toLong(double(offY) + double(e0.y)));
  s.points.emplace_back(toLong(double(offX) + double(e1.x)), toLong(double(offY) + double(e1.y)));
  bool done = false;
  while (!done) {
    // This limit turns an endless or huge sweep into error 7 instead of taking all memory.
    if (s.points.size() >= kMaxPoints) throw GradientError{7, QStringLiteral("Out of memory")};
    const QPoint prev = s.points[s.points.size() - 2];
    s.points.emplace_back(prev.x() + stepX, prev.y() + stepY);
    const size_t i = s.points.size();
    // The two newest points are either one line's ends or the end of one line and the start of the
    // next. The sweep stops once both are past the far edge.
    done = beyond(s.points[i - 1]) && beyond(s.points[i - 2]);
  }

  const int count = int(s.points.size());
  std::vector<quint32> colours;
  // The colour count is count / 2 rounded half to even, which is never less than the number of
  // lines. For example, 7 points give 4 colours and 3 lines, and 8 points give 4 of each.
  BlendColors(color1_, color2_, int(std::nearbyint(double(count) / 2.0)), colours);
  int j = 0;
  for (; j <= count - 2; j += 2)
    s.lines.push_back(Line{s.points[size_t(j)], s.points[size_t(j + 1)], colours[size_t(j / 2)]});
  // For example, 8 points leave j at 8 and 7 points leave it at 6.
  s.result = j;
  return s;
}

int Gradient::DrawGradient(QImage& dc, int w, int h, QString* failure) const {
  QString description;
  try {
    const Sweep s = ComputeSweep(w, h);
    for (const Line& line : s.lines) drawLineEndExclusive(dc, line.from, line.to, rgbOf(line.color));
    return s.result;
  } catch (const GradientError& e) {
    description = e.description;
  } catch (const std::bad_alloc&) {
    description = QStringLiteral("Out of memory");
  }
  // One box and the sweep ends: repeating the failing step would only bring
  // the same box back.
  if (failure)
    *failure = description;
  else
    MsgBox(description, vbExclamation, QStringLiteral("GradientRect"));
  return 0;
}

bool Gradient::Draw(QImage* picObj, QString* failure) {
  // A missing image shows "Object required" even when failure is given.
  if (!picObj) {
    MsgBox(QStringLiteral("Object required"), vbExclamation);
    return false;
  }
  const int w = picObj->width();
  const int h = picObj->height();
  if (w <= 1 || h <= 1) return false;
  // A finished sweep always has at least two points, so it returns a positive j. Only an error
  // returns 0.
  return DrawGradient(*picObj, w, h, failure) > 0;
}

void drawLineEndExclusive(QImage& img, QPoint a, QPoint b, QRgb color) {
  const int dx = std::abs(b.x() - a.x());
  const int dy = -std::abs(b.y() - a.y());
  const int sx = a.x() < b.x() ? 1 : -1;
  const int sy = a.y() < b.y() ? 1 : -1;
  int err = dx + dy;
  int x = a.x();
  int y = a.y();
  const QRect bounds = img.rect();
  // This is Bresenham's walk. It stops on reaching b before plotting it, so the end pixel is left
  // out and a == b draws nothing. Each pixel is checked against the image because the sweep starts
  // and ends outside it.
  while (x != b.x() || y != b.y()) {
    if (bounds.contains(x, y)) img.setPixel(x, y, color);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace vel
