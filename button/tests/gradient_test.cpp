// The gradient sweep: lines, colours and result of the worked areas, the
// colour blend, angle and colour stores, and the error path.
#include "app/ui/seams/ui_seam.h"
#include "app/ui/colors.h"
#include "button/gradient.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

using vel::Gradient;

namespace {

// Colours use the 0x00BBGGRR layout, so red sits in the low byte and blue in the third byte.
constexpr quint32 kRed = 0x000000FF;
constexpr quint32 kBlue = 0x00FF0000;

// Each test builds a fresh gradient from Color1 red to Color2 blue, so no setting stored by one
// test carries over into another.
Gradient redToBlue(float angle) {
  Gradient g;
  g.setAngle(angle);
  g.setColor1(kRed);
  g.setColor2(kBlue);
  return g;
}

TEST(Gradient, RedToBlueAt305On81By25) {
  const Gradient g = redToBlue(305);
  const Gradient::Sweep s = g.ComputeSweep(81, 25);
  ASSERT_EQ(s.lines.size(), 94u);
  EXPECT_EQ(s.points.size(), 188u);
  for (int k = 0; k < 94; ++k) {
    EXPECT_EQ(s.lines[size_t(k)].from, QPoint(-8, k)) << k;
    EXPECT_EQ(s.lines[size_t(k)].to, QPoint(88, k - 67)) << k;
  }
  const quint32 expected[] = {0x000000FF, 0x000300FC, 0x000500FA};
  for (int k = 0; k < 3; ++k) EXPECT_EQ(s.lines[size_t(k)].color, expected[k]) << k;
  EXPECT_EQ(s.lines[92].color, 0x00FA0005u);
  EXPECT_EQ(s.lines[93].color, 0x00FF0000u);
  EXPECT_EQ(s.result, 188);

  // Drawing uses a second gradient, so the check on Draw does not depend on the sweep computed
  // above.
  Gradient drawn = redToBlue(305);
  QImage img(81, 25, QImage::Format_RGB32);
  img.fill(Qt::white);
  EXPECT_TRUE(drawn.Draw(&img));
}

// At 0 and 180 degrees there are 83 vertical lines, one per column plus one beyond each side. At
// 90 and 270 there are 27 horizontal lines. Every line overshoots the area, for example y -46 to
// 70 on a face 25 high, so the lines cover it whole.
TEST(Gradient, TheFourMainAngles) {
  struct Case {
    float angle;
    size_t lines;
    QPoint firstFrom, firstTo, lastFrom, lastTo;
  } cases[] = {
      {0, 83, {0, 70}, {0, -46}, {82, 70}, {82, -46}},        // Color1 on the left
      {90, 27, {98, 25}, {-18, 25}, {98, -1}, {-18, -1}},     // Color1 at the bottom
      {180, 83, {81, -46}, {81, 70}, {-1, -46}, {-1, 70}},    // Color1 on the right
      {270, 27, {-18, 0}, {98, 0}, {-18, 26}, {98, 26}},      // Color1 at the top
  };
  for (const auto& c : cases) {
    const Gradient::Sweep s = redToBlue(c.angle).ComputeSweep(81, 25);
    ASSERT_EQ(s.lines.size(), c.lines) << c.angle;
    EXPECT_EQ(s.lines.front().from, c.firstFrom) << c.angle;
    EXPECT_EQ(s.lines.front().to, c.firstTo) << c.angle;
    EXPECT_EQ(s.lines.back().from, c.lastFrom) << c.angle;
    EXPECT_EQ(s.lines.back().to, c.lastTo) << c.angle;
    EXPECT_EQ(s.lines.front().color, kRed) << c.angle;
    EXPECT_EQ(s.lines.back().color, kBlue) << c.angle;
    EXPECT_EQ(s.result, int(2 * c.lines)) << c.angle;
  }
}

// The end point is left unpainted, so (0,1)-(5,1) paints x 0 to 4 only. With that rule, at angle 0
// each column x takes exactly the colour of line x.
TEST(Gradient, DrawsEachLineWithoutItsEndPoint) {
  QImage img(6, 3, QImage::Format_RGB32);
  img.fill(Qt::white);
  vel::drawLineEndExclusive(img, {0, 1}, {5, 1}, qRgb(255, 0, 0));
  for (int x = 0; x < 5; ++x) EXPECT_EQ(img.pixel(x, 1), qRgb(255, 0, 0)) << x;
  EXPECT_EQ(img.pixel(5, 1), qRgb(255, 255, 255));

  // Angle 0 on 81 x 25: column k is wholly colour k, the first column red.
  Gradient g = redToBlue(0);
  QImage area(81, 25, QImage::Format_RGB32);
  area.fill(Qt::white);
  ASSERT_TRUE(g.Draw(&area));
  const auto s = g.ComputeSweep(81, 25);
  for (int x : {0, 40, 80})
    for (int y : {0, 12, 24}) EXPECT_EQ(area.pixel(x, y), vel::rgbOf(s.lines[size_t(x)].color)) << x << "," << y;
  EXPECT_EQ(area.pixel(0, 0), qRgb(255, 0, 0));
}

// With 4 steps the entries sit at 0, 1/4 and 1/2 of the way, and the last entry is Color2 itself.
// A quarter of 255 is 63.75, which rounds to 0x40; 191.25 rounds to 0xBF. Any count below 3 yields
// only the two ends, and the middle entries lose the high byte.
TEST(Gradient, BlendColors) {
  std::vector<quint32> colours;
  EXPECT_EQ(Gradient::BlendColors(kRed, kBlue, 4, colours), 4);
  EXPECT_EQ(colours, (std::vector<quint32>{0x000000FF, 0x004000BF, 0x00800080, 0x00FF0000}));
  for (int steps : {0, 1, 2, -5}) {
    EXPECT_EQ(Gradient::BlendColors(kRed, kBlue, steps, colours), 2) << steps;
    EXPECT_EQ(colours, (std::vector<quint32>{kRed, kBlue})) << steps;
  }
  // The two ends are kept as given, high byte included.
  Gradient::BlendColors(0x12000001, 0x34000003, 3, colours);
  EXPECT_EQ(colours.front(), 0x12000001u);
  EXPECT_EQ(colours.back(), 0x34000003u);
  EXPECT_EQ(colours[1], 0x00000002u);  // 1 + 1 x 2/3 = 1.67 rounds to 2
}

// The defaults are an angle of 305 and Color1 0x00C0C0C0. Angles wrap into 0 to 360 and keep their
// fraction. A flagged colour with index 15 resolves to the system colour, while index 25 stays as
// given.
TEST(Gradient, StoresOfAngleAndColours) {
  Gradient g;
  EXPECT_EQ(g.Angle(), 305.0f);
  EXPECT_EQ(g.Color1(), 0x00C0C0C0u);
  const std::pair<float, float> angles[] = {{725, 5}, {-90, 270}, {360, 0}, {0, 0}, {359.5f, 359.5f}};
  for (auto [in, out] : angles) {
    g.setAngle(in);
    EXPECT_EQ(g.Angle(), out) << in;
  }
  g.setColor1(0x8000000F);
  EXPECT_EQ(g.Color1(), vel::sysColor(15));
  g.setColor2(0x80000019);  // index 25: kept as it is
  EXPECT_EQ(g.Color2(), 0x80000019u);
  EXPECT_EQ(Gradient::SafeDivide(1, 0), 0.0);
  EXPECT_EQ(Gradient::SafeDivide(-6, 4), -1.5);
}

// Because y grows downward on the screen, a 90-degree turn about (40,12) carries (50,12) to
// (40,2).
TEST(Gradient, RotatePointTurnsCounterClockwiseOnTheScreen) {
  vel::PointF32 p{50, 12};
  Gradient::RotatePoint({40, 12}, p, 90);
  EXPECT_NEAR(p.x, 40, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);  // up the screen
}

// The Fresh fixture gives every test an empty list of shown boxes.
class GradientErrors : public testenv::Fresh {};

// An area too thin or too flat fails quietly, leaving the pixels untouched and showing no box. A
// null image shows "Object required", and queueAnswer supplies the OK that the box waits for.
TEST_F(GradientErrors, TooSmallOrMissingArea) {
  Gradient g = redToBlue(305);
  QImage thin(1, 25, QImage::Format_RGB32);
  thin.fill(Qt::white);
  EXPECT_FALSE(g.Draw(&thin));
  EXPECT_EQ(thin.pixel(0, 0), qRgb(255, 255, 255));
  QImage flat(81, 1, QImage::Format_RGB32);
  EXPECT_FALSE(g.Draw(&flat));
  EXPECT_TRUE(vel::seam::shown().isEmpty());

  vel::seam::queueAnswer(vel::vbOK);
  EXPECT_FALSE(g.Draw(nullptr));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().prompt.toStdString(), "Object required");
  EXPECT_EQ(vel::seam::last().style, vel::vbExclamation);
}

