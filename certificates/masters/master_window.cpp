/*
 * Opens the master window through the common certificate dialog's showWindow and passes its result
 * back.
 */
#include "certificates/masters/master_window.h"

#include "certificates/masters/frm_masters.h"

namespace vel::masters {

hooks::CertificateResult showMasterWindow(const hooks::CertificateRequest& request) {
  return CertificateDialog::showWindow<FrmMasters>(request);
}

}  // namespace vel::masters
