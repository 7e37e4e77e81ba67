#include "certificates/gauges/gauge_window.h"

#include "app/ui/ui_seam.h"
#include "certificates/common/certificate_dialog.h"
#include "certificates/gauges/frm_gauges.h"

#include <QApplication>

namespace vel::gauges {

hooks::CertificateResult showGaugeWindow(const hooks::CertificateRequest& request) {
  if (!certframe::customerDatabaseOpen()) return {};
  frmGauges window(request, QApplication::activeWindow());
  if (window.loadFailed()) return {true};
  ShowModal(&window);
  return {window.cancelled()};
}

}  // namespace vel::gauges