// ComputeSweep throws for a width this large. DrawGradient catches the error, shows one Overflow
// box titled GradientRect and returns 0.
TEST_F(GradientErrors, AnErrorInTheSweepShowsOneBoxAndEndsIt) {
  // A horizontal segment of that length ends beyond the 32-bit range.
  Gradient g = redToBlue(90);
  EXPECT_THROW(g.ComputeSweep(2000000000, 2), vel::GradientError);
  QImage img(81, 25, QImage::Format_RGB32);
  vel::seam::queueAnswer(vel::vbOK);
  EXPECT_EQ(g.DrawGradient(img, 2000000000, 2), 0);
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().prompt.toStdString(), "Overflow");
  EXPECT_EQ(vel::seam::last().title.toStdString(), "GradientRect");
  EXPECT_EQ(vel::seam::last().style, vel::vbExclamation);
}

// When a failure string is passed, the message is written into it and the box is skipped.
TEST_F(GradientErrors, AFailureAskedForIsHandedBackNotShown) {
  // A button draws its face while painting: the failure comes back to it
  // and no box opens there.
  Gradient g = redToBlue(90);
  QImage img(81, 25, QImage::Format_RGB32);
  QString failure;
  EXPECT_EQ(g.DrawGradient(img, 2000000000, 2, &failure), 0);
  EXPECT_EQ(failure.toStdString(), "Overflow");
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

}  // namespace
