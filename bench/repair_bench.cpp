// Times Repair of a customer database of about 100 MB with one damaged page
// (a leaf of the instruments' readings, its start overwritten) beside the
// engine's own copy of the sound file (VACUUM INTO) in the same run, with
// their ratio, and gives the peak memory of the process during the repair
// (the file is mapped, not read).
//
// Run by hand from the build folder:  ./bench/repair_bench [MB]
// (--smoke: about 1 MB, one round).
// VELTRANOR_BENCH_CACHE names a folder that keeps the built database.
#include "app/store/rebuild.h"
#include "app/store/schema.h"
#include "bench/bench_data.h"
#include "bench/bench_smoke.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kItems = 3000;

// A leaf page of InstrumentSave halfway along its tree.
int middleLeaf(const QString& path) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), "open");
  sqlite3_stmt* st = bench::prepare(
      db, "SELECT pageno FROM dbstat WHERE name = 'InstrumentSave' AND pagetype = 'leaf' ORDER BY path");
  std::vector<int> leaves;
  while (bench::nextRow(db, st)) leaves.push_back(sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return leaves.empty() ? 0 : leaves[leaves.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = bench::takeSmoke(argc, argv);
  QCoreApplication app(argc, argv);
  const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : smoke ? 1 : 100;
  const int rounds = smoke ? 1 : 3;
  QTemporaryDir scratch;
  const QString cache = qEnvironmentVariable("VELTRANOR_BENCH_CACHE");
  const QString folder = cache.isEmpty() ? scratch.path() : cache;
  QDir().mkpath(folder);
  const QString sound = folder + QStringLiteral("/repair-%1.mdb").arg(mb);
  if (!QFileInfo::exists(sound)) {
    std::printf("building a customer database of about %lld MB...\n", mb);
    std::fflush(stdout);
    store::createTemplate(sound);
    // About 150 bytes of readings of each kind per reading of an item.
    const int items = smoke ? 50 : kItems;
    bench::fill(sound, items, int(std::max<qint64>(1, mb * 1000 * 1000 / (qint64(items) * 150))));
  }
  const int leaf = middleLeaf(sound);
  if (leaf == 0) {
    std::fprintf(stderr, "no leaf of InstrumentSave to damage\n");
    return 1;
  }
  QFile in(sound);
  if (!in.open(QIODevice::ReadOnly)) return 1;
  QByteArray bytes = in.readAll();
  in.close();
  std::fill_n(bytes.begin() + qint64(leaf - 1) * 4096, 64, char(0xFF));
  const QString damaged = scratch.path() + QStringLiteral("/damaged.mdb");
  {
    QFile out(damaged);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return 1;
  }
  bytes = QByteArray();
  const QString rebuilt = scratch.path() + QStringLiteral("/rebuilt.mdb");
  const QString vacuumed = scratch.path() + QStringLiteral("/vacuumed.mdb");
  std::printf("customer database: %.1f MB, page %d damaged, best of %d\n", double(QFileInfo(sound).size()) / 1e6,
              leaf, rounds);

  double vacuum = 1e30, repair = 1e30;
  for (int r = 0; r < rounds; ++r) {
    QFile::remove(vacuumed);
    sqlite3* db = nullptr;
    bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(sound).constData(), &db, SQLITE_OPEN_READONLY, nullptr), "open");
    sqlite3_stmt* st = bench::prepare(db, "VACUUM INTO ?");
    bench::bindText(db, st, 1, QFile::encodeName(vacuumed));
    QElapsedTimer t;
    t.start();
    bench::run(db, st);
    vacuum = std::min(vacuum, double(t.nsecsElapsed()) / 1e9);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  // The peak from here on is the repair's: the process's own copy of the
  // file and the engine's copy are let go before it.
  bench::resetPeak();
  const long before = bench::peakKb();
  store::RepairOutcome outcome;
  for (int r = 0; r < rounds; ++r) {
    QFile::remove(rebuilt);
    QElapsedTimer t;
    t.start();
    outcome = store::repairCustomerFile(damaged, rebuilt);
    repair = std::min(repair, double(t.nsecsElapsed()) / 1e9);
  }
  if (outcome.sound || outcome.nothingRead) {
    std::fprintf(stderr, "the damaged file was not rebuilt\n");
    return 1;
  }
  std::printf("%-34s %7.2f s\n", "VACUUM INTO of the sound file", vacuum);
  std::printf("%-34s %7.2f s   ratio %.2f\n", "Repair of the damaged file", repair, repair / vacuum);
  std::printf("peak memory during the repair: %.0f MB (the process held %.0f MB as it began)\n",
              double(bench::peakKb()) / 1024, double(before) / 1024);
  for (const QString& line : store::rebuiltTableLines(outcome.tables, outcome.unplacedRows))
    std::printf("  %s\n", qPrintable(line));
  return 0;
}
