// What the benchmarks share: a customer database filled with n items of
// each kind in a scrambled number order (with their reading rows), the
// samples of a timed step and the process's peak memory.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Starts the peak of the resident memory afresh (Linux), so that the next
// peakKb() tells the peak of what ran since.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A line of /proc/self/status in kB ("VmHWM:" the peak, "VmRSS:" now).
inline long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::char_traits<char>::length(field), nullptr, 10);
  return -1;
}

inline long peakKb() { return statusKb("VmHWM:"); }
inline long residentKb() { return statusKb("VmRSS:"); }

// The times of one step over the runs, in milliseconds.
struct Samples {
  std::vector<double> ms;
  void time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  double median() const {
    std::vector<double> v = ms;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
};

// One step's median beside its floor's, and their ratio.
inline void report(const char* what, const Samples& ours, const Samples& floor) {
  const double o = ours.median(), f = floor.median();
  std::printf("  %-36s %8.3f ms   floor %8.3f ms   ratio %6.2f\n", what, o, f, f > 0 ? o / f : 0);
}

inline QString date(int i) {
  return QStringLiteral("%1/%2/%3")
      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
      .arg(1 + (i / 28) % 12, 2, 10, QLatin1Char('0'))
      .arg(2015 + i % 10);
}

// A call of the benchmarks' own SQL that fails ends the benchmark with the
// engine's words: a file left empty (a table that gained a column no longer
// takes the fill's rows) would be timed as if it were full.
inline void sqlOk(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// The calls of the benchmarks' own statements, each checked as above. A
// statement's failure names its SQL.
inline sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  sqlOk(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr), sql);
  return st;
}
inline void exec(sqlite3* db, const char* sql) { sqlOk(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql); }
inline void bindText(sqlite3* db, sqlite3_stmt* st, int col, const QByteArray& v) {
  sqlOk(db, sqlite3_bind_text(st, col, v.constData(), int(v.size()), SQLITE_TRANSIENT), sqlite3_sql(st));
}
inline void bindInt(sqlite3* db, sqlite3_stmt* st, int col, qint64 v) {
  sqlOk(db, sqlite3_bind_int64(st, col, v), sqlite3_sql(st));
}
inline void bindReal(sqlite3* db, sqlite3_stmt* st, int col, double v) {
  sqlOk(db, sqlite3_bind_double(st, col, v), sqlite3_sql(st));
}
inline void bindNull(sqlite3* db, sqlite3_stmt* st, int col) { sqlOk(db, sqlite3_bind_null(st, col), sqlite3_sql(st)); }
// One step of a statement: true while it gives a row, false at its end. A
// step that fails ends the benchmark: a query that fails part way would be
// timed as a fast one that read fewer rows.
inline bool nextRow(sqlite3* db, sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) return true;
  sqlOk(db, rc, sqlite3_sql(st));
  return false;
}
// A statement that gives no rows (an INSERT) run to its end, and reset for
// the next bindings.
inline void run(sqlite3* db, sqlite3_stmt* st) {
  while (nextRow(db, st)) {
  }
  sqlite3_reset(st);
}

// One prepared INSERT, bound column by column.
class Insert {
 public:
  Insert(sqlite3* db, const char* sql) : db_(db), st_(prepare(db, sql)) {}
  ~Insert() { sqlite3_finalize(st_); }
  Insert(const Insert&) = delete;
  Insert& operator=(const Insert&) = delete;
  Insert& text(const QString& v) {
    bindText(db_, st_, ++col_, v.toUtf8());
    return *this;
  }
  Insert& integer(qint64 v) {
    bindInt(db_, st_, ++col_, v);
    return *this;
  }
  Insert& real(double v) {
    bindReal(db_, st_, ++col_, v);
    return *this;
  }
  Insert& null() {
    bindNull(db_, st_, ++col_);
    return *this;
  }
  void run() {
    col_ = 0;
    bench::run(db_, st_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  int col_ = 0;
};

// A floor's connection of its own to the customer database: statements
// prepared once, each stepped to its end with the bytes of its columns read.
class BareDb {
 public:
  explicit BareDb(const QString& path) {
    sqlOk(db_,
          sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          "open");
  }
  ~BareDb() {
    for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  BareDb(const BareDb&) = delete;
  BareDb& operator=(const BareDb&) = delete;

  sqlite3* handle() const { return db_; }
  sqlite3_stmt* prepare(const char* sql) {
    statements_.push_back(bench::prepare(db_, sql));
    return statements_.back();
  }
  void exec(const char* sql) { bench::exec(db_, sql); }
  void drain(sqlite3_stmt* st) {
    while (nextRow(db_, st))
      for (int c = 0; c < sqlite3_column_count(st); ++c) sink_ += sqlite3_column_bytes(st, c);
    sqlite3_reset(st);
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  long sink_ = 0;
};

// The floor of a read: each statement (its SQL, and the texts bound to its
// parameters in order) prepared and stepped bare on a connection of its own
// opened as the program opens its own, every column of every row read as
// text. The best of rounds, in milliseconds.
using BareStatements = std::vector<std::pair<QString, QStringList>>;
inline double bareReadMs(const QString& path, const BareStatements& statements, int rounds) {
  sqlite3* db = nullptr;
  sqlOk(db,
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
        "open");
  double best = 1e18;
  long bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    for (const auto& [sql, values] : statements) {
      sqlite3_stmt* st = prepare(db, sql.toUtf8().constData());
      for (int i = 0; i < values.size(); ++i) bindText(db, st, i + 1, values[i].toUtf8());
      const int cols = sqlite3_column_count(st);
      while (nextRow(db, st))
        for (int c = 0; c < cols; ++c) {
          const unsigned char* text = sqlite3_column_text(st, c);
          bytes += text ? sqlite3_column_bytes(st, c) : 0;
        }
      sqlite3_finalize(st);
    }
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  sqlite3_close(db);
  if (bytes < 0) std::puts("");
  return best;
}

// Fills the customer database with n items of each kind, in a scrambled
// number order, and readingsPerItem reading rows of each gauge and instrument.
inline void fill(const QString& path, int n, int readingsPerItem) {
  sqlite3* db = nullptr;
  sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
  sqlOk(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "BEGIN");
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
      for (int r = 1; r <= readingsPerItem; ++r) {
        gaugeSave.text(g).integer(r).text(date(k + r)).text("10.0020").text("10.0120").text("10.0021")
            .text("10.0119").text("10.0022").text("10.0118").run();
        instrumentSave.text(inst).integer(1 + (r - 1) / 10).null().integer(r).text(date(k + r)).real(10.01)
            .real(10.02).real(10.0).real(9.99).real(10.01).real(10.006).real(0.03).run();
      }
    }
  }
  sqlOk(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "COMMIT");
  sqlite3_close(db);
}

}  // namespace bench
