#include "certificates/masters/master_window.h"

#include "app/ui/ui_seam.h"
#include "certificates/common/certificate_dialog.h"
#include "certificates/masters/frm_masters.h"

#include <QApplication>

namespace vel::masters {

hooks::CertificateResult showMasterWindow(const hooks::CertificateRequest& request) {
  if (!certframe::customerDatabaseOpen()) return {};
  frmMasters window(request, QApplication::activeWindow());
  if (window.loadFailed()) return {true};
  ShowModal(&window);
  return {window.cancelled()};
}

}  // namespace vel::masters
