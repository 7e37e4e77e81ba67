#include "app/ui/input/entry_cell.h"

#include "app/core/textfmt.h"
#include "app/ui/placement.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

namespace vel {

EntryCell::EntryCell(QWidget* parent) : QLineEdit(parent) {}

bool EntryCell::accepts(Filter filter, QChar c) {
  // Only what a user types is filtered: the text of an editing key (Delete
  // "\x7f", Backspace, Tab, Enter, Escape, a Ctrl+letter) is never refused.
  if (!c.isPrint()) return true;
  const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
  switch (filter) {
    case Filter::None: return true;
    case Filter::Reading: return digit || c == QLatin1Char('-') || c == QLatin1Char('.');
    case Filter::Date: return digit || c == QLatin1Char('/');
  }
  return true;
}

bool EntryCell::commaAsPoint(QWidget* box, const QKeyEvent* e) {
  if (e->type() != QEvent::KeyPress || e->text() != QLatin1String(",")) return false;
  QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, e->modifiers(), QStringLiteral("."), e->isAutoRepeat());
  QCoreApplication::sendEvent(box, &point);
  return true;
}

void EntryCell::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  if (selectOnFocus_) {
    // After the line edit's own handling, which may place the caret.
    selectAll();
    QTimer::singleShot(0, this, [this] {
      if (hasFocus()) selectAll();
    });
  }
}

void EntryCell::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Only what the user changed is formatted: a value the program put in and
  // the user left as it was stays as it reads.
  leftEdited_ = isModified();
  leftReason_ = e->reason();
  if (format_ != Format::None && leftEdited_) {
    const QString t = text().trimmed();
    if (t.isEmpty()) {
      if (format_ == Format::Fixed4) setText(QString());
    } else if (fmt::isNumeric(t)) {
      setText(fmt::fixed4(t.toDouble()));
    }
  }
  emit left();
}

void EntryCell::keyPressEvent(QKeyEvent* e) {
  if (todayKey_ && e->key() == Qt::Key_D && (e->modifiers() & Qt::ControlModifier)) {
    setText(fmt::today());
    setModified(true);  // the user's own date
    e->accept();
    return;
  }
  if (keys::isEnter(e)) {
    // Enter never reaches the box (nor the window's default button).
    e->accept();
    return;
  }
  if (takesNumbers() && commaAsPoint(this, e)) {
    e->accept();
    return;
  }
  const QString typed = e->text();
  if (filter_ != Filter::None) {
    // A paste would bring in characters the filter never sees.
    if ((!typed.isEmpty() && !accepts(filter_, typed.at(0))) || e->matches(QKeySequence::Paste)) {
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void EntryCell::keyReleaseEvent(QKeyEvent* e) {
  QLineEdit::keyReleaseEvent(e);
  if (e->isAutoRepeat()) return;
  const int code = keys::keyCode(e);
  if (code == keys::kEnter) {
    if (enterMovesOn_) focusNext(this);
  } else if (singlePoint_ &&
             (code == keys::kPeriod || code == keys::kDecimal || (takesNumbers() && e->text() == QLatin1String(","))) &&
             !text().trimmed().isEmpty()) {
    const QString before = text().left(text().size() - 1).trimmed();
    if (fmt::HasDecimalPoint(before)) {
      setText(before);
      setModified(true);  // still the user's text
    }
    setCursorPosition(int(text().size()));
  }
  emit keyUp(code, keys::shiftState(e));
}

namespace {

class EditKeyRule : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers();
    if (!(mods & Qt::ControlModifier) || (mods & (Qt::AltModifier | Qt::MetaModifier))) return false;
    switch (k->key()) {
      case Qt::Key_D:
      case Qt::Key_E:
      case Qt::Key_H:
      case Qt::Key_K:
      case Qt::Key_U: break;
      default: return false;
    }
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (!qobject_cast<QLineEdit*>(watched) && !(combo && combo->isEditable())) return false;
    if (auto* cell = qobject_cast<EntryCell*>(watched); cell && cell->todayKey() && k->key() == Qt::Key_D)
      return false;
    // Swallowed unaccepted: the box does nothing with the key, and a window
    // shortcut on it still runs.
    return true;
  }
};

}  // namespace

void installEditKeyRule() {
  static QPointer<EditKeyRule> rule;
  if (rule) return;
  rule = new EditKeyRule(qApp);
  qApp->installEventFilter(rule);
}

}  // namespace vel
