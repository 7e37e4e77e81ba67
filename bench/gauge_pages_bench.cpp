// Times the fixed-gauge window's page work on a large customer database:
// N gauges of 4 full pages each (32 N reading rows). For random gauges:
// opening one up to page 1 shown, changing page and saving a page, each
// beside its floor in the same run (the bare SQLite reads and writes of the
// same rows through statements prepared once). The store path (what the
// window asks of the database) is timed alone and with the window around it
// (building, load, showing the rows). Reports the database file's size and
// the process's peak memory.
//
// Run by hand from the build folder:  ./bench/gauge_pages_bench [N]
// (default N = 100000); --smoke: N = 20, 3 gauges.
// VELTRANOR_BENCH_CACHE=<folder> keeps the database.
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "bench/bench_data.h"
#include "bench/bench_program.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/gauge_pages.h"
#include "certificates/gauges/gauge_record.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRowsEach = 32;
int gRuns = 300;

QString number(int k) { return QStringLiteral("G-%1").arg(k, 6, 10, QLatin1Char('0')); }

// The gauges and their four pages, in a scrambled number order.
void fill(const QString& path, int n) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
  bench::sqlOk(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
  {
    bench::Insert gauge(db, "INSERT INTO FixedGauges VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    bench::Insert row(db, "INSERT INTO GaugeSave VALUES (?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < n; ++i) {
      const int k = int((qint64(i) * 7919) % n);
      const QString g = number(k);
      gauge.text(g).text(QStringLiteral("Dept %1").arg(k % 20)).text(QStringLiteral("User %1").arg(k % 40))
          .text("Plug gauge").text("P-7").text("ISO 1938").text("mm").integer(6).text("10.000").text("10.0050")
          .text("10.0000").text("10.0150").text("10.0100").text(" ").text(bench::date(k)).text("FIT FOR USE").run();
      for (int r = 1; r <= kRowsEach; ++r)
        row.text(g).integer(r).text(bench::date(k + r)).text("10.0020").text("10.0120").text("10.0021")
            .text("10.0119").text("10.0022").text("10.0118").run();
    }
  }
  bench::sqlOk(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
  sqlite3_close(db);
}

// The floor: the same reads and writes through bare statements prepared
// once, on a connection of its own.
class Floor {
 public:
  explicit Floor(const QString& path)
      : db_(path),
        gauge_(db_.prepare("SELECT * FROM FixedGauges WHERE rowid=?")),
        page_(db_.prepare("SELECT GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM "
                          "GaugeSave WHERE FixedGaugeNum=? AND GridNum BETWEEN ? AND ?")),
        delete_(db_.prepare("DELETE FROM GaugeSave WHERE FixedGaugeNum=? AND GridNum BETWEEN ? AND ?")),
        insert_(db_.prepare("INSERT INTO GaugeSave VALUES (?,?,?,?,?,?,?,?,?)")) {}
  void open(qint64 id, const QByteArray& num) {
    bench::bindInt(db_.handle(), gauge_, 1, id);
    db_.drain(gauge_);
    readPage(num, 1);
  }
  void readPage(const QByteArray& num, int page) {
    bindPage(page_, num, page);
    db_.drain(page_);
  }
  void savePage(const QByteArray& num, int page) {
    db_.exec("BEGIN");
    bindPage(delete_, num, page);
    db_.drain(delete_);
    for (int r = 1; r <= 8; ++r) {
      bench::bindText(db_.handle(), insert_, 1, num);
      bench::bindInt(db_.handle(), insert_, 2, 8 * (page - 1) + r);
      for (int c = 3; c <= 9; ++c) bench::bindText(db_.handle(), insert_, c, QByteArrayLiteral("10.0100"));
      db_.drain(insert_);
    }
    db_.exec("COMMIT");
  }

 private:
  void bindPage(sqlite3_stmt* st, const QByteArray& num, int page) {
    bench::bindText(db_.handle(), st, 1, num);
    bench::bindInt(db_.handle(), st, 2, 8 * (page - 1) + 1);
    bench::bindInt(db_.handle(), st, 3, 8 * page);
  }
  bench::BareDb db_;
  sqlite3_stmt *gauge_, *page_, *delete_, *insert_;
};

vel::gauges::PageRows fullPage(int seed) {
  vel::gauges::PageRows rows;
  for (int r = 0; r < 8; ++r) {
    rows[size_t(r)].date = bench::date(seed + r);
    rows[size_t(r)].readings.fill(QStringLiteral("10.0100"));
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const bool smoke = run.smoke;
  const int n = argc > 1 ? std::atoi(argv[1]) : smoke ? 20 : 100000;
  if (smoke) gRuns = 3;
  const QString dbPath = bench::customerDatabase(QStringLiteral("gauges-%1.mdb").arg(n),
                                                 QStringLiteral("N = %1 gauges").arg(n),
                                                 [n](const QString& path) { fill(path, n); });
  std::printf("  %d reading rows, database file %.1f MB\n", n * kRowsEach, QFileInfo(dbPath).size() / 1048576.0);
  vel::state().sUserLevel = QStringLiteral("Administrator");
  store::Database& db = *vel::state().dbData;

  Floor floor(dbPath);
  auto rng = QRandomGenerator(42);
  bench::Samples openOurs, openFloor, pageOurs, pageFloor, saveOurs, saveFloor, openWin, pageWin, saveWin, winFloor,
      winPageFloor, winSaveFloor;
  for (int run = 0; run < gRuns; ++run) {
    const QString num = number(int(rng.bounded(n)));
    const QByteArray num8 = num.toUtf8();
    const int to = 2 + int(rng.bounded(3));
    const qint64 id = db.scalar(QStringLiteral("SELECT rowid FROM FixedGauges WHERE FixedGaugeNum=?"), {num})
                          .toLongLong();
    // Floor first, then ours, on the same rows.
    openFloor.time([&] { floor.open(id, num8); });
    std::optional<vel::gauges::GaugeReadings> readings;
    openOurs.time([&] {
      const auto g = vel::gauges::readGauge(db, id);
      readings = vel::gauges::GaugeReadings::opened(db, g->header.number);
      readings->loadPage(1);
    });
    // The floor's store comes before our load: a page stored by another
    // writer after the load is refused by our store.
    pageFloor.time([&] { floor.readPage(num8, to); });
    saveFloor.time([&] { floor.savePage(num8, to); });
    pageOurs.time([&] { readings->loadPage(to); });
    saveOurs.time([&] { readings->savePage(to, fullPage(run), num); });

    if (run % 10 == 0) {
      // The window around it: built and loaded with page 1 shown, a page
      // change answered No, and one answered Yes (the page stored first).
      std::unique_ptr<vel::FrmGauges> w;
      winFloor.time([&] { floor.open(id, num8); });
      openWin.time([&] {
        w = std::make_unique<vel::FrmGauges>(vel::hooks::CertificateRequest{.kind = vel::lists::kGauges, .rowId = id});
      });
      winPageFloor.time([&] { floor.readPage(num8, to); });
      winSaveFloor.time([&] {
        floor.savePage(num8, to);
        floor.readPage(num8, 1);
      });
      // The floor's rows hold no dates: the page is stored again with dated
      // rows, as the window will show and store it.
      readings->loadPage(to);
      readings->savePage(to, fullPage(run), num);
      vel::seam::queueAnswer(vel::vbNo);
      pageWin.time([&] { w->optNum_Click(to - 1); });
      vel::seam::queueAnswer(vel::vbYes);
      saveWin.time([&] { w->optNum_Click(0); });
    }
  }
  std::printf("  median of %d random gauges:\n", gRuns);
  bench::report("open, page 1 shown (store)", openOurs, openFloor);
  bench::report("change page (store)", pageOurs, pageFloor);
  bench::report("save a page (store)", saveOurs, saveFloor);
  std::printf("  with the window (median of %zu):\n", openWin.ms.size());
  bench::report("open: build, load, page 1 shown", openWin, winFloor);
  bench::report("change page, answered No", pageWin, winPageFloor);
  bench::report("change page, answered Yes (page saved)", saveWin, winSaveFloor);
  std::printf("  peak memory %.1f MB\n", bench::peakKb() / 1024.0);
  return 0;
}
