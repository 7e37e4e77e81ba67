#include "certificates/gauges/certificate_windows.h"

#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/frm_masters.h"

#include <QApplication>

namespace vel::gauges {

hooks::CertificateResult showMasterWindow(const hooks::CertificateRequest& request) {
  if (!CertificateDialog::databaseOpen()) return {};
  frmMasters window(request, QApplication::activeWindow());
  return window.showLoaded();
}

hooks::CertificateResult showGaugeWindow(const hooks::CertificateRequest& request) {
  if (!CertificateDialog::databaseOpen()) return {};
  frmGauges window(request, QApplication::activeWindow());
  return window.showLoaded();
}

}  // namespace vel::gauges
