// Times the graph report of an instrument with 10 full pages (30 reading rows
// each), for a one-, two- and three-axis type: per page the feed (reading the
// page's rows and limits), opening the graph window with them (built, filled,
// shown and painted once) and Print to a PDF file; beside it the time to print
// the same number of text-only pages (the header and 30 lines of readings a
// page) to PDF. Reports the PDF sizes.
//
// Run by hand from the build folder (offscreen):
//   ./bench/graph_report_bench [rounds]
// Works in a scratch folder; the best of the rounds (default 3) is reported.
// --smoke: 2 pages, one round.
#include "app/ui/printing/printing.h"
#include "bench/bench_program.h"
#include "app/core/settings.h"
#include "app/store/database.h"
#include "app/store/schema.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "graphs/frm_graphs.h"
#include "app/core/graph_feed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int gPages = 10;
constexpr int kRows = 30;
const char* const kKey = "INS-BENCH";

struct Figures {
  double feed = 1e99, open = 1e99, print = 1e99;
  qint64 bytes = 0;
};

qint64 folderBytes(const QString& folder) {
  qint64 total = 0;
  for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) total += f.size();
  return total;
}

void emptyFolder(const QString& folder) {
  for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + QLatin1Char('/') + f);
}

// With no printer installed a print ends with one box naming the PDF file
// written into the PDF folder; any other box means the print failed, and
// the run ends there.
void requirePrintout(const QString& pdfFolder) {
  const QList<vel::seam::ShownMessage>& shown = vel::seam::shown();
  const QFileInfo file(shown.size() == 1 ? shown.first().prompt.section(QLatin1Char('\n'), -1) : QString());
  if (file.fileName().isEmpty() || !file.exists() || file.absolutePath() != QDir(pdfFolder).absolutePath()) {
    std::fprintf(stderr, "printing failed: %s\n",
                 shown.isEmpty() ? "no box named the printout" : qPrintable(shown.last().prompt));
    std::exit(1);
  }
  vel::seam::clearShown();
}

store::DatabasePtr makeDatabase(const QString& path) {
  auto db = store::Database::create(path);
  for (const auto& t : store::customerTables()) store::createTable(*db, t);
  db->execute(QStringLiteral("INSERT INTO InstrumentTypes (InstrumentName, Dimensions) VALUES "
                             "('One axis', '1'), ('Two axes', '2'), ('Three axes', '3')"));
  db->execute(QStringLiteral("INSERT INTO DataFormats (FormatDescription, GraphRangeMean, GraphRangeRange) "
                             "VALUES ('0.001 mm', '0.05', '0.02')"));
  store::Transaction t(*db);
  for (int page = 1; page <= gPages; ++page)
    for (int g = 1; g <= kRows; ++g) {
      const double mean = ((g * 7 + page) % 17 - 8) * 0.005;
      const double range = ((g * 5 + page) % 9) * 0.002;
      db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, "
                                 "Two, Three, Four, Five, Mean, Range) VALUES (?, ?, ' ', ?, '01/02/2026', ?, ?, ?, "
                                 "?, ?, ?, ?)"),
                  {QString::fromLatin1(kKey), page, g, mean, mean, mean, mean, mean, mean, range});
    }
  t.commit();
  return db;
}

Figures graphReport(store::Database& db, const QString& type, const QString& pdfFolder, int rounds) {
  Figures best;
  const vel::graph::InstrumentHeader header{QString::fromLatin1(kKey), QStringLiteral("12"),
                                            QStringLiteral("Metrology"), QStringLiteral("A. Reyes"), type,
                                            QStringLiteral("0.001 mm")};
  for (int r = 0; r < rounds; ++r) {
    emptyFolder(pdfFolder);
    double feedMs = 0, openMs = 0, printMs = 0;
    for (int page = 1; page <= gPages; ++page) {
      QElapsedTimer t;
      t.start();
      const vel::graph::GraphFeed feed = vel::graph::instrumentFeed(db, header, QString::fromLatin1(kKey), page);
      feedMs += t.nsecsElapsed() / 1e6;

      t.restart();
      vel::graph::FrmGraphs window;
      window.setFeed(feed);
      window.show();
      window.repaint();
      QApplication::processEvents();
      openMs += t.nsecsElapsed() / 1e6;

      vel::setPrinter(std::make_shared<vel::DevicePrinter>(vel::DevicePrinter::Target::PdfFile));
      vel::seam::clearShown();
      vel::seam::queueAnswer(vel::vbOK);  // the box naming the PDF file
      t.restart();
      window.findChild<vel::Button*>(QStringLiteral("cmdPrint"))->click();
      printMs += t.nsecsElapsed() / 1e6;
      requirePrintout(pdfFolder);
      window.close();
    }
    best.feed = std::min(best.feed, feedMs);
    best.open = std::min(best.open, openMs);
    best.print = std::min(best.print, printMs);
    best.bytes = folderBytes(pdfFolder);
  }
  vel::setPrinter(nullptr);
  return best;
}

Figures textPages(const QString& pdfFolder, int rounds) {
  Figures best;
  for (int r = 0; r < rounds; ++r) {
    emptyFolder(pdfFolder);
    QElapsedTimer t;
    t.start();
    for (int page = 1; page <= gPages; ++page) {
      vel::DevicePrinter p(vel::DevicePrinter::Target::PdfFile);
      p.font.name = QStringLiteral("Courier New");
      p.font.size = 10;
      p.currentX = 1342.5;
      p.print(QStringLiteral("Veltranor Graph Report"));
      p.print(QString());
      for (const char* line : {"Instrument No.    : INS-BENCH", "Calibration Freq. : 12",
                               "Department        : Metrology", "User              : A. Reyes"}) {
        p.currentX = 1342.5;
        p.print(QString::fromLatin1(line));
      }
      for (int g = 1; g <= kRows; ++g) {
        p.currentX = 1342.5;
        p.print(QStringLiteral("%1  01/02/2026  0.0050  0.0100  -0.0050  0.0000  0.0150  Mean 0.005  Range 0.020")
                    .arg(g, 2));
      }
      p.endDoc();
    }
    best.print = std::min(best.print, t.nsecsElapsed() / 1e6);
    best.bytes = folderBytes(pdfFolder);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const bool smoke = run.smoke;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : smoke ? 1 : 3;
  if (smoke) gPages = 2;
  const QString pdfFolder = run.scratchPath() + QStringLiteral("/pdf");
  QDir().mkpath(pdfFolder);
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), pdfFolder);

  auto db = makeDatabase(run.scratchPath() + QStringLiteral("/Veltranor.mdb"));
  std::printf("graph report of %d pages (%d rows each), best of %d rounds\n", gPages, kRows, rounds);
  std::printf("%-12s %10s %12s %12s %12s\n", "layout", "feed ms", "open ms", "print ms", "PDF bytes");
  for (const char* type : {"One axis", "Two axes", "Three axes"}) {
    const Figures f = graphReport(*db, QString::fromLatin1(type), pdfFolder, rounds);
    std::printf("%-12s %10.1f %12.1f %12.1f %12lld\n", type, f.feed, f.open, f.print, f.bytes);
  }
  const Figures text = textPages(pdfFolder, rounds);
  std::printf("%-12s %10s %12s %12.1f %12lld\n", "text only", "-", "-", text.print, text.bytes);
  return 0;
}
