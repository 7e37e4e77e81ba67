// What a second station on a shared data folder does to this one's files,
// for tests on one machine: a lock held by another connection, a short wait
// for locks, and a folder (or a whole share) that cannot be written. Tests
// run as root, which file modes do not stop: the folder that cannot be
// written is made so for the database engine itself.
#pragma once

#include <QString>

struct sqlite3;

namespace testdb {

// Another station at work on a file: a connection of its own holding the
// write lock (BEGIN EXCLUSIVE), so that no other connection can read or
// write the file until release() or the end of the object.
class HeldLock {
 public:
  explicit HeldLock(const QString& path);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void release();

 private:
  sqlite3* db_ = nullptr;
};

// The wait for a lock cut short for the life of the object, so that a test
// meets a held lock at once.
class ShortLockWait {
 public:
  explicit ShortLockWait(int milliseconds = 20);
  ~ShortLockWait();
  ShortLockWait(const ShortLockWait&) = delete;
  ShortLockWait& operator=(const ShortLockWait&) = delete;

 private:
  int before_;
};

// A folder that cannot be written, for every connection opened while the
// object lives: nothing can be created in it or removed from it (as a folder
// without write permission). With readOnlyShare, its files open for reading
// only as well (a share mounted read-only).
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const QString& folder, bool readOnlyShare = false);
  ~UnwritableFolder();
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
};

}  // namespace testdb
