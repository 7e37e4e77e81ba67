// Times the update from disk (cmds::mergeFromDisk) of a disk copy holding N
// reading rows (half of gauges, half of instruments, 30 to an item, with
// their items), against the floor: a plain copy of the same rows by the
// engine (the disk file attached, INSERT ... SELECT of every table, one
// transaction). Two merges: into an empty customer database (every row
// added) and into the customer database the copy was made from (every row
// paired with its own and written over it, as a round trip does). The
// merge's times include its full check of the disk file.
//
// Run by hand from the build folder:  ./bench/disk_merge_bench [N ...]
// (default N = 100000); --smoke: N = 600, one round. Works in a scratch
// program folder.
#include "app/core/datafiles.h"
#include "app/store/database.h"
#include "app/store/schema.h"
#include "bench/bench_data.h"
#include "bench/bench_program.h"
#include "program/disk_merge.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kReadingsPerItem = 30;

// A fresh customer database at path: the template, or a copy of `from`,
// with the tables the program makes when first needed.
void freshCopy(const QString& from, const QString& path) {
  QFile::remove(path);
  if (!QFile::copy(from, path)) throw std::runtime_error("cannot copy " + from.toStdString());
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  auto db = store::Database::open(path);
  for (const char* own : {"RRList", "RRDetails", "Calibration", "InstrumentMake"})
    if (!db->tableExists(own)) store::createTable(*db, *store::findTable(own));
}

// The floor: every table of the disk file the customer database knows,
// copied by the engine alone into an empty customer database.
void plainCopy(const QString& disk, const QString& into) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(into).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
  sqlite3_stmt* attach = bench::prepare(db, "ATTACH DATABASE ? AS disk");
  bench::bindText(db, attach, 1, QFile::encodeName(disk));
  bench::run(db, attach);
  sqlite3_finalize(attach);
  bench::exec(db, "BEGIN IMMEDIATE");
  for (const store::TableDef& t : store::customerTables()) {
    const QByteArray name = store::quoteName(QLatin1String(t.name)).toUtf8();
    sqlite3_stmt* has = bench::prepare(db, "SELECT 1 FROM disk.sqlite_master WHERE type = 'table' AND name = ?");
    bench::bindText(db, has, 1, QByteArray(t.name));
    const bool there = bench::nextRow(db, has);
    sqlite3_finalize(has);
    if (there) bench::exec(db, ("INSERT INTO main." + name + " SELECT * FROM disk." + name).constData());
  }
  bench::exec(db, "COMMIT");
  bench::exec(db, "DETACH DATABASE disk");
  sqlite3_close(db);
}

int rowsOf(const QString& path) {
  auto db = store::Database::open(path, QString(), true);
  return db->scalar("SELECT (SELECT COUNT(*) FROM GaugeSave) + (SELECT COUNT(*) FROM InstrumentSave)").toInt();
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const int rounds = run.smoke ? 1 : 3;
  vel::EnsureDeliveredFiles();
  const QString folder = run.scratchPath();
  const QString templ = vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kTemplateDb));
  const QString disk = folder + QStringLiteral("/disk.mdb"), customer = folder + QStringLiteral("/customer.mdb");

  for (int n : bench::sizes(argc, argv, run.smoke ? QList<int>{600} : QList<int>{100000})) {
    const int items = std::max(1, n / (2 * kReadingsPerItem));
    freshCopy(templ, disk);
    bench::fill(disk, items, kReadingsPerItem);
    std::printf("N = %d reading rows (%d items of each kind), disk copy %.1f MB\n", rowsOf(disk), items,
                double(QFileInfo(disk).size()) / (1024.0 * 1024.0));

    bench::Samples added, roundTrip, floor;
    for (int r = 0; r < rounds; ++r) {
      freshCopy(templ, customer);
      floor.time([&] { plainCopy(disk, customer); });

      freshCopy(templ, customer);
      {
        auto db = store::Database::open(customer);
        added.time([&] { vel::cmds::mergeFromDisk(*db, disk); });
      }
      freshCopy(disk, customer);
      {
        auto db = store::Database::open(customer);
        roundTrip.time([&] {
          const vel::cmds::MergeOutcome out = vel::cmds::mergeFromDisk(*db, disk);
          if (out.rowsAdded != 0) throw std::runtime_error("a round trip added rows");
        });
      }
    }
    bench::report("merge into an empty database", added, floor);
    bench::report("merge back into its source", roundTrip, floor);
    std::printf("  peak memory so far: %.1f MB\n", bench::peakKb() / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
