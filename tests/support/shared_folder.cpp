#include "tests/support/shared_folder.h"

#include "app/store/database.h"
#include "app/store/station_lock.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

ShortLockWait::ShortLockWait(int milliseconds)
    : before_(store::busyTimeout()), stationBefore_(store::StationLock::shareWait()) {
  store::setBusyTimeout(milliseconds);
  store::StationLock::setShareWait(milliseconds);
}
ShortLockWait::~ShortLockWait() {
  store::setBusyTimeout(before_);
  store::StationLock::setShareWait(stationBefore_);
}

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

bool otherAccountPossible() { return ::geteuid() == 0; }

void letOthersThrough(const QString& folder) {
  const QString top = QDir::cleanPath(testenv::systemTemporaryFolder());
  for (QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
       dir.startsWith(top + QLatin1Char('/')); dir = QFileInfo(dir).absolutePath()) {
    struct stat st = {};
    const QByteArray name = QFile::encodeName(dir);
    if (::stat(name.constData(), &st) != 0 || ::chmod(name.constData(), (st.st_mode & 07777) | 0111) != 0)
      throw std::runtime_error("letOthersThrough: " + name.toStdString());
  }
}

void setMode(const QString& path, unsigned mode) {
  EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

struct stat statOf(const QString& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
  return st;
}

namespace {

// A child process that runs step (as `nobody` when asked; when a pipe `go`
// is given, once its writers have closed it) and writes what it said to `out`.
pid_t startStationProcess(const std::function<QString()>& step, int out[2], bool asNobody, const int* go) {
  constexpr uid_t kNobody = 65534;
  if (::pipe(out) != 0) throw std::runtime_error("station process: pipe");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("station process: fork");
  if (child != 0) {
    ::close(out[1]);
    return child;
  }
  ::close(out[0]);
  QByteArray said;
  if (go) {
    ::close(go[1]);
    char ready = 0;
    if (::read(go[0], &ready, 1) < 0) ::_exit(2);
  }
  if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    said = "could not become the other account";
  } else {
    try {
      said = step().toUtf8();
    } catch (const store::StoreError& e) {
      said = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description()).toUtf8();
    } catch (const std::exception& e) {
      said = QByteArray("exception: ") + e.what();
    }
  }
  for (qsizetype at = 0; at < said.size();) {
    const ssize_t n = ::write(out[1], said.constData() + at, size_t(said.size() - at));
    if (n <= 0) ::_exit(2);
    at += n;
  }
  ::_exit(0);  // nothing of the test's own clean-up runs twice
}

// What the child said, once it has ended.
QString stationProcessSaid(pid_t child, int out[2]) {
  QByteArray said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return QStringLiteral("the station's process failed");
  return QString::fromUtf8(said);
}

}  // namespace

QString asOtherAccount(const std::function<QString()>& step) {
  int out[2];
  const pid_t child = startStationProcess(step, out, /*asNobody=*/true, nullptr);
  const QString said = stationProcessSaid(child, out);
  return said == QLatin1String("the station's process failed") ? QStringLiteral("the other account's process failed")
                                                                : said;
}

QStringList atOnceInTwoProcesses(const std::function<QString()>& first, const std::function<QString()>& second) {
  int go[2];
  if (::pipe(go) != 0) throw std::runtime_error("atOnceInTwoProcesses: pipe");
  int out1[2];
  int out2[2];
  const pid_t child1 = startStationProcess(first, out1, false, go);
  const pid_t child2 = startStationProcess(second, out2, false, go);
  ::close(go[0]);
  // Closing the pipe's one writer ends both children's wait at once.
  ::close(go[1]);
  QStringList said;
  said << stationProcessSaid(child1, out1) << stationProcessSaid(child2, out2);
  return said;
}

}  // namespace testdb
