// Times the main window's item lists: for N items of each kind (with 30
// reading rows per gauge and per instrument) the time from cmdItems_Click to
// a filled list, against the floor: a bare loop over the SQLite C API that
// reads the same columns of the same rows. Reports the process's peak memory.
//
// Run by hand from the build folder:  ./bench/main_lists_bench [N ...]
// (default N = 1000 10000 100000). Works in a scratch program folder.
#include "app/core/datafiles.h"
#include "app/ui/flexgrid.h"
#include "app/main/frmmain.h"
#include "app/main/itemlists.h"
#include "app/main/startup.h"
#include "app/core/shared_state.h"
#include "app/store/database.h"
#include "app/ui/ui_seam.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kReadingsPerItem = 30;
constexpr int kRounds = 5;

long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

QString date(int i) {
  return QStringLiteral("%1/%2/%3")
      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
      .arg(1 + (i / 28) % 12, 2, 10, QLatin1Char('0'))
      .arg(2015 + i % 10);
}

// One prepared INSERT, bound column by column.
class Insert {
 public:
  Insert(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Insert() { sqlite3_finalize(st_); }
  Insert& text(const QString& v) {
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(st_, ++col_, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Insert& integer(qint64 v) {
    sqlite3_bind_int64(st_, ++col_, v);
    return *this;
  }
  Insert& real(double v) {
    sqlite3_bind_double(st_, ++col_, v);
    return *this;
  }
  Insert& null() {
    sqlite3_bind_null(st_, ++col_);
    return *this;
  }
  void run() {
    sqlite3_step(st_);
    sqlite3_reset(st_);
    col_ = 0;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  int col_ = 0;
};

// Fills the customer database with n items of each kind, in a scrambled
// number order, and their reading rows.
void fill(const QString& path, int n) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  {
    Insert masters(db, "INSERT INTO Masters VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    Insert gauges(db, "INSERT INTO FixedGauges VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert instruments(db, "INSERT INTO Instruments VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    Insert gaugeSave(db, "INSERT INTO GaugeSave VALUES (?,?,?,?,?,?,?,?,?)");
    Insert instrumentSave(db, "INSERT INTO InstrumentSave VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString months[] = {"3", "6", "12", "24"};
    for (int i = 0; i < n; ++i) {
      const int k = int((qint64(i) * 7919) % n);
      const QString m = QStringLiteral("M-%1").arg(k, 6, 10, QLatin1Char('0'));
      masters.text(m).text(QStringLiteral("Gauge block set %1").arg(k % 50)).text("ISO 3650")
          .text(QStringLiteral("CERT-%1").arg(k)).text("mm").text(" ").text(" ").text(months[k % 4]).text(date(k))
          .text("FIT FOR USE").text(" ").run();
      const QString g = QStringLiteral("G-%1").arg(k, 6, 10, QLatin1Char('0'));
      gauges.text(g).text(QStringLiteral("Dept %1").arg(k % 20)).text(QStringLiteral("User %1").arg(k % 40))
          .text("Plug gauge").text("P-7").text("ISO 1938").text("mm").integer(months[k % 4].toInt())
          .text(QStringLiteral("%1.000").arg(k % 100)).text("10.0050").text("10.0000").text("10.0150")
          .text("10.0100").text(" ").text(date(k)).text("FIT FOR USE").run();
      const QString inst = QStringLiteral("I-%1").arg(k, 6, 10, QLatin1Char('0'));
      instruments.text("Caliper").text(inst).text("0-150 x 0.01").text("Mitutoyo").text("WI-12")
          .text(QStringLiteral("Dept %1").arg(k % 20)).text(QStringLiteral("User %1").arg(k % 40)).text("ISO 13385")
          .text(months[k % 4]).text(" ").text(date(k)).text("FIT FOR USE").run();
      for (int r = 1; r <= kReadingsPerItem; ++r) {
        gaugeSave.text(g).integer(r).text(date(k + r)).text("10.0020").text("10.0120").text("10.0021")
            .text("10.0119").text("10.0022").text("10.0118").run();
        instrumentSave.text(inst).integer(1 + (r - 1) / 10).null().integer(r).text(date(k + r)).real(10.01)
            .real(10.02).real(10.0).real(9.99).real(10.01).real(10.006).real(0.03).run();
      }
    }
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// The floor: the same columns of the same rows, read with a bare loop.
double floorMs(const QString& path, vel::lists::Kind kind) {
  static const char* sql[3] = {
      "SELECT InstrumentNumber, CalibrationItem, ReferenceSTD, Procedure, LastTest, CalibrationFrequency FROM Masters",
      "SELECT FixedGaugeNum, CalibrationItem, ReferenceSTD, NominalMeasurement, GaugeDate, CalibrationFrequency "
      "FROM FixedGauges",
      "SELECT InstrumentNum, InstrumentType, User, Department, InstDate, CalibrationFrequency FROM Instruments"};
  sqlite3* db = nullptr;
  // The same connection settings as the program's own.
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  double best = 1e18;
  for (int round = 0; round < kRounds; ++round) {
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql[kind], -1, &st, nullptr);
    long bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 6; ++c) {
        const unsigned char* text = sqlite3_column_text(st, c);
        bytes += text ? sqlite3_column_bytes(st, c) : 0;
      }
    sqlite3_finalize(st);
    best = std::min(best, t.nsecsElapsed() / 1e6);
    if (bytes < 0) std::puts("");
  }
  sqlite3_close(db);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/veltranor-bench-XXXXXX"));
  qputenv("VELTRANOR_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/home")));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
  vel::tuneMemory();  // as the program does
  QApplication app(argc, argv);
  vel::seam::setScripted(true);  // no box may wait for an answer

  QList<int> sizes;
  for (int i = 1; i < argc; ++i) sizes << std::atoi(argv[i]);
  if (sizes.isEmpty()) sizes = {1000, 10000, 100000};

  vel::EnsureDeliveredFiles();
  const QString dbPath = vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kCustomerDb));
  const QString templ = vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kTemplateDb));
  const char* names[3] = {"masters", "gauges", "instruments"};
  Globals::sUserLevel = QStringLiteral("Administrator");

  for (int n : sizes) {
    Globals::CloseSharedRecordsets();
    Globals::dbData.reset();
    QFile::remove(dbPath);
    // VELTRANOR_BENCH_CACHE names a folder that keeps the built databases
    // between runs.
    const QString cacheDir = qEnvironmentVariable("VELTRANOR_BENCH_CACHE");
    const QString cached = cacheDir.isEmpty() ? QString() : QStringLiteral("%1/lists-%2.mdb").arg(cacheDir).arg(n);
    if (!cached.isEmpty() && QFile::exists(cached)) {
      QFile::copy(cached, dbPath);
      std::printf("N = %d (database from %s)\n", n, qPrintable(cached));
    } else {
      QFile::copy(templ, dbPath);
      QElapsedTimer build;
      build.start();
      fill(dbPath, n);
      std::printf("N = %d (database built in %.1f s)\n", n, build.elapsed() / 1000.0);
      if (!cached.isEmpty()) QFile::copy(dbPath, cached);
    }

    vel::OpenCustomerDatabase();
    vel::FrmMain win;
    win.show();
    QApplication::processEvents();
    for (int kind = 0; kind < 3; ++kind) {
      double best = 1e18;
      for (int round = 0; round < kRounds; ++round) {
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
    std::printf("  peak memory so far: %.1f MB\n", peakKb() / 1024.0);
    std::fflush(stdout);
  }
  Globals::CloseSharedRecordsets();
  Globals::dbData.reset();
  return 0;
}
