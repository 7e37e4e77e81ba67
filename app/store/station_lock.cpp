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
void fitToDatabase(int fd, const struct stat& db, bool widenOnly = true) {
  struct stat lock = {};
  if (::fstat(fd, &lock) != 0) return;
  if (lock.st_gid != db.st_gid && ::fchown(fd, uid_t(-1), db.st_gid) != 0) {
    // Not this account's to change (see above).
  }
  // A group change drops the set-group-id bit: the mode is set after it.
  const mode_t have = lock.st_mode & 07777;
  const mode_t want =
      widenOnly ? have | (db.st_mode & 0666) : (have & ~mode_t(0666)) | (db.st_mode & 0666) | S_IRUSR | S_IWUSR;
  if (want != have && ::fchmod(fd, want) != 0) {
    // Not this account's to change (see above).
  }
}

// Opens the file (without following a link put in its place) and fits it.
void fitFileToDatabase(const QString& file, const QString& dbPath, bool widenOnly) {
  struct stat db = {};
  if (::stat(QFile::encodeName(dbPath).constData(), &db) != 0) return;
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st = {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fitToDatabase(fd, db, widenOnly);
  ::close(fd);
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

// The byte of the database file its station lock takes: in the page the
// engine keeps free of data for its own lock bytes (the page from 2^30 on,
// of which it locks the first 512 bytes), past those bytes; a byte within
// 32-bit offsets, which every share's lock service passes on.
constexpr off_t kDatabaseLockByte = (off_t(1) << 30) + 0x400;

// Tries the lock once: 0 when taken, else errno.
int tryLock(int fd, short type, off_t at = 0) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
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

void fitBesideDatabase(const QString& file, const QString& dbPath) { fitFileToDatabase(file, dbPath, false); }

void widenToDatabase(const QString& file, const QString& dbPath) { fitFileToDatabase(file, dbPath, true); }

namespace {
int& shareWaitMilliseconds() {
  static int ms = 15000;
  return ms;
}
}  // namespace

void StationLock::setShareWait(int milliseconds) { shareWaitMilliseconds() = std::max(0, milliseconds); }
int StationLock::shareWait() { return shareWaitMilliseconds(); }

StationLock::~StationLock() {
  if (dbFd_ >= 0) ::close(dbFd_);  // closing the file releases its lock
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// The database file opened for its lock: for reading, which a share needs,
// or for writing, which the whole lock needs. -1 with errno on failure.
int openDatabaseForLock(const QString& dbPath, bool forWriting) {
  return ::open(QFile::encodeName(dbPath).constData(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
}

// Both locks, each tried once: 0 when both are taken (fds kept open), else
// the errno of the first refused (both closed).
int tryBoth(int lockFd, int dbFd, short type) {
  int err = tryLock(lockFd, type);
  if (err == 0 && dbFd >= 0) {
    err = tryLock(dbFd, type, kDatabaseLockByte);
    if (err != 0) {
      struct flock un = {};
      un.l_type = F_UNLCK;
      un.l_whence = SEEK_SET;
      un.l_len = 1;
      ::fcntl(lockFd, F_OFD_SETLK, &un);
    }
  }
  return err;
}

void closeBoth(int lockFd, int dbFd) {
  if (dbFd >= 0) ::close(dbFd);
  ::close(lockFd);
}

StoreError noDatabaseLock(const QString& dbPath, int err) {
  return StoreError(errStationLock, QStringLiteral("Could not use '%1': this station cannot open it to lock it (%2). "
                                                   "Nothing was changed.")
                                        .arg(dbPath, systemReason(err)));
}

StoreError beingReplaced(const QString& dbPath) {
  return StoreError(errFileInUse, QStringLiteral("Could not open '%1': another station is putting a new file in its "
                                                 "place (Compact, Repair or From). Try again once it has finished.")
                                      .arg(dbPath));
}

// True when the open file is the one at the path now (same device and
// inode): a file put in another's place, or a file removed, is not. An
// unopened descriptor matches a path with no file.
bool stillAtPath(int fd, const QString& path) {
  struct stat atPath = {};
  const bool there = ::stat(QFile::encodeName(path).constData(), &atPath) == 0;
  if (fd < 0) return !there;
  struct stat open = {};
  return there && ::fstat(fd, &open) == 0 && open.st_dev == atPath.st_dev && open.st_ino == atPath.st_ino;
}

}  // namespace

QString StationLock::lockFile(const QString& dbPath) { return dbPath + QStringLiteral("-stations"); }

std::unique_ptr<StationLock> StationLock::share(const QString& dbPath, int waitMs) {
  QElapsedTimer waited;
  waited.start();
  // Started again whenever the files locked are no longer those at their
  // names: a station that replaced the database (Compact, Repair, From) while
  // this one waited for it, perhaps removing the lock's file as well, leaves
  // this one holding a share of files that are no longer the database.
  while (true) {
    const LockFile file = openLockFile(dbPath, false);
    if (file.missing) return nullptr;
    if (file.fd < 0) throw noShare(dbPath, file.err);
    // A database file that cannot be opened is told by the opening itself.
    const int dbFd = openDatabaseForLock(dbPath, false);
    while (true) {
      const int err = tryBoth(file.fd, dbFd, F_RDLCK);
      if (err == 0) break;
      if (!heldElsewhere(err) || waited.elapsed() >= waitMs) {
        closeBoth(file.fd, dbFd);
        if (noLocksHere(err)) return nullptr;
        if (!heldElsewhere(err)) throw noShare(dbPath, err);
        throw beingReplaced(dbPath);
      }
      QThread::msleep(50);
    }
    if (stillAtPath(dbFd, dbPath) && stillAtPath(file.fd, lockFile(dbPath)))
      return std::unique_ptr<StationLock>(new StationLock(file.fd, dbFd));
    closeBoth(file.fd, dbFd);
    if (waited.elapsed() >= waitMs)
      throw beingReplaced(dbPath);
  }
}

std::unique_ptr<StationLock> StationLock::whole(const QString& dbPath) {
  const LockFile file = openLockFile(dbPath, true);
  if (file.fd < 0) throw noWholeLock(dbPath, file.err);
  // Locked as well: the lock's file may have been deleted under stations
  // that still hold their shares of it, and made again here.
  const int dbFd = openDatabaseForLock(dbPath, true);
  if (dbFd < 0 && errno != ENOENT) {  // no file yet: nothing to lock (a first copy from the disk)
    const int openErr = errno;
    ::close(file.fd);
    throw noDatabaseLock(dbPath, openErr);
  }
  const int err = tryBoth(file.fd, dbFd, F_WRLCK);
  if (err == 0) return std::unique_ptr<StationLock>(new StationLock(file.fd, dbFd));
  closeBoth(file.fd, dbFd);
  if (heldElsewhere(err)) throw inUse(dbPath);
  if (noLocksHere(err)) return nullptr;
  throw noWholeLock(dbPath, err);
}

}  // namespace store
