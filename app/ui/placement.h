// Placing and wiring the controls of the windows: positions and sizes in
// twips, the colours as the program stores them (&H00BBGGRR&), the key codes
// the key handlers test, and Enter moving the focus on as Tab does.
#pragma once

#include "app/core/textfmt.h"
#include "app/ui/colors.h"

#include <QRect>
#include <QWidget>

#include <utility>

class QKeyEvent;

namespace vel {

// A rectangle given in twips, in pixels.
inline QRect twipsRect(int left, int top, int width, int height) {
  return QRect(fmt::twipsToPixels(left), fmt::twipsToPixels(top), fmt::twipsToPixels(width),
               fmt::twipsToPixels(height));
}

inline void place(QWidget* w, int left, int top, int width, int height) {
  w->setGeometry(twipsRect(left, top, width, height));
}

// Where a window's frame (a size in pixels, its frame included) goes so that
// it lies within the screen's available area: moved up and left as far as it
// reaches past the right or bottom edge, and no further up or left than the
// area's top left corner (a window larger than the area shows its top left).
QPoint positionOnScreen(const QRect& frame, const QRect& available);

// Keeps a top-level window on its screen: moves it now, and again once it
// is shown and the window manager has put its frame (title bar, borders)
// around it, when its frame reaches past the screen's available area.
void keepOnScreen(QWidget* window);

// A new control on parent, with its name, at its place; args go to the
// control's constructor before the parent.
template <class T, class... Args>
T* control(QWidget* parent, const QString& name, int left, int top, int width, int height, Args&&... args) {
  auto* c = new T(std::forward<Args>(args)..., parent);
  c->setObjectName(name);
  place(c, left, top, width, height);
  return c;
}

// Colours: toQColor, toVbColor, sysColor and rgbOf of button/colors.h.

// The key codes the key handlers test (KeyDown / KeyUp codes, not
// characters).
namespace keys {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kShift = 16;
inline constexpr int kControl = 17;
inline constexpr int kEscape = 27;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kDelete = 46;
inline constexpr int kD = 68;
inline constexpr int kR = 82;
inline constexpr int kDecimal = 110;   // the keypad's decimal point
inline constexpr int kPeriod = 190;    // the full stop
// Shift-state bits.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// The key code of a key event: letters and digits as their capitals and
// digits, "." as 190 (110 on the keypad), Delete as 46, Enter (either) as
// 13; 0 for a key without a code here.
int keyCode(const QKeyEvent* e);
// The shift state of a key event (kShiftMask | kCtrlMask | kAltMask).
int shiftState(const QKeyEvent* e);
// True for Enter or Return.
bool isEnter(const QKeyEvent* e);
// Typing: a key that brings a printable character. Tab ("\t"), Enter,
// Escape, Backspace, Delete ("\x7f") and the Ctrl+letter characters carry
// text too, and are no typing.
bool isTyping(const QKeyEvent* e);
// Shift, Ctrl, Alt, Meta or AltGr alone.
bool isModifierKey(const QKeyEvent* e);
}  // namespace keys

// Moves the focus from a control to the next one in tab order, as the Tab
// key does; queued, so it happens once the current event is over.
void focusNext(QWidget* from);

// A window's frame: its border and the boxes of its title bar. A window
// without the control box has no system menu and no close box.
struct WindowFrame {
  enum class Border { FixedDialog, Sizable };
  Border border = Border::FixedDialog;
  bool controlBox = false;
  bool minButton = false;
  bool maxButton = false;
};

// The window flags of a frame, for a dialog or (mainWindow) the program's
// main window.
Qt::WindowFlags windowFlagsFor(const WindowFrame& frame, bool mainWindow = false);

// Gives a top-level window the flags of its frame. A window with neither
// minimise nor maximise box is also marked for the window manager as one
// that cannot be minimised or maximised (some managers draw those boxes on
// every dialog whatever the flags say), and a window without a minimise
// box that is minimised all the same comes straight back. The size of a
// fixed window is set by the caller (setFixedSize).
void setWindowFrame(QWidget* window, const WindowFrame& frame, bool mainWindow = false);

// Stretches a window laid out in twips by the factors, so that the
// platform's wider fonts find room: the window and every control on it and
// on its plain panels (QWidget, QFrame, QGroupBox) are scaled by their edges,
// so that controls that touched still touch and none comes to overlap
// another.
void stretchLayout(QWidget* window, double sx, double sy);

// Tab (and Enter where it moves on) goes through the controls in this order.
void setTabChain(const QList<QWidget*>& chain);

// Enter moves on: the Enter press is swallowed (unless passEnter, so that the
// control gets it) and its release moves the focus to the next control.
// Installs an event filter owned by the control.
void enterMovesOn(QWidget* control, bool passEnter = false);

}  // namespace vel
