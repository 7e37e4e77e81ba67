#include "app/ui/input/leaving.h"

#include "app/ui/placement.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QWidget>

namespace vel {

namespace {

// How many leavings have been refused so far: a leaving is refused when the
// count moved while the focus was being taken from the field.
int refusals = 0;

// A control of the window that a user could reach now.
bool reachable(const QWidget* w, const QWidget* window) {
  return w && w->window() == window && w->isVisible() && w->isEnabled();
}

}  // namespace

LeaveFirst::LeaveFirst(QWidget* window, QWidget* park) : QObject(window), window_(window), park_(park) {
  setObjectName(QStringLiteral("leaveFirst"));
  qApp->installEventFilter(this);
}

LeaveFirst::~LeaveFirst() { qApp->removeEventFilter(this); }

LeaveFirst* LeaveFirst::of(const QWidget* window) {
  return window ? window->findChild<LeaveFirst*>(QStringLiteral("leaveFirst"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool LeaveFirst::leaveField(QWidget* command) {
  QWidget* focus = QApplication::focusWidget();
  // No field of this window is being edited.
  if (!focus || focus->window() != window_) return true;
  // A click on a control that takes the focus gives it the focus; a click on
  // any other (a tool button, a scroll bar) or a window shortcut leaves the
  // field for the parking control.
  QWidget* target = park_;
  if (reachable(command, window_) && command != window_ && (command->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
    target = command;
  if (!target || focus == target) return true;
  const int before = refusals;
  target->setFocus(Qt::OtherFocusReason);
  return refusals == before;
}

void LeaveFirst::guardScrollBar(QScrollBar* bar) {
  connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
    if (action == QAbstractSlider::SliderNoAction) return;
    QWidget* was = QApplication::focusWidget();
    // The bar moves once its action is over: put back, it does not move.
    if (!leaveField()) {
      bar->setSliderPosition(bar->value());
      return;
    }
    if (was && was != park_ && was != QApplication::focusWidget()) giveBack_ = was;
    if (bar->sliderPosition() == bar->value()) giveBack();  // at its end: no move comes
  });
  // After the window's own handler of the move.
  connect(bar, &QAbstractSlider::valueChanged, this, &LeaveFirst::giveBack);
}

void LeaveFirst::giveBack() {
  QWidget* w = giveBack_;
  giveBack_ = nullptr;
  if (!reachable(w, window_) || QApplication::focusWidget() != park_) return;
  if (auto* box = qobject_cast<QLineEdit*>(w)) box->setModified(false);
  w->setFocus(Qt::OtherFocusReason);
}

bool LeaveFirst::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::Shortcut) return false;
  // An access key or shortcut of this window: the shortcut's control (a
  // button's access key) or the control that owns the mnemonic.
  QWidget* command = nullptr;
  if (auto* shortcut = qobject_cast<QShortcut*>(watched)) command = qobject_cast<QWidget*>(shortcut->parent());
  else command = qobject_cast<QWidget*>(watched);
  if (!command || command->window() != window_) return false;
  // A refused leaving swallows the shortcut: its command does not run.
  return !leaveField(command == window_ ? nullptr : command);
}

bool leaveFieldOf(QWidget* window, QWidget* command) {
  LeaveFirst* rule = LeaveFirst::of(window);
  return !rule || rule->leaveField(command);
}

void refuseLeaving() { ++refusals; }

bool runWindowShortcut(QWidget* window, const QKeyEvent* key) {
  if (!window) return false;
  const QKeySequence pressed(key->keyCombination());
  for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
    auto* owner = qobject_cast<QWidget*>(shortcut->parent());
    if (!shortcut->isEnabled() || !shortcut->keys().contains(pressed)) continue;
    if (owner != window && !reachable(owner, window)) continue;
    if (leaveFieldOf(window, owner == window ? nullptr : owner)) emit shortcut->activated();
    return true;
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!reachable(button, window) || QKeySequence::mnemonic(button->text()) != pressed) continue;
    if (leaveFieldOf(window, button)) button->click();
    return true;
  }
  return false;
}

namespace {

class WindowKeysWhileDropped : public QObject {
 public:
  explicit WindowKeysWhileDropped(QComboBox* list) : QObject(list), list_(list) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool withAltOrCtrl = k->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !withAltOrCtrl) {
      // Tab moves on from the list, as it does with the list closed.
      list_->hidePopup();
      QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text(), k->isAutoRepeat());
      QCoreApplication::sendEvent(list_, &copy);
      return true;
    }
    const bool arrow = k->key() == Qt::Key_Up || k->key() == Qt::Key_Down;
    if (!withAltOrCtrl || arrow || keys::isModifierKey(k)) return false;
    list_->hidePopup();
    runWindowShortcut(list_->window(), k);
    return true;
  }

 private:
  QComboBox* list_;
};

}  // namespace

void passWindowKeysWhileDropped(QComboBox* list) {
  list->view()->installEventFilter(new WindowKeysWhileDropped(list));
}

}  // namespace vel
