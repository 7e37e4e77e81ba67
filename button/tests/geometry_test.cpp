// Caption rectangles, border boxes, focus dots, access keys, clamps and the
// tool-tip placement, computed without a window.
#include "button/button_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vel::btn {
void PrintTo(const WinRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
void PrintTo(const TwipBox& b, std::ostream* os) {
  *os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ") &H" << std::hex << b.color << std::dec;
}
}  // namespace vel::btn

using namespace vel::btn;
using vel::kBlack;
using vel::kWhite;

namespace {

struct CaptionCase {
  const char* what;
  int r, b, g, align;
  bool pressed, enabled;
  WinRect text, shadow;
};

TEST(CaptionLayout, RectanglesOfTheFace) {
  const CaptionCase cases[] = {
      {"81x25 middle", 81, 25, 13, 4, false, true, {3, 6, 78, 22}, {5, 8, 80, 24}},
      {"81x25 middle pressed", 81, 25, 13, 4, true, true, {4, 7, 79, 23}, {5, 8, 80, 24}},
      // (21 - 3 - 13) / 2 + 3 = 5.5 goes to 6; pressed 6.5 goes to 6 as well;
      // the shadow's (23 - 5 - 13) / 2 + 5 = 7.5 goes to 8.
      {"81x24 half to even", 81, 24, 13, 4, false, true, {3, 6, 78, 21}, {5, 8, 80, 23}},
      {"81x24 half to even pressed", 81, 24, 13, 4, true, true, {4, 6, 79, 22}, {5, 8, 80, 23}},
      {"bottom row", 81, 25, 13, 7, false, true, {3, 9, 78, 22}, {5, 11, 80, 24}},
      {"bottom row pressed", 81, 25, 13, 7, true, true, {4, 10, 79, 23}, {5, 11, 80, 24}},
      {"top row", 81, 25, 13, 1, false, true, {3, 3, 78, 22}, {5, 5, 80, 24}},
      {"disabled emboss", 81, 25, 13, 0, false, false, {3, 3, 78, 22}, {4, 4, 79, 23}},
      {"outside 0..8 places nothing", 81, 25, 13, 9, false, true, {3, 3, 78, 22}, {5, 5, 80, 24}},
  };
  for (const auto& c : cases) {
    const CaptionLayout l = captionLayout(c.r, c.b, c.g, c.align, c.pressed, c.enabled);
    EXPECT_EQ(l.text, c.text) << c.what;
    EXPECT_EQ(l.shadow, c.shadow) << c.what;
  }
}

TEST(CaptionLayout, FormatsByPosition) {
  const int expected[] = {16, 17, 18, 16, 17, 18, 16, 17, 18};
  for (int a = 0; a <= 8; ++a) EXPECT_EQ(captionFormat(a), expected[a]) << a;
  EXPECT_FALSE(captionFormat(9));
  EXPECT_FALSE(captionFormat(-1));
  EXPECT_FALSE(captionLayout(81, 25, 13, -1, false, true).format);
}

TEST(CaptionLayout, BlankCaptionDrawsOneSpace) {
  EXPECT_EQ(captionToDraw(QString()), QStringLiteral(" "));
  EXPECT_EQ(captionToDraw(QStringLiteral("   ")), QStringLiteral(" "));
  EXPECT_EQ(captionToDraw(QStringLiteral(" Save ")), QStringLiteral(" Save "));
}

constexpr quint32 HL = 0x00112233;  // BorderHighlight
constexpr quint32 SH = 0x00445566;  // BorderShadow

TEST(BorderBoxes, SingleBoxesSwapWhilePressed) {
  const int W = 1215, H = 375;
  const std::vector<TwipBox> raised = {
      {0, 0, W, 5, HL}, {0, 0, 5, H, HL}, {W - 20, 0, W - 20, H, SH}, {0, H - 20, W, H - 20, SH}};
  const std::vector<TwipBox> sunk = {
      {0, 0, W, 5, SH}, {0, 0, 5, H, SH}, {W - 20, 0, W - 20, H, HL}, {0, H - 20, W, H - 20, HL}};
  EXPECT_EQ(borderBoxes(3, W, H, false, false, HL, SH), raised);
  EXPECT_EQ(borderBoxes(3, W, H, true, false, HL, SH), sunk);
  // Style 6 draws the style 3 boxes only under the pointer.
  EXPECT_TRUE(borderBoxes(6, W, H, false, false, HL, SH).empty());
  EXPECT_EQ(borderBoxes(6, W, H, false, true, HL, SH), raised);
  EXPECT_EQ(borderBoxes(6, W, H, true, true, HL, SH), sunk);
  // Style 2 is one colour all round.
  for (const TwipBox& b : borderBoxes(2, W, H, false, false, HL, SH)) EXPECT_EQ(b.color, HL);
  for (const TwipBox& b : borderBoxes(2, W, H, true, false, HL, SH)) EXPECT_EQ(b.color, SH);
  for (int none : {1, 7, -1}) EXPECT_TRUE(borderBoxes(none, W, H, false, true, HL, SH).empty()) << none;
}

TEST(BorderBoxes, DoubleStyles) {
  const int W = 1215, H = 375;
  auto ring = [&](quint32 o1, quint32 i1, quint32 i2, quint32 o2) {
    return std::vector<TwipBox>{{0, 0, W, 5, o1},          {0, 0, 5, H, o1},          {10, 10, W, 15, i1},
                                {10, 10, 15, H, i1},       {W - 25, 10, W - 25, H, i2}, {10, H - 25, W, H - 25, i2},
                                {W - 20, 0, W - 20, H, o2}, {0, H - 20, W, H - 20, o2}};
  };
  EXPECT_EQ(borderBoxes(0, W, H, false, false, HL, SH), ring(kWhite, kLightGrey, kDarkGrey, kBlack));
  EXPECT_EQ(borderBoxes(0, W, H, true, false, HL, SH), ring(kDarkGrey, kBlack, kLightGrey, kWhite));
  EXPECT_EQ(borderBoxes(4, W, H, false, false, HL, SH), ring(HL, HL, SH, SH));
  EXPECT_EQ(borderBoxes(4, W, H, true, false, HL, SH), ring(SH, SH, HL, HL));

  // Style 5: a bevel 20 and 40 twips in, then a frame that always looks sunk.
  std::vector<TwipBox> five = {{20, 20, W, 25, kWhite},          {20, 20, 25, H, kWhite},
                               {40, 40, W, 45, kLightGrey},      {40, 40, 45, H, kLightGrey},
                               {W - 45, 20, W - 45, H, kDarkGrey}, {20, H - 45, W, H - 45, kDarkGrey},
                               {W - 40, 0, W - 40, H, kBlack},   {0, H - 40, W, H - 40, kBlack}};
  const auto frame = ring(kDarkGrey, kBlack, kLightGrey, kWhite);
  five.insert(five.end(), frame.begin(), frame.end());
  EXPECT_EQ(borderBoxes(5, W, H, false, false, HL, SH), five);
  const auto pressed = borderBoxes(5, W, H, true, false, HL, SH);
  ASSERT_EQ(pressed.size(), 16u);
  EXPECT_EQ(pressed[0].color, kDarkGrey);
  EXPECT_EQ(pressed[6].color, kWhite);
  EXPECT_EQ(std::vector<TwipBox>(pressed.begin() + 8, pressed.end()), frame);
}

TEST(BorderBoxes, EachBoxIsOnePixelWide) {
  // On an 81 x 25 pixel face the outer right and bottom edges land on the
  // last pixel and the inner ones just inside.
  EXPECT_EQ(boxToPixels({1195, 0, 1195, 375, 0}), QRect(QPoint(80, 0), QPoint(80, 25)));
  EXPECT_EQ(boxToPixels({1190, 10, 1190, 375, 0}), QRect(QPoint(79, 1), QPoint(79, 25)));
  EXPECT_EQ(boxToPixels({0, 0, 1215, 5, 0}), QRect(QPoint(0, 0), QPoint(81, 0)));
  EXPECT_EQ(boxToPixels({10, 10, 1215, 15, 0}), QRect(QPoint(1, 1), QPoint(81, 1)));
  EXPECT_EQ(boxToPixels({0, 355, 1215, 355, 0}), QRect(QPoint(0, 24), QPoint(81, 24)));
}

TEST(FocusDots, DottedRectangleOfA1215By375Face) {
  const QRect corners = focusRectTwips(1215, 375);
  EXPECT_EQ(corners.topLeft(), QPoint(60, 60));
  EXPECT_EQ(corners.bottomRight(), QPoint(1145, 305));
  const auto dots = focusDots(60, 60, 1145, 305);
  ASSERT_EQ(dots.size(), 37u + 37u + 9u + 9u);
  for (int k = 0; k < 37; ++k) {
    EXPECT_EQ(dots[size_t(k)], QPoint(60 + 30 * k, 60));
    EXPECT_EQ(dots[size_t(37 + k)], QPoint(60 + 30 * k, 305));
  }
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(dots[size_t(74 + k)], QPoint(60, 60 + 30 * k));
    EXPECT_EQ(dots[size_t(83 + k)], QPoint(1145, 60 + 30 * k));
  }
  EXPECT_EQ(dots[36], QPoint(1140, 60));
  EXPECT_EQ(dots.back(), QPoint(1145, 300));
  EXPECT_EQ(std::count(dots.begin(), dots.end(), QPoint(1145, 305)), 0);
  // Reversed corners draw nothing on those edges.
  EXPECT_TRUE(focusDots(100, 100, 50, 40).empty());
  // Faces with a fractional size round each corner half to even.
  EXPECT_EQ(focusRectTwips(1215.5, 376.5).bottomRight(), QPoint(1146, 306));
}

