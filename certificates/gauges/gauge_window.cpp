/*
 * Opens FrmGauges through CertificateDialog::showWindow and returns the result of that call.
 */
#include "certificates/gauges/gauge_window.h"

#include "certificates/gauges/frm_gauges.h"

namespace vel::gauges {

hooks::CertificateResult showGaugeWindow(const hooks::CertificateRequest& request) {
  return CertificateDialog::showWindow<FrmGauges>(request);
}

}  // namespace vel::gauges
