// Times the list grid's bulk fill, sort and a repaint with 100,000 rows of
// 8 columns. Run by hand: ./bench/grid_fill_bench (--smoke: 100 rows)
#include "app/ui/grid/flexgrid.h"
#include "bench/bench_smoke.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
  const bool smoke = bench::takeSmoke(argc, argv);
  // Set before the QApplication is built, so the bench runs without a display unless the caller
  // already picked a platform.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vel::FlexGrid grid;
  grid.resize(800, 600);
  grid.show();
  grid.setFormatString(QStringLiteral("<A|<B|<C|<D|<E|<F|<G|<H"));
  const int kRows = smoke ? 100 : 100000;

  QElapsedTimer t;
  t.start();
  QVector<QVector<QString>> body(kRows);
  for (int r = 0; r < kRows; ++r) {
    QVector<QString>& row = body[r];
    row.reserve(8);
    // Multiplying by 7919, which shares no factor with 100 or 100000, scrambles the numbers so the
    // sort has real work: with 100 rows, row 1 holds Item 19 and row 2 Item 38.
    for (int c = 0; c < 8; ++c) row.append(QStringLiteral("Item %1-%2").arg((r * 7919) % kRows).arg(c));
  }
  // restart() returns the milliseconds since the last start and starts again, so each phase is
  // timed alone.
  const qint64 build = t.restart();
  grid.setBodyRows(std::move(body));
  grid.setRow(1);
  const qint64 fill = t.restart();
  // Events left over from show and the fill are handled here and counted in the first paint's
  // time.
  QApplication::processEvents();
  grid.repaint();
  const qint64 paint = t.restart();
  grid.sort(vel::SortOrder::StringNoCaseAscending, 0);
  const qint64 sort = t.restart();
  // Jumping to the middle row (50000 of 100000) times a paint far from the top.
  grid.setTopRow(kRows / 2);
  grid.repaint();
  const qint64 scroll = t.restart();

  std::printf("rows %d: build texts %lld ms, setBodyRows %lld ms, first paint %lld ms, sort %lld ms, "
              "scroll+paint %lld ms\n",
              grid.rows() - 1, build, fill, paint, sort, scroll);
  return 0;
}
