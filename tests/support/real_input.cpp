#include "tests/support/real_input.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace realinput {

namespace {

// The window a user's key goes to. A dropped list that has just closed stays
// the focus window until the X server's focus events come in, though the
// server sends the next key to the window in front: a window no longer shown
// never takes a key.
QWindow* focusWindow() {
  QWindow* w = QGuiApplication::focusWindow();
  if (w && w->isVisible()) return w;
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
  if (QWidget* active = QApplication::activeWindow()) return active->windowHandle();
  return nullptr;
}

// The window a key pressed now goes to. The window system gives a window the
// keyboard back a moment after a dropped list or a window in front of it has
// closed (under X its focus comes in as an event of its own); a user's key
// comes after that, so a press waits for it, for 2 s at most.
QWindow* keyboardWindow() {
  if (QWindow* w = focusWindow()) return w;
  [[maybe_unused]] const bool came = QTest::qWaitFor([] { return focusWindow() != nullptr; }, 2000);
  return focusWindow();
}

void send(bool down, int key, Qt::KeyboardModifiers mods, bool autoRepeat = false) {
  settle();
  // A user's next press of a key comes later than its release: at the same
  // instant it would be the platform's repeat of a held key.
  // (Whatever keys came between: the platform stamps events to the
  // millisecond.)
  static QHash<int, QElapsedTimer> released;
  if (down && !autoRepeat) {
    const auto at = released.constFind(key);
    if (at != released.constEnd() && !at->hasExpired(2)) QThread::msleep(2);
  }
  if (!down) released[key].start();
  QWindow* window = down ? keyboardWindow() : focusWindow();
  if (!window) {
    // The release of a key whose press closed the last window in front (Enter
    // on a modal window's list, a shortcut that ran a modal window): no window
    // has the focus to take it, and nothing is delivered.
    if (!down) return;
    ADD_FAILURE() << "no window has the focus for key " << key;
    return;
  }
  if (autoRepeat) qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, x11Text(key, mods), true);
  else QTest::sendKeyEvent(down ? QTest::Press : QTest::Release, window, Qt::Key(key), x11Text(key, mods), mods);
  settle();
}

QPoint middleOr(QWidget* w, QPoint pos) { return pos == QPoint(-1, -1) ? w->rect().center() : pos; }

// Timers this short are work queued for "at once" (a window's load once it is
// on screen, a focus put back after a box): a user's next key comes after them.
constexpr int kShortTimerMs = 5;

bool shortTimerIn(const QObject* o) {
  QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
  if (auto* t = qobject_cast<const QTimer*>(o)) return t->isActive() && t->isSingleShot() && t->interval() <= kShortTimerMs;
  for (const auto& info : d->registeredTimers(const_cast<QObject*>(o)))
    if (info.interval <= kShortTimerMs) return true;
  return false;
}

// A single-shot timer of a few milliseconds still to fire: one of a window
// (QTimer children) or one started by QTimer::singleShot (owned by the
// event dispatcher).
bool shortTimerPending() {
  QList<QObject*> owners;
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) owners << d;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) owners << top;
  for (QObject* owner : owners) {
    if (owner != QAbstractEventDispatcher::instance() && shortTimerIn(owner)) return true;
    for (QObject* o : owner->findChildren<QObject*>())
      if (shortTimerIn(o)) return true;
  }
  return false;
}

// A pop-up (a dropped list) shown but not yet on the screen: a user sees it
// before typing on.
bool popupOpening() {
  QWidget* popup = QApplication::activePopupWidget();
  return popup && popup->isVisible() && popup->windowHandle() && !popup->windowHandle()->isExposed();
}

QString nameOf(const QWidget* w) {
  if (!w) return QStringLiteral("(none)");
  const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  return QLatin1Char('"') + name + QLatin1Char('"');
}

// Whether window w sits in, or is owned by (through its parents), window
// owner.
bool within(const QWidget* w, const QWidget* owner) {
  for (; w; w = w->parentWidget())
    if (w == owner) return true;
  return false;
}

bool settled(QWidget* top) {
  return top->isVisible() && top->isActiveWindow() && QApplication::focusWidget() &&
         QApplication::focusWidget()->window() == top;
}

