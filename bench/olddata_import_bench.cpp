// Times the old-data import: N records of File1.bas (instruments, each
// looked up by number before it is stored) and of File8.bas (fixed gauges,
// each with eight reading rows), read from the file's bytes and stored,
// against the floor: the same rows inserted through one prepared statement
// per table in one transaction on a bare SQLite connection.
//
// Run by hand from the build folder:  ./bench/olddata_import_bench [N ...]
// (default N = 100000) [--mb=M] (the large file, default 100 MB); --smoke:
// N = 100, one round, a large file of 1 MB. Works in a scratch program
// folder.
#include "admin/olddata.h"
#include "bench/bench_data.h"
#include "bench/bench_smoke.h"
#include "admin/olddata_import.h"
#include "app/core/datafiles.h"
#include "app/store/database.h"
#include "app/store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>

using namespace vel::olddata;

namespace {

QByteArray instrumentsFile(int n) {
  QByteArray out;
  QStringList header;
  for (int i = 1; i <= 18; ++i) header << QStringLiteral("\"h%1\"").arg(i);
  out += header.join(',').toUtf8() + "\r\n";
  for (int r = 0; r < n; ++r) {
    out += QStringLiteral("\"1\",\"x\",\"y\",\"z\",\"I-%1\",\"Caliper\",\"Make\",\"User %2\",\"Dep %3\",\"12\",\"Std\","
                          "\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
               .arg(r)
               .arg(r % 50)
               .arg(r % 20)
               .toUtf8();
  }
  return out;
}

QByteArray gaugesFile(int n) {
  QByteArray out;
  QStringList header;
  for (int i = 1; i <= 70; ++i) header << QStringLiteral("\"h%1\"").arg(i);
  out += header.join(',').toUtf8() + "\r\n";
  for (int r = 0; r < n; ++r) {
    QStringList it;
    it << QStringLiteral("\"G-%1\"").arg(r) << "\"\"" << "\"User\"" << "\"Dep\"" << "\"Plug\"" << "\"mm\"" << "10"
       << "\"Std\"" << "12";
    for (int k = 10; k <= 70; ++k) it << QStringLiteral("%1.%2").arg(k).arg(r % 10000, 4, 10, QLatin1Char('0'));
    out += it.join(',').toUtf8() + "\r\n";
  }
  return out;
}

double floorMs(const QString& path, const Layout& l, const QList<Record>& records) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open(path.toUtf8().constData(), &db), "open");
  bench::exec(db, "PRAGMA synchronous=FULL");
  QElapsedTimer t;
  t.start();
  bench::exec(db, "BEGIN");
  QStringList cols, marks, rowCols = {"FixedGaugeNum", "GridNum", "Date"}, rowMarks = {"?", "?", "?"};
  std::vector<const FieldMap*> itemFields;
  std::vector<std::vector<const FieldMap*>> rows(8);
  for (const FieldMap& f : l.fields) {
    if (f.gaugeRow > 0) {
      rows[size_t(f.gaugeRow - 1)].push_back(&f);
      if (f.gaugeRow == 1) rowCols << QLatin1String(f.field), rowMarks << "?";
      continue;
    }
    itemFields.push_back(&f);
    cols << QStringLiteral("\"%1\"").arg(QLatin1String(f.field));
    marks << "?";
  }
  cols << QStringLiteral("\"%1\"").arg(QLatin1String(l.todayField));
  marks << "?";
  sqlite3_stmt* item = bench::prepare(
      db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(l.table), cols.join(','), marks.join(','))
              .toUtf8()
              .constData());
  sqlite3_stmt* reading = bench::prepare(
      db, QStringLiteral("INSERT INTO GaugeSave (%1) VALUES (%2)").arg(rowCols.join(','), rowMarks.join(','))
              .toUtf8()
              .constData());
  auto bind = [db](sqlite3_stmt* st, int i, const QString& v) { bench::bindText(db, st, i, v.toUtf8()); };
  for (const Record& rec : records) {
    if (l.member == Member::FixedGauges) {
      for (int r = 0; r < 8; ++r) {
        bind(reading, 1, rec.items[0].trimmed());
        bench::bindInt(db, reading, 2, r + 1);
        bind(reading, 3, QStringLiteral("14/12/2026"));
        int i = 4;
        for (const FieldMap* f : rows[size_t(r)]) bind(reading, i++, fieldValue(rec.items[f->item - 1], f->take));
        bench::run(db, reading);
      }
    }
    int i = 1;
    for (const FieldMap* f : itemFields) bind(item, i++, fieldValue(rec.items[f->item - 1], f->take));
    bind(item, i, QStringLiteral("14/12/2026"));
    bench::run(db, item);
  }
  bench::exec(db, "COMMIT");
  const double ms = double(t.nsecsElapsed()) / 1e6;
  sqlite3_finalize(item);
  sqlite3_finalize(reading);
  sqlite3_close(db);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const bool smoke = bench::takeSmoke(argc, argv);
  QCoreApplication app(argc, argv);
  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/veltranor-bench-XXXXXX"));
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {smoke ? 100 : 100000};
  const int rounds = smoke ? 1 : 3;
  std::printf("%-8s %-12s %10s %10s %6s %10s\n", "N", "file", "import ms", "floor ms", "ratio", "of it read");
  for (int n : sizes) {
    for (Member m : {Member::Instruments, Member::FixedGauges}) {
      const Layout& l = layout(m);
      const QByteArray bytes = m == Member::Instruments ? instrumentsFile(n) : gaugesFile(n);
      // Best of the rounds (three), each on fresh files.
      double ms = 1e300, floor = 1e300, readMs = 1e300;
      for (int round = 0; round < rounds; ++round) {
        const QString a = scratch.filePath(QStringLiteral("a-%1-%2-%3.mdb").arg(n).arg(int(m)).arg(round));
        const QString b = scratch.filePath(QStringLiteral("b-%1-%2-%3.mdb").arg(n).arg(int(m)).arg(round));
        store::createTemplate(a);
        store::createTemplate(b);
        QElapsedTimer t;
        t.start();
        store::DatabasePtr db = store::Database::open(a);
        const ImportResult r = importFile(*db, m, bytes, QStringLiteral("14/12/2026"));
        ms = std::min(ms, double(t.nsecsElapsed()) / 1e6);
        if (r.fault || r.stored != n) {
          std::printf("import failed: %s\n", qPrintable(r.fault ? r.fault->reason : QStringLiteral("count")));
          return 1;
        }
        t.restart();
        const ReadResult read = readRecords(bytes, l.itemsPerRecord);
        readMs = std::min(readMs, double(t.nsecsElapsed()) / 1e6);
        floor = std::min(floor, floorMs(b, l, read.records));
        QFile::remove(a);
        QFile::remove(b);
      }
      std::printf("%-8d %-12s %10.1f %10.1f %6.2f %10.1f\n", n, l.fileName, ms, floor, ms / floor, readMs);
    }
  }
  // A valid File7.bas of 100 MB (1 MB for the smoke run; a size in MB may
  // be given as --mb=N), one-item records with Windows line ends, imported
  // from the disk as the button imports it, record by record: its time
  // against the floor (the same rows inserted in one transaction on a bare
  // connection), and the peak memory of the import alone.
  {
    qint64 mb = smoke ? 1 : 100;
    for (int i = 1; i < argc; ++i)
      if (qstrncmp(argv[i], "--mb=", 5) == 0) mb = std::atoll(argv[i] + 5);
    const QString path = scratch.filePath(QStringLiteral("File7.bas"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write("\"Standards\"\r\n");
    qint64 records = 0;
    QByteArray block;
    while (out.size() + block.size() < mb << 20) {
      block += QStringLiteral("Reference standard %1 of the lab\r\n").arg(++records, 9, 10, QLatin1Char('0')).toUtf8();
      if (block.size() > (1 << 20)) {
        out.write(block);
        block.clear();
      }
    }
    out.write(block);
    out.close();
    const QString a = scratch.filePath(QStringLiteral("big-a.mdb")), b = scratch.filePath(QStringLiteral("big-b.mdb"));
    store::createTemplate(a);
    store::createTemplate(b);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return 1;
    store::DatabasePtr db = store::Database::open(a);
    bench::resetPeak();
    const long before = bench::peakKb();
    QElapsedTimer t;
    t.start();
    const ImportResult r = importFile(*db, Member::Standards, in, QStringLiteral("14/12/2026"));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const long peak = bench::peakKb();
    if (r.fault || r.stored != records) {
      std::printf("import of the large file failed: %s\n", qPrintable(r.fault ? r.fault->reason : QStringLiteral("count")));
      return 1;
    }
    // The floor: the same values, read from the same file line by line.
    sqlite3* bare = nullptr;
    bench::sqlOk(bare, sqlite3_open(b.toUtf8().constData(), &bare), "open");
    bench::exec(bare, "PRAGMA synchronous=FULL");
    in.seek(0);
    in.readLine();
    t.restart();
    bench::exec(bare, "BEGIN");
    sqlite3_stmt* insert = bench::prepare(bare, "INSERT INTO Standards (Standards) VALUES (?)");
    for (QByteArray line = in.readLine(); !line.isEmpty(); line = in.readLine()) {
      bench::bindText(bare, insert, 1, line.trimmed());
      bench::run(bare, insert);
    }
    bench::exec(bare, "COMMIT");
    const double floor = double(t.nsecsElapsed()) / 1e6;
    sqlite3_finalize(insert);
    sqlite3_close(bare);
    std::printf("%lld MB File7.bas, %lld records: import %.0f ms, floor %.0f ms, ratio %.2f; peak memory %.1f MB "
                "(%.1f MB before the import)\n",
                static_cast<long long>(mb), static_cast<long long>(records), ms, floor, ms / floor, peak / 1024.0,
                before / 1024.0);
  }

  // A file of zeros (1 GB, a sparse file; 64 MB for the smoke run) is
  // refused at its first byte, as it is read: the time of that refusal.
  const qint64 zeroBytes = smoke ? qint64(64) << 20 : qint64(1) << 30;
  QFile zeros(scratch.filePath(QStringLiteral("zeros.bas")));
  if (!zeros.open(QIODevice::ReadWrite) || !zeros.resize(zeroBytes) || !zeros.seek(0)) {
    std::printf("could not make the file of zeros\n");
    return 1;
  }
  QElapsedTimer t;
  t.start();
  const ReadResult refused = readRecords(zeros, 1);
  const double refusedMs = double(t.nsecsElapsed()) / 1e6;
  if (!refused.fault) {
    std::printf("the file of zeros was taken\n");
    return 1;
  }
  std::printf("%lld MB of zeros refused in %.2f ms: %s\n", static_cast<long long>(zeroBytes >> 20), refusedMs,
              qPrintable(refused.fault->reason));
  return 0;
}
