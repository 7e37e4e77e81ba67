/*
 * Hands the request to CertificateDialog::showWindow for FrmInstruments and returns the window's
 * result.
 */
#include "certificates/instruments/instrument_window.h"

#include "certificates/instruments/frm_instruments.h"

namespace vel::inst {

hooks::CertificateResult showInstrumentWindow(const hooks::CertificateRequest& request) {
  return CertificateDialog::showWindow<FrmInstruments>(request);
}

}  // namespace vel::inst
