// One leaving rule for every window: before a command runs (an access key,
// a window shortcut, a button, a scroll, a page change, the window's close),
// the field being edited is left as a mouse click on the command would leave
// it: the focus goes to the command's own control when that takes the focus
// on a click, else to the window's parking control (its banner), so that the
// field's leaving runs first (its format, a row's mean and range, its check).
// A command whose leaving check refuses does not run.
//
// A window gets the rule with `LeaveFirst`; a field's check that refuses its
// leaving says so with `refuseLeaving()`.
#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class QKeyEvent;
class QScrollBar;
class QWidget;

namespace vel {

class LeaveFirst : public QObject {
  Q_OBJECT
 public:
  // Guards the commands of `window`; `park` takes the focus when the command
  // has no control of its own that would. Owned by the window.
  LeaveFirst(QWidget* window, QWidget* park);
  ~LeaveFirst() override;

  // The rule of `window`, or nullptr when it has none.
  static LeaveFirst* of(const QWidget* window);

  // Leaves the field being edited, as a click on `command` would (nullptr:
  // a command without a control of its own). False when the field's check
  // refused: the command must not run.
  bool leaveField(QWidget* command = nullptr);
  // Every move of the bar by the user (an arrow, the track, the slider, the
  // wheel) first leaves the field; a refused leaving keeps the bar where it
  // was. Moves made by the program do not count. Once the bar has moved,
  // the control left gets the focus back: it shows other rows now, and
  // counts as untouched.
  void guardScrollBar(QScrollBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void giveBack();

  QWidget* window_;
  QPointer<QWidget> park_;
  QPointer<QWidget> giveBack_;  // the control a scroll took the focus from
};

// Leaves `window`'s field through its rule (true when it has none).
bool leaveFieldOf(QWidget* window, QWidget* command = nullptr);

// Called by a field's leaving check that refuses (its box shown, the focus
// to be given back): the command being run for the leaving does not run.
void refuseLeaving();

// A key pressed with Alt or Ctrl while a dropped list had the keyboard: the
// access key or window shortcut of the list's window that it names is run,
// the field left first, as if the list had not been dropped. True when one
// ran.
bool runWindowShortcut(QWidget* window, const QKeyEvent* key);

// A plain list chosen from: while it is dropped, Tab and Shift+Tab, and a key
// with Alt or Ctrl (its own Alt+Up / Alt+Down aside), close it, its value
// kept (an entry only highlighted is not chosen), and the key then does what
// it does with the list closed: Tab moves on, the access key or window
// shortcut the key names runs.
void passWindowKeysWhileDropped(QComboBox* list);

}  // namespace vel
