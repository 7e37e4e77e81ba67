// Times the definitions window's panels with N entries each: a customer
// database with N standards, N measurement units, N data formats and N
// instrument types (in a scrambled order, every other one in capitals, so
// that the order shown is not the engine's). For each panel, the time from
// its menu button's click to the panel filled (the table opened and read,
// sorted where the panel sorts, the list or grid filled, its first entry
// shown), against the floor of reading the same columns through a bare
// statement. The window is on the screen (offscreen unless a display is
// asked for, QT_QPA_PLATFORM=xcb): each time runs until the panel is laid
// out and painted. Then the parts: the data formats panel's rows read and
// sorted as it reads and sorts them; the list, grid and combo box filled
// with N texts already read; the list panels' list (and a QListWidget)
// filled with them on the screen, laid out and painted. Reports the peak
// memory of the panels and of the parts.
//
// Run by hand from the build folder:  ./bench/options_lists_bench [N ...]
// (default N = 10000 1000000; median of 3, one run at a million and more);
// --smoke: N = 200, once. VELTRANOR_BENCH_CACHE=<folder> keeps the databases.
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/grid/flexgrid.h"
#include "bench/bench_data.h"
#include "bench/bench_program.h"
#include "definitions/frm_options.h"
#include "definitions/panel_logic.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#if __has_include("app/ui/entry_list.h")
#include "app/ui/entry_list.h"
#define VEL_BENCH_ENTRY_LIST 1
#endif

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

QString entry(const char* stem, int k, int n) {
  const int s = int((qint64(k) * 7919) % n);
  const QString text = QStringLiteral("%1 %2").arg(QLatin1String(stem)).arg(s, 7, 10, QLatin1Char('0'));
  return s % 2 ? text.toUpper() : text;
}

void fill(const QString& path, int n) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), "open");
  bench::exec(db, "BEGIN");
  {
    bench::Insert standard(db, "INSERT INTO Standards VALUES (?)");
    bench::Insert unit(db, "INSERT INTO MeasurementUnits VALUES (?)");
    bench::Insert format(db, "INSERT INTO DataFormats VALUES (?,?,?,?)");
    bench::Insert type(db, "INSERT INTO InstrumentTypes VALUES (?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < n; ++i) {
      standard.text(entry("Std", i, n)).run();
      unit.text(entry("unit", i, n)).run();
      format.text(entry("Format", i, n)).text(QStringLiteral("0.%1").arg(i % 97)).text("1").text("2").run();
      type.text(entry("Caliper", i, n)).text("150").text(entry("unit", i, n)).text("0").text("150").text("10")
          .text("20").text("30").text("40").text("50").run();
    }
  }
  bench::exec(db, "COMMIT");
  sqlite3_close(db);
}

struct Panel {
  const char* name;
  const char* button;
  const char* list;  // the list or grid that shows the entries
  const char* floorSql;
};

const Panel kPanels[] = {
    {"standards", "optStandards", "lstStandards", "SELECT Standards FROM Standards"},
    {"units", "optUnits", "lstUnits", "SELECT Unit FROM MeasurementUnits"},
    {"data formats", "optFormats", "gridDataFormats", "SELECT FormatDescription, AccuracyClass FROM DataFormats"},
    {"instrument types (and its units)", "optTypes", "gridTypes",
     "SELECT InstrumentName, Dimensions FROM InstrumentTypes"},
};

int shown(const vel::FrmOptions& w, const char* name) {
  if (auto* g = w.findChild<vel::FlexGrid*>(QString::fromLatin1(name))) return g->rows() - 1;
  if (auto* l = w.findChild<QAbstractItemView*>(QString::fromLatin1(name))) return l->model()->rowCount();
  std::fprintf(stderr, "no list %s\n", name);
  std::exit(1);
}

// What is left of showing a change of the window: its delayed layouts
// run, then a paint of the whole.
void onScreen(QWidget& w) {
  QApplication::processEvents();
  QApplication::processEvents();
  w.repaint();
}

