/*
 * Gives vel::copyFile a windowed front: ShellFileCopy makes one CopyDialog per copy and passes it
 * as that copy's FileCopyProgress. The dialog asks the overwrite question through MsgBox and, from
 * the first step on, keeps a modal progress dialog with Cancel, which ended() drops.
 */
#include "app/ui/file_copy.h"

#include "app/ui/seams/ui_seam.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace vel {

CopyDialog::CopyDialog(bool confirm, bool showProgress) : confirm_(confirm), showProgress_(showProgress) {}

CopyDialog::~CopyDialog() = default;

bool CopyDialog::confirmOverwrite(const QString& destination) {
  // Without confirm an existing destination is replaced without asking; with it, only a Yes answer
  // lets the copy go on.
  if (!confirm_) return true;
  return vel::MsgBox(QStringLiteral("This folder already contains a file named '%1'.\n"
                                    "Would you like to replace the existing file?")
                         .arg(QFileInfo(destination).fileName()),
                     vel::vbYesNo | vel::vbQuestion, QStringLiteral("Confirm File Replace")) == vel::vbYes;
}

bool CopyDialog::step(const QString& source, qint64 done, qint64 total) {
  if (!showProgress_) return true;
  // A cancel requested through the seam counts even when scripted() is true and no dialog is ever
  // made.
  bool cancelled = vel::seam::cancelProgress();
  if (!vel::seam::scripted()) {
    if (!dialog_) {
      dialog_ = std::make_unique<QProgressDialog>(QStringLiteral("Copying %1").arg(QFileInfo(source).fileName()),
                                                  QStringLiteral("Cancel"), 0, 1000);
      dialog_->setWindowTitle(QStringLiteral("Copying..."));
      dialog_->setWindowModality(Qt::ApplicationModal);
      // The dialog appears only once the copy has lasted past 300 ms, so short copies show
      // nothing.
      dialog_->setMinimumDuration(300);
    }
    // Progress is kept in thousandths: 500 of 2000 bytes gives 250; a zero or unknown total shows
    // as full, which also avoids dividing by zero.
    dialog_->setValue(total > 0 ? int(done * 1000 / total) : 1000);
    // Events run here so the dialog paints and a Cancel click is seen before the next step.
    QApplication::processEvents();
    cancelled = cancelled || dialog_->wasCanceled();
  }
  return !cancelled;
}

// The dialog goes with the copy it showed: the next copy gets its own.
void CopyDialog::ended() { dialog_.reset(); }

bool ShellFileCopy(const QString& source, const QString& destination, bool confirm, bool showProgress, int* error) {
  CopyDialog dialog(confirm, showProgress);
  return vel::copyFile(source, destination, &dialog, error);
}

}  // namespace vel
