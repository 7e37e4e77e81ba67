// What a second station on a shared data folder does to this one's files,
// for tests on one machine: a lock held by another connection, a station
// that commits once this one meets its lock, a short wait for locks, and a
// folder (or a whole share) that cannot be written. Tests run as root, which
// file modes do not stop: the folder that cannot be written is made so for
// the database engine itself.
#pragma once

#include "app/store/database.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>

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

// The wait for a lock, and for the station lock held whole, cut short for
// the life of the object, so that a test meets a held lock at once.
class ShortLockWait {
 public:
  explicit ShortLockWait(int milliseconds = 20);
  ~ShortLockWait();
  ShortLockWait(const ShortLockWait&) = delete;
  ShortLockWait& operator=(const ShortLockWait&) = delete;

 private:
  int before_;
  int stationBefore_;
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

// A second station whose connection holds the write lock (an uncommitted
// change) until the first station's connection meets the lock; it then
// commits and the first station's statement tries again.
class OtherStationCommitsWhenMet {
 public:
  // `other` has begun its transaction; `waiting` is the first station.
  OtherStationCommitsWhenMet(store::Database& other, store::Database& waiting) : other_(other), waiting_(waiting) {
    sqlite3_busy_handler(waiting_.handle(), &OtherStationCommitsWhenMet::onBusy, this);
  }
  ~OtherStationCommitsWhenMet() { sqlite3_busy_timeout(waiting_.handle(), store::busyTimeout()); }
  OtherStationCommitsWhenMet(const OtherStationCommitsWhenMet&) = delete;
  OtherStationCommitsWhenMet& operator=(const OtherStationCommitsWhenMet&) = delete;
  // How often the first station met the lock.
  int met() const { return met_; }

 private:
  static int onBusy(void* self, int) {
    auto* s = static_cast<OtherStationCommitsWhenMet*>(self);
    if (s->met_++ == 0) s->other_.commit();
    return 1;
  }
  store::Database& other_;
  store::Database& waiting_;
  int met_ = 0;
};

// A station of another account on the share: a step run in a child process
// that has given up the administrator's rights for those of `nobody` (user
// and group 65534, no other groups), as a second user's station on a shared
// folder. Only a test run as the administrator can become another account:
// otherAccountPossible() says whether it is.
bool otherAccountPossible();
// Lets every account pass through the folder and those above it, up to the
// system's temporary folder (the scratch folders are the test's alone).
void letOthersThrough(const QString& folder);
// A file's permissions set (the test fails when they cannot be), and its
// status as stat() gives it.
void setMode(const QString& path, unsigned mode);
struct stat statOf(const QString& path);
// Runs step as the other account and returns what it returned, or
// "error <number>: <description>" when it threw a StoreError.
QString asOtherAccount(const std::function<QString()>& step);
// Two stations of this account at work at the same moment: each step runs in
// a child process of its own, both released together once both are ready.
// Returns what each returned, in order, or "error <number>: <description>"
// when it threw a StoreError.
QStringList atOnceInTwoProcesses(const std::function<QString()>& first, const std::function<QString()>& second);

}  // namespace testdb