// Waits until top is active with the focus inside it and nothing queued is
// left to run (a window with no control taking the focus: until it is
// active).
bool settleWindow(QWidget* top) {
  QDeadlineTimer deadline(2000);
  settle();
  while (!settled(top) && !deadline.hasExpired()) {
    QTest::qWait(1);
    settle();
    if (top->isActiveWindow() && !top->focusWidget() && !QApplication::focusWidget()) break;
  }
  settle();
  return top->isActiveWindow();
}

}  // namespace

void settle() {
  QDeadlineTimer deadline(2000);
  do {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!shortTimerPending() && !popupOpening()) return;
    QThread::msleep(1);
  } while (!deadline.hasExpired());
  ADD_FAILURE() << "a short timer is still pending after 2 s";
}

bool activate(QWidget* w) {
  QWidget* top = w->window();
  top->raise();
  top->activateWindow();
  if (!QTest::qWaitForWindowActive(top, 2000)) return false;
  return settleWindow(top);
}

bool showActive(QWidget* w, bool modal) {
  if (modal) w->setWindowModality(Qt::ApplicationModal);
  w->show();
  if (!QTest::qWaitForWindowExposed(w, 2000)) return false;
  return activate(w);
}

bool showActivatedBeforeTimers(QWidget* w) {
  w->show();
  w->activateWindow();
  // Window-system events and posted work only: the window's timers wait.
  QDeadlineTimer deadline(2000);
  while (!w->isActiveWindow() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    if (!w->isActiveWindow()) QThread::msleep(1);
  }
  QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
  if (!w->isActiveWindow()) return false;
  return activate(w);
}

QString x11Text(int key, Qt::KeyboardModifiers mods) {
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  switch (key) {
    case Qt::Key_Delete: return QStringLiteral("\x7f");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("\t");
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Space: return QStringLiteral(" ");
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    if (ctrl) return QString(QChar(key - Qt::Key_A + 1));
    return QString(QChar(shift ? key : key - Qt::Key_A + 'a'));
  }
  if (key > Qt::Key_Space && key < 0x7f && !ctrl) return QString(QChar(key));
  return QString();  // arrows, Home, End, function keys, modifiers
}

void press(int key, Qt::KeyboardModifiers mods) { send(true, key, mods); }
void release(int key, Qt::KeyboardModifiers mods) { send(false, key, mods); }
void repeat(int key, Qt::KeyboardModifiers mods) { send(true, key, mods, true); }

void heldRepeat(int key, Qt::KeyboardModifiers mods, bool marked) {
  settle();
  QWindow* window = keyboardWindow();
  if (!window) {
    ADD_FAILURE() << "no window has the focus for the repeat of key " << key;
    return;
  }
  const QString text = x11Text(key, mods);
  if (marked) {
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, text, true);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, text, true);
  } else {
    // One instant far from any the platform's clock gives (the
    // milliseconds since the program started), a new one for each repeat.
    static ulong instant = 4000000000UL;
    instant += 40;
    QPointer<QWindow> alive(window);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    up.setTimestamp(instant);
    QSpontaneKeyEvent::setSpontaneous(&up);
    qApp->notify(window, &up);
    // The press: to the shortcuts first, then to the window.
    if (alive && !qt_sendShortcutOverrideEvent(window, instant, key, mods, text) && alive) {
      QKeyEvent down(QEvent::KeyPress, key, mods, text);
      down.setTimestamp(instant);
      QSpontaneKeyEvent::setSpontaneous(&down);
      qApp->notify(window, &down);
    }
  }
  settle();
}

void hold(int k, Qt::KeyboardModifiers mods, Repeats kind, int repeats) {
  // The platform's delay before a held key repeats (660 ms under X) and its
  // rate (25 a second), the delay shortened: what the press started for a
  // moment (a button's pressed look of 100 ms before its click) is over when
  // the repeats come, and what each repeat starts is over once the key is up.
  constexpr int kDelayMs = 150;
  constexpr int kRepeatMs = 40;
  press(k, mods);
  QTest::qWait(kDelayMs);
  for (int i = 0; i < repeats; ++i) {
    heldRepeat(k, mods, kind == Repeats::Marked || (kind == Repeats::Mixed && i % 2 == 0));
    QTest::qWait(kRepeatMs);
  }
  release(k, mods);
  QTest::qWait(kDelayMs);
  settle();
}

void key(int k, Qt::KeyboardModifiers mods) {
  press(k, mods);
  release(k, mods);
}