// A list of the size given on the screen, filled by `fill`, laid out and
// painted: the times of the runs.
template <class List, class Fill>
bench::Samples filledOnScreen(const QSize& size, int runs, const Fill& fill) {
  bench::Samples samples;
  for (int r = 0; r < runs; ++r) {
    List l;
    l.resize(size);
    l.show();
    onScreen(l);
    samples.time([&] {
      fill(l);
      onScreen(l);
    });
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const QList<int> sizes = run.smoke ? QList<int>{200} : bench::sizes(argc, argv, {10000, 1000000});
  vel::state().sUserLevel = QStringLiteral("Administrator");
  for (const int n : sizes) {
    const int runs = run.smoke || n >= 1000000 ? 1 : 3;
    const QString dbPath = bench::customerDatabase(QStringLiteral("options-%1.mdb").arg(n),
                                                   QStringLiteral("N = %1 entries a panel").arg(n),
                                                   [n](const QString& path) { fill(path, n); });
    std::printf("  median of %d:\n", runs);
    bench::resetPeak();
    vel::FrmOptions w;
    w.show();
    onScreen(w);
    auto* general = w.findChild<QPushButton*>(QStringLiteral("optGeneral"));
    for (const Panel& p : kPanels) {
      auto* button = w.findChild<QPushButton*>(QString::fromLatin1(p.button));
      bench::Samples open, floor;
      for (int r = 0; r < runs; ++r) {
        floor.time([&] {
          bench::BareDb bare(dbPath);
          bare.drain(bare.prepare(p.floorSql));
        });
        general->click();
        onScreen(w);
        open.time([&] {
          button->click();
          onScreen(w);
        });
        if (shown(w, p.list) != n) {
          std::fprintf(stderr, "the %s panel shows %d entries, not %d\n", p.name, shown(w, p.list), n);
          return 1;
        }
      }
      bench::report(p.name, open, floor);
    }
    general->click();
    onScreen(w);
    std::printf("  peak memory (the window and its panels) %.1f MB\n", bench::peakKb() / 1024.0);
    bench::resetPeak();

    // The parts of the data formats panel's opening: its rows read as the
    // panel reads them, then sorted as it sorts them.
    bench::Samples read, sorted;
    for (int r = 0; r < runs; ++r) {
      std::vector<QStringList> rows;
      const auto rs = vel::state().dbData->openTable(QStringLiteral("DataFormats"));
      read.time([&] {
        vel::defs::readRows(*rs, {QStringLiteral("FormatDescription"), QStringLiteral("AccuracyClass")},
                            [&rows](const store::Statement& st) {
                              rows.push_back({st.value(1).toString(), st.value(2).toString()});
                            });
      });
      sorted.time([&] { vel::defs::sortRows(rows); });
    }
    std::printf("  %-36s %8.3f ms\n", "data formats read (readRows)", read.median());
    std::printf("  %-36s %8.3f ms\n", "data formats sorted (sortRows)", sorted.median());

    // The widgets alone, with the texts already read.
    QStringList texts;
    for (int i = 0; i < n; ++i) texts << entry("Std", i, n);
    bench::Samples list, grid, combo;
    for (int r = 0; r < runs; ++r) {
      QListWidget l;
      list.time([&] { l.addItems(texts); });
      vel::FlexGrid g;
      g.setFormatString(QStringLiteral("<Description|<Accuracy Class"));
      grid.time([&] {
        QVector<QVector<QString>> body;
        body.reserve(n);
        for (const QString& t : texts) body.push_back({t, QStringLiteral("0.5")});
        g.setBodyRows(std::move(body));
      });
      QComboBox c;
      combo.time([&] { c.addItems(texts); });
    }
    std::printf("  %-36s %8.3f ms\n", "list filled (QListWidget)", list.median());
    std::printf("  %-36s %8.3f ms\n", "grid filled (two columns)", grid.median());
    std::printf("  %-36s %8.3f ms\n", "combo box filled", combo.median());

    // A list of the panels' size on the screen, filled, laid out and painted.
    const QSize place = w.findChild<QWidget*>(QStringLiteral("lstStandards"))->size();
    std::printf("  %-36s %8.3f ms\n", "QListWidget filled, shown",
                filledOnScreen<QListWidget>(place, runs, [&texts](QListWidget& l) { l.addItems(texts); }).median());
#ifdef VEL_BENCH_ENTRY_LIST
    std::printf("  %-36s %8.3f ms\n", "EntryList filled, shown",
                filledOnScreen<vel::EntryList>(place, runs, [&texts](vel::EntryList& l) { l.setEntries(texts); })
                    .median());
    bench::Samples widest;
    vel::EntryList entries;
    entries.setEntries(texts);
    for (int r = 0; r < runs; ++r) {
      QFont other = entries.font();
      other.setPointSizeF(other.pointSizeF() + 1 + r);
      widest.time([&] { entries.widestShown(other); });
    }
    std::printf("  %-36s %8.3f ms\n", "  its widest entry found", widest.median());
#endif
    std::printf("  peak memory (the parts) %.1f MB\n", bench::peakKb() / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
