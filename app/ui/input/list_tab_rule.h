// Tab (and Shift+Tab) on a dropped list, in every window of the program.
#pragma once

namespace vel {

// Installs, for the whole application, the rule of Tab (and Shift+Tab) on a
// dropped list, in every window: the list closes, the entry the user
// highlighted in it is taken as Enter takes it (chosen, and the list's
// choice handled), and the focus moves on as from the closed list. An
// untouched highlight keeps the value as it stands (a pick list drops
// highlighting the value it holds, PickList::highlightMoved(),
// app/ui/pick_list.h). Part of installEventRules() (app/ui/input/event_rules.h).
void installListTabRule();

}  // namespace vel
