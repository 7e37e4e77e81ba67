#include "program/startup.h"

#include "admin/frm_admin.h"
#include "admin/frm_duplicates.h"
#include "admin/frm_recycle.h"
#include "admin/frm_update.h"
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/core/settings.h"
#include "program/frm_main.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/seams/window_hooks.h"
#include "app/ui/seams/ui_seam.h"
#include "certificates/gauges/gauge_window.h"
#include "certificates/masters/master_window.h"
#include "certificates/instruments/instrument_window.h"
#include "graphs/frm_graphs.h"
#include "reports/frm_history.h"
#include "reports/show_reps.h"
#include "rr/frm_rr.h"

#include <QApplication>
#include <QDir>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vel {

void tuneMemory() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

void installWindowHooks() {
  hooks::WindowHooks& h = hooks::windowHooks();
  // Each hook names the function of the library that builds its window; a
  // window not built yet leaves its hook empty and its command only makes
  // its checks.
  h.certificate = [](const hooks::CertificateRequest& request) -> hooks::CertificateResult {
    if (request.kind == lists::kMasters) return masters::showMasterWindow(request);
    if (request.kind == lists::kGauges) return gauges::showGaugeWindow(request);
    if (request.kind == lists::kInstruments) return inst::showInstrumentWindow(request);
    return {};
  };
  h.admin = showAdminWindow;
  h.history = [] { showHistory(); };
  h.recycle = [](lists::Kind kind) { return FrmRecycle::ShowData(int(kind)); };
  h.report = [](lists::Kind kind, const QString& name) { reports::showMainWindowReport(kind, name); };
  h.graph = [](const graph::GraphFeed& feed) { graph::showGraphs(feed); };
  h.rr = [](const QString& sInstrument) { ShowRR(sInstrument); };
  h.duplicateReadings = &FrmDuplicates::showModal;
  h.bulkRename = &FrmUpdate::showModal;
}

int runProgram() {
  // A settings value that is not text would be read as another (a byte
  // dropped, another replaced): a folder, a password or a key the program
  // then uses or writes back. Nothing starts on it.
  if (const std::optional<settings::NotText> notText = settings::fileNotText()) {
    const QString file = QDir::toNativeSeparators(settings::filePath());
    const QString what =
        notText->kind == settings::NotText::Utf16
            ? QStringLiteral("The settings file '%1' is written in UTF-16, not in UTF-8: none of its settings can be "
                             "read. Save it as UTF-8 text (or remove it)")
                  .arg(file)
            : QStringLiteral("The settings file '%1' holds a zero (NUL) byte at byte %2 of the file (counted from 0), "
                             "on line %3: no text holds one, and the line would be read cut short there. Remove that "
                             "byte (or the file)")
                  .arg(file)
                  .arg(notText->offset)
                  .arg(notText->line);
    MsgBox(what + QStringLiteral(" and start the program again.\n\nThe program did not start, and the file was not "
                                 "changed."),
           vbCritical | vbOKOnly, QStringLiteral("Settings Error"));
    return 1;
  }
  if (const std::optional<QString> key = settings::keyNotText()) {
    MsgBox(QStringLiteral("The settings file '%1' holds a value that is not text for the setting '%2' (bytes that are "
                          "not UTF-8, as another program or code page can leave them). Correct or remove that line "
                          "and start the program again.\n\nThe program did not start, and the file was not changed.")
               .arg(QDir::toNativeSeparators(settings::filePath()), *key),
           vbCritical | vbOKOnly, QStringLiteral("Settings Error"));
    return 1;
  }
  // The program-wide state, installed before the first window and kept
  // until the last one has gone.
  ProgramState programState;
  const InstalledState installed(programState);
  EnsureDeliveredFiles();
  installWindowHooks();
  // The default printer is looked up by the program run again, so that a
  // spooler that does not answer never holds this process.
  setPrinterLookUpProgram(QCoreApplication::applicationFilePath());
  // The program ends by Quit or by Cancel at the first log-on, never because
  // the splash or the log-on window was the last one on screen.
  QApplication::setQuitOnLastWindowClosed(false);
  installEventRules();
  FrmMain main;
  main.Form_Load();
  return QApplication::exec();
}

}  // namespace vel
