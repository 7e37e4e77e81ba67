/*
 * Keeps top-level windows on their screen, turns Qt key events into the numeric key codes and
 * shift states the key handlers test, moves the focus on at Enter, gives windows their frame flags
 * and stretches windows laid out in twips. keepOnScreen() moves a window at once and installs one
 * OnScreen filter per window, which repeats the move as the window is shown, moved, resized or
 * activated; every move goes through moveOnScreen() and positionOnScreen(). enterMovesOn()
 * installs a filter whose Enter release calls focusNext(), which walks the focus chain in a queued
 * call. setWindowFrame() sets the flags from windowFlagsFor() and, for a window without a minimise
 * box, installs FrameKeeper.
 */
#include "app/ui/placement.h"

#include <QKeyEvent>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vel {

// Example: a frame at left 900 and 200 wide (right 1099) on an area whose right is 1023 moves left
// by 76 to x 824. The max() with the area's left edge wins over that for a frame wider than the
// area.
QPoint positionOnScreen(const QRect& frame, const QRect& available) {
  int x = frame.left(), y = frame.top();
  if (frame.right() > available.right()) x -= frame.right() - available.right();
  if (frame.bottom() > available.bottom()) y -= frame.bottom() - available.bottom();
  return {std::max(x, available.left()), std::max(y, available.top())};
}

namespace {

// A window with no screen is left where it is.
void moveOnScreen(QWidget* w) {
  const QScreen* screen = w->screen();
  if (!screen) return;
  const QRect frame = w->frameGeometry();
  const QPoint to = positionOnScreen(frame, screen->availableGeometry());
  // Shifts pos() by exactly the frame's offset. The equality test matters: the Move this causes
  // comes back through OnScreen, finds the frame inside the area and stops there.
  if (to != frame.topLeft()) w->move(w->pos() + (to - frame.topLeft()));
}

// Moves the window again when it is shown (and once more when the events
// of its showing have run: the platform puts the frame around it then), when
// it moves or grows, and when it is activated, by which time the window
// manager has decorated it.
class OnScreen : public QObject {
 public:
  // Parented to the window, so the filter is deleted with it.
  explicit OnScreen(QWidget* w) : QObject(w), w_(w) { w->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    // Events of other objects and of a hidden window pass untouched.
    if (o != w_ || !w_->isVisible()) return QObject::eventFilter(o, e);
    switch (e->type()) {
      case QEvent::Show:
        // Uses the filter as the timer's context, so the call is dropped if the filter is gone;
        // visibility is checked again because the window may be hidden by then.
        QTimer::singleShot(0, this, [this] {
          if (w_->isVisible()) moveOnScreen(w_);
        });
        // A Show also moves the window at once, as the following cases do.
        [[fallthrough]];
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate: moveOnScreen(w_); break;
      default: break;
    }
    // Never consumes an event; the window still gets each one.
    return QObject::eventFilter(o, e);
  }

 private:
  QWidget* w_;
};

}  // namespace

void keepOnScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  moveOnScreen(window);
  // Repeated calls still move the window, but the property keeps a second OnScreen filter from
  // being installed.
  if (window->property("keptOnScreen").toBool()) return;
  window->setProperty("keptOnScreen", true);
  new OnScreen(window);
}

