#include "certificates/masters/master_window.h"

#include "certificates/common/certificate_dialog.h"
#include "certificates/masters/frm_masters.h"

#include <QApplication>

namespace vel::masters {

hooks::CertificateResult showMasterWindow(const hooks::CertificateRequest& request) {
  if (!CertificateDialog::databaseOpen()) return {};
  FrmMasters window(request, QApplication::activeWindow());
  return window.showLoaded();
}

}  // namespace vel::masters
