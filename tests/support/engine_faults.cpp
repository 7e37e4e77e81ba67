/*
 * Wraps the system's file layer for the database engine so that the program's file fault seam can
 * fail opens, writes and syncs, and registers it as the default layer while an EngineFaults lives.
 * The engine allocates each open file as the wrapper's header with the system layer's file right
 * behind it. Every call is forwarded to that system file, except where injectedFault() reports an
 * error for that step and file name. Temporary files get an empty name, and a full disk or an
 * exceeded quota is reported with the engine's full-disk code.
 */
#include "tests/support/engine_faults.h"

#include "app/core/file_faults.h"

#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace testenv {

namespace {

// A file of the engine: the wrapper's methods first, the file of the
// engine's own system layer after it.
struct FaultyFile {
  // base must stay first, so that the engine's pointer to the file is also a pointer to the
  // wrapper; name is the path the seam is asked about.
  sqlite3_file base;
  QString* name;
  // The system file lies right after the wrapper, in the room that szOsFile adds for it.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_vfs* systemVfs = nullptr;
sqlite3_vfs faultyVfs;
sqlite3_io_methods faultyMethods;

FaultyFile* asFaulty(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f); }

// ENOSPC or EDQUOT become SQLITE_FULL, and any other error becomes the step's own I/O code; for
// example, a write failing with EIO returns SQLITE_IOERR_WRITE.
int engineCode(int err, int otherwise) { return err == ENOSPC || err == EDQUOT ? SQLITE_FULL : otherwise; }

int fileClose(sqlite3_file* f) {
  FaultyFile* file = asFaulty(f);
  // A system file whose open failed has no methods and is not closed; the name is freed either
  // way.
  const int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real()) : SQLITE_OK;
  delete file->name;
  file->name = nullptr;
  return rc;
}
int fileRead(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
  return asFaulty(f)->real()->pMethods->xRead(asFaulty(f)->real(), data, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
  FaultyFile* file = asFaulty(f);
  if (const int err = vel::injectedFault(vel::FileStep::Write, *file->name))
    return engineCode(err, SQLITE_IOERR_WRITE);
  return file->real()->pMethods->xWrite(file->real(), data, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return asFaulty(f)->real()->pMethods->xTruncate(asFaulty(f)->real(), size);
}
int fileSync(sqlite3_file* f, int flags) {
  FaultyFile* file = asFaulty(f);
  if (const int err = vel::injectedFault(vel::FileStep::Sync, *file->name)) return engineCode(err, SQLITE_IOERR_FSYNC);
  return file->real()->pMethods->xSync(file->real(), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
  return asFaulty(f)->real()->pMethods->xFileSize(asFaulty(f)->real(), size);
}
int fileLock(sqlite3_file* f, int level) { return asFaulty(f)->real()->pMethods->xLock(asFaulty(f)->real(), level); }
int fileUnlock(sqlite3_file* f, int level) {
  return asFaulty(f)->real()->pMethods->xUnlock(asFaulty(f)->real(), level);
}
int fileCheckLock(sqlite3_file* f, int* out) {
  return asFaulty(f)->real()->pMethods->xCheckReservedLock(asFaulty(f)->real(), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
  return asFaulty(f)->real()->pMethods->xFileControl(asFaulty(f)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* f) { return asFaulty(f)->real()->pMethods->xSectorSize(asFaulty(f)->real()); }
int fileCharacteristics(sqlite3_file* f) {
  return asFaulty(f)->real()->pMethods->xDeviceCharacteristics(asFaulty(f)->real());
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  FaultyFile* file = asFaulty(f);
  // The methods stay null until the system open succeeds, so after a failed open the engine calls
  // no close on this file.
  file->base.pMethods = nullptr;
  file->name = nullptr;
  // Temporary files opened without a name get the empty path, which is what failTemporaryWrites
  // matches.
  const QString path = name ? QString::fromUtf8(name) : QString();
  if (const int err = vel::injectedFault(vel::FileStep::Open, path)) {
    (void)err;
    // A faulted open fails before the system file is touched, with the engine's cannot-open code
    // whatever the error was.
    return SQLITE_CANTOPEN;
  }
  const int rc = systemVfs->xOpen(systemVfs, name, file->real(), flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  file->name = new QString(path);
  file->base.pMethods = &faultyMethods;
  return SQLITE_OK;
}

// The rest of the system layer's methods are its own.
int vfsDelete(sqlite3_vfs*, const char* name, int sync) { return systemVfs->xDelete(systemVfs, name, sync); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return systemVfs->xAccess(systemVfs, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return systemVfs->xFullPathname(systemVfs, name, size, out);
}

}  // namespace

EngineFaults::EngineFaults() {
  systemVfs = sqlite3_vfs_find(nullptr);
  EXPECT_NE(systemVfs, nullptr);
  if (!systemVfs) return;
  // The methods every other version of the interface has come from the
  // system layer; only the version 1 methods that write pass through here.
  faultyMethods = {};
  faultyMethods.iVersion = 1;
  faultyMethods.xClose = fileClose;
  faultyMethods.xRead = fileRead;
  faultyMethods.xWrite = fileWrite;
  faultyMethods.xTruncate = fileTruncate;
  faultyMethods.xSync = fileSync;
  faultyMethods.xFileSize = fileSize;
  faultyMethods.xLock = fileLock;
  faultyMethods.xUnlock = fileUnlock;
  faultyMethods.xCheckReservedLock = fileCheckLock;
  faultyMethods.xFileControl = fileControl;
  faultyMethods.xSectorSize = fileSectorSize;
  faultyMethods.xDeviceCharacteristics = fileCharacteristics;
  faultyVfs = *systemVfs;
  // Members not set below, such as randomness, sleep and time, keep the system layer's functions
  // from the copy.
  faultyVfs.iVersion = 1;
  faultyVfs.pNext = nullptr;
  faultyVfs.zName = "vel-faulty";
  // The engine allocates this many bytes for each file: room for the wrapper and for the system
  // file behind it.
  faultyVfs.szOsFile = int(sizeof(FaultyFile)) + systemVfs->szOsFile;
  faultyVfs.xOpen = vfsOpen;
  faultyVfs.xDelete = vfsDelete;
  faultyVfs.xAccess = vfsAccess;
  faultyVfs.xFullPathname = vfsFullPathname;
  // The second argument makes this the default layer, so connections that name no layer use it.
  EXPECT_EQ(sqlite3_vfs_register(&faultyVfs, 1), SQLITE_OK);
}

void EngineFaults::failWrites(const QString& path, int err) {
  if (path.isEmpty()) {
    // An empty path removes the fault function altogether, not just this file's fault.
    vel::setFileFault({});
    return;
  }
  vel::setFileFault([path, err](vel::FileStep step, const QString& file) {
    return step == vel::FileStep::Write && file == path ? err : 0;
  });
}

void EngineFaults::failTemporaryWrites(int err) {
  vel::setFileFault([err](vel::FileStep step, const QString& file) {
    return step == vel::FileStep::Write && file.isEmpty() ? err : 0;
  });
}

EngineFaults::~EngineFaults() {
  // Without a system layer nothing was registered; otherwise the system layer is made the default
  // again.
  if (!systemVfs) return;
  sqlite3_vfs_unregister(&faultyVfs);
  sqlite3_vfs_register(systemVfs, 1);
}

}  // namespace testenv
