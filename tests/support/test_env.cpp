#include "tests/support/test_env.h"

#include "app/core/clock.h"
#include "app/core/datafiles.h"
#include "app/core/file_faults.h"
#include "app/core/program_state.h"
#include "app/core/settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <vector>

namespace testenv {

namespace {
QTemporaryDir* root() {
  static QTemporaryDir dir(systemTemporaryFolder() + QStringLiteral("/veltranor-test-XXXXXX"));
  return &dir;
}

std::vector<std::function<void()>>& resetSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

// The files a first start lays down: the password database, the template
// and the program folder's customer database. Making the password database
// hashes its key, memory-hard by design (about a fifth of a second), for the
// same bytes at every reset of every test. The first test of a test program
// keeps what it made beside the program, under a name for that build of the
// program and that key; later tests (each test runs in a process of its
// own) copy those bytes. Anything the copy does not give is made as a first
// start makes it.
constexpr const char* kDelivered[] = {vel::kPasswordDb, vel::kTemplateDb, vel::kCustomerDb};

QString deliveredCache() {
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  const QFileInfo program(exe.symLinkTarget());
  if (!program.isFile()) return QString();
  QCryptographicHash id(QCryptographicHash::Sha256);
  id.addData(QFile::encodeName(program.absoluteFilePath()));
  id.addData(QByteArray::number(program.size()));
  id.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
  id.addData(vel::settings::passwordDbKey().toUtf8());
  return program.absolutePath() + QStringLiteral("/.delivered-files/") + program.fileName() + QLatin1Char('-') +
         QString::fromLatin1(id.result().toHex().left(24));
}

bool copyFile(const QString& from, const QString& to, bool ownerOnly) {
  QFile in(from), out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
  if (ownerOnly) out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray bytes = in.readAll();
  if (out.write(bytes) == bytes.size() && out.flush()) return true;
  out.remove();
  return false;
}

void deliverFiles() {
  const QString folder = vel::ProgramFolder();
  const QString cache = deliveredCache();
  auto inFolder = [](const QString& dir, const char* name) { return vel::pathIn(dir, QString::fromLatin1(name)); };
  const bool cached = !cache.isEmpty() && QFileInfo(cache).isDir();
  if (cached) {
    QDir().mkpath(folder);
    for (const char* name : kDelivered)
      copyFile(inFolder(cache, name), inFolder(folder, name), QLatin1String(name) == QLatin1String(vel::kPasswordDb));
  }
  vel::EnsureDeliveredFiles();  // whatever is still missing
  if (cached || cache.isEmpty()) return;
  // Kept whole or not at all: made in a folder of this process's own, then
  // renamed (a test program running beside this one may do the same).
  const QString making = cache + QStringLiteral(".%1").arg(qint64(::getpid()));
  QDir(making).removeRecursively();
  bool whole = QDir().mkpath(making);
  for (const char* name : kDelivered)
    whole = whole && copyFile(inFolder(folder, name), inFolder(making, name), true);
  if (!whole || !QDir().rename(making, cache)) {
    QDir(making).removeRecursively();
    return;
  }
  // What earlier builds of this test program kept goes.
  const QFileInfo kept(cache);
  const QString own = kept.fileName().left(kept.fileName().lastIndexOf(QLatin1Char('-')) + 1);
  for (const QFileInfo& older : QDir(kept.absolutePath()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (older.fileName().startsWith(own) && older.fileName() != kept.fileName() && !older.fileName().contains(QLatin1Char('.')))
      QDir(older.absoluteFilePath()).removeRecursively();
}

// Installs a new program state; the one before goes (its database closed)
// once the new one is in place.
void installFreshState() {
  static std::unique_ptr<vel::ProgramState> current;
  auto fresh = std::make_unique<vel::ProgramState>();
  vel::installState(fresh.get());
  current = std::move(fresh);
}
}  // namespace

void addResetStep(std::function<void()> step) { resetSteps().push_back(std::move(step)); }

QString systemTemporaryFolder() {
  static const QString folder = QDir::tempPath();
  return folder;
}

void prepareEnvironment() {
  const QString r = root()->path();
  QDir().mkpath(r + QStringLiteral("/home"));
  QDir().mkpath(r + QStringLiteral("/config"));
  QDir().mkpath(r + QStringLiteral("/data"));
  QDir().mkpath(r + QStringLiteral("/tmp"));
  setenv("VELTRANOR_HOME", QFile::encodeName(r + QStringLiteral("/home")).constData(), 1);
  setenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")).constData(), 1);
  setenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")).constData(), 1);
  setenv("HOME", QFile::encodeName(r).constData(), 1);
  setenv("TMPDIR", QFile::encodeName(r + QStringLiteral("/tmp")).constData(), 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  installFreshState();
}

void afterCoreApplication() { QStandardPaths::setTestModeEnabled(false); }

QString home() { return qEnvironmentVariable("VELTRANOR_HOME"); }

std::unique_ptr<QTemporaryDir> scratch() {
  return std::make_unique<QTemporaryDir>(root()->path() + QStringLiteral("/scratch-XXXXXX"));
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  was_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(was_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

FullDisk::FullDisk(qint64 room) {
  vel::setWriteStep([left = room](int fd, const char* data, qint64 size) mutable -> qint64 {
    if (left <= 0) {
      errno = ENOSPC;
      return -1;
    }
    const qint64 n = std::min(size, left);
    left -= n;
    return qint64(::write(fd, data, size_t(n)));
  });
}

FullDisk::~FullDisk() { vel::setWriteStep({}); }

FileFaults::FileFaults(vel::FileFault fault) { vel::setFileFault(std::move(fault)); }
FileFaults::~FileFaults() { vel::setFileFault({}); }

QString pdfText(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("<pdftotext failed>");
  return QString::fromUtf8(p.readAllStandardOutput());
}

void resetAll() {
  // A new state for each test: nothing set by the one before is left.
  installFreshState();
  QDir(home()).removeRecursively();
  QDir().mkpath(home());
  {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lenk"), QStringLiteral("Lenk"));
    s.clear();
    s.sync();
  }
  vel::clock::release();
  vel::setFileFault({});
  vel::setWriteStep({});
  for (const auto& step : resetSteps()) step();
  deliverFiles();
}

void CopyFiles::SetUp() {
  Fresh::SetUp();
  dir = scratch();
  source = dir->path() + QStringLiteral("/source.mdb");
  dest = dir->path() + QStringLiteral("/dest.mdb");
  content = QByteArray(700 * 1024, 'v');
  writeFile(source, content);
}

}  // namespace testenv
