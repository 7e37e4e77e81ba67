// Times the copy of a customer database of about 200 MB to the folder standing
// for the disk, as the administration window makes it (copy, then read back),
// beside the system's tools on the same file in the same run: the plain copy
// beside `cp` (and `cp` followed by `sync` of the copy, as a copy to a disk
// must reach it), the zipped copy beside the `zip` tool at the same
// compression level with a password. Also times the compaction of that file.
// A tool that is not installed is skipped.
//
// Run by hand from the build folder:  ./bench/admin_copy_bench [MB]
// (--smoke: 1 MB, one round).
// VELTRANOR_BENCH_CACHE names a folder that keeps the built database.
#include "admin/disk_copy.h"
#include "admin/maintenance.h"
#include "admin/zip_archive.h"
#include "app/store/database.h"
#include "app/store/schema.h"
#include "bench/bench_data.h"
#include "bench/bench_smoke.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

int gRounds = 3;
const QString kPassword = QStringLiteral("pindrove");

// A customer database of instruments with pages of dated readings, grown
// until the file reaches the size asked for.
void buildDatabase(const QString& path, qint64 bytes) {
  store::createTemplate(path);
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
  bench::sqlOk(db, sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), "PRAGMA");
  sqlite3_stmt* inst = nullptr;
  sqlite3_stmt* save = nullptr;
  bench::sqlOk(db, sqlite3_prepare_v2(db,
                     "INSERT INTO Instruments (InstrumentType, InstrumentNum, DataFormat, InstrumentMake, Procedure, "
                     "Department, User, Standards, CalibrationFrequency, InstrumentMemo, InstDate, Status) "
                     "VALUES ('Micrometer', ?, 'Format A', 'Make B', 'P-12', 'Machining', 'J. Smith', 'ISO 3611', "
                     "'12', ' ', '14/03/2024', 'FIT FOR USE')",
                     -1, &inst, nullptr), "Instruments");
  bench::sqlOk(db, sqlite3_prepare_v2(db,
                     "INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two, Three, "
                     "Four, Five, Mean, Range) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &save, nullptr), "InstrumentSave");
  QRandomGenerator rng(16);
  int n = 0;
  while (QFileInfo(path).size() < bytes) {
    bench::sqlOk(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
    for (int k = 0; k < 200; ++k, ++n) {
      const QByteArray num = QStringLiteral("INST-%1").arg(n, 6, 10, QLatin1Char('0')).toUtf8();
      bench::bindText(db, inst, 1, num);
      bench::sqlOk(db, sqlite3_step(inst), "Instruments");
      sqlite3_reset(inst);
      for (int page = 1; page <= 10; ++page) {
        const QByteArray title = QStringLiteral("Page %1").arg(page).toUtf8();
        for (int row = 1; row <= 30; ++row) {
          const QByteArray date = QStringLiteral("%1/%2/%3")
                                      .arg(1 + row % 28, 2, 10, QLatin1Char('0'))
                                      .arg(1 + page, 2, 10, QLatin1Char('0'))
                                      .arg(2010 + n % 15)
                                      .toUtf8();
          double r[5];
          double lo = 1e9, hi = -1e9, sum = 0;
          for (double& v : r) {
            v = 25.0 + double(rng.bounded(2000) - 1000) / 10000.0;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += v;
          }
          bench::bindText(db, save, 1, num);
          bench::bindInt(db, save, 2, page);
          bench::bindText(db, save, 3, title);
          bench::bindInt(db, save, 4, row);
          bench::bindText(db, save, 5, date);
          for (int i = 0; i < 5; ++i) bench::bindReal(db, save, 6 + i, r[i]);
          bench::bindReal(db, save, 11, sum / 5);
          bench::bindReal(db, save, 12, hi - lo);
          bench::sqlOk(db, sqlite3_step(save), "InstrumentSave");
          sqlite3_reset(save);
        }
      }
    }
    bench::sqlOk(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
  }
  sqlite3_finalize(inst);
  sqlite3_finalize(save);
  sqlite3_close(db);
}

// Best of the rounds, in seconds (-1 when the work fails); prepare runs
// before each round, untimed.
double best(const std::function<bool()>& work, const std::function<void()>& prepare) {
  double out = 1e30;
  for (int i = 0; i < gRounds; ++i) {
    prepare();
    QElapsedTimer t;
    t.start();
    if (!work()) return -1;
    out = std::min(out, double(t.nsecsElapsed()) / 1e9);
  }
  return out;
}

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void line(const char* what, double ours, const char* tool, double theirs) {
  if (theirs <= 0)
    std::printf("%-34s %7.2f s   %-28s (not installed)\n", what, ours, tool);
  else
    std::printf("%-34s %7.2f s   %-28s %7.2f s   ratio %.2f\n", what, ours, tool, theirs, ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = bench::takeSmoke(argc, argv);
  QCoreApplication app(argc, argv);
  const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : smoke ? 1 : 200;
  if (smoke) gRounds = 1;
  QTemporaryDir scratch;
  const QString cache = qEnvironmentVariable("VELTRANOR_BENCH_CACHE");
  const QString data = (cache.isEmpty() ? scratch.path() : cache) + QStringLiteral("/data");
  const QString disk = scratch.path() + QStringLiteral("/disk");
  QDir().mkpath(data);
  QDir().mkpath(disk);
  const QString db = data + QStringLiteral("/Veltranor.mdb");
  if (QFileInfo(db).size() < mb * 1000 * 1000) {
    QFile::remove(db);
    std::printf("building a customer database of %lld MB...\n", mb);
    std::fflush(stdout);
    buildDatabase(db, mb * 1000 * 1000);
  }
  const qint64 size = QFileInfo(db).size();
  std::printf("customer database: %.1f MB, best of %d\n\n", double(size) / 1e6, gRounds);

  const QString plain = disk + QStringLiteral("/Veltranor.mdb");
  const QString zip = disk + QStringLiteral("/Veltranor.zip");
  const QString toolZip = disk + QStringLiteral("/tool.zip");
  auto clearDisk = [&] {
    QFile::remove(plain);
    QFile::remove(zip);
    QFile::remove(toolZip);
  };
  // Shows nothing, and replaces a copy on the disk with no question.
  const vel::admin::CopyProgress quiet;

  const double ours = best([&] { return vel::admin::copyToDisk(data, disk, false, kPassword, quiet).ok(); }, clearDisk);
  if (ours < 0) {
    std::fprintf(stderr, "the plain copy to the disk failed\n");
    return 1;
  }
  const QString cp = QStandardPaths::findExecutable(QStringLiteral("cp"));
  const QString sync = QStandardPaths::findExecutable(QStringLiteral("sync"));
  const double cpTime = cp.isEmpty() ? -1 : best([&] { return run(cp, {db, plain}); }, clearDisk);
  const double cpSync = cp.isEmpty() || sync.isEmpty()
                            ? -1
                            : best([&] { return run(cp, {db, plain}) && run(sync, {plain}); }, clearDisk);
  line("plain copy, read back", ours, "cp", cpTime);
  line("", ours, "cp + sync of the copy", cpSync);

  const double zipped = best([&] { return vel::admin::copyToDisk(data, disk, true, kPassword, quiet).ok(); }, clearDisk);
  if (zipped < 0) {
    std::fprintf(stderr, "the zipped copy to the disk failed\n");
    return 1;
  }
  const double zipOnly = best(
      [&] {
        vel::admin::ZipArchive::writeSingle(zip, db, QStringLiteral("Veltranor.mdb"), kPassword);
        return true;
      },
      clearDisk);
  const qint64 ourZipSize = QFileInfo(zip).size();
  const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
  const double toolTime =
      zipTool.isEmpty() ? -1
                        : best([&] { return run(zipTool, {QStringLiteral("-q"), QStringLiteral("-j"), QStringLiteral("-6"),
                                                          QStringLiteral("-P"), kPassword, toolZip, db}); },
                               clearDisk);
  line("zipped copy, read back", zipped, "zip -6 -P", toolTime);
  line("zipped copy, writing only", zipOnly, "zip -6 -P", toolTime);
  std::printf("zip sizes: ours %.1f MB", double(ourZipSize) / 1e6);
  if (QFileInfo::exists(toolZip)) std::printf(", zip tool %.1f MB", double(QFileInfo(toolZip).size()) / 1e6);
  std::printf("\n\n");

  // Compaction of a copy of the file (the copy is remade before each round).
  const QString compactFolder = scratch.path() + QStringLiteral("/compact");
  QDir().mkpath(compactFolder);
  const double compact = best(
      [&] {
        vel::admin::compactCustomerDatabase(compactFolder);
        return true;
      },
      [&] {
        QFile::remove(compactFolder + QStringLiteral("/Veltranor.mdb"));
        QFile::copy(db, compactFolder + QStringLiteral("/Veltranor.mdb"));
      });
  std::printf("%-34s %7.2f s\n", "compaction", compact);
  return 0;
}
