#include "tests/support/real_input.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace realinput {

namespace {

QWindow* focusWindow() {
  if (QWindow* w = QGuiApplication::focusWindow()) return w;
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
  if (QWidget* active = QApplication::activeWindow()) return active->windowHandle();
  return nullptr;
}

void send(bool down, int key, Qt::KeyboardModifiers mods) {
  settle();
  QWindow* window = focusWindow();
  if (!window) {
    // The release of a key whose press closed the last window in front (Enter
    // on a modal window's list, a shortcut that ran a modal window): no window
    // has the focus to take it, and nothing is delivered.
    if (!down) return;
    ADD_FAILURE() << "no window has the focus for key " << key;
    return;
  }
  QTest::sendKeyEvent(down ? QTest::Press : QTest::Release, window, Qt::Key(key), x11Text(key, mods), mods);
  settle();
}

QPoint middleOr(QWidget* w, QPoint pos) { return pos == QPoint(-1, -1) ? w->rect().center() : pos; }

}  // namespace

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool activate(QWidget* w) {
  QWidget* top = w->window();
  top->raise();
  top->activateWindow();
  const bool active = QTest::qWaitForWindowActive(top, 2000);
  settle();
  return active;
}

bool showActive(QWidget* w) {
  w->show();
  if (!QTest::qWaitForWindowExposed(w, 2000)) return false;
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

void key(int k, Qt::KeyboardModifiers mods) {
  press(k, mods);
  release(k, mods);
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
      QWindow* window = focusWindow();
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

void click(QWidget* w, QPoint pos, Qt::MouseButton button) {
  settle();
  QTest::mouseClick(w, button, Qt::NoModifier, middleOr(w, pos));
  settle();
}

void doubleClick(QWidget* w, QPoint pos) {
  settle();
  const QPoint at = middleOr(w, pos);
  // What the platform sends for a double click: press, release, double click
  // press, release.
  QPointer<QWidget> alive(w);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
  if (alive) QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
  if (alive) QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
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
