#include "app/core/file_copy.h"

#include "app/core/datafiles.h"
#include "app/core/file_faults.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel {

bool copyFile(const QString& source, const QString& destination, FileCopyProgress* progress, int* error) {
  int failure = 0;
  if (!error) error = &failure;
  *error = 0;
  QFile in(source);
  if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly)) {
    *error = errno ? errno : ENOENT;
    return false;
  }
  // The same file under another path (a hard link, a bind mount) is as much
  // the source as the same path is: writing it would truncate what is read.
  struct stat from {}, to {};
  if (QFileInfo(source).canonicalFilePath() == QFileInfo(destination).canonicalFilePath() ||
      (::stat(QFile::encodeName(source).constData(), &from) == 0 &&
       ::stat(QFile::encodeName(destination).constData(), &to) == 0 && from.st_dev == to.st_dev &&
       from.st_ino == to.st_ino))
    return false;
  if (progress && QFileInfo::exists(destination) && !progress->confirmOverwrite(destination)) return false;
  // Written to a temporary beside the destination and renamed over it only
  // when complete, so a cancelled or failed copy leaves nothing half-written.
  QSaveFile out(destination);
  if (const int injected = injectedFault(FileStep::Open, destination)) {
    *error = injected;
    return false;
  }
  errno = 0;
  if (!out.open(QIODevice::WriteOnly)) {
    *error = errno ? errno : EACCES;
    return false;
  }
  struct Ended {
    FileCopyProgress* progress;
    ~Ended() {
      if (progress) progress->ended();
    }
  } ended{progress};
  const qint64 total = in.size();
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
    if (!writeAll(out, buf.constData(), buf.size(), error)) {
      out.cancelWriting();
      return false;
    }
    done += buf.size();
    if (progress && !progress->step(source, done, total)) {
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

int renameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
  if (::link(src.constData(), dst.constData()) != 0) return errno;
  ::unlink(src.constData());  // a failure leaves only the second name of the file behind
  return 0;
}

}  // namespace vel