void keyToWindow(QWidget* top, int k, Qt::KeyboardModifiers mods) {
  settle();
  QWindow* window = top->window()->windowHandle();
  if (!window || !window->isVisible()) {
    ADD_FAILURE() << "no window on screen to take key " << k;
    return;
  }
  QTest::sendKeyEvent(QTest::Press, window, Qt::Key(k), x11Text(k, mods), mods);
  QTest::sendKeyEvent(QTest::Release, window, Qt::Key(k), x11Text(k, mods), mods);
  settle();
}

void type(const QString& text) {
  for (QChar c : text) {
    if (c.isLetter() && c.unicode() < 0x80)
      key(Qt::Key_A + (c.toUpper().unicode() - 'A'), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    else if (c == QLatin1Char(' '))
      key(Qt::Key_Space);
    else {
      // Latin-1 keys carry their own character as the key code.
      settle();
      QWindow* window = keyboardWindow();
      if (!window) {
        ADD_FAILURE() << "no window has the focus to type " << QString(c).toStdString();
        return;
      }
      QTest::sendKeyEvent(QTest::Press, window, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, window, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
      settle();
    }
  }
}

QString unclickable(QWidget* w, QPoint pos) {
  pos = middleOr(w, pos);
  if (!w->isVisible()) return nameOf(w) + QStringLiteral(" is hidden");
  if (!w->isEnabled()) return nameOf(w) + QStringLiteral(" is disabled");
  QWidget* top = w->window();
  const QPoint at = w->mapTo(top, pos);
  if (!w->rect().contains(pos) || !top->rect().contains(at))
    return nameOf(w) + QStringLiteral(" is beyond the edge of its window at that point");
  if (!top->windowHandle()) return nameOf(w) + QStringLiteral(" has no window on screen");
  QWidget* hit = top->childAt(at);
  if (!hit) hit = top;
  if (hit != w && !w->isAncestorOf(hit)) return nameOf(w) + QStringLiteral(" is covered by ") + nameOf(hit);
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && !within(top, modal) && !(QApplication::activePopupWidget() == top))
    return nameOf(w) + QStringLiteral(" is blocked by the modal window ") + nameOf(modal);
  if (QWidget* popup = QApplication::activePopupWidget(); popup && !within(top, popup))
    return nameOf(w) + QStringLiteral(" is behind the open pop-up ") + nameOf(popup);
  return QString();
}

namespace {

// The point in w's window a click at pos inside w lands on; false (and a
// failure of the test) when a user could not click there.
bool clickPoint(QWidget* w, QPoint pos, QWindow** window, QPoint* at) {
  const QString why = unclickable(w, pos);
  if (!why.isEmpty()) {
    ADD_FAILURE() << "cannot click: " << why.toStdString();
    return false;
  }
  QWidget* top = w->window();
  *window = top->windowHandle();
  *at = w->mapTo(top, middleOr(w, pos));
  return true;
}

}  // namespace

void click(QWidget* w, QPoint pos, Qt::MouseButton button) {
  settle();
  QWindow* window = nullptr;
  QPoint at;
  if (!clickPoint(w, pos, &window, &at)) return;
  // Press and release as two events, the release a moment after the press
  // as the platform stamps them.
  QPointer<QWindow> alive(window);
  QTest::mousePress(window, button, Qt::NoModifier, at);
  if (alive) QTest::mouseRelease(window, button, Qt::NoModifier, at);
  settle();
}

void doubleClick(QWidget* w, QPoint pos) {
  settle();
  QWindow* window = nullptr;
  QPoint at;
  if (!clickPoint(w, pos, &window, &at)) return;
  // The platform's press, release, press, release; the second press within
  // the double-click time is the double click.
  QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
  settle();
}

void wheel(QWidget* w, int notches, QPoint pos) {
  settle();
  QWindow* window = nullptr;
  QPoint at;
  if (!clickPoint(w, pos, &window, &at)) return;
  // To the window at the pointer, as the platform hands it over: the window
  // finds the control under the pointer, and a turn that control has no use
  // for goes on to its parents.
  QWheelEvent turn(at, w->window()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&turn);
  qApp->notify(window, &turn);
  settle();
}

QWidget* focused() {
  settle();
  return QApplication::focusWidget();
}

QString focusedName() {
  QWidget* w = focused();
  return w ? w->objectName() : QString();
}

}  // namespace realinput
