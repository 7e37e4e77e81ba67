// The main window's commands: Add, Edit / View, Delete and the user-entry
// buttons; the launchers Options, Admin, History and Recycle; the "Arc 99"
// buttons; the update from disk; the report combo and the report printout.
#include "app/core/datafiles.h"
#include "app/core/disk_folder.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/placement.h"
#include "program/archiving.h"
#include "program/disk_merge.h"
#include "program/frm_main.h"
#include "program/item_commands.h"
#include "reports/report_printout.h"
#include "app/ui/seams/window_hooks.h"
#include "app/ui/printing/printing.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "definitions/frm_options.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace vel {

namespace {

using lists::Kind;

constexpr const char* kFinished = "Finished";

hooks::WindowHooks& windows() { return hooks::windowHooks(); }

// The report combo takes no typing: an entry is chosen from its list. Tab,
// Enter and the other keys that carry a control character still work.
class DiscardTyping : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && keys::isTyping(static_cast<QKeyEvent*>(e))) return true;
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

void FrmMain::wireCommands() {
  connect(cmdEdit_[0], &Button::Click, this, [this] { cmdEdit_Click(0); });
  connect(cmdEdit_[1], &Button::Click, this, [this] { cmdEdit_Click(1); });
  for (int k = 0; k < 3; ++k) {
    connect(cmdUserEntry_[2 * k], &Button::Click, this, &FrmMain::cmdUserAdd_Click);
    connect(cmdUserEntry_[2 * k + 1], &Button::Click, this, &FrmMain::cmdUserEdit_Click);
    connect(cmdArc_[k], &Button::Click, this, [this, k] { cmdArc_Click(Kind(k)); });
  }
  connect(cmdDelete_, &Button::Click, this, &FrmMain::cmdDelete_Click);
  connect(cmdOptions_, &Button::Click, this, &FrmMain::cmdOptions_Click);
  connect(cmdAdmin_, &Button::Click, this, &FrmMain::cmdAdmin_Click);
  connect(cmdHistory_, &Button::Click, this, &FrmMain::cmdHistory_Click);
  connect(cmdRecycle_, &Button::Click, this, &FrmMain::cmdRecycle_Click);
  connect(cmdUpdate_, &Button::Click, this, &FrmMain::cmdUpdate_Click);
  connect(cmbReps_, &QComboBox::activated, this, &FrmMain::cmbReps_Click);
  auto* filter = new DiscardTyping(cmbReps_);
  cmbReps_->installEventFilter(filter);
  cmbReps_->view()->installEventFilter(filter);
  connect(cmdPrint_[0], &Button::Click, this, [this] { cmdPrint_Click(0); });
  connect(cmdPrint_[1], &Button::Click, this, [this] { cmdPrint_Click(1); });
}

// ---------------------------------------------------------------- Add and Edit / View

void FrmMain::cmdEdit_Click(int index, bool userEntry) {
  Picture1_->setFocus();
  hooks::CertificateRequest request;
  request.userEntry = userEntry;
  if (index == 0) {
    if (cmds::addGate(vel::state().sUserLevel, userEntry) == cmds::Gate::Refuse) {
      cmds::showAccessDenied();
      return;
    }
  } else {
    if (cmds::editGate(gridMasters_->text()) == cmds::Gate::Stop) return;
    // The item of the row selected, whatever other item carries its number.
    request.rowId = gridMasters_->rowData(gridMasters_->row());
    if (request.rowId == 0) return;
  }
  request.kind = kindShown();
  if (request.kind == lists::kNoKind || !windows().certificate) return;
  if (!customerDataOpen()) return;
  hooks::CertificateResult result;
  try {
    result = windows().certificate(request);
  } catch (const store::StoreError&) {
    // The window shows its own failures in its own box; one escaping it has only closed the window, and the
    // main window carries on as after a Save of the item opened:
    // the list is read again.
    result = {false, QString(), request.rowId};
  }
  if (result.cancelled) return;
  loadKind(request.kind);
  selectSavedNumber(result);
}

void FrmMain::selectSavedNumber(const hooks::CertificateResult& saved) {
  QStringList numbers;
  numbers.reserve(gridMasters_->rows());
  for (int r = 1; r < gridMasters_->rows(); ++r) numbers.append(gridMasters_->textMatrix(r, 0));
  // The item edited stays selected while its number is the one saved.
  const int edited = saved.rowId == 0 ? -1 : listRowOf(saved.rowId);
  if (edited > 0 && lists::findPrefix({numbers[edited - 1]}, saved.savedNumber) == 0) {
    selectListRow(edited);
    return;
  }
  const int hit = lists::findPrefix(numbers, saved.savedNumber);
  if (hit >= 0) selectListRow(hit + 1);
}

int FrmMain::listRowOf(qint64 rowId) const {
  for (int r = 1; r < gridMasters_->rows(); ++r)
    if (gridMasters_->rowData(r) == rowId) return r;
  return -1;
}

