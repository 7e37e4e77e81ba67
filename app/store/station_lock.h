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
  explicit StationLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace store
