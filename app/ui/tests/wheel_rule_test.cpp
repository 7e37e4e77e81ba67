// The mouse wheel scrolls and never chooses: a control whose value the wheel
// changes takes a turn only while it holds the focus; without it the turn
// scrolls what holds it, and the field being edited keeps the focus.
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <functional>

namespace {

// A window test fixture with nothing added; each case below builds its own window.
class WheelRuleWindow : public testenv::WindowTest {};

TEST_F(WheelRuleWindow, ATurnOverAControlWithoutTheFocusScrollsAndChoosesNothing) {
  // Each control comes with a maker and a reader for the value a wheel turn would change, so one
  // loop checks them all alike.
  const struct {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(QWidget*)> value;
  } controls[] = {
      {"list",
       [] {
         auto* c = new QComboBox;
         c->addItems({"FIT FOR USE", "MISSING", "SCRAP"});
         return c;
       },
       [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
      {"spin box",
       [] {
         // The spin box and slider start at 50 of 0 to 99, and the tab bar on the middle of three
         // tabs, so a turn either way has room to move.
         auto* s = new QSpinBox;
         s->setRange(0, 99);
         s->setValue(50);
         return s;
       },
       [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
      {"slider",
       [] {
         auto* s = new QSlider(Qt::Horizontal);
         s->setRange(0, 99);
         s->setValue(50);
         return s;
       },
       [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
      {"tab bar",
       [] {
         auto* t = new QTabBar;
         t->addTab("Page 1");
         t->addTab("Page 2");
         t->addTab("Page 3");
         t->setCurrentIndex(1);
         return t;
       },
       [](QWidget* w) { return static_cast<QTabBar*>(w)->currentIndex(); }},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.name);
    // A fresh window for each control: the line edit on top holds the focus, and the control sits
    // inside a scroll area below it.
    QWidget window;
    window.resize(320, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* edited = new QLineEdit;
    edited->setObjectName("edited");
    layout->addWidget(edited);
    auto* area = new QScrollArea;
    layout->addWidget(area);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addSpacing(60);
    QWidget* control = c.make();
    control->setObjectName("control");
    column->addWidget(control);
    // Far taller than the 200-pixel window, so the area has a range to scroll through when the
    // turn passes to it.
    column->addSpacing(1200);
    area->setWidget(content);
    area->setWidgetResizable(true);
    edited->setFocus();
    ASSERT_TRUE(realinput::showActive(&window));
    ASSERT_EQ(realinput::focusedName(), "edited");
    // Read before any turn, then compared after each of the two turns.
    const int before = c.value(control);

    // Without the focus, the control's value must stay, the area must scroll, and the focus must
    // stay with the line edit.
    realinput::wheel(control, 1);
    EXPECT_EQ(c.value(control), before);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(realinput::focusedName(), "edited");

    // Holding the focus, the control takes the turn.
    area->verticalScrollBar()->setValue(0);
    // The focus may land on a child the control holds rather than on the control itself, so either
    // is accepted.
    control->setFocus(Qt::OtherFocusReason);
    QWidget* focus = realinput::focused();
    ASSERT_TRUE(focus == control || control->isAncestorOf(focus));
    realinput::wheel(control, 1);
    EXPECT_NE(c.value(control), before);
  }
}

}  // namespace
