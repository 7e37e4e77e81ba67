// A push button's caption fitted to its width: shown whole, with a blank's
// room at each end of the button, at the default scale.
#include "app/ui/textfit.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

using namespace vel;

namespace {

class ButtonCaption : public testenv::WindowTest {};

// The room the button leaves its caption on each side, as it draws it
// (centred in its contents).
double spareAtEachEnd(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
  QString caption = button.text();
  caption.remove(QLatin1Char('&'));
  return (contents.width() - QFontMetricsF(button.font()).horizontalAdvance(caption)) / 2;
}

// Each button is as wide as its caption at the design size and a blank and
// a half in all, which the style's own margins partly take: such a caption
// is shown a little smaller, with a blank at each end. One with four blanks
// of room keeps its design size. (At the windows' usual 8 or 9 points a
// blank is hardly wider than what the style's margins leave anyway; the
// larger sizes show the blank itself.)
TEST_F(ButtonCaption, ACaptionKeepsABlankAtEachEnd) {
  struct Case {
    const char* caption;
    double points;        // the design size
    double blanksOfRoom;  // beside the caption, at the design size
    bool smaller;
  };
  const Case cases[] = {
      {"Recycle back to - INSTRUMENTS", 12, 1.5, true},
      {"&Save", 14, 1.5, true},
      {"Recycle back to - MASTERS", 12, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    QWidget window;
    window.resize(600, 100);
    auto* button = new QPushButton(QString::fromLatin1(c.caption), &window);
    button->setObjectName(QStringLiteral("cmdCaption"));
    QFont font = button->font();
    font.setPointSizeF(c.points);
    button->setFont(font);
    const QFont design = button->font();
    const QFontMetricsF metrics(design);
    button->resize(200, 30);
    QString caption = button->text();
    caption.remove(QLatin1Char('&'));
    // The button's width outside its contents, then the width that leaves
    // the caption the room asked for.
    QStyleOptionButton option;
    option.initFrom(button);
    const int outside =
        200 - button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    button->resize(outside + int(std::ceil(metrics.horizontalAdvance(caption) +
                                           c.blanksOfRoom * metrics.horizontalAdvance(QLatin1Char(' ')))),
                   30);
    ASSERT_TRUE(realinput::showActive(&window));
    fitButtonCaption(button);

    EXPECT_GE(spareAtEachEnd(*button), QFontMetricsF(button->font()).horizontalAdvance(QLatin1Char(' ')));
    EXPECT_EQ(button->font().pointSizeF() < design.pointSizeF(), c.smaller) << button->font().pointSizeF();
    EXPECT_GE(button->font().pointSizeF(), kLeastPoints);
  }
}

}  // namespace