namespace keys {

int keyCode(const QKeyEvent* e) {
  const int k = e->key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;          // 65..90
  // Keypad digits map to 96 to 105 (keypad 5 gives 101); top-row digits keep their Qt value (5
  // gives 53).
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return (e->modifiers() & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : k;
  switch (k) {
    case Qt::Key_Backspace: return kBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnter;
    case Qt::Key_Shift: return kShift;
    case Qt::Key_Control: return kControl;
    case Qt::Key_Escape: return kEscape;
    case Qt::Key_Left: return kLeft;
    case Qt::Key_Up: return kUp;
    case Qt::Key_Right: return kRight;
    case Qt::Key_Down: return kDown;
    case Qt::Key_Delete: return kDelete;
    case Qt::Key_Period:
    case Qt::Key_Comma:
      if (e->modifiers() & Qt::KeypadModifier) return kDecimal;
      // A comma off the keypad gives 188; on the keypad it gives kDecimal, like the keypad point.
      return k == Qt::Key_Period ? kPeriod : 188;
    case Qt::Key_Minus: return (e->modifiers() & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Slash: return (e->modifiers() & Qt::KeypadModifier) ? 111 : 191;
  }
  return 0;
}

int shiftState(const QKeyEvent* e) {
  const Qt::KeyboardModifiers m = e->modifiers();
  // Bits combine: Ctrl+Shift gives 1 | 2 = 3.
  return ((m & Qt::ShiftModifier) ? kShiftMask : 0) | ((m & Qt::ControlModifier) ? kCtrlMask : 0) |
         ((m & Qt::AltModifier) ? kAltMask : 0);
}

bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Only the first character of the event's text is tested.
bool isTyping(const QKeyEvent* e) { return !e->text().isEmpty() && e->text().at(0).isPrint(); }

bool isModifierKey(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return true;
    default: return false;
  }
}

}  // namespace keys

namespace {

// Disabled, hidden, proxied and non-Tab controls, and those of other windows, are skipped.
bool takesTabFocus(QWidget* w, QWidget* window) {
  return w->window() == window && w->isEnabled() && w->isVisibleTo(window) && !w->focusProxy() &&
         (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

class EnterMovesOn : public QObject {
 public:
  EnterMovesOn(QWidget* control, bool passEnter) : QObject(control), passEnter_(passEnter) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (keys::isEnter(k)) {
        // The release is always swallowed. Auto-repeat releases are ignored, so holding Enter
        // moves the focus once, at the real release.
        if (e->type() == QEvent::KeyRelease) {
          if (!k->isAutoRepeat()) focusNext(static_cast<QWidget*>(parent()));
          return true;
        }
        if (!passEnter_) return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool passEnter_;
};

}  // namespace

void setTabChain(const QList<QWidget*>& chain) {
  // A chain of fewer than two controls sets no order.
  for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void focusNext(QWidget* from) {
  // The guard makes the queued call do nothing if the control is destroyed before it runs.
  QPointer<QWidget> guard(from);
  QMetaObject::invokeMethod(
      from,
      [guard] {
        if (!guard) return;
        QWidget* window = guard->window();
        // Stops on coming back round to the start, so with no other candidate the focus stays
        // where it is.
        for (QWidget* w = guard->nextInFocusChain(); w && w != guard; w = w->nextInFocusChain()) {
          if (takesTabFocus(w, window)) {
            w->setFocus(Qt::TabFocusReason);
            return;
          }
        }
      },
      Qt::QueuedConnection);
}

void enterMovesOn(QWidget* control, bool passEnter) {
  control->installEventFilter(new EnterMovesOn(control, passEnter));
}

// ---------------------------------------------------------------- frames

Qt::WindowFlags windowFlagsFor(const WindowFrame& frame, bool mainWindow) {
  // CustomizeWindowHint shows only the boxes that are asked for; the title bar is always there.
  Qt::WindowFlags f = (mainWindow ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (frame.controlBox) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (frame.minButton) f |= Qt::WindowMinimizeButtonHint;
  if (frame.maxButton) f |= Qt::WindowMaximizeButtonHint;
  // The fixed-size hint is given only to dialogs.
  if (frame.border == WindowFrame::Border::FixedDialog && !mainWindow) f |= Qt::MSWindowsFixedSizeDialogHint;
  return f;
}

namespace {

// The X11 window type the platform plugin reads from the native window's
// property: a tool bar, which window managers give neither a minimise nor
// a maximise box (a dialog's type stays listed after it).
constexpr int kX11TypeToolbar = 0x08;
constexpr char kX11TypeProperty[] = "_q_xcb_wm_window_type";

class FrameKeeper : public QObject {
 public:
  FrameKeeper(QWidget* window, bool noMinMax, bool noMin) : QObject(window), noMinMax_(noMinMax), noMin_(noMin) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* w = static_cast<QWidget*>(watched);
    if (e->type() == QEvent::Show && noMinMax_) {
      // The native window exists by now and is not mapped yet: the type is
      // read again when its flags change.
      if (QWindow* h = w->windowHandle(); h && h->property(kX11TypeProperty).toInt() != kX11TypeToolbar) {
        h->setProperty(kX11TypeProperty, kX11TypeToolbar);
        const Qt::WindowFlags f = h->flags();
        // Setting the flags to something else and then back makes them change, which has the type
        // read again.
        h->setFlags(f | Qt::WindowContextHelpButtonHint);
        h->setFlags(f);
      }
    } else if (e->type() == QEvent::WindowStateChange && noMin_ && (w->windowState() & Qt::WindowMinimized)) {
      QPointer<QWidget> guard(w);
      QTimer::singleShot(0, w, [guard] {
        if (!guard) return;
        guard->setWindowState(guard->windowState() & ~Qt::WindowMinimized);
        guard->show();
        guard->activateWindow();
      });
    }
    // Never consumes an event.
    return false;
  }

 private:
  bool noMinMax_;
  bool noMin_;
};

}  // namespace

void setWindowFrame(QWidget* window, const WindowFrame& frame, bool mainWindow) {
  window->setWindowFlags(windowFlagsFor(frame, mainWindow));
  if (!frame.minButton)
    window->installEventFilter(new FrameKeeper(window, !frame.maxButton && !mainWindow, true));
}

// ---------------------------------------------------------------- stretching

namespace {

bool isPanel(const QWidget* w) {
  const char* name = w->metaObject()->className();
  // Compares the exact class name, so subclasses of these panels are not recursed into.
  return qstrcmp(name, "QWidget") == 0 || qstrcmp(name, "QFrame") == 0 || qstrcmp(name, "QGroupBox") == 0;
}

void stretchChildren(QWidget* parent, double sx, double sy) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    const QRect g = w->geometry();
    // Edges are scaled rather than sizes. Example, sx 1.5: a control at left 10 and 15 wide gets
    // left 15 and right lround(37.5) = 38, and a neighbour starting at 25 also starts at 38.
    const int left = int(std::lround(g.left() * sx)), top = int(std::lround(g.top() * sy));
    const int right = int(std::lround((g.left() + g.width()) * sx));
    const int bottom = int(std::lround((g.top() + g.height()) * sy));
    w->setGeometry(left, top, right - left, bottom - top);
    // Only plain panels without a layout have their children stretched.
    if (isPanel(w) && !w->layout()) stretchChildren(w, sx, sy);
  }
}

}  // namespace

void stretchLayout(QWidget* window, double sx, double sy) {
  // A window with a layout is left to it.
  if (window->layout()) return;
  stretchChildren(window, sx, sy);
  const QSize size(int(std::lround(window->width() * sx)), int(std::lround(window->height() * sy)));
  // A fixed-size window stays fixed, at its new size.
  if (window->minimumSize() == window->maximumSize()) window->setFixedSize(size);
  else window->resize(size);
}

}  // namespace vel
