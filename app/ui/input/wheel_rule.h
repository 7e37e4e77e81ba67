// The mouse wheel scrolls; it never chooses. A control whose value a wheel
// turn changes (a list, a spin box, a slider, a tab bar) takes the turn only
// while it has the keyboard focus; under the pointer without it, the turn
// goes on to what holds the control (a scroll area, a grid, the window) as if
// the control were not there. No wheel turn gives such a control the focus
// either: the field being edited stays the one edited, and nothing the user
// did not choose changes under a user who only scrolled.
#pragma once

class QWidget;

namespace vel {

// For the whole application; once is enough, a second call does nothing.
void installWheelRule();

// Whether a wheel turn over w would change its value.
bool wheelChangesValue(const QWidget* w);

}  // namespace vel
