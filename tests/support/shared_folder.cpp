#include "tests/support/shared_folder.h"

#include "app/store/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace testdb {

HeldLock::HeldLock(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db_);
    sqlite3_close_v2(db_);
    throw std::runtime_error("HeldLock: " + why);
  }
}

HeldLock::~HeldLock() { release(); }

void HeldLock::release() {
  if (!db_) return;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

ShortLockWait::ShortLockWait(int milliseconds) : before_(store::busyTimeout()) { store::setBusyTimeout(milliseconds); }
ShortLockWait::~ShortLockWait() { store::setBusyTimeout(before_); }

namespace {

// The engine's own file system with the folder's refusals put before it.
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_guard{};
std::string g_folder;  // with a trailing '/'
bool g_readOnlyShare = false;

bool inFolder(const char* name) { return name && std::string(name).rfind(g_folder, 0) == 0; }

int guardOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  const char* path = name;
  if (inFolder(path)) {
    if ((flags & SQLITE_OPEN_CREATE) && !QFileInfo::exists(QFile::decodeName(path))) return SQLITE_CANTOPEN;
    if (g_readOnlyShare && (flags & SQLITE_OPEN_READWRITE))
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  return g_base->xOpen(g_base, name, file, flags, outFlags);
}

int guardDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (inFolder(name)) return SQLITE_IOERR_DELETE;
  return g_base->xDelete(g_base, name, syncDir);
}

int guardAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
  if (inFolder(name) && flags == SQLITE_ACCESS_READWRITE) {
    *result = 0;
    return SQLITE_OK;
  }
  return g_base->xAccess(g_base, name, flags, result);
}

}  // namespace

UnwritableFolder::UnwritableFolder(const QString& folder, bool readOnlyShare) {
  if (g_base) throw std::runtime_error("UnwritableFolder: one at a time");
  g_base = sqlite3_vfs_find(nullptr);
  g_guard = *g_base;
  g_guard.zName = "vel-unwritable-folder";
  g_guard.pNext = nullptr;
  g_guard.xOpen = guardOpen;
  g_guard.xDelete = guardDelete;
  g_guard.xAccess = guardAccess;
  g_folder = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).toStdString() + '/';
  g_readOnlyShare = readOnlyShare;
  sqlite3_vfs_register(&g_guard, 1);
}

UnwritableFolder::~UnwritableFolder() {
  sqlite3_vfs_unregister(&g_guard);
  sqlite3_vfs_register(g_base, 1);
  g_base = nullptr;
}

}  // namespace testdb
