// The program's own file copy as the windows show it (the shell's copy with
// its progress dialog and overwrite question): used by archiving, the disk
// copies and restores. The copy itself is vel::copyFile.
#pragma once

#include "app/core/file_copy.h"

#include <QString>

#include <memory>

class QProgressDialog;

namespace vel {

// The copy's overwrite question ("Confirm File Replace") and its progress
// dialog with Cancel, for a copy the window hands to work that shows nothing
// itself. Without confirm an existing file is replaced with no question;
// without showProgress no dialog is shown and the copy cannot be cancelled.
class CopyDialog : public FileCopyProgress {
 public:
  explicit CopyDialog(bool confirm = true, bool showProgress = true);
  ~CopyDialog() override;
  CopyDialog(const CopyDialog&) = delete;
  CopyDialog& operator=(const CopyDialog&) = delete;

  bool confirmOverwrite(const QString& destination) override;
  bool step(const QString& source, qint64 done, qint64 total) override;
  void ended() override;

 private:
  bool confirm_;
  bool showProgress_;
  std::unique_ptr<QProgressDialog> dialog_;  // from the first step of a copy
};

// Copies one file through a CopyDialog. True only when the whole file was
// copied; a refused, cancelled or failed copy returns false and leaves no
// part-written destination (what stood there before is kept). error, when
// given, receives the system's error number of a read or write that failed
// (a full disk: ENOSPC), else 0.
bool ShellFileCopy(const QString& source, const QString& destination, bool confirm, bool showProgress,
                   int* error = nullptr);

}  // namespace vel
