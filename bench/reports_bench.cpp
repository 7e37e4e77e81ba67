// Times the reports: for N items of each kind, each report builder from the
// report combo's name to the filled report grid (dialogs answered at once),
// and the status report's text, each against the floor: a bare loop over
// the SQLite C API running the same statements (the pick list's included)
// with the same values and reading every column of every row.
//
// Run by hand from the build folder:  ./bench/reports_bench [N ...]
// (default N = 10000 100000); --smoke: N = 50, one round. Works in a scratch
// program folder.
#include "app/core/clock.h"
#include "app/core/datafiles.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/printing/printing.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "bench/bench_data.h"
#include "bench/bench_program.h"
#include "reports/frm_rep_dates.h"
#include "reports/frm_select.h"
#include "app/ui/entry_list.h"
#include "reports/show_reps.h"
#include "reports/status_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

int gRounds = 5;
constexpr const char* kFrom = "01/01/2025";
constexpr const char* kTo = "31/12/2025";

double bestOf(const std::function<void()>& run) {
  double best = 1e18;
  for (int round = 0; round < gRounds; ++round) {
    QElapsedTimer t;
    t.start();
    run();
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}

// The floor: the statements run bare, every column of every row read.
double floorMs(const QString& path, const bench::BareStatements& statements) {
  return bench::bareReadMs(path, statements, gRounds);
}

const char* const kTables[3] = {"Masters", "FixedGauges", "Instruments"};
const char* const kSelect[3] = {
    "SELECT \"InstrumentNumber\",\"CalibrationItem\",\"ReferenceSTD\",\"Procedure\",\"LastTest\","
    "\"CalibrationFrequency\" FROM \"Masters\"",
    "SELECT \"FixedGaugeNum\",\"CalibrationItem\",\"ReferenceSTD\",\"NominalMeasurement\",\"GaugeDate\","
    "\"CalibrationFrequency\" FROM \"FixedGauges\"",
    "SELECT \"InstrumentNum\",\"InstrumentType\",\"User\",\"Department\",\"InstDate\",\"CalibrationFrequency\" "
    "FROM \"Instruments\""};
const char* const kNumber[3] = {"InstrumentNumber", "FixedGaugeNum", "InstrumentNum"};
const char* const kDate[3] = {"LastTest", "GaugeDate", "InstDate"};

// The ten statuses in turn, so that every count line and the missing lists
// have items.
void varyStatuses(const QString& path) {
  sqlite3* db = nullptr;
  bench::sqlOk(db, sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
               "open");
  for (const char* table : kTables) {
    const QByteArray sql = QStringLiteral(
                               "UPDATE \"%1\" SET Status = CASE rowid % 10 WHEN 1 THEN 'NOT FIT FOR USE' WHEN 2 THEN "
                               "'REMOVE FROM SYSTEM' WHEN 3 THEN 'SCRAP' WHEN 4 THEN 'LIMITATION (SEE MEMO)' WHEN 5 "
                               "THEN 'RESIGNED' WHEN 6 THEN 'NOT AVAIBLE FOR CALIBRATION' WHEN 7 THEN 'REMOVE FOR "
                               "REPAIR' WHEN 8 THEN 'REMOVE FOR EXTERNAL CAL' WHEN 9 THEN 'MISSING' ELSE 'FIT FOR USE' END")
                               .arg(QLatin1String(table))
                               .toUtf8();
    bench::exec(db, sql.constData());
  }
  sqlite3_close(db);
}

QString jsonList(const QStringList& numbers) {
  QJsonArray list;
  for (const QString& n : numbers) list.append(n);
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

}  // namespace

int main(int argc, char** argv) {
  const bench::WindowRun run(argc, argv);
  const bool smoke = run.smoke;
  if (smoke) gRounds = 1;

  // The dialogs answer at once: the range of kFrom to kTo; in the pick list,
  // the entry that pick names before the report runs.
  vel::seam::pushModalHandler(QStringLiteral("frmRepDates"), [](QWidget* w) {
    auto* dlg = qobject_cast<vel::FrmRepDates*>(w);
    dlg->txtDate1()->setText(QLatin1String(kFrom));
    dlg->txtDate2()->setText(QLatin1String(kTo));
    dlg->cmdOK_Click();
    return dlg->result();
  });
  QString pick;
  vel::seam::pushModalHandler(QStringLiteral("frmSelect"), [&pick](QWidget* w) {
    auto* dlg = qobject_cast<vel::FrmSelect*>(w);
    if (const int found = dlg->lstList()->findEntry(pick); found >= 0) dlg->lstList()->setCurrentRow(found);
    dlg->lstList_DblClick();
    return dlg->result();
  });

  for (int n : bench::sizes(argc, argv, smoke ? QList<int>{50} : QList<int>{10000, 100000})) {
    vel::state().dbData.reset();
    const QString dbPath = bench::customerDatabase(QStringLiteral("reports-%1.mdb").arg(n), QStringLiteral("N = %1").arg(n),
                                                   [n](const QString& path) {
                                                     bench::fill(path, n, 0);
                                                     varyStatuses(path);
                                                   });
    // The pick lists of departments and users.
    for (int i = 0; i < 20; ++i)
      vel::state().dbData->execute(QStringLiteral("INSERT INTO Deps VALUES (?)"), {QStringLiteral("Dept %1").arg(i)});
    for (int i = 0; i < 40; ++i)
      vel::state().dbData->execute(QStringLiteral("INSERT INTO Users VALUES (?)"), {QStringLiteral("User %1").arg(i)});

    QWidget host;
    host.resize(640, 420);
    vel::FlexGrid grid(&host);
    grid.resize(630, 400);
    host.show();
    QApplication::processEvents();
    vel::reports::ReportPanel panel{&grid, [](const QString&) {}, [](vel::lists::Kind) {}, &host, {}};

    struct Case {
      int kind;
      const char* name;
      const char* pick;   // the value picked, when the report asks
      const char* field;  // its field
    };
    const Case cases[] = {
        {0, "Overdue Test Dates", nullptr, nullptr},
        {0, "Masters to be Tested", nullptr, nullptr},
        {1, "Overdue Test Dates", nullptr, nullptr},
        {1, "Gauges to be Tested", nullptr, nullptr},
        {1, "Gauges by Department", "Dept 7", "Department"},
        {1, "Gauges by Users", "User 7", "User"},
        {2, "Overdue Test Dates", nullptr, nullptr},
        {2, "Istruments to be Tested", nullptr, nullptr},
        {2, "Instruments by Type", "Caliper", "InstrumentType"},
        {2, "Instruments by Department", "Dept 7", "Department"},
        {2, "Instruments by Users", "User 7", "User"},
        {2, "Instruments by Status", "SCRAP", "Status"},
    };
    const char* kinds[3] = {"masters", "gauges", "instruments"};
    for (const Case& c : cases) {
      pick = c.pick ? QLatin1String(c.pick) : QString();
      const double ms = bestOf([&] {
        grid.setRows(2);  // the previous report gone, as after a list fill
        vel::reports::showReps(vel::lists::Kind(c.kind), QLatin1String(c.name), panel);
        QApplication::processEvents();
      });
      const int rows = grid.rows() - 1;
      QString sql = QLatin1String(kSelect[c.kind]);
      QStringList values;
      if (c.field) {
        sql += QStringLiteral(" WHERE \"%1\" = ?").arg(QLatin1String(c.field));
        values << pick;
      } else {
        sql += QStringLiteral(" ORDER BY rowid");
      }
      std::vector<std::pair<QString, QStringList>> statements{{sql, values}};
      if (c.field) {
        // The pick list the dialog offers first.
        const QString list = QLatin1String(c.field);
        statements.insert(statements.begin(),
                          {list == QLatin1String("Department") ? QStringLiteral("SELECT Departments FROM Deps ORDER BY Departments")
                           : list == QLatin1String("User")     ? QStringLiteral("SELECT Users FROM Users ORDER BY Users")
                                                               : QStringLiteral("SELECT DISTINCT %1 FROM Instruments ORDER BY %1").arg(list),
                           {}});
      }
      const double floor = floorMs(dbPath, statements);
      std::printf("  %-11s %-26s %6d rows  fill %7.1f ms  floor %6.1f ms  ratio %5.2f\n", kinds[c.kind], c.name, rows,
                  ms, floor, ms / floor);
      std::fflush(stdout);
    }

    // The status report with every 100th item of each kind saved, and the
    // items not saved listed.
    vel::reports::SavedNumbers saved;
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < n; i += 100)
        saved[size_t(k)] << QStringLiteral("%1-%2").arg(QChar("MGI"[k])).arg(i, 6, 10, QLatin1Char('0'));
    int lines = 0;
    const double ms = bestOf([&] {
      struct Lines : vel::reports::StatusSink {
        QStringList lines;
        void line(const QString& text) override { lines << text; }
      } out;
      vel::reports::writeStatusReport(*vel::state().dbData, saved, true, vel::clock::now(),
                                      vel::reports::StatusLayout::Screen, out);
      const QString text = out.lines.join(QLatin1Char('\n'));
      lines = int(out.lines.size()) + int(text.size() < 0);
    });
    std::vector<std::pair<QString, QStringList>> statements;
    for (int k = 0; k < 3; ++k) {
      const QString list = jsonList(saved[size_t(k)]);
      QStringList terms, values;
      for (const auto& s : vel::reports::countedStatuses()) {
        terms << QStringLiteral("Sum(CASE WHEN \"Status\" = ? THEN 1 ELSE 0 END)");
        values << QLatin1String(s.status);
      }
      const QString in = QStringLiteral("\"%1\" IN (SELECT value FROM json_each(?))").arg(QLatin1String(kNumber[k]));
      statements.push_back({QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3")
                                .arg(terms.join(QStringLiteral(", ")), QLatin1String(kTables[k]), in),
                            values + QStringList{list}});
      statements.push_back({QStringLiteral("SELECT \"%1\", \"%2\" FROM \"%3\" WHERE \"Status\" = ? AND %4 ORDER BY \"%1\"")
                                .arg(QLatin1String(kNumber[k]), QLatin1String(kDate[k]), QLatin1String(kTables[k]), in),
                            {QStringLiteral("MISSING"), list}});
      statements.push_back({QStringLiteral("SELECT \"%1\", \"%2\", \"Status\" FROM \"%3\" WHERE \"%1\" NOT IN "
                                           "(SELECT value FROM json_each(?)) ORDER BY \"%1\"")
                                .arg(QLatin1String(kNumber[k]), QLatin1String(kDate[k]), QLatin1String(kTables[k])),
                            {list}});
    }
    const double floor = floorMs(dbPath, statements);
    std::printf("  status report (%d saved a kind, not used listed) %d lines  text %7.1f ms  floor %6.1f ms  ratio %5.2f\n",
                int(saved[0].size()), lines, ms, floor, ms / floor);
    std::printf("  peak memory so far: %.1f MB\n", bench::peakKb() / 1024.0);
    std::fflush(stdout);
  }
  // The status report (screen text and printout, the items not saved
  // listed) of the last database, then with three items holding values of
  // 10 MB (1 MB for the smoke run): a master's status, a gauge's date, an
  // instrument's number; each run as a ratio to the one without them.
  if (vel::state().dbData) {
    store::Database& db = *vel::state().dbData;
    const vel::reports::SavedNumbers saved{QStringList{QStringLiteral("M-000000")}, QStringList{}, QStringList{}};
    auto screen = [&] {
      struct Lines : vel::reports::StatusSink {
        QStringList lines;
        void line(const QString& text) override { lines << text; }
      } out;
      vel::reports::writeStatusReport(db, saved, true, vel::clock::now(), vel::reports::StatusLayout::Screen, out);
      (void)out.lines.join(QLatin1Char('\n'));
    };
    auto paper = [&] {
      vel::RecordingPrinter printer;
      vel::reports::StatusPrintJob job;
      job.saved = saved;
      job.withNotUsed = true;
      job.letterhead = QImage(382, 60, QImage::Format_RGB32);
      vel::reports::printStatusReport(printer, db, job);
    };
    const double screenMs = bestOf(screen), paperMs = bestOf(paper);
    const int big = smoke ? 1 << 20 : 10 << 20;
    db.execute(QStringLiteral("UPDATE Masters SET Status = ? WHERE rowid = 1"), {QString(big, QLatin1Char('S'))});
    db.execute(QStringLiteral("UPDATE FixedGauges SET GaugeDate = ? WHERE rowid = 1"), {QString(big, QLatin1Char('D'))});
    db.execute(QStringLiteral("UPDATE Instruments SET InstrumentNum = ? WHERE rowid = 1"), {QString(big, QLatin1Char('N'))});
    const double longScreenMs = bestOf(screen), longPaperMs = bestOf(paper);
    std::printf("  status report with three %d MB values: screen %7.1f ms (without %7.1f ms, ratio %5.2f), "
                "printout %7.1f ms (without %7.1f ms, ratio %5.2f)\n",
                big >> 20, longScreenMs, screenMs, longScreenMs / screenMs, longPaperMs, paperMs, longPaperMs / paperMs);
    std::printf("  peak memory so far: %.1f MB\n", bench::peakKb() / 1024.0);
  }
  vel::state().dbData.reset();
  return 0;
}
