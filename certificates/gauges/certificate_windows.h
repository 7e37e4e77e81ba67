// Where the main window opens the master and fixed-gauge windows: each is
// made afresh, shown modally over the window in front and discarded when it
// closes.
#pragma once

namespace vel::gauges {

void showMasterWindow();
void showGaugeWindow();

}  // namespace vel::gauges
