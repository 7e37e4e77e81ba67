#include "admin/file_ops.h"

#include "admin/admin_error.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vel::admin {

void syncFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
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
  if (std::rename(from.constData(), to.constData()) == 0) return;
  const int err = errno;
  throw AdminError(err == EACCES || err == EPERM ? errPermissionDenied : errPathFileAccess,
                   QStringLiteral("Could not rename '%1' to '%2': %3")
                       .arg(source, target, QString::fromLocal8Bit(std::strerror(err))));
}

}  // namespace vel::admin
