// Real input for window tests: keys and mouse clicks go in through the
// platform's window-system queue to the window that has the focus, with the
// text the X11 platform gives each key (Delete "\x7f", Tab "\t", Return "\r",
// Escape "\x1b", Backspace "\b", Ctrl+letter its control character), so focus
// moves, shortcuts and filters run as they do for a user. No handler is called
// by name and no text is set into a box.
#pragma once

#include <QPoint>
#include <QString>

#include <Qt>

class QWidget;

namespace realinput {

// Opens w (a top-level window) as the program opens its windows: shown
// application-modal when asked, activated by the platform, and settled (see
// settle) with its opening focus in place. Call it before the first key.
// False when the window never became active.
bool showActive(QWidget* w, bool modal = false);
// Activates an already shown window (a scripted modal window in its
// handler), waits until the platform reports it active and settles.
bool activate(QWidget* w);
// Shows w and lets the platform's activation in before any timer runs, as a
// busy machine may order them, then settles as showActive does.
bool showActivatedBeforeTimers(QWidget* w);

// The text the X11 platform sends with a key and its modifiers.
QString x11Text(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// One key, pressed and released, to the focus window; the events queued by
// it (focus moves, zero-time timers) are run before it returns. A press with
// no window holding the keyboard waits for one (2 s at most): the window
// system gives it back a moment after a dropped list or a window in front
// has closed, and a user's key comes after that.
void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Only the press, or only the release, of a key.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// A repeat of a key held down (a press the platform marks as auto-repeat).
void repeat(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// A repeat of a key held down as the platform sends it under X: a release
// and a press both marked as the held key's repeat, or (unmarked) a release
// and a press at one instant as a busy program reads them. The press goes to
// the shortcuts first, as every press from the platform does.
void heldRepeat(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool marked = true);
// A key held down: its press, a moment later `repeats` repeats (marked, unmarked, or the
// two in turn) and its release.
enum class Repeats { Marked, Unmarked, Mixed };
void hold(int key, Qt::KeyboardModifiers mods, Repeats kind, int repeats = 4);
// Types text one key at a time (a capital letter with Shift).
void type(const QString& text);
// One key, pressed and released, handed to the window of top whether or not
// the program has it as the active window: the window system sends a key to
// the window its focus is in, and the program may hear that the window has
// the keyboard back (another window in front gone, a dropped list closed)
// only after the key, on a busy machine.
void keyToWindow(QWidget* top, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Keys by name, for the keys a test uses most.
inline void tab() { key(Qt::Key_Tab); }
inline void backtab() { key(Qt::Key_Backtab, Qt::ShiftModifier); }
inline void enter() { key(Qt::Key_Return); }
inline void escape() { key(Qt::Key_Escape); }
inline void del() { key(Qt::Key_Delete); }
inline void backspace() { key(Qt::Key_Backspace); }
inline void ctrl(int letterKey) { key(letterKey, Qt::ControlModifier); }

// A left click (or double click) at pos inside w; the middle of w when pos is
// not given. The click goes through w's window at that point as the platform
// delivers it, to whatever is there. A click a user could not make (w hidden,
// disabled, beyond its window's edge, covered by another widget, or its
// window blocked by a modal window) fails the test, naming w, and is not sent.
void click(QWidget* w, QPoint pos = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton);
void doubleClick(QWidget* w, QPoint pos = QPoint(-1, -1));
// Turns the mouse wheel over w (at pos, else its middle) by notches, down
// for a positive count; the control under the pointer takes the turn, its
// parents when it has no use for it. Fails the test as click does.
void wheel(QWidget* w, int notches, QPoint pos = QPoint(-1, -1));

// The widget that has the keyboard focus now (after the queued events run).
QWidget* focused();
// The object name of the focused widget, or "" when none.
QString focusedName();

// Why a user could not click w at pos, or "" when one could.
QString unclickable(QWidget* w, QPoint pos = QPoint(-1, -1));

// Runs the events posted so far (focus changes, queued calls, deferred
// deletes) and waits for the single-shot timers of a few milliseconds
// pending (a window's work queued for once it is on screen).
void settle();

}  // namespace realinput
