// Which stations have a customer database open. Two copies of the program
// may work on one database in a shared folder; the engine's own locks last
// only as long as a read or a write, so an open connection that is idle
// leaves no trace in the file. Each station therefore holds a share of the
// database's station lock for as long as its connection is open, and the
// commands that put a new file in place of the database (compaction, repair,
// the copy from the disk) first take the lock whole, which they get only
// while no other station holds a share: a station that kept the old file
// open would write its saves into a file that is no longer the database.
//
// The lock is a system file lock on the first byte of a small file beside the
// database, named after it with "-stations"; the file holds nothing. The
// locks belong to the open file, not to the process, so two connections of
// one program exclude each other as two programs do, and a shared folder
// passes them on to its server.
//
// The lock's file can be deleted while stations run (by hand, by a clean-up
// of the folder): a station that makes it again would lock a file of its own
// and see none of the others. So each station also locks the database file
// itself, the same way, on one byte of the page the engine keeps for its own
// lock bytes, past those bytes (it writes no data there). These are
// locks of the open file (F_OFD_SETLK), so they stay clear of the engine's
// own locks of the process on that file; the file is still opened once more
// by the lock, and closing that descriptor would drop the locks the engine
// holds in this process, so it is closed only once this station's
// connection is closed (the database's own close() does that in order).
//
// A share is a read lock and the whole lock a write lock, so a station needs
// to read the lock's file for its share and to write it for the whole lock.
// The file is made with the database file's group and permissions (and its
// owner widens them to those of the database when they fall short), so
// every account that may write the database may also lock it.
#pragma once

#include <QString>

#include <memory>

namespace store {

class StationLock {
 public:
  ~StationLock();
  StationLock(const StationLock&) = delete;
  StationLock& operator=(const StationLock&) = delete;

  // The name of the lock's file for a database file.
  static QString lockFile(const QString& dbPath);

  // A share for a station that opens dbPath. While another station holds the
  // lock whole (a compaction of a few seconds), waits for up to waitMs; then
  // throws StoreError (errFileInUse) naming the file. Throws errStationLock,
  // naming the lock's file and the reason, when this station cannot take a
  // share (an account that may not read the lock's file). Returns null when
  // the folder offers no file locks (nothing can be told there then), or
  // when the lock's file is missing and this account cannot make it: a
  // folder it may not write, where it can write nothing (the database is
  // then opened for reading only).
  static std::unique_ptr<StationLock> share(const QString& dbPath, int waitMs = shareWait());
  // How long a share waits for a lock held whole (15000 ms unless set).
  static void setShareWait(int milliseconds);
  static int shareWait();

  // The whole lock, taken at once or not at all: throws StoreError
  // (errFileInUse) naming the file when another station holds a share or
  // the whole lock, and errStationLock naming the lock's file and the reason
  // when this station cannot take it for any other cause (an account that
  // may not write the lock's file). Returns null only when the folder offers
  // no file locks.
  static std::unique_ptr<StationLock> whole(const QString& dbPath);

 private:
  StationLock(int fd, int dbFd) : fd_(fd), dbFd_(dbFd) {}
  int fd_ = -1;
  int dbFd_ = -1;  // the database file, locked beside the lock's file
};

// Gives a file this station has made beside a shared database (the archive,
// a compacted or repaired copy, a copy from the disk) the database file's
// group and its read and write permissions, the owner keeping read and
// write: every account that may work on the database may then work on the
// file too, as on the station lock's file. Only the file's owner (or the
// administrator) may change them; for anyone else, and on a folder without
// permissions, the file stays as it is. Nothing is done when the database
// is not there.
void fitBesideDatabase(const QString& file, const QString& dbPath);
// The same for a file made earlier, perhaps by an older version: its group
// becomes the database's, and its permissions are only ever widened to the
// database's, never narrowed.
void widenToDatabase(const QString& file, const QString& dbPath);

}  // namespace store
