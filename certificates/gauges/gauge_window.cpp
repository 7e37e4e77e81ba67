#include "certificates/gauges/gauge_window.h"

#include "certificates/common/certificate_dialog.h"
#include "certificates/gauges/frm_gauges.h"

#include <QApplication>

namespace vel::gauges {

hooks::CertificateResult showGaugeWindow(const hooks::CertificateRequest& request) {
  if (!CertificateDialog::databaseOpen()) return {};
  FrmGauges window(request, QApplication::activeWindow());
  return window.showLoaded();
}

}  // namespace vel::gauges
