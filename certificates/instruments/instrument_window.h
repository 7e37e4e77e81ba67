// Where the main window opens the instrument window: made afresh, shown
// modally over the window in front and discarded when it closes.
#pragma once

#include "app/ui/seams/window_hooks.h"

namespace vel::inst {

hooks::CertificateResult showInstrumentWindow(const hooks::CertificateRequest& request);

}  // namespace vel::inst