void FrmMain::selectListItem(const QString& number, qint64 rowId) {
  if (rowId != 0) {
    const int r = listRowOf(rowId);
    if (r > 0 && gridMasters_->textMatrix(r, 0) == number) {
      if (r != gridMasters_->row()) selectListRow(r);
      return;
    }
  }
  if (number.isEmpty() || gridMasters_->text() == number) return;
  for (int r = 1; r < gridMasters_->rows(); ++r)
    if (gridMasters_->textMatrix(r, 0) == number) {
      selectListRow(r);
      return;
    }
}

void FrmMain::selectListRow(int row) {
  // The list's current row moves; the status follows it.
  gridMasters_->setRow(row);
  gridMasters_->setTopRow(row);
  gridMasters_->setRowSel(row);
  gridMasters_->setColSel(3);
}

void FrmMain::cmdUserAdd_Click() { cmdEdit_Click(0, true); }

void FrmMain::cmdUserEdit_Click() {
  cmdEdit_Click(1, cmds::hasUserEntryPrefix(gridMasters_->textMatrix(gridMasters_->row(), 0)));
}

// ---------------------------------------------------------------- Delete

void FrmMain::cmdDelete_Click() {
  Picture1_->setFocus();
  const Kind kind = kindShown();
  if (cmds::deleteGate(vel::state().sUserLevel, gridMasters_->textMatrix(gridMasters_->row(), 0)) ==
      cmds::Gate::Refuse) {
    cmds::showAccessDenied();
    return;
  }
  Picture1_->setFocus();
  if (kind == lists::kNoKind) return;
  if (!cmds::confirmDelete(kind)) return;
  const QString number = gridMasters_->text().trimmed();
  if (number.isEmpty()) return;
  // The item of the row chosen goes, not another of the same number.
  const qint64 rowId = gridMasters_->rowData(gridMasters_->row());
  try {
    const cmds::DeleteOutcome outcome = cmds::deleteItem(vel::state().OpenDb(), kind, number, rowId,
                                                         vel::state().sUserLevel == QLatin1String(logon::kUser));
    // The item is no longer a user's entry (renamed by another station since the list was read).
    if (outcome == cmds::DeleteOutcome::NotUserItem) cmds::showAccessDenied();
    // A gauge or instrument that is no longer there leaves the list alone.
    if (outcome == cmds::DeleteOutcome::NotFound && kind != lists::kMasters) return;
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Deleteing Error"));
    // Nothing was deleted; the list is read again so that it shows the
    // table as it is.
  }
  gridMasters_->setFocus();
  loadKind(kind);
}

// ---------------------------------------------------------------- launchers

void FrmMain::cmdOptions_Click() {
  switch (cmds::optionsGate(vel::state().sUserLevel)) {
    case cmds::Gate::Refuse: cmds::showAccessDenied(); return;
    case cmds::Gate::Proceed: {
      FrmOptions options(this);
      ShowModal(&options);
      return;
    }
    case cmds::Gate::Stop: return;
  }
}

void FrmMain::cmdAdmin_Click() {
  if (cmds::administratorGate(vel::state().sUserLevel) == cmds::Gate::Refuse) {
    cmds::showAccessDenied();
    return;
  }
  if (windows().admin) windows().admin();
}

void FrmMain::cmdHistory_Click() {
  if (cmds::administratorGate(vel::state().sUserLevel) == cmds::Gate::Refuse) {
    cmds::showAccessDenied();
    return;
  }
  if (windows().history) windows().history();
}

void FrmMain::cmdRecycle_Click() {
  if (cmds::administratorGate(vel::state().sUserLevel) == cmds::Gate::Refuse) {
    cmds::showAccessDenied();
    return;
  }
  // The kind is that of the one "Arc 99" button enabled.
  Kind kind = lists::kNoKind;
  for (int k = 0; k < 3 && kind == lists::kNoKind; ++k)
    if (cmdArc_[k]->isEnabled()) kind = Kind(k);
  if (kind == lists::kNoKind || !windows().recycle) return;
  if (!customerDataOpen()) return;
  const hooks::RecycleResult closed = windows().recycle(kind);
  // The kind's list is shown again, tab, list, report and buttons, so that
  // the items moved back are listed.
  if (closed.kind != lists::kNoKind) cmdItems_Click(closed.kind);
}

// ---------------------------------------------------------------- archiving

