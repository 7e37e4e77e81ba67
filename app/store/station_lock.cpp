#include "app/store/station_lock.h"

#include "app/store/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace store {

namespace {

// Opens the lock's file: for writing when the folder allows it (a whole lock
// needs that), else for reading (enough for a share). -1 when neither works.
int openLockFile(const QString& dbPath, bool forWriting) {
  const QByteArray name = QFile::encodeName(StationLock::lockFile(dbPath));
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 && !forWriting) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  return fd;
}

// Tries the lock once: 0 when taken, else errno (EAGAIN or EACCES: held).
int tryLock(int fd, short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool heldElsewhere(int err) { return err == EAGAIN || err == EACCES; }

StoreError inUse(const QString& dbPath) {
  return StoreError(errFileInUse, QStringLiteral("Could not use '%1': another station has it open. Nothing was "
                                                 "changed; try again once the program there has been closed.")
                                      .arg(dbPath));
}

}  // namespace

StationLock::~StationLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file releases its lock
}

QString StationLock::lockFile(const QString& dbPath) { return dbPath + QStringLiteral("-stations"); }

std::unique_ptr<StationLock> StationLock::share(const QString& dbPath, int waitMs) {
  const int fd = openLockFile(dbPath, false);
  if (fd < 0) return nullptr;
  QElapsedTimer waited;
  waited.start();
  while (true) {
    const int err = tryLock(fd, F_RDLCK);
    if (err == 0) return std::unique_ptr<StationLock>(new StationLock(fd));
    if (!heldElsewhere(err) || waited.elapsed() >= waitMs) {
      ::close(fd);
      if (!heldElsewhere(err)) return nullptr;
      throw StoreError(errFileInUse, QStringLiteral("Could not open '%1': another station is putting a new file in "
                                                    "its place (Compact, Repair or From). Try again once it has "
                                                    "finished.")
                                         .arg(dbPath));
    }
    QThread::msleep(50);
  }
}

std::unique_ptr<StationLock> StationLock::whole(const QString& dbPath) {
  const int fd = openLockFile(dbPath, true);
  if (fd < 0) return nullptr;
  const int err = tryLock(fd, F_WRLCK);
  if (err == 0) return std::unique_ptr<StationLock>(new StationLock(fd));
  ::close(fd);
  if (heldElsewhere(err)) throw inUse(dbPath);
  return nullptr;
}

}  // namespace store
