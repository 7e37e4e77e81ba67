#include "admin/file_ops.h"

#include "admin/admin_error.h"

#include <QFile>

#include <fcntl.h>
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

void replaceFile(const QString& source, const QString& target) {
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) return;
  const int err = errno;
  throw AdminError(err == EACCES || err == EPERM ? errPermissionDenied : errPathFileAccess,
                   QStringLiteral("Could not rename '%1' to '%2': %3")
                       .arg(source, target, QString::fromLocal8Bit(std::strerror(err))));
}

}  // namespace vel::admin
