#include "certificates/gauges/certificate_windows.h"

#include "app/ui/ui_seam.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/frm_masters.h"

#include <QApplication>

namespace vel::gauges {

void showMasterWindow() {
  frmMasters window(QApplication::activeWindow());
  ShowModal(&window);
}

void showGaugeWindow() {
  frmGauges window(QApplication::activeWindow());
  ShowModal(&window);
}

}  // namespace vel::gauges
