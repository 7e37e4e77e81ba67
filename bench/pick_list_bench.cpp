// Times the opening of a fixed-gauge window whose standards list holds N
// entries (a customer database with N standards in a scrambled order, as
// many instrument types, one gauge and one instrument): the window built,
// its lists filled and page 1 shown, against the floor of reading the same
// N standards through a bare statement; and the instrument window's, whose
// standards and types lists hold N entries each. Then its
// parts: the standards read as the window reads them, and the sorted pick
// list filled with them, in the engine's order and in their stored order
// (which the list sorts), with the comparisons it made (n log2 n beside it). Reports the memory
// of the window's opening: its peak over what the program held before, what
// the open window holds per standard, and what the standards list holds per
// entry; and the process's peak memory.
//
// Run by hand from the build folder:  ./bench/pick_list_bench [N ...]
// (default N = 10000 1000000); --smoke: N = 200. N = 9118001 (what a 100 MB
// old-data file of standards gives) takes some minutes.
// VELTRANOR_BENCH_CACHE=<folder> keeps the databases.
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/pick_list.h"
#include "bench/bench_data.h"
#include "bench/bench_program.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/instruments/frm_instruments.h"

#include <QApplication>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString standard(int k) { return QStringLiteral("Std %1 iso").arg(k, 7, 10, QLatin1Char('0')); }

