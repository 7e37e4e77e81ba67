// The keystrokes a message box takes: a key that answered a box, or that was
// down when a box opened, belongs to that keystroke's press; its repeats and
// its release never act on the control or the box that has the focus once
// they come.
#pragma once

#include <QList>

class QWidget;

namespace vel {

// Installs the rule for the whole application (once; a second call does
// nothing). Part of installEventRules() (app/ui/input/event_rules.h):
// - the rest of a keystroke that closed a box (its repeats and release),
//   which comes once the box has gone, never reaches the control the box's
//   caller gave the focus to;
// - a box that opens while a key is down (the key that answered the box
//   before it and is not yet released, as fingers press and release in a
//   tenth of a second; a key that ran the step that asks) never takes that
//   key's repeats or release: the box stays on the screen until its user
//   answers it with a keystroke of its own; so too a modal window shown
//   through the seam (holdKeysDownOverWindow);
// - the press of a keystroke a box interrupted (Enter on a dropped list
//   whose choice asked a question) that comes once the boxes are over is
//   the box's, and so is its release;
// - a key taken as a shortcut (an access key of a box's button or of a
//   button, Alt+Y) is down as any key pressed: held, its repeats answer
//   neither the next box nor a button of the window under it.
void installBoxKeyRule();

namespace boxkeys {

// For its life, a box of the program is open (the message seam's MsgBox,
// app/ui/seams/ui_seam.h): the keys down as a box on the screen opens are
// held over it (a scripted box, answered at once, holds none).
class BoxOpen {
 public:
  explicit BoxOpen(bool onScreen);
  ~BoxOpen();
  BoxOpen(const BoxOpen&) = delete;
  BoxOpen& operator=(const BoxOpen&) = delete;
};

// The rest of a keystroke (its repeats and release) is swallowed: the key
// closed a box and is still down.
void swallowRestOf(int key);

// A modal window of the program opens on the screen (the message seam's
// ShowModal): the keys down as it opens (the key that ran the step that
// opened it, held a little longer than a tap) are held over it as over a
// box, so that their repeats and release never act on the control the
// window opens with (a held Enter pressing the window's OK).
void holdKeysDownOverWindow();

// Sees the keys that reach a box's window while it is open: those pressed
// there and not yet released when it goes from the screen closed it, and
// their rest is swallowed (swallowRestOf) from that moment: a release read
// in the same pass as the press that closed the box comes before the box's
// loop has returned. A box that never went from the screen hands its keys
// down over as this object ends.
class KeysDown {
 public:
  explicit KeysDown(QWidget* box);
  ~KeysDown();
  KeysDown(const KeysDown&) = delete;
  KeysDown& operator=(const KeysDown&) = delete;

 private:
  class Watch;
  Watch* watch_;
};

}  // namespace boxkeys
}  // namespace vel
