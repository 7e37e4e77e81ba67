#include "app/ui/file_copy.h"

#include "app/ui/ui_seam.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

#include <memory>

namespace Globals {

bool ShellFileCopy(const QString& source, const QString& destination, bool confirm, bool showProgress) {
  QFile in(source);
  if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) return false;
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
  if (!out.open(QIODevice::WriteOnly)) return false;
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
    buf = in.read(kChunk);
    if (buf.isEmpty() && !in.atEnd()) {
      out.cancelWriting();
      return false;
    }
    if (out.write(buf) != buf.size()) {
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
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

}  // namespace Globals
