// Times the instrument window's page work on a large customer database:
// N instruments of 10 full pages each (30 N rows a page, 300 N reading rows).
// For random instruments: opening one up to page 1 shown, changing page, and
// saving a full page, each beside its floor in the same run (the bare SQLite
// reads and writes of the same rows through prepared statements). The
// store path (what the window asks of the database) is timed alone and with
// the window around it (building, Load, showing the rows). Reports the
// database file's size and the process's peak memory.
//
// Run by hand from the build folder:  ./bench/instrument_pages_bench [N]
// (default N = 10000); --smoke: N = 10, 3 instruments.
// VELTRANOR_BENCH_CACHE=<folder> keeps the database.
#include "bench/bench_data.h"
#include "bench/bench_program.h"
#include "program/startup.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "certificates/instruments/frm_instruments.h"
#include "certificates/instruments/instrument_session.h"
#include "certificates/instruments/page_store.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kPagesEach = 10;
constexpr int kRowsEach = 30;
int gRuns = 300;

QString number(int k) { return QStringLiteral("I-%1").arg(k, 6, 10, QLatin1Char('0')); }
QByteArray dateOf(int i) { return bench::date(i).toUtf8(); }

// The instruments and their pages, with prepared inserts in one transaction.
void fill(const QString& path, int n) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
  bench::sqlOk(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
  bench::sqlOk(db,
               sqlite3_exec(db, "INSERT INTO InstrumentTypes VALUES ('Caliper','1','mm','0','150','10','20','30','40','50')",
                            nullptr, nullptr, nullptr),
               "InstrumentTypes");
  {
    bench::Insert inst(db, "INSERT INTO Instruments VALUES ('Caliper',?,'0.01','Acme','WI-12','Dept','User',"
                           "'ISO 13385','12',' ',?,'FIT FOR USE')");
    bench::Insert row(db, "INSERT INTO InstrumentSave VALUES (?,?,?,?,?,10.01,10.02,10.0,9.99,10.01,10.006,0.03)");
    for (int i = 0; i < n; ++i) {
      const int k = int((qint64(i) * 7919) % n);
      const QString num = number(k);
      inst.text(num).text(bench::date(k)).run();
      for (int p = 1; p <= kPagesEach; ++p)
        for (int r = 1; r <= kRowsEach; ++r)
          row.text(num).integer(p).text(QStringLiteral("Page")).integer(r).text(bench::date(k + r)).run();
    }
  }
  bench::sqlOk(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
  sqlite3_close(db);
}

// The floor: bare prepared statements on a connection of its own.
class Floor {
 public:
  explicit Floor(const QString& path)
      : db_(path),
        instrument_(db_.prepare("SELECT * FROM Instruments WHERE InstrumentNum=?")),
        page_(db_.prepare("SELECT GridNum, Date, One, Two, Three, Four, Five, Mean, Range, PageName FROM "
                          "InstrumentSave WHERE InstrumentNum=? AND Page=? ORDER BY GridNum")),
        max_(db_.prepare("SELECT MAX(Page) FROM InstrumentSave WHERE InstrumentNum=?")),
        delete_(db_.prepare("DELETE FROM InstrumentSave WHERE InstrumentNum=? AND Page=? AND GridNum BETWEEN 1 AND 30")),
        insert_(db_.prepare("INSERT INTO InstrumentSave VALUES (?,?,?,?,?,?,?,?,?,?,?,?)")) {}
  void open(const QByteArray& num) {
    run(instrument_, num);
    readPage(num, 1);
    run(max_, num);
  }
  void changePage(const QByteArray& num, int page) {
    readPage(num, page);
    run(max_, num);
  }
  void savePage(const QByteArray& num, int page) {
    db_.exec("BEGIN");
    sqlite3* db = db_.handle();
    bench::bindText(db, delete_, 1, num);
    bench::bindInt(db, delete_, 2, page);
    db_.drain(delete_);
    for (int r = 1; r <= kRowsEach; ++r) {
      bench::bindText(db, insert_, 1, num);
      bench::bindInt(db, insert_, 2, page);
      bench::bindText(db, insert_, 3, QByteArrayLiteral("Page"));
      bench::bindInt(db, insert_, 4, r);
      bench::bindText(db, insert_, 5, dateOf(r));
      for (int c = 6; c <= 12; ++c) bench::bindReal(db, insert_, c, 10.0 + c / 100.0);
      db_.drain(insert_);
    }
    db_.exec("COMMIT");
  }

 private:
  void run(sqlite3_stmt* st, const QByteArray& num) {
    bench::bindText(db_.handle(), st, 1, num);
    db_.drain(st);
  }
  void readPage(const QByteArray& num, int page) {
    bench::bindInt(db_.handle(), page_, 2, page);
    run(page_, num);
  }
  bench::BareDb db_;
  sqlite3_stmt *instrument_, *page_, *max_, *delete_, *insert_;
};

vel::inst::PageGrid fullPage() {
  vel::inst::PageGrid g;
  for (int r = 1; r <= vel::inst::kRows; ++r) {
    g.at(r, vel::inst::cDate) = QString::fromUtf8(dateOf(r));
    for (int c = vel::inst::cOne; c <= vel::inst::cRange; ++c) g.at(r, c) = QStringLiteral("10.0100");
  }
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const bool smoke = run.smoke;
  const int n = argc > 1 ? std::atoi(argv[1]) : smoke ? 10 : 10000;
  if (smoke) gRuns = 3;
  const QString dbPath = bench::customerDatabase(QStringLiteral("pages-%1.mdb").arg(n),
                                                 QStringLiteral("N = %1 instruments").arg(n),
                                                 [n](const QString& path) { fill(path, n); });
  std::printf("  %d reading rows, database file %.1f MB\n", n * kPagesEach * kRowsEach,
              QFileInfo(dbPath).size() / 1048576.0);
  vel::state().sUserLevel = QStringLiteral("Administrator");

  Floor floor(dbPath);
  auto rng = QRandomGenerator(42);
  bench::Samples openOurs, openFloor, pageOurs, pageFloor, saveOurs, saveFloor, openWin, pageWin;
  const vel::inst::PageGrid page = fullPage();
  for (int run = 0; run < gRuns; ++run) {
    const QString num = number(int(rng.bounded(n)));
    const QByteArray num8 = num.toUtf8();
    const int to = 2 + int(rng.bounded(kPagesEach - 1));
    // Floor first, then ours, on the same rows.
    openFloor.time([&] { floor.open(num8); });
    std::unique_ptr<vel::inst::InstrumentSession> s;
    qint64 id = 0;
    openOurs.time([&] {
      id = vel::state().dbData->scalar(QStringLiteral("SELECT rowid FROM Instruments WHERE InstrumentNum=?"), {num})
               .toLongLong();
      s = std::make_unique<vel::inst::InstrumentSession>(vel::state().dbData, true, false, vel::state().sUserLevel);
      s->openRow(id, num);
      s->loadPage(1);
      s->totalPages();
    });
    // The floor's store comes before our load: a page stored by another
    // writer after the load is refused by our store.
    pageFloor.time([&] { floor.changePage(num8, to); });
    saveFloor.time([&] { floor.savePage(num8, to); });
    pageOurs.time([&] {
      s->loadPage(to);
      s->totalPages();
    });
    saveOurs.time([&] { s->savePage(num, to, QStringLiteral("Page"), page); });

    if (run % 10 == 0) {
      // The window around it: built, loaded with page 1 shown, then a page change answered No.
      std::unique_ptr<vel::FrmInstruments> w;
      openWin.time([&] {
        w = std::make_unique<vel::FrmInstruments>(
            vel::hooks::CertificateRequest{.kind = vel::lists::kInstruments, .rowId = id});
      });
      auto* combo = w->findChild<QComboBox*>(QStringLiteral("cmbPage"));
      combo->setCurrentIndex(to - 1);
      vel::seam::queueAnswer(vel::vbNo);
      pageWin.time([&] { w->cmbPage_Click(); });
    }
  }
  std::printf("  median of %d random instruments:\n", gRuns);
  bench::report("open, page 1 shown (store)", openOurs, openFloor);
  bench::report("change page (store)", pageOurs, pageFloor);
  bench::report("save a full page (store)", saveOurs, saveFloor);
  std::printf("  with the window (median of %zu):\n", openWin.ms.size());
  bench::report("open: build, Load, page 1 shown", openWin, openFloor);
  bench::report("change page, answered No", pageWin, pageFloor);
  std::printf("  peak memory %.1f MB\n", bench::peakKb() / 1024.0);
  return 0;
}
