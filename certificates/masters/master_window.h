// Where the main window opens the master window: made afresh, shown modally
// over the window in front and discarded when it closes.
#pragma once

#include "app/ui/seams/window_hooks.h"

namespace vel::masters {

hooks::CertificateResult showMasterWindow(const hooks::CertificateRequest& request);

}  // namespace vel::masters
