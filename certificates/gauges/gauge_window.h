// Where the main window opens the fixed-gauge window: made afresh, shown
// modally over the window in front and discarded when it closes.
#pragma once

#include "app/ui/seams/window_hooks.h"

namespace vel::gauges {

hooks::CertificateResult showGaugeWindow(const hooks::CertificateRequest& request);

}  // namespace vel::gauges