TEST(AccessKey, FromTheCaption) {
  struct Case {
    const char* caption;
    const char* before;
    const char* after;
  } cases[] = {
      {"&Save", "", "S"},
      {"Clear the &Grid", "", "G"},
      {"&Print", "X", "P"},
      {"Print", "P", "P"},  // no "&": the key stays
      {"Save&", "S", ""},   // "&" last: no key
      {"A&B&C", "", "B"},   // the first "&" counts
      {"", "Q", "Q"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(accessKeyFrom(QString::fromLatin1(c.caption), QString::fromLatin1(c.before)),
              QString::fromLatin1(c.after))
        << c.caption;
}

TEST(Clamps, AngleAndSeconds) {
  EXPECT_EQ(clampAngle(400), 360);
  EXPECT_EQ(clampAngle(-5), 0);
  EXPECT_EQ(clampAngle(305), 305);
  EXPECT_EQ(clampSeconds(75), 60);
  EXPECT_EQ(clampSeconds(-1), 0);
  EXPECT_EQ(clampSeconds(10), 10);
  EXPECT_TRUE(fitsInt16(-32768));
  EXPECT_TRUE(fitsInt16(32767));
  EXPECT_FALSE(fitsInt16(32768));
  EXPECT_FALSE(fitsInt16(-32769));
}

TEST(ToolTipPlacement, NearTheEdgesOfTheWorkArea) {
  const WinRect work{0, 0, 800, 570};  // 12000 x 8550 twips
  const double w = 1500, h = 300;
  // Centred on the pointer, 30 pixels below it.
  EXPECT_EQ(placeToolTip(work, 15, 15, {400, 300}, w, h), (TipPlacement{5250, 4950}));
  // Near the bottom right corner it ends on the work area's edges.
  EXPECT_EQ(placeToolTip(work, 15, 15, {795, 560}, w, h), (TipPlacement{12000 - w, 8550 - h}));
  // Exactly fitting stays.
  EXPECT_EQ(placeToolTip(work, 15, 15, {750, 520}, w, h), (TipPlacement{10500, 8250}));
  // Near the left edge it stays centred and passes the edge.
  EXPECT_EQ(placeToolTip(work, 15, 15, {5, 100}, w, h), (TipPlacement{75 - 750, 1950}));
  // The edges use the rounded twips per pixel, the position the exact one.
  EXPECT_EQ(placeToolTip(work, 15.4, 15.4, {100, 100}, w, h), (TipPlacement{1540 - 750, 130 * 15.4}));
}

}  // namespace
