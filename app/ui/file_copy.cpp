#include "app/ui/file_copy.h"

#include "app/core/datafiles.h"
#include "app/ui/ui_seam.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include <cerrno>
#include <memory>

namespace Globals {

bool ShellFileCopy(const QString& source, const QString& destination, bool confirm, bool showProgress, int* error) {
  int failure = 0;
  if (!error) error = &failure;
  *error = 0;
  QFile in(source);
  if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
    *error = errno ? errno : ENOENT;
    return false;
  }
  if (QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath()) return false;
  if (confirm && QFileInfo::exists(destination)) {
    const int answer = vel::MsgBox(QStringLiteral("This folder already contains a file named '%1'.\n"
                                                  "Would you like to replace the existing file?")
                                       .arg(QFileInfo(destination).fileName()),
                                   vel::vbYesNo | vel::vbQuestion, QStringLiteral("Confirm File Replace"));
    if (answer != vel::vbYes) return false;
  }
  // Written to a temporary beside the destination and renamed over it only
  // when complete, so a cancelled or failed copy leaves nothing half-written.
  QSaveFile out(destination);
  errno = 0;
  if (!out.open(QIODevice::WriteOnly)) {
    *error = errno ? errno : EACCES;
    return false;
  }
  const qint64 total = in.size();
  std::unique_ptr<QProgressDialog> progress;
  if (showProgress && !vel::seam::scripted()) {
    progress = std::make_unique<QProgressDialog>(QStringLiteral("Copying %1").arg(QFileInfo(source).fileName()),
                                                 QStringLiteral("Cancel"), 0, 1000);
    progress->setWindowTitle(QStringLiteral("Copying..."));
    progress->setWindowModality(Qt::ApplicationModal);
    progress->setMinimumDuration(300);
  }
  constexpr qint64 kChunk = 256 * 1024;
  QByteArray buf;
  qint64 done = 0;
  // At least one step, so that even an empty file's copy can be cancelled.
  do {
    errno = 0;
    buf = in.read(kChunk);
    if (buf.isEmpty() && !in.atEnd()) {
      *error = errno ? errno : EIO;
      out.cancelWriting();
      return false;
    }
    // Straight to the file, so that a full disk shows at the chunk that
    // did not fit, with the system's reason.
    if (!vel::writeAll(out, buf.constData(), buf.size(), error)) {
      out.cancelWriting();
      return false;
    }
    done += buf.size();
    bool cancelled = showProgress && vel::seam::cancelProgress();
    if (progress) {
      progress->setValue(total > 0 ? int(done * 1000 / total) : 1000);
      QApplication::processEvents();
      cancelled = cancelled || progress->wasCanceled();
    }
    if (cancelled) {
      out.cancelWriting();
      return false;
    }
  } while (!in.atEnd());
  if (in.error() != QFile::NoError) {
    *error = EIO;
    out.cancelWriting();
    return false;
  }
  errno = 0;
  if (out.commit()) return true;
  *error = errno ? errno : EIO;
  return false;
}

}  // namespace Globals
