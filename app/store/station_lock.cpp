#include "app/store/station_lock.h"

#include "app/store/database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace store {

namespace {

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A lock that another station holds.
bool heldElsewhere(int err) { return err == EAGAIN || err == EACCES; }

// A folder that offers no file locks at all: a file system without them, or
// a share whose lock service does not answer.
bool noLocksHere(int err) { return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS; }

// A folder this account may not write, or a share mounted read-only.
bool folderNotWritable(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Gives the lock's file the group of the database file and at least its
// read and write permissions: every account that may write the database may
// then take the lock whole, and every account that may read it may take a
// share. Only the file's owner (or the administrator) may change them; for
// anyone else the file stays as it is, and what it refuses is then said
// where a share or the whole lock is taken.
void fitToDatabase(int fd, const struct stat& db) {
  struct stat lock = {};
  if (::fstat(fd, &lock) != 0) return;
  if (lock.st_gid != db.st_gid && ::fchown(fd, uid_t(-1), db.st_gid) != 0) {
    // Not this account's to change (see above).
  }
  const mode_t have = lock.st_mode & 07777;
  const mode_t want = have | (db.st_mode & 0666);
  if (want != have && ::fchmod(fd, want) != 0) {
    // Not this account's to change (see above).
  }
}

struct LockFile {
  int fd = -1;
  int err = 0;           // why it could not be opened
  bool missing = false;  // it is not there, and this account cannot make it
};

// Opens the lock's file for reading and writing (a whole lock needs that),
// making it when missing; for a share, for reading when that is all this
// account may do.
LockFile openLockFile(const QString& dbPath, bool forWriting) {
  const QByteArray name = QFile::encodeName(StationLock::lockFile(dbPath));
  struct stat db = {};
  const bool haveDb = ::stat(QFile::encodeName(dbPath).constData(), &db) == 0;
  const mode_t mode = haveDb ? (db.st_mode & 0666) | S_IRUSR | S_IWUSR : 0666;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
  if (fd >= 0) {
    if (haveDb) fitToDatabase(fd, db);
    return {fd};
  }
  const int err = errno;
  if (forWriting) return {-1, err};
  fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return {fd};
  if (errno == ENOENT && folderNotWritable(err)) return {-1, err, true};
  return {-1, errno};
}

// Tries the lock once: 0 when taken, else errno.
int tryLock(int fd, short type) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  while (true) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

StoreError inUse(const QString& dbPath) {
  return StoreError(errFileInUse, QStringLiteral("Could not use '%1': another station has it open. Nothing was "
                                                 "changed; try again once the program there has been closed.")
                                      .arg(dbPath));
}

// The lock could not be taken for a cause other than another station:
// `what` is what this station set out to do and could not.
StoreError cannotLock(const QString& dbPath, int err, const QString& what) {
  return StoreError(errStationLock,
                    what.arg(dbPath, StationLock::lockFile(dbPath), systemReason(err)) +
                        QStringLiteral(" Every account that works on the database must be able to read and write "
                                       "that file (give it the database file's owner, group and permissions)."));
}

StoreError noShare(const QString& dbPath, int err) {
  return cannotLock(dbPath, err,
                    QStringLiteral("Could not open '%1': this station cannot take its share of the station lock "
                                   "'%2' (%3), so a station replacing the database could not see it. Nothing was "
                                   "opened."));
}

StoreError noWholeLock(const QString& dbPath, int err) {
  return cannotLock(dbPath, err,
                    QStringLiteral("Could not use '%1': this station cannot take the station lock '%2' whole (%3), "
                                   "so it cannot tell whether another station has the database open. Nothing was "
                                   "changed."));
}

}  // namespace

namespace {
int& shareWaitMilliseconds() {
  static int ms = 15000;
  return ms;
}
}  // namespace

void StationLock::setShareWait(int milliseconds) { shareWaitMilliseconds() = std::max(0, milliseconds); }
int StationLock::shareWait() { return shareWaitMilliseconds(); }

StationLock::~StationLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the file releases its lock
}

QString StationLock::lockFile(const QString& dbPath) { return dbPath + QStringLiteral("-stations"); }

std::unique_ptr<StationLock> StationLock::share(const QString& dbPath, int waitMs) {
  const LockFile file = openLockFile(dbPath, false);
  if (file.missing) return nullptr;
  if (file.fd < 0) throw noShare(dbPath, file.err);
  QElapsedTimer waited;
  waited.start();
  while (true) {
    const int err = tryLock(file.fd, F_RDLCK);
    if (err == 0) return std::unique_ptr<StationLock>(new StationLock(file.fd));
    if (!heldElsewhere(err) || waited.elapsed() >= waitMs) {
      ::close(file.fd);
      if (noLocksHere(err)) return nullptr;
      if (!heldElsewhere(err)) throw noShare(dbPath, err);
      throw StoreError(errFileInUse, QStringLiteral("Could not open '%1': another station is putting a new file in "
                                                    "its place (Compact, Repair or From). Try again once it has "
                                                    "finished.")
                                         .arg(dbPath));
    }
    QThread::msleep(50);
  }
}

std::unique_ptr<StationLock> StationLock::whole(const QString& dbPath) {
  const LockFile file = openLockFile(dbPath, true);
  if (file.fd < 0) throw noWholeLock(dbPath, file.err);
  const int err = tryLock(file.fd, F_WRLCK);
  if (err == 0) return std::unique_ptr<StationLock>(new StationLock(file.fd));
  ::close(file.fd);
  if (heldElsewhere(err)) throw inUse(dbPath);
  if (noLocksHere(err)) return nullptr;
  throw noWholeLock(dbPath, err);
}

}  // namespace store
