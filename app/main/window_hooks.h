// Where the main window opens the windows of the other parts of the program:
// the certificate windows (Add and Edit / View), the administration window
// (Admin), the status report (History), the archive restore window (Recycle)
// and the report builders (the report combo). Each part sets its hook when its window exists; until
// then the hook is empty and the command opens nothing.
#pragma once

#include "app/main/itemlists.h"

#include <QString>

#include <functional>

namespace vel::hooks {

struct WindowHooks {
  // Shows frmMasters, frmGauges or frmInstruments modally for the kind, in
  // the edit mode of bEditing, and returns when it has closed.
  std::function<void(lists::Kind kind)> certificate;
  // Shows frmAdmin modally.
  std::function<void()> admin;
  // Shows frmHistory modally.
  std::function<void()> history;
  // frmRecycle.ShowData with the kind: shows the archive restore window
  // modally and returns when it has closed.
  std::function<void(lists::Kind kind)> recycle;
  // ShowMasterReps, ShowGaugeReps or ShowInstrumentReps with the report
  // name (a copy of the report combo's text).
  std::function<void(lists::Kind kind, QString& reportName)> report;
};

WindowHooks& windowHooks();

}  // namespace vel::hooks
