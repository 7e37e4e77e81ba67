// A key pressed once acts once. A key held down repeats: the platform sends
// its repeats marked as such, or (with a busy reader of the window system)
// as a release and a press at one instant, unmarked. Whatever the window and
// whether a box is open or not, such a repeat never presses a button, never
// runs an access key or a shortcut, and never runs what a key does as it is
// released (Enter moving on from a box); it still types into a text box, as
// a held letter does on every platform.
#pragma once

namespace vel {

// Installs the rule for the whole application (once; a second call does
// nothing). Part of installEventRules() (app/ui/input/event_rules.h):
// - a repeat of a held key (marked, or a press at the instant of the key's
//   last release) is no shortcut and no access key, and reaches no control
//   but a text box it types into (a printable key, Backspace, Delete, the
//   arrows and the keys that move in a text or a list, with no Ctrl or Alt),
//   a list or a grid it moves in (the arrows, Page Up/Down, Home and End) or
//   a list's type-ahead (a printable key); Enter, Space, Escape, Tab and
//   every Ctrl or Alt chord repeat into nothing;
// - of the unmarked releases of one press only the first reaches the
//   window: the release and the press at one instant that follow it are the
//   held key's repeats, and so is every release after them until a fresh
//   press (the releases of a key typing into a text box aside); a release
//   marked as a repeat's goes on, as every control passes over it;
// - an Alt+key that types a character and is no access key of the window
//   (nor a shortcut) types nothing (a dropped list aside, whose own rule
//   passes such a key on to its window);
// - a button's access key clicks the button at once, as the key goes down:
//   a key typed next goes where the button's command put the focus.
void installKeyOnceRule();

}  // namespace vel
