// How a benchmark sets the program up: a scratch program folder and settings
// store for the run, the memory tuning and scripted boxes of the program,
// and the customer database, built once or taken from the cache folder named
// by VELTRANOR_BENCH_CACHE, opened as the program opens it.
#pragma once

#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/ui/seams/ui_seam.h"
#include "bench/bench_smoke.h"
#include "program/startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace bench {

// Before the application object: the scratch folders (kept while the
// returned object lives), headless unless a display is asked for.
inline std::unique_ptr<QTemporaryDir> scratchProgram() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  auto scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/veltranor-bench-XXXXXX"));
  qputenv("VELTRANOR_HOME", QFile::encodeName(scratch->path() + QStringLiteral("/home")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch->path() + QStringLiteral("/config")));
  vel::tuneMemory();
  return scratch;
}

// The program folder's customer database, made from the template and
// filled by fill, or copied from the cache as cacheName; then opened. what
// names the content in the line printed. Returns the database's path.
inline QString customerDatabase(const QString& cacheName, const QString& what,
                                const std::function<void(const QString&)>& fill) {
  vel::EnsureDeliveredFiles();
  const QString dbPath = vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kCustomerDb));
  const QString templ = vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kTemplateDb));
  QFile::remove(dbPath);
  const QString cacheDir = qEnvironmentVariable("VELTRANOR_BENCH_CACHE");
  const QString cached = cacheDir.isEmpty() ? QString() : cacheDir + QLatin1Char('/') + cacheName;
  if (!cached.isEmpty() && QFile::exists(cached)) {
    QFile::copy(cached, dbPath);
    std::printf("%s (database from %s)\n", qPrintable(what), qPrintable(cached));
  } else {
    QFile::copy(templ, dbPath);
    QElapsedTimer build;
    build.start();
    fill(dbPath);
    std::printf("%s (database built in %.1f s)\n", qPrintable(what), build.elapsed() / 1000.0);
  }
  vel::OpenCustomerDatabase();
  if (!cached.isEmpty() && !QFile::exists(cached)) QFile::copy(dbPath, cached);
  return dbPath;
}

// After the application object: no box or modal window waits for an
// answer. A message box with no answer queued means the work timed went
// wrong: it is printed and the run ends there with a failure.
inline void scriptedBoxes() {
  vel::seam::setScripted(true);
  vel::seam::setStrictHandler([](const QString& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::_Exit(1);
  });
}

// The opening of a benchmark with windows: "--smoke" taken off the command
// line, the scratch program folder, the program state installed, the
// application object and scripted boxes, in that order, for as long as the
// object lives.
class WindowRun {
 public:
  WindowRun(int& argc, char** argv)
      : smoke(takeSmoke(argc, argv)), scratch_(scratchProgram()), app_(argc, argv) {
    scriptedBoxes();
  }
  const bool smoke;
  QString scratchPath() const { return scratch_->path(); }

 private:
  std::unique_ptr<QTemporaryDir> scratch_;
  vel::ProgramState state_;
  vel::InstalledState installed_{state_};
  QApplication app_;
};

// The sizes named on the command line, or the defaults.
inline QList<int> sizes(int argc, char** argv, const QList<int>& defaults) {
  QList<int> result;
  for (int i = 1; i < argc; ++i) result << std::atoi(argv[i]);
  return result.isEmpty() ? defaults : result;
}

}  // namespace bench
