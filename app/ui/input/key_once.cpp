#include "app/ui/input/key_once.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcutEvent>
#include <QTextEdit>
#include <QWidget>

namespace vel {

namespace {

// The control a key that reaches its window goes to.
QWidget* keyTarget() {
  if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
  return QApplication::focusWidget();
}

bool multiLine(const QWidget* w) {
  if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
  return false;
}

bool textBox(const QWidget* w) {
  if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
  if (auto* list = qobject_cast<const QComboBox*>(w)) return list->isEditable();
  return multiLine(w);
}

bool movingKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

bool printable(const QKeyEvent* k) { return !k->text().isEmpty() && k->text().at(0).isPrint(); }

// Whether the repeat of a held key still does what holding it does on every
// platform where it goes: typing into a text box, moving in a text or a list.
bool repeatTypes(const QKeyEvent* k, const QWidget* target) {
  if (!target) return false;
  if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const int key = k->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return multiLine(target);
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) return false;
  if (textBox(target)) return movingKey(key) || key == Qt::Key_Backspace || key == Qt::Key_Delete || printable(k);
  if (qobject_cast<const QAbstractButton*>(target)) return false;
  if (movingKey(key)) return true;
  const bool typeAhead = qobject_cast<const QAbstractItemView*>(target) || qobject_cast<const QComboBox*>(target);
  return typeAhead && printable(k) && key != Qt::Key_Space;
}

class KeyOnce : public QObject {
 public:
  static KeyOnce& instance() {
    static QPointer<KeyOnce> rule;
    if (!rule) {
      rule = new KeyOnce(qApp);
      qApp->installEventFilter(rule);
    }
    return *rule;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type == QEvent::Shortcut) return clickAtOnce(o, static_cast<QShortcutEvent*>(e));
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    // Each keystroke reaches its window once, before the control in it.
    if (!o->isWindowType()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    Held& held = keys_[k->key()];
    if (type == QEvent::KeyRelease) {
      // A release marked as a repeat's is one every control passes over.
      if (k->isAutoRepeat()) return false;
      held.releasedAt = k->timestamp();
      if (held.released && !repeatTypes(k, keyTarget())) return true;
      held.released = true;
      return false;
    }
    const bool repeat = k->isAutoRepeat() || (k->timestamp() != 0 && k->timestamp() == held.releasedAt);
    if (repeat) {
      // No shortcut takes a repeat: its press comes to the window, and is
      // judged there.
      if (type == QEvent::ShortcutOverride) {
        e->accept();
        return true;
      }
      return !repeatTypes(k, keyTarget());
    }
    // A fresh press (its first step, the override, may be all that comes of
    // it: an access key).
    held.released = false;
    if (type == QEvent::KeyPress && (k->modifiers() & Qt::AltModifier) &&
        !(k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && printable(k) &&
        !QApplication::activePopupWidget())
      return true;  // no access key of the window: nothing is typed
    return false;
  }

 private:
  explicit KeyOnce(QObject* parent) : QObject(parent) {}

  // A button's access key clicks it now, not a moment later as the button's
  // own animation would: the keys typed next come after its command.
  static bool clickAtOnce(QObject* o, const QShortcutEvent* e) {
    auto* button = qobject_cast<QAbstractButton*>(o);
    if (!button || e->isAmbiguous() || !button->isEnabled()) return false;
    if (button->isCheckable() && (button->focusPolicy() & Qt::TabFocus)) button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
  }

  struct Held {
    quint64 releasedAt = 0;  // when its last release reached its window
    bool released = false;   // a release has reached the window since its last fresh press
  };
  QHash<int, Held> keys_;
};

}  // namespace

void installKeyOnceRule() { KeyOnce::instance(); }

}  // namespace vel