void fill(const QString& path, int n) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
  bench::exec(db, "BEGIN");
  {
    bench::Insert row(db, "INSERT INTO Standards VALUES (?)");
    // Every other standard in upper case: the list's order is not the
    // engine's.
    for (int i = 0; i < n; ++i) {
      const int k = int((qint64(i) * 7919) % n);
      row.text(k % 2 ? standard(k).toUpper() : standard(k)).run();
    }
    bench::Insert type(db, "INSERT INTO InstrumentTypes VALUES (?, '1', 'mm', '0', '150', '10', '20', '30', '40', '50')");
    for (int i = 0; i < n; ++i) type.text(QStringLiteral("Type %1").arg((qint64(i) * 7919) % n, 7, 10, QLatin1Char('0'))).run();
    bench::Insert instrument(db, "INSERT INTO Instruments VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    instrument.text(QStringLiteral("Type %1").arg(n / 2, 7, 10, QLatin1Char('0'))).text("I-1").text("0.01").text("Acme")
        .text("WI-12").text("Dept").text("User").text(standard(n / 2)).text("12").text(" ").text(bench::date(1))
        .text("FIT FOR USE").run();
    bench::Insert gauge(db, "INSERT INTO FixedGauges VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    gauge.text("G-1").text("Dept").text("User").text("Plug gauge").text("P-7").text(standard(n / 2)).text("mm")
        .integer(6).text("10.000").text("10.0050").text("10.0000").text("10.0150").text("10.0100").text(" ")
        .text(bench::date(1)).text("FIT FOR USE").run();
  }
  bench::exec(db, "COMMIT");
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const QList<int> sizes = run.smoke ? QList<int>{200} : bench::sizes(argc, argv, {10000, 1000000});
  const int runs = run.smoke ? 1 : 3;
  vel::state().sUserLevel = QStringLiteral("Administrator");
  for (const int n : sizes) {
    const QString dbPath = bench::customerDatabase(QStringLiteral("lists-%1.mdb").arg(n),
                                                   QStringLiteral("N = %1 standards and instrument types").arg(n),
                                                   [n](const QString& path) { fill(path, n); });
    store::Database& db = *vel::state().dbData;
    const qint64 id = db.scalar(QStringLiteral("SELECT rowid FROM FixedGauges")).toLongLong();
    // The memory first, before anything else of the run is held: the peak
    // of the opening over what the program held, and what the open window
    // and its standards list hold.
    const vel::hooks::CertificateRequest request{.kind = vel::lists::kGauges, .rowId = id};
    bench::resetPeak();
    const long before = bench::residentKb();
    long heldKb = 0;
    size_t listBytes = 0;
    {
      const vel::FrmGauges w(request);
      heldKb = bench::residentKb() - before;
      const auto* standards = w.findChild<const vel::PickList*>(QStringLiteral("cmbRefStd"));
      if (!standards || standards->count() != n) {
        std::fprintf(stderr, "the window's standards list does not hold %d entries\n", n);
        std::exit(1);
      }
      listBytes = standards->entryTexts().bytesHeld();
    }
    const long openingPeakKb = bench::peakKb() - before;
    const qint64 instrumentId = db.scalar(QStringLiteral("SELECT rowid FROM Instruments")).toLongLong();
    const vel::hooks::CertificateRequest instrumentRequest{.kind = vel::lists::kInstruments, .rowId = instrumentId};
    {
      const vel::FrmInstruments w(instrumentRequest);
      const auto* types = w.findChild<const vel::PickList*>(QStringLiteral("txtInstType"));
      if (!types || types->count() != n) {
        std::fprintf(stderr, "the instrument window's types list does not hold %d entries\n", n);
        std::exit(1);
      }
    }
    bench::Samples open, floor, openInstrument;
    for (int r = 0; r < runs; ++r) {
      openInstrument.time([&] { vel::FrmInstruments w(instrumentRequest); });
      floor.time([&] {
        bench::BareDb bare(dbPath);
        sqlite3_stmt* st = bare.prepare("SELECT Standards FROM Standards ORDER BY Standards");
        bare.drain(st);
      });
      open.time([&] { vel::FrmGauges w(request); });
    }
    // The list work alone: the standards as the window reads them (in the
    // engine's order), then in their stored order, which the list sorts.
    bench::Samples read, ordered, unordered;
    QStringList texts, stored;
    for (int r = 0; r < runs; ++r)
      read.time([&] {
        texts.clear();
        const auto rs = db.openQuery(QStringLiteral("SELECT Standards FROM Standards ORDER BY Standards"));
        for (; !rs->eof(); rs->moveNext()) texts << rs->text(0);
      });
    for (auto rs = db.openQuery(QStringLiteral("SELECT Standards FROM Standards")); !rs->eof(); rs->moveNext())
      stored << rs->text(0);
    quint64 compared = 0;
    auto fillList = [&](bench::Samples& samples, const QStringList& entries) {
      vel::PickList list;
      list.setSortedEntries(true);
      const quint64 before = vel::PickList::comparisonsSoFar();
      samples.time([&] { list.setEntries(entries); });
      compared = vel::PickList::comparisonsSoFar() - before;
      if (list.count() != n) {
        std::fprintf(stderr, "the list holds %d entries, not %d\n", list.count(), n);
        std::exit(1);
      }
    };
    for (int r = 0; r < runs; ++r) fillList(ordered, texts);
    const quint64 comparedOrdered = compared;
    for (int r = 0; r < runs; ++r) fillList(unordered, stored);
    std::printf("  median of %d:\n", runs);
    bench::report("gauge window opened (built, filled)", open, floor);
    std::printf("  %-36s %8.3f ms\n", "instrument window opened", openInstrument.median());
    std::printf("  %-36s %8.3f ms\n", "standards read (store)", read.median());
    std::printf("  %-36s %8.3f ms   %llu comparisons\n", "sorted list filled, in order", ordered.median(),
                static_cast<unsigned long long>(comparedOrdered));
    std::printf("  %-36s %8.3f ms   %llu comparisons (n log2 n = %.0f)\n", "sorted list filled, out of order",
                unordered.median(), static_cast<unsigned long long>(compared), n * std::log2(double(n)));
    std::printf("  window opened: peak %.1f MB over the %.1f MB before; held while open %.1f MB (%.0f bytes a "
                "standard)\n",
                openingPeakKb / 1024.0, before / 1024.0, heldKb / 1024.0, heldKb * 1024.0 / n);
    std::printf("  standards list holds %.1f MB (%.1f bytes an entry)\n", double(listBytes) / (1 << 20),
                double(listBytes) / n);
    std::printf("  peak memory %.1f MB\n", bench::peakKb() / 1024.0);
  }
  return 0;
}
