#include "admin/file_ops.h"

#include "admin/admin_error.h"
#include "app/core/file_faults.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vel::admin {

namespace {

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Pushes the file or folder to its medium; 0, or the system's error number.
int syncPath(const QString& path, FileStep& failedAt) {
  failedAt = FileStep::Open;
  if (const int injected = injectedFault(FileStep::Open, path)) return injected;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno ? errno : EIO;
  failedAt = FileStep::Sync;
  int err = injectedFault(FileStep::Sync, path);
  if (err == 0 && ::fsync(fd) != 0) err = errno ? errno : EIO;
  ::close(fd);
  return err;
}

}  // namespace

void syncFile(const QString& path) {
  FileStep at = FileStep::Open;
  const int err = syncPath(path, at);
  if (err == 0) return;
  if (at == FileStep::Open)
    throw AdminError(errPathFileAccess, QStringLiteral("Could not open '%1' to write it to its disk: %2.")
                                            .arg(path, systemText(err)));
  throw AdminError(errPathFileAccess,
                   QStringLiteral("'%1' could not be written to its disk: %2.").arg(path, systemText(err)));
}

void syncFolder(const QString& folder) {
  FileStep at = FileStep::Open;
  const int err = syncPath(folder, at);
  // A folder that cannot be synced by itself (some shares and file systems
  // keep their folders' entries on their own): there is nothing to push.
  if (err == 0 || (at == FileStep::Sync && err == EINVAL)) return;
  throw AdminError(errPathFileAccess,
                   QStringLiteral("The names in the folder '%1' could not be written to its disk: %2.")
                       .arg(folder, systemText(err)));
}

namespace {

// The new file takes the old one's owner and group (as far as this account
// may give them: the administrator gives both, a member of the group the
// group) and its permissions, so that the accounts that could write the old
// file can write the new one.
void takeOwnerAndMode(const QByteArray& source, const QByteArray& target) {
  struct stat old = {};
  if (::stat(target.constData(), &old) != 0) return;  // nothing in its place yet
  if (::chown(source.constData(), old.st_uid, old.st_gid) != 0 &&
      ::chown(source.constData(), uid_t(-1), old.st_gid) != 0) {
    // Not this account's to give: the file stays this account's, with its group.
  }
  if (::chmod(source.constData(), old.st_mode & 07777) != 0) {
    // A folder without permissions (a share that has none): nothing to keep.
  }
}

}  // namespace

void replaceFile(const QString& source, const QString& target) {
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  takeOwnerAndMode(from, to);
  int err = injectedFault(FileStep::Rename, target);
  if (err == 0) {
    if (std::rename(from.constData(), to.constData()) == 0) return;
    err = errno;
  }
  throw AdminError(err == EACCES || err == EPERM ? errPermissionDenied : errPathFileAccess,
                   QStringLiteral("Could not rename '%1' to '%2': %3")
                       .arg(source, target, QString::fromLocal8Bit(std::strerror(err))));
}

}  // namespace vel::admin
