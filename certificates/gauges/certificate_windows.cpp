/*
 * Opens the master or fixed-gauge window for a request. Each call first needs the customer
 * database set and open, builds the window over the active window, and gives an empty result when
 * the database is closed or the window fails to load. Otherwise the window runs modally, and its
 * result is returned once it closes.
 */
#include "certificates/gauges/certificate_windows.h"

#include "app/core/errors.h"
#include "app/core/shared_state.h"
#include "app/ui/ui_seam.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/frm_masters.h"

#include <QApplication>

namespace vel::gauges {

namespace {

// No customer database open: the window cannot show or keep anything.
bool databaseOpen() {
  if (Globals::dbData && Globals::dbData->isOpen()) return true;
  MsgBox(errorText(kErrObjectNotSet, errorDescription(kErrObjectNotSet)), vbCritical | vbOKOnly,
         QStringLiteral("Loading Error"));
  return false;
}

}  // namespace

hooks::CertificateResult showMasterWindow(const hooks::CertificateRequest& request) {
  if (!databaseOpen()) return {};
  frmMasters window(request, QApplication::activeWindow());
  if (window.loadFailed()) return {};
  // ShowModal returns when the window closes; the result is read before the local window is
  // destroyed.
  ShowModal(&window);
  return window.certificateResult();
}

hooks::CertificateResult showGaugeWindow(const hooks::CertificateRequest& request) {
  if (!databaseOpen()) return {};
  frmGauges window(request, QApplication::activeWindow());
  if (window.loadFailed()) return {};
  ShowModal(&window);
  return window.certificateResult();
}

}  // namespace vel::gauges
