// Times the main window's item lists: for N items of each kind (with 30
// reading rows per gauge and per instrument) the time from cmdItems_Click to
// a filled list, against the floor: a bare loop over the SQLite C API that
// reads the same columns of the same rows. Reports the process's peak memory.
//
// Run by hand from the build folder:  ./bench/main_lists_bench [N ...]
// (default N = 1000 10000 100000); --smoke: N = 50, one round. Works in a
// scratch program folder.
#include "app/ui/grid/flexgrid.h"
#include "program/frm_main.h"
#include "program/itemlists.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "bench/bench_data.h"
#include "bench/bench_program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kReadingsPerItem = 30;
int gRounds = 5;

// The floor: the same columns of the same rows, read with a bare loop.
double floorMs(const QString& path, vel::lists::Kind kind) {
  static const char* sql[3] = {
      "SELECT InstrumentNumber, CalibrationItem, ReferenceSTD, Procedure, LastTest, CalibrationFrequency FROM Masters",
      "SELECT FixedGaugeNum, CalibrationItem, ReferenceSTD, NominalMeasurement, GaugeDate, CalibrationFrequency "
      "FROM FixedGauges",
      "SELECT InstrumentNum, InstrumentType, User, Department, InstDate, CalibrationFrequency FROM Instruments"};
  return bench::bareReadMs(path, {{QString::fromLatin1(sql[kind]), {}}}, gRounds);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const bool smoke = run.smoke;
  if (smoke) gRounds = 1;

  const char* names[3] = {"masters", "gauges", "instruments"};
  vel::state().sUserLevel = QStringLiteral("Administrator");

  for (int n : bench::sizes(argc, argv, smoke ? QList<int>{50} : QList<int>{1000, 10000, 100000})) {
    vel::state().dbData.reset();
    // VELTRANOR_BENCH_CACHE names a folder that keeps the built databases
    // between runs.
    const QString dbPath = bench::customerDatabase(QStringLiteral("lists-%1.mdb").arg(n), QStringLiteral("N = %1").arg(n),
                                                   [n](const QString& path) { bench::fill(path, n, kReadingsPerItem); });
    vel::FrmMain win;
    win.show();
    QApplication::processEvents();
    for (int kind = 0; kind < 3; ++kind) {
      double best = 1e18;
      for (int round = 0; round < gRounds; ++round) {
        win.cmdItems_Click((kind + 1) % 3);  // another kind first, so each round loads afresh
        QElapsedTimer t;
        t.start();
        win.cmdItems_Click(kind);
        best = std::min(best, t.nsecsElapsed() / 1e6);
      }
      const double floor = floorMs(dbPath, vel::lists::Kind(kind));
      std::printf("  %-11s list %4d rows  load %8.1f ms  floor %7.1f ms  ratio %5.2f\n", names[kind],
                  win.gridMasters()->rows() - 1, best, floor, best / floor);
    }
    std::printf("  peak memory so far: %.1f MB\n", bench::peakKb() / 1024.0);
    std::fflush(stdout);
  }
  vel::state().dbData.reset();
  return 0;
}
