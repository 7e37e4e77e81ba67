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
// (default N = 10000). VELTRANOR_BENCH_CACHE=<folder> keeps the database.
#include "bench/bench_program.h"
#include "app/main/startup.h"
#include "app/core/shared_state.h"
#include "app/store/database.h"
#include "app/ui/ui_seam.h"
#include "certificates/instruments/frm_instruments.h"
#include "certificates/instruments/instrument_session.h"
#include "certificates/instruments/page_store.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kPagesEach = 10;
constexpr int kRowsEach = 30;
constexpr int kRuns = 300;

long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

QString number(int k) { return QStringLiteral("I-%1").arg(k, 6, 10, QLatin1Char('0')); }
QByteArray dateOf(int i) {
  return QStringLiteral("%1/%2/%3")
      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
      .arg(1 + (i / 28) % 12, 2, 10, QLatin1Char('0'))
      .arg(2015 + i % 10)
      .toUtf8();
}

void bindText(sqlite3_stmt* st, int col, const QByteArray& v) {
  sqlite3_bind_text(st, col, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// The instruments and their pages, with prepared inserts in one transaction.
void fill(const QString& path, int n) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "INSERT INTO InstrumentTypes VALUES ('Caliper','1','mm','0','150','10','20','30','40','50')",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* inst = nullptr;
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO Instruments VALUES ('Caliper',?,'0.01','Acme','WI-12','Dept','User',"
                     "'ISO 13385','12',' ',?,'FIT FOR USE')", -1, &inst, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO InstrumentSave VALUES (?,?,?,?,?,10.01,10.02,10.0,9.99,10.01,10.006,0.03)", -1,
                     &row, nullptr);
  for (int i = 0; i < n; ++i) {
    const int k = int((qint64(i) * 7919) % n);
    const QByteArray num = number(k).toUtf8();
    bindText(inst, 1, num);
    bindText(inst, 2, dateOf(k));
    sqlite3_step(inst);
    sqlite3_reset(inst);
    for (int p = 1; p <= kPagesEach; ++p)
      for (int r = 1; r <= kRowsEach; ++r) {
        bindText(row, 1, num);
        sqlite3_bind_int(row, 2, p);
        bindText(row, 3, QByteArrayLiteral("Page"));
        sqlite3_bind_int(row, 4, r);
        bindText(row, 5, dateOf(k + r));
        sqlite3_step(row);
        sqlite3_reset(row);
      }
  }
  sqlite3_finalize(inst);
  sqlite3_finalize(row);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The floor: bare prepared statements on a connection of its own.
class Floor {
 public:
  explicit Floor(const QString& path) {
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    prep(&instrument_, "SELECT * FROM Instruments WHERE InstrumentNum=?");
    prep(&page_, "SELECT GridNum, Date, One, Two, Three, Four, Five, Mean, Range, PageName FROM InstrumentSave "
                 "WHERE InstrumentNum=? AND Page=? ORDER BY GridNum");
    prep(&max_, "SELECT MAX(Page) FROM InstrumentSave WHERE InstrumentNum=?");
    prep(&delete_, "DELETE FROM InstrumentSave WHERE InstrumentNum=? AND Page=? AND GridNum BETWEEN 1 AND 30");
    prep(&insert_, "INSERT INTO InstrumentSave VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
  }
  ~Floor() {
    for (sqlite3_stmt* s : {instrument_, page_, max_, delete_, insert_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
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
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    bindText(delete_, 1, num);
    sqlite3_bind_int(delete_, 2, page);
    sqlite3_step(delete_);
    sqlite3_reset(delete_);
    for (int r = 1; r <= kRowsEach; ++r) {
      bindText(insert_, 1, num);
      sqlite3_bind_int(insert_, 2, page);
      bindText(insert_, 3, QByteArrayLiteral("Page"));
      sqlite3_bind_int(insert_, 4, r);
      bindText(insert_, 5, dateOf(r));
      for (int c = 6; c <= 12; ++c) sqlite3_bind_double(insert_, c, 10.0 + c / 100.0);
      sqlite3_step(insert_);
      sqlite3_reset(insert_);
    }
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  void prep(sqlite3_stmt** st, const char* sql) { sqlite3_prepare_v2(db_, sql, -1, st, nullptr); }
  void run(sqlite3_stmt* st, const QByteArray& num) {
    bindText(st, 1, num);
    long bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(st); ++c) bytes += sqlite3_column_bytes(st, c);
    sqlite3_reset(st);
    sink_ += bytes;
  }
  void readPage(const QByteArray& num, int page) {
    sqlite3_bind_int(page_, 2, page);
    run(page_, num);
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt *instrument_ = nullptr, *page_ = nullptr, *max_ = nullptr, *delete_ = nullptr, *insert_ = nullptr;
  long sink_ = 0;
};

// Median of the runs, in milliseconds.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double timeMs(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

vel::inst::PageGrid fullPage() {
  vel::inst::PageGrid g;
  for (int r = 1; r <= vel::inst::kRows; ++r) {
    g.at(r, vel::inst::cDate) = QString::fromUtf8(dateOf(r));
    for (int c = vel::inst::cOne; c <= vel::inst::cRange; ++c) g.at(r, c) = QStringLiteral("10.0100");
  }
  return g;
}

void report(const char* what, double ours, double floor) {
  std::printf("  %-34s %8.3f ms   floor %8.3f ms   ratio %5.2f\n", what, ours, floor, floor > 0 ? ours / floor : 0);
}

}  // namespace

int main(int argc, char** argv) {
  const auto scratch = bench::scratchProgram();
  QApplication app(argc, argv);
  vel::seam::setScripted(true);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const QString dbPath = bench::customerDatabase(QStringLiteral("pages-%1.mdb").arg(n),
                                                 QStringLiteral("N = %1 instruments").arg(n),
                                                 [n](const QString& path) { fill(path, n); });
  std::printf("  %d reading rows, database file %.1f MB\n", n * kPagesEach * kRowsEach,
              QFileInfo(dbPath).size() / 1048576.0);
  Globals::sUserLevel = QStringLiteral("Administrator");

  Floor floor(dbPath);
  auto rng = QRandomGenerator(42);
  std::vector<double> openOurs, openFloor, pageOurs, pageFloor, saveOurs, saveFloor, openWin, pageWin;
  const vel::inst::PageGrid page = fullPage();
  Globals::rsInstruments = Globals::dbData->openTable(QStringLiteral("Instruments"));
  for (int run = 0; run < kRuns; ++run) {
    const QString num = number(int(rng.bounded(n)));
    const QByteArray num8 = num.toUtf8();
    const int to = 2 + int(rng.bounded(kPagesEach - 1));
    // Floor first, then ours, on the same rows.
    openFloor.push_back(timeMs([&] { floor.open(num8); }));
    std::unique_ptr<vel::inst::InstrumentSession> s;
    openOurs.push_back(timeMs([&] {
      const QVariant id = Globals::dbData->scalar(QStringLiteral("SELECT rowid FROM Instruments WHERE InstrumentNum=?"), {num});
      s = std::make_unique<vel::inst::InstrumentSession>(Globals::dbData, true, false, Globals::sUserLevel);
      s->openRow(id.toLongLong(), num);
      s->loadPage(1);
      s->totalPages();
    }));
    pageFloor.push_back(timeMs([&] { floor.changePage(num8, to); }));
    pageOurs.push_back(timeMs([&] {
      s->loadPage(to);
      s->totalPages();
    }));
    saveFloor.push_back(timeMs([&] { floor.savePage(num8, to); }));
    saveOurs.push_back(timeMs([&] { s->savePage(num, to, QStringLiteral("Page"), page); }));

    if (run % 10 == 0) {
      // The window around it: built, loaded with page 1 shown, then a page change answered No.
      Globals::bEditing = true;
      Globals::rsInstruments->findFirst({{QStringLiteral("InstrumentNum"), num}});
      std::unique_ptr<vel::FrmInstruments> w;
      openWin.push_back(timeMs([&] {
        w = std::make_unique<vel::FrmInstruments>();
        w->Form_Load();
      }));
      auto* combo = w->findChild<QComboBox*>(QStringLiteral("cmbPage"));
      combo->setCurrentIndex(to - 1);
      vel::seam::queueAnswer(vel::vbNo);
      pageWin.push_back(timeMs([&] { w->cmbPage_Click(); }));
      Globals::sMemoText.clear();
    }
  }
  std::printf("  median of %d random instruments:\n", kRuns);
  report("open, page 1 shown (store)", median(openOurs), median(openFloor));
  report("change page (store)", median(pageOurs), median(pageFloor));
  report("save a full page (store)", median(saveOurs), median(saveFloor));
  std::printf("  with the window (median of %zu):\n", openWin.size());
  report("open: build, Load, page 1 shown", median(openWin), median(openFloor));
  report("change page, answered No", median(pageWin), median(pageFloor));
  std::printf("  peak memory %.1f MB\n", peakKb() / 1024.0);
  return 0;
}
