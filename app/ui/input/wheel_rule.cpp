#include "app/ui/input/wheel_rule.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace vel {

namespace {

// The focus is in w, or in a part of it (an editable list's box).
bool holdsFocus(const QWidget* w) {
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == w || w->isAncestorOf(focus) || w->hasFocus());
}

QWidget* widgetOfWindow(const QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return top;
  return nullptr;
}

// The platform hands a turn to the window first; before it reaches the
// control under the pointer, a control there whose value the wheel changes
// loses the part of its focus policy that a wheel turn would give it the
// focus by.
void noWheelFocusUnder(const QWindow* window, const QWheelEvent* turn) {
  QWidget* top = widgetOfWindow(window);
  if (!top) return;
  constexpr int kByWheel = int(Qt::WheelFocus) & ~int(Qt::StrongFocus);
  for (QWidget* w = top->childAt(turn->position().toPoint()); w && w != top; w = w->parentWidget()) {
    const int policy = int(w->focusPolicy());
    if (wheelChangesValue(w) && (policy & kByWheel)) w->setFocusPolicy(Qt::FocusPolicy(policy & ~kByWheel));
  }
}

class WheelRule : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Wheel) return false;
    if (auto* window = qobject_cast<QWindow*>(watched)) {
      noWheelFocusUnder(window, static_cast<QWheelEvent*>(e));
      return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !wheelChangesValue(w) || holdsFocus(w)) return false;
    // Left unaccepted: the application offers the turn to the control's
    // parent, and on up to the window.
    e->ignore();
    return true;
  }
};

}  // namespace

bool wheelChangesValue(const QWidget* w) {
  if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w))
    return true;
  return qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w);
}

void installWheelRule() {
  static QPointer<WheelRule> rule;
  if (rule) return;
  rule = new WheelRule(qApp);
  qApp->installEventFilter(rule);
}

}  // namespace vel