void FrmMain::cmdArc_Click(Kind kind) {
  if (cmds::administratorGate(vel::state().sUserLevel) == cmds::Gate::Refuse) {
    cmds::showAccessDenied();
    return;
  }
  if (!customerDataOpen()) return;
  const QString tag = cmdVersion_->property("Tag").toString();
  cmdVersion_->setCaption(QStringLiteral("Archiving"));
  QCoreApplication::processEvents();
  try {
    cmds::archiveKind(vel::state().OpenDb(), kind, archivePathIn(DataFolder(vel::state().customer)),
                      pathIn(ProgramFolder(), QLatin1String(kTemplateDb)));
  } catch (const store::StoreError& e) {
    // No row has left the customer database.
    MsgBox(errorText(e.number(), e.description()) +
               QStringLiteral("\n\nNothing was archived: every item is still in the customer database."),
           vbCritical | vbOKOnly, QStringLiteral("Archiving Error"));
    cmdVersion_->setCaption(tag);
    return;
  }
  cmdItems_Click(kind);
  MsgBox(cmds::finishedArchivingText(kind), vbInformation | vbOKOnly, QLatin1String(kFinished));
  cmdVersion_->setCaption(tag);
}

// ---------------------------------------------------------------- update from disk

void FrmMain::cmdUpdate_Click() {
  const QString kept = windowTitle();
  auto caption = [this](const QString& text) {
    setWindowTitle(text);
    QCoreApplication::processEvents();
  };
  auto reloadSelectedKind = [this] {
    for (int i = 0; i < 3; ++i)
      if (cmdItems_[i]->borderStyle() == 3) {
        cmdItems_Click(i);
        return;
      }
  };
  if (!customerDataOpen()) return;
  // The merge deletes the disk's file: a disk folder that is, or reaches, a
  // folder the program keeps databases in is refused first.
  if (const std::optional<QString> clash =
          diskFolderClash({QFileInfo(vel::state().OpenDb().path()).absolutePath()})) {
    MsgBox(*clash + QStringLiteral("\n\nNothing was merged and nothing was deleted."), vbCritical | vbOKOnly,
           QStringLiteral("Update Error"));
    return;
  }
  // The window's commands wait while the merge lets the caption repaint;
  // the control that had the focus (the button) has it again afterwards, not
  // the window's first control.
  const QPointer<QWidget> focused = focusWidget();
  auto enableAgain = [this, focused] {
    setEnabled(true);
    if (focused) focused->setFocus();
  };
  setEnabled(false);
  bool merged = false;
  const QString disk = diskDatabasePath();
  try {
    caption(QStringLiteral("Working..."));
    cmds::mergeFromDisk(vel::state().OpenDb(), disk, caption);
    merged = true;
    caption(QStringLiteral("Finalising..."));
    cmds::removeDiskFile(disk);
  } catch (const store::StoreError& e) {
    enableAgain();
    QString text = errorText(e.number(), e.description());
    // This button reads only the plain copy; a zipped one is Admin's to restore.
    if (!merged && !QFileInfo(disk).exists() && QFileInfo(diskZipPath()).isFile())
      text += QStringLiteral("\n\nThe disk holds a zipped copy (%1): this button reads only the plain copy %2. "
                             "Restore the zipped copy with Admin > From.")
                  .arg(QDir::toNativeSeparators(diskZipPath()), QLatin1String(kCustomerDb));
    MsgBox(text, vbCritical | vbOKOnly, QStringLiteral("Update Error"));
    setWindowTitle(kept);
    if (merged) reloadSelectedKind();  // the data is in, only the disk file stayed
    return;
  }
  enableAgain();
  reloadSelectedKind();
  setWindowTitle(kept);
  MsgBox(QStringLiteral("Finished updating with the new data."), vbInformation | vbOKOnly,
         QLatin1String(kFinished));
}

// ---------------------------------------------------------------- report panel

void FrmMain::cmbReps_Click() {
  // Errors are passed over; the tabs are enabled again in any case.
  const Kind kind = lists::kindFromReportHeading(lblReps_->text());
  EnableItemButts(false);
  if (kind != lists::kNoKind && windows().report) {
    try {
      windows().report(kind, cmbReps_->currentText());
    } catch (const store::StoreError&) {
      // The report shows its own failures; the tabs are enabled again below.
    }
  }
  EnableItemButts(true);
}

void FrmMain::cmdPrint_Click(int index) {
  Picture1_->setFocus();
  cmds::ReportPrintJob job;
  job.index = index;
  job.letterhead = letterheadPicture();
  job.letterheadWidth = letterheadTwips().width();
  job.letterheadHeight = letterheadTwips().height();
  job.heading = lblReps_->text();
  job.reportName = cmbReps_->currentText();
  job.rows.reserve(gridMasterReps_->rows());
  for (int r = 0; r < gridMasterReps_->rows(); ++r) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << gridMasterReps_->textMatrix(r, c);
    job.rows.append(cells);
  }
  job.finished = [this] {
    cmdVersion_->setCaption(cmdVersion_->property("Tag").toString());
    QCoreApplication::processEvents();
  };
  cmdVersion_->setCaption(QStringLiteral("Printing"));
  QCoreApplication::processEvents();
  cmds::printReport(Printer(), job);
}

void FrmMain::SendToPrinter(const QString& sText, long& iPage) { cmds::SendToPrinter(Printer(), sText, iPage); }

}  // namespace vel
