#include "reports/frm_history.h"
#include "reports/frm_rep_dates.h"
#include "reports/frm_select.h"
#include "reports/report_builders.h"
#include "reports/report_dialogs.h"
#include "reports/show_reps.h"
#include "reports/status_report.h"
#include "reports/tests/reports_fixture.h"

#include "app/ui/entry_list.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/printing/printing.h"
#include "app/core/clock.h"
#include "app/core/settings.h"
#include "app/core/textfmt.h"
#include "app/core/shown_text.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/shared_folder.h"
#include "button/button.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"
#include "app/core/program_state.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTest>

#include <functional>
#include <optional>

using namespace reportstest;
using vel::lists::Kind;
namespace seam = vel::seam;

namespace {

QString daysFromToday(int days) { return vel::fmt::date(vel::clock::today().addDays(days)); }

// The system's ending while `step` (a report or window being opened) runs,
// its boxes and windows the real ones; returns the modal windows it showed.
// No box or window is left waiting for anybody.
QStringList modalsOfAReportEnded(int signal, const std::function<void()>& step) {
  const qsizetype modalsBefore = seam::shownModals().size();
  seam::clearShown();
  seam::setScripted(false);
  {
    const auto scriptedAgain = qScopeGuard([] { seam::setScripted(true); });
    testenv::endWhileRunning(signal, step);
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  return seam::shownModals().mid(modalsBefore);
}

TEST(ReportDates, ChecksInOrder) {
  struct Case {
    const char* from;
    const char* to;
    bool ok;
    int focus;
    const char* message;
    const char* title;
    int style;
  };
  const char* invalid = "The date you entered is invalid.";
  const Case cases[] = {
      {"", "", false, 1, "Please enter a 'From' Date.", "Enter a Date", vel::vbInformation},
      {"   ", "01/01/2020", false, 1, "Please enter a 'From' Date.", "Enter a Date", vel::vbInformation},
      {"01/01/2020", "  ", false, 2, "Please enter a 'To' Date.", "Enter a Date", vel::vbInformation},
      {"32/01/2020", "", false, 2, "Please enter a 'To' Date.", "Enter a Date", vel::vbInformation},
      {"32/01/2020", "01/01/2020", false, 1, invalid, "Date Error", vel::vbCritical},
      {"01/01/2020", "29/02/2021", false, 2, invalid, "Date Error", vel::vbCritical},
      {"00/00/0000", "01/01/2020", false, 1, invalid, "Date Error", vel::vbCritical},
      {" 1/2/2020 ", "01/01/2019", true, 0, "", "", 0},  // any order, d/M/yyyy taken
  };
  for (const Case& c : cases) {
    const vel::reports::DateCheck check = vel::reports::checkReportDates(c.from, c.to);
    EXPECT_EQ(check.ok, c.ok) << c.from << " " << c.to;
    EXPECT_EQ(check.focus, c.focus) << c.from << " " << c.to;
    EXPECT_EQ(check.message, c.message) << c.from << " " << c.to;
    EXPECT_EQ(check.title, c.title);
    EXPECT_EQ(check.style, c.style);
  }
}

class ReportWindows : public CustomerDb {};

TEST_F(ReportWindows, DateDialogStartsAtTodayAndStoresTheTrimmedDates) {
  vel::FrmRepDates dlg;
  EXPECT_EQ(dlg.txtDate1()->text(), "14/12/2026");
  EXPECT_EQ(dlg.txtDate2()->text(), "14/12/2026");
  dlg.txtDate1()->setText("");
  seam::queueAnswer(vel::vbOK);
  dlg.cmdOK_Click();
  EXPECT_EQ(seam::last().prompt, "Please enter a 'From' Date.");
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_EQ(dlg.from(), "");  // nothing handed back until both pass
  dlg.reject();  // Escape and the close box do not leave without an answer
  EXPECT_EQ(dlg.result(), 0);
  dlg.txtDate1()->setText(" 1/2/2020 ");
  dlg.txtDate2()->setText("01/01/2019 ");
  dlg.cmdOK_Click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.from(), "1/2/2020");
  EXPECT_EQ(dlg.to(), "01/01/2019");
}

TEST_F(ReportWindows, PickListsOfferTheStoredValues) {
  instrument("I-1", "12", "01/01/2026", "FIT FOR USE", "Dep", "Ann", "Caliper");
  instrument("I-2", "12", "01/01/2026", "SCRAP", "Dep", "Ann", QVariant());
  instrument("I-3", "12", "01/01/2026", QVariant(), "Dep", "Ann", " ");
  instrument("I-4", "12", "01/01/2026", "fit for use", "Dep", "Ann", "Caliper");
  instrument("I-5", "12", "01/01/2026", " ", "Dep", "Ann", "Micrometer");
  addRow("Deps", {"Tool room"});
  addRow("Deps", {"Assembly"});
  addRow("Deps", {QVariant()});
  addRow("Users", {"Bob"});
  using vel::reports::pickListValues;
  EXPECT_EQ(pickListValues(db(), "Status"), QStringList({" ", "FIT FOR USE", "SCRAP"}));
  EXPECT_EQ(pickListValues(db(), "InstType"), QStringList({" ", "Caliper", "Micrometer"}));
  EXPECT_EQ(pickListValues(db(), "Dep"), QStringList({"Assembly", "Tool room"}));
  EXPECT_EQ(pickListValues(db(), "User"), QStringList({"Bob"}));
  EXPECT_EQ(pickListValues(db(), "dep"), QStringList());

  vel::FrmSelect dlg("Dep");
  ASSERT_EQ(dlg.lstList()->count(), 2);
  dlg.lstList()->setCurrentRow(1);
  dlg.lstList_DblClick();
  EXPECT_EQ(dlg.selected(), "Tool room");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  vel::FrmSelect margin("Dep");
  margin.lstList()->setCurrentRow(0);
  margin.Form_DblClick();  // beside the list: no value, even with an entry selected
  EXPECT_EQ(margin.selected(), "");
}

// A value longer than a list shows is offered by its start and chosen whole.
TEST_F(ReportWindows, APickListShowsALongValueByItsStartAndGivesItWhole) {
  const QString longDep = "D" + QString(20000, QLatin1Char('d'));
  addRow("Deps", {longDep});
  vel::FrmSelect dlg("Dep");
  ASSERT_EQ(dlg.lstList()->count(), 1);
  auto* d = qobject_cast<QStyledItemDelegate*>(dlg.lstList()->itemDelegate());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->displayText(dlg.lstList()->model()->index(0, 0).data(Qt::DisplayRole), QLocale()),
            longDep.left(vel::fmt::kShownCharacters) + QChar(0x2026));
  dlg.lstList()->setCurrentRow(0);
  dlg.lstList_DblClick();
  EXPECT_EQ(dlg.selected(), longDep);
}

// The report grid and combo of a main window, as the builders see them.
class Builders : public ReportWindows {
 protected:
  vel::FlexGrid grid;
  QString toolTip = "untouched";
  QString heading = "untouched";
  QList<Kind> allShown;
  vel::reports::ReportPanel panel{&grid, [this](const QString& t) { toolTip = t; },
                                  [this](Kind k) { allShown << k; }, nullptr,
                                  [this](const QString& h) { heading = h; }};

  QStringList column(int col) const {
    QStringList out;
    for (int r = 1; r < grid.rows(); ++r) out << grid.textMatrix(r, col);
    return out;
  }
  void run(Kind kind, QString name) {
    switch (kind) {
      case vel::lists::kMasters: vel::reports::ShowMasterReps(name, panel); break;
      case vel::lists::kGauges: vel::reports::ShowGaugeReps(name, panel); break;
      default: vel::reports::ShowInstrumentReps(name, panel); break;
    }
  }
};

TEST_F(Builders, OverdueFillsTheGridSortedAndSelectsRowOne) {
  instrument("i-b", "1", daysFromToday(-31 - 30));  // due a month ago or so
  instrument("I-TOMORROW", "0", daysFromToday(1));
  instrument("I-a", "0", daysFromToday(0));
  instrument("I-c", "0", daysFromToday(0));
  grid.setCols(6);
  grid.setRows(5);
  grid.setRow(3);
  grid.setColSel(4);
  run(vel::lists::kInstruments, "Overdue Test Dates");
  EXPECT_EQ(grid.formatString(), "<Instr N|<Instrument Type|<Instrument User|<Dept.|<Due Date");
  EXPECT_EQ(column(0), QStringList({"I-a", "i-b", "I-c"}));
  EXPECT_EQ(column(4)[0], daysFromToday(0));
  const int widths[6] = {1300, 2400, 1800, 1500, 1335, 0};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(grid.colWidth(c), widths[c]) << c;
  EXPECT_EQ(grid.row(), 1);
  EXPECT_EQ(grid.colSel(), 4);
  EXPECT_EQ(toolTip, "");
  // Each row carries the row id of its item.
  for (int row : {1, 3})
    EXPECT_EQ(db().scalar("SELECT InstrumentNum FROM Instruments WHERE rowid = ?", {grid.rowData(row)}).toString(),
              grid.textMatrix(row, 0));

  // Nothing overdue: the header row and one empty row, row 1 selected.
  db().execute("DELETE FROM Instruments WHERE InstrumentNum <> 'I-TOMORROW'");
  run(vel::lists::kInstruments, "Overdue Test Dates");
  EXPECT_EQ(grid.rows(), 2);
  EXPECT_EQ(column(0), QStringList({""}));
  EXPECT_EQ(grid.row(), 1);
}

// Items of one number: each report row stands for its own item (its row
// id), after the sort too.
TEST_F(Builders, ReportRowsOfOneNumberEachFollowTheirOwnItem) {
  instrument("I-1", "0", daysFromToday(-2), "SCRAP", "Press shop");
  instrument("I-1", "0", daysFromToday(-3), "FIT FOR USE", "Assembly");
  instrument("I-0", "0", daysFromToday(-1), "LOST", "Stores");
  grid.setCols(6);
  grid.setRows(2);
  grid.setRow(1);
  grid.setColSel(4);
  run(vel::lists::kInstruments, "Overdue Test Dates");
  ASSERT_EQ(column(0), QStringList({"I-0", "I-1", "I-1"}));
  ASSERT_EQ(column(3), QStringList({"Stores", "Assembly", "Press shop"}));
  for (int row : {3, 2})
    EXPECT_EQ(db().scalar("SELECT Department FROM Instruments WHERE rowid = ?", {grid.rowData(row)}).toString(),
              grid.textMatrix(row, 3))
        << row;
}

TEST_F(Builders, DateRangeAsksForTheDatesFirst) {
  master("M-FROM", "0", "15/12/2026");
  master("M-TO", "0", "20/12/2026");
  master("M-OUT", "0", "21/12/2026");
  seam::pushModalHandler("frmRepDates", [](QWidget* w) {
    auto* dlg = qobject_cast<vel::FrmRepDates*>(w);
    dlg->txtDate1()->setText("15/12/2026");
    dlg->txtDate2()->setText("20/12/2026");
    dlg->cmdOK_Click();
    return dlg->result();
  });
  toolTip = "Dep : x";
  run(vel::lists::kMasters, "Masters to be Tested");
  EXPECT_EQ(seam::shownModals(), QStringList({"frmRepDates"}));
  EXPECT_EQ(column(0), QStringList({"M-FROM", "M-TO"}));
  EXPECT_EQ(toolTip, "");
  EXPECT_EQ(grid.formatString(), "<Instr N|<Instrument Type|<Instrument User|<Cert. #|<Due Date");
}

TEST_F(Builders, PickedValueReportsTheValueInTheirToolTip) {
  gauge("G-2", 12, "01/01/2020", "FIT FOR USE", "Tool room");
  gauge("G-1", 12, "01/01/2099", "FIT FOR USE", "Tool room");
  gauge("G-3", 12, "01/01/2020", "FIT FOR USE", "Assembly");
  addRow("Deps", {"Tool room"});
  addRow("Deps", {"Assembly"});
  seam::pushModalHandler("frmSelect", [](QWidget* w) {
    auto* dlg = qobject_cast<vel::FrmSelect*>(w);
    EXPECT_EQ(dlg->lstList()->count(), 2);  // the departments
    dlg->lstList()->setCurrentRow(1);
    dlg->lstList_DblClick();
    return dlg->result();
  });
  run(vel::lists::kGauges, "Gauges by Department");
  EXPECT_EQ(column(0), QStringList({"G-1", "G-2"}));  // whatever their due dates
  EXPECT_EQ(toolTip, "Dep : Tool room");

  // Dismissed without a value: one empty row, the tool tip alone.
  seam::clearModalHandlers();
  seam::pushModalHandler("frmSelect", [](QWidget* w) {
    qobject_cast<vel::FrmSelect*>(w)->Form_DblClick();
    return 1;
  });
  run(vel::lists::kGauges, "Gauges by Users");
  EXPECT_EQ(grid.rows(), 2);
  EXPECT_EQ(toolTip, "User : ");
}

// Typed through the platform: Enter picks the highlighted entry of the pick
// list, the first one as the list opens, or the one the arrows moved to.
TEST_F(Builders, EnterPicksTheHighlightedEntryOfThePickList) {
  gauge("G-1", 12, "01/01/2020", "FIT FOR USE", "Tool room");
  gauge("G-3", 12, "01/01/2020", "FIT FOR USE", "Assembly");
  addRow("Deps", {"Tool room"});
  addRow("Deps", {"Assembly"});
  ASSERT_TRUE(realinput::showActive(&grid));
  const struct {
    int downs;
    const char* number;
    const char* toolTip;
  } cases[] = {{0, "G-3", "Dep : Assembly"}, {1, "G-1", "Dep : Tool room"}};
  for (const auto& c : cases) {
    seam::pushModalHandler("frmSelect", [downs = c.downs](QWidget* w) {
      EXPECT_TRUE(realinput::activate(w));
      EXPECT_EQ(realinput::focusedName(), "lstList");
      for (int i = 0; i < downs; ++i) realinput::key(Qt::Key_Down);
      realinput::press(Qt::Key_Return);  // the dialog closes on the press
      return qobject_cast<QDialog*>(w)->result();
    });
    run(vel::lists::kGauges, "Gauges by Department");
    seam::clearModalHandlers();
    EXPECT_EQ(column(0), QStringList({c.number})) << c.downs;
    EXPECT_EQ(toolTip, c.toolTip);
  }
}

// The system ends the program while a report of the list asks for its
// dates or its value: the dialog closes with nothing chosen, nothing is
// printed, the customer file is byte for byte as it was and the program ends
// as Quit does.
TEST_F(Builders, AReportDialogOpenWhenTheSystemEndsTheProgramClosesAndPrintsNothing) {
  master("M-1", "0", "15/12/2026");
  gauge("G-1", 12, "01/01/2020", "FIT FOR USE", "Tool room");
  addRow("Deps", {"Tool room"});
  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  const struct {
    Kind kind;
    const char* report;
    const char* dialog;
  } reports[] = {{vel::lists::kMasters, "Masters to be Tested", "frmRepDates"},
                 {vel::lists::kGauges, "Gauges by Department", "frmSelect"}};
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& r : reports) {
      SCOPED_TRACE(std::string(r.report) + " " + std::to_string(signal));
      const QByteArray before = testenv::readFile(db().path());
      const int quitsBefore = ending.quits();
      EXPECT_EQ(modalsOfAReportEnded(signal, [&] { run(r.kind, r.report); }), QStringList{r.dialog});
      EXPECT_TRUE(seam::shown().isEmpty());
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_TRUE(printer->ops.isEmpty());
      EXPECT_EQ(testenv::readFile(db().path()), before);
    }
  }
  vel::setPrinter(nullptr);
}

TEST_F(Builders, AllItemsAndUnknownNames) {
  for (int i = 1; i <= 3; ++i) master(QString("M-%1").arg(i), "12", "01/01/2020");
  run(vel::lists::kMasters, "All Masters");
  EXPECT_EQ(allShown, QList<Kind>({vel::lists::kMasters}));
  EXPECT_EQ(toolTip, "");
  toolTip = "kept";
  run(vel::lists::kInstruments, "All Masters");  // not an instruments report
  EXPECT_EQ(toolTip, "kept");
  EXPECT_EQ(grid.rows(), 2);
  run(vel::lists::kMasters, "Gauges by Users");
  EXPECT_EQ(grid.rows(), 4);  // an empty row per master
  EXPECT_EQ(column(0), QStringList({"", "", ""}));
  EXPECT_EQ(toolTip, "");
}

// A report whose read fails says so in one box naming the cause, and its
// grid says that the report was not read: never an empty grid that reads as
// "nothing due". The customer file locked by another connection, or a
// damaged table or pick list.
TEST_F(Builders, AReportThatCannotBeReadSaysSoAndListsNoItems) {
  master("M-1", "1", "01/01/2020");
  gauge("G-1", 1, "01/01/2020");
  instrument("I-1", "1", "01/01/2020");  // overdue for years
  addRow("Deps", {"Press shop"});
  testdb::shortBusyWait(db());
  auto expectNotRead = [this](Kind kind, const QString& name, const char* cause) {
    ASSERT_EQ(seam::shown().size(), 1) << name.toStdString();
    EXPECT_EQ(seam::last().title, "Report Error");
    EXPECT_TRUE(seam::last().prompt.startsWith("The report \"" + name + "\" could not be read"))
        << seam::last().prompt.toStdString();
    EXPECT_TRUE(seam::last().prompt.contains(cause)) << seam::last().prompt.toStdString();
    EXPECT_EQ(grid.rows(), 2) << name.toStdString();
    EXPECT_EQ(grid.textMatrix(1, 0), "") << name.toStdString();  // the row stands for no item
    EXPECT_EQ(grid.textMatrix(1, 1), vel::reports::kReportNotRead) << name.toStdString();
    EXPECT_EQ(toolTip, "");
    // That row is no item: the heading says that nothing was read.
    EXPECT_EQ(heading, vel::lists::unreadHeading(kind, true)) << name.toStdString();
    seam::reset();
  };
  const struct {
    Kind kind;
    const char* name;
  } reports[] = {{vel::lists::kMasters, "Overdue Test Dates"},   {vel::lists::kGauges, "Overdue Test Dates"},
                 {vel::lists::kInstruments, "Overdue Test Dates"}, {vel::lists::kMasters, "Masters to be Tested"},
                 {vel::lists::kGauges, "Gauges by Department"},  {vel::lists::kInstruments, "Instruments by Status"},
                 {vel::lists::kMasters, "All Masters"},         {vel::lists::kMasters, "Gauges by Users"}};
  {
    testdb::HeldLock lock(db().path());
    for (const auto& r : reports) {
      seam::queueAnswer(vel::vbOK);
      toolTip = "Dep : x";
      run(r.kind, r.name);  // neither a date nor a pick-list dialog is shown
      expectNotRead(r.kind, r.name, "database is locked");
    }
  }
  EXPECT_TRUE(allShown.isEmpty());

  // Read again once the file is free: the grid holds the items, not the note.
  run(vel::lists::kInstruments, "Overdue Test Dates");
  EXPECT_EQ(column(0), QStringList({"I-1"}));
  EXPECT_EQ(heading, " Report on Instruments - 1");
  EXPECT_TRUE(seam::shown().isEmpty());

  // Locked while the date dialog is up: the items are read after it.
  std::optional<testdb::HeldLock> later;
  seam::pushModalHandler("frmRepDates", [&](QWidget* w) {
    auto* dlg = qobject_cast<vel::FrmRepDates*>(w);
    later.emplace(db().path());
    dlg->cmdOK_Click();
    return dlg->result();
  });
  seam::queueAnswer(vel::vbOK);
  run(vel::lists::kMasters, "Masters to be Tested");
  expectNotRead(vel::lists::kMasters, "Masters to be Tested", "database is locked");
  later.reset();

  // A table that lacks a field the report reads (a name in double quotes is
  // never taken for a text).
  db().execute("ALTER TABLE Instruments RENAME COLUMN InstDate TO Gone");
  seam::queueAnswer(vel::vbOK);
  run(vel::lists::kInstruments, "Overdue Test Dates");
  expectNotRead(vel::lists::kInstruments, "Overdue Test Dates", "InstDate");

  // A pick list that cannot be read has said so: no second box.
  db().execute("DROP TABLE Deps");
  seam::queueAnswer(vel::vbOK);
  run(vel::lists::kGauges, "Gauges by Department");
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_TRUE(seam::last().prompt.contains("Deps")) << seam::last().prompt.toStdString();
  EXPECT_EQ(grid.textMatrix(1, 1), vel::reports::kReportNotRead);
  EXPECT_EQ(heading, vel::lists::unreadHeading(vel::lists::kGauges, true));
  EXPECT_TRUE(seam::shownModals().isEmpty());
}

TEST_F(ReportWindows, HistoryShowsTheReportAndPrintEmptiesTheLists) {
  master("M-1", "12", "01/01/2026", "MISSING");
  instrument("I-'1", "12", "01/01/2026", "NOT AVAIBLE FOR CALIBRATION");
  vel::state().sMastersUsed.append("M-1");
  vel::state().sInstrumentsUsed.append("I-'1");  // a number holding a quote is counted

  vel::FrmHistory win;
  seam::queueAnswer(vel::vbNo);
  win.tmrLoad_Timer();
  EXPECT_EQ(seam::last().title, "Print Not Used?");
  EXPECT_EQ(seam::last().prompt,
            "Do you also wish to print all the Masters, Gauges \nand Instruments that were not used during the "
            "current session?");
  const QStringList lines = win.txtHistory()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 25);
  EXPECT_EQ(lines[11], "NOT AVBLE FOR CALIB -                      -                      1                       ");
  EXPECT_EQ(lines[18], "    M-1                             01/01/2026");
  win.tmrLoad_Timer();  // the report is built once
  EXPECT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(vel::state().sMastersUsed.upper(), 1);  // showing leaves the lists alone

  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  seam::queueAnswer(vel::vbYes);
  win.cmdPrint_Click();
  EXPECT_EQ(printer->pagesEnded(), 1);
  EXPECT_TRUE(printer->texts().contains("LIST OF MASTERS NOT USED DURING SESSION"));
  EXPECT_EQ(vel::state().sMastersUsed.upper(), 0);
  EXPECT_EQ(vel::state().sInstrumentsUsed.upper(), 0);

  // A failed printout keeps the lists.
  vel::state().sGaugesUsed.append("G-1");
  db().execute("DROP TABLE Masters");
  seam::queueAnswer(vel::vbNo);
  seam::queueAnswer(vel::vbOK);
  win.cmdPrint_Click();
  EXPECT_EQ(seam::last().prompt, "Number: 3078\nDescription: no such table: Masters");
  EXPECT_TRUE(printer->killed());
  EXPECT_EQ(vel::state().sGaugesUsed.upper(), 1);
  vel::setPrinter(nullptr);
}

// The customer file locked part-way through the status report: one box, and
// the lines read so far end with a line saying the report is incomplete.
TEST_F(ReportWindows, HistoryThatCannotBeReadSaysItIsIncomplete) {
  master("M-1", "12", "01/01/2026", "MISSING");
  vel::state().sMastersUsed.append("M-1");
  testdb::shortBusyWait(db());
  testdb::HeldLock lock(db().path());
  vel::FrmHistory win;
  seam::queueAnswer(vel::vbNo);
  seam::queueAnswer(vel::vbOK);
  win.tmrLoad_Timer();
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_TRUE(seam::last().prompt.contains("database is locked")) << seam::last().prompt.toStdString();
  const QStringList lines = win.txtHistory()->toPlainText().split('\n');
  EXPECT_EQ(lines.first(), "VELTRANOR");
  EXPECT_EQ(lines.last(), vel::reports::kStatusIncomplete);
}

// On the default printer the lists are emptied only once the print system
// has taken the printout.
TEST_F(ReportWindows, HistoryKeepsTheListsWhenThePrinterDoesNotTakeThePrintout) {
  master("M-1", "12", "01/01/2026", "MISSING");
  auto out = testenv::scratch();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), out->path());
  auto system = std::make_shared<vel::RecordingPrintSystem>();
  system->setPrinter("Office");
  vel::setPrintSystem(system);
  vel::setPrinter(vel::makeDefaultPrinter());
  vel::FrmHistory win;
  seam::queueAnswer(vel::vbNo);
  win.tmrLoad_Timer();  // the report on screen, before the window shows
  ASSERT_TRUE(realinput::showActive(&win));
  auto* print = win.findChild<vel::Button*>("cmdPrint");
  using Answer = vel::RecordingPrintSystem::Answer;
  const struct {
    Answer lookUp;  // the question which printer is the default
    Answer answer;  // the hand-over of the printout
    const char* box;  // the start of the error box; none when taken
  } cases[] = {
      {Answer::Take, Answer::Refuse,
       "Number: 482\nDescription: The printer Office did not take the printout (not accepting jobs)."},
      // It may have taken the printout all the same: the box says so, and the
      // lists are kept.
      {Answer::Take, Answer::Stall,
       "Number: 482\nDescription: The printer Office did not answer within 2 seconds; the printout may have "
       "reached it all the same: check the printer before printing it again. The printout was saved as"},
      {Answer::Stall, Answer::Take,
       "Number: 482\nDescription: The printer Office did not answer within 2 seconds. The printout was saved as"},
      {Answer::Take, Answer::Take, nullptr},
  };
  for (const auto& c : cases) {
    vel::state().sMastersUsed.append("M-1");
    system->setLookUp(c.lookUp);
    system->setSubmit(c.answer, "not accepting jobs");
    vel::setPrintAnswerLimitMs(c.lookUp == Answer::Stall || c.answer == Answer::Stall ? 2000 : 30000);
    seam::clearShown();
    seam::queueAnswer(vel::vbNo);  // the items not saved are left out
    if (c.box) seam::queueAnswer(vel::vbOK);
    realinput::click(print);
    if (c.box) {
      ASSERT_EQ(seam::shown().size(), 2);
      EXPECT_TRUE(seam::last().prompt.startsWith(c.box)) << seam::last().prompt.toStdString();
      EXPECT_EQ(vel::state().sMastersUsed.upper(), 1);
      EXPECT_EQ(vel::state().sMastersUsed.at(1), "M-1");
    } else {
      EXPECT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(vel::state().sMastersUsed.upper(), 0);
    }
    vel::state().sMastersUsed.clear();
  }
  ASSERT_EQ(system->jobs().size(), 1);
  EXPECT_TRUE(testenv::pdfText(QDir(out->path()).filePath(QDir(out->path()).entryList({"*.pdf"}).first()))
                  .contains("VELTRANOR"));
  system->release();
  vel::setPrinter(nullptr);
}

// With no default printer the status report goes to a PDF file. That file is
// the printout only when no printer is installed at all: printers installed
// but none the default, or a default chosen that was deleted, took nothing,
// and the box says what is so, names where the file was kept, and the lists
// of saved items stay.
TEST_F(ReportWindows, HistoryKeepsTheListsWhenNoDefaultPrinterTookThePrintout) {
  master("M-1", "12", "01/01/2026", "MISSING");
  auto out = testenv::scratch();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), out->path());
  auto system = std::make_shared<vel::RecordingPrintSystem>();
  vel::setPrintSystem(system);
  vel::setPrinter(vel::makeDefaultPrinter());
  vel::FrmHistory win;
  seam::queueAnswer(vel::vbNo);
  win.tmrLoad_Timer();
  ASSERT_TRUE(realinput::showActive(&win));
  const struct {
    std::function<void()> setUp;
    QString box;  // before the file's path
    bool printed;
  } cases[] = {
      {[&] { system->setNoDefault({"Lab", "Office"}); },
       "Number: 482\nDescription: No default printer is set; the printers Lab and Office are installed, none of them "
       "as the default. The printout was saved as\n",
       false},
      {[&] { system->setNoDefault({"Office"}); },
       "Number: 482\nDescription: No default printer is set; the printer Office is installed, but it is not the "
       "default. The printout was saved as\n",
       false},
      {[&] { system->setMissingDefault("Gone", {"Lab", "Shop", "Office"}); },
       "Number: 482\nDescription: The default printer Gone cannot be found (it was deleted); the printers Lab, Shop "
       "and Office are installed, none of them as the default. The printout was saved as\n",
       false},
      {[&] { system->setMissingDefault("Gone"); },
       "Number: 482\nDescription: The default printer Gone cannot be found (it was deleted, or the print system is "
       "not running). The printout was saved as\n",
       false},
      {[&] { system->setNoDefault({}); },
       "No printer can be reached (none is installed, or the print system is not running): the printout was saved "
       "as\n",
       true},
  };
  for (const auto& c : cases) {
    vel::state().sMastersUsed.append("M-1");
    c.setUp();
    const QStringList before = QDir(out->path()).entryList({"*.pdf"});
    seam::clearShown();
    seam::queueAnswer(vel::vbNo);  // the items not saved are left out
    seam::queueAnswer(vel::vbOK);
    realinput::click(win.findChild<vel::Button*>("cmdPrint"));
    QStringList made = QDir(out->path()).entryList({"*.pdf"});
    for (const QString& name : before) made.removeAll(name);
    ASSERT_EQ(made.size(), 1);
    const QString kept = QDir(out->path()).filePath(made.first());
    ASSERT_EQ(seam::shown().size(), 2);
    EXPECT_EQ(seam::last().prompt, c.box + kept);
    EXPECT_TRUE(testenv::pdfText(kept).contains("VELTRANOR"));
    if (c.printed) {
      EXPECT_EQ(vel::state().sMastersUsed.upper(), 0);
    } else {
      ASSERT_EQ(vel::state().sMastersUsed.upper(), 1) << c.box.toStdString();
      EXPECT_EQ(vel::state().sMastersUsed.at(1), "M-1");
    }
    vel::state().sMastersUsed.clear();
  }
  EXPECT_TRUE(system->jobs().isEmpty());
  vel::setPrinter(nullptr);
}

// A status report that cannot be written (a full disk) is no printout: the
// box says so, no empty file is left and the lists of saved items stay.
TEST_F(ReportWindows, HistoryKeepsTheListsWhenThePrintoutCannotBeWritten) {
  master("M-1", "12", "01/01/2026", "MISSING");
  auto out = testenv::scratch();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), out->path());
  vel::setPrinter(vel::makeDefaultPrinter());  // no printer: a PDF file
  vel::state().sMastersUsed.append("M-1");
  vel::FrmHistory win;
  seam::queueAnswer(vel::vbNo);
  win.tmrLoad_Timer();
  ASSERT_TRUE(realinput::showActive(&win));
  seam::clearShown();
  seam::queueAnswer(vel::vbNo);  // the items not saved are left out
  seam::queueAnswer(vel::vbOK);
  {
    testenv::FileSizeLimit full(2048);
    realinput::click(win.findChild<vel::Button*>("cmdPrint"));
  }
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_TRUE(seam::last().prompt.startsWith("Number: 482\nDescription: The PDF file cannot be written: "))
      << seam::last().prompt.toStdString();
  EXPECT_TRUE(QDir(out->path()).entryList(QDir::Files).isEmpty());
  ASSERT_EQ(vel::state().sMastersUsed.upper(), 1);
  EXPECT_EQ(vel::state().sMastersUsed.at(1), "M-1");
  vel::setPrinter(nullptr);
}

// The system ends the program while Print asks "Print Not Used?": nobody
// chose to print, so nothing is printed, on the recording printer or the
// default one (no job handed to the print system, no PDF file kept in the
// folder for printouts); the lists of saved items stay, and the program ends
// as Quit does.
TEST_F(ReportWindows, HistoryPrintAskedWhenTheSystemEndsTheProgramPrintsNothing) {
  master("M-1", "12", "01/01/2026", "MISSING");
  vel::state().sMastersUsed.append("M-1");
  auto out = testenv::scratch();
  vel::settings::set(QString::fromLatin1(vel::settings::kPdfFolder), out->path());
  vel::FrmHistory win;
  seam::queueAnswer(vel::vbNo);
  win.tmrLoad_Timer();
  ASSERT_TRUE(realinput::showActive(&win));
  auto* print = win.findChild<vel::Button*>("cmdPrint");
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const bool defaultPrinter : {false, true}) {
      SCOPED_TRACE(std::to_string(signal) + (defaultPrinter ? " the default printer" : " the recording printer"));
      auto system = std::make_shared<vel::RecordingPrintSystem>();
      system->setPrinter("Office");
      vel::setPrintSystem(system);
      auto recording = std::make_shared<vel::RecordingPrinter>();
      if (defaultPrinter) vel::setPrinter(vel::makeDefaultPrinter());
      else vel::setPrinter(recording);
      const int quitsBefore = ending.quits();
      seam::clearShown();
      const QString asked = testenv::endWhileAsked(signal, [&] { print->click(); });
      EXPECT_EQ(asked, "Do you also wish to print all the Masters, Gauges \nand Instruments that were not used during "
                       "the current session?");
      EXPECT_EQ(seam::shown().size(), 1);  // the question alone
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_TRUE(recording->ops.isEmpty());
      EXPECT_TRUE(system->jobs().isEmpty());
      EXPECT_EQ(QDir(out->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
      ASSERT_EQ(vel::state().sMastersUsed.upper(), 1);
      EXPECT_EQ(vel::state().sMastersUsed.at(1), "M-1");
    }
  }
  vel::setPrinter(nullptr);
}

// The system ends the program while the History window is open, its report
// shown: it closes, nothing is printed, the lists of saved items stay and
// no box follows (the seam is strict).
TEST_F(ReportWindows, HistoryOpenWhenTheSystemEndsTheProgramClosesAndPrintsNothing) {
  master("M-1", "12", "01/01/2026", "MISSING");
  vel::state().sMastersUsed.append("M-1");
  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const int quitsBefore = ending.quits();
    seam::clearShown();
    seam::queueAnswer(vel::vbYes);  // the question of its load
    seam::pushModalHandler("frmHistory", [signal](QWidget* w) {
      auto* text = w->findChild<QPlainTextEdit*>("txtHistory");
      EXPECT_TRUE(QTest::qWaitFor([&] { return text->toPlainText().startsWith("VELTRANOR"); }));
      // The window's own modal loop, the signal read at its first look at events.
      testenv::endWhileRunning(signal, [w] { qobject_cast<QDialog*>(w)->exec(); });
      return 0;
    });
    vel::showHistory();
    seam::clearModalHandlers();
    EXPECT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    EXPECT_TRUE(printer->ops.isEmpty());
    ASSERT_EQ(vel::state().sMastersUsed.upper(), 1);
  }
  vel::setPrinter(nullptr);
}

TEST_F(ReportWindows, HistoryLayoutFollowsItsSize) {
  vel::FrmHistory win;
  auto* text = win.txtHistory();
  auto* close = win.findChild<vel::Button*>("cmdClose");
  auto* print = win.findChild<vel::Button*>("cmdPrint");
  ASSERT_TRUE(close && print);
  win.show();
  win.resize(800, 600);
  EXPECT_EQ(text->geometry(), QRect(4, 4, 792, 560));
  EXPECT_EQ(close->pos(), QPoint(4, 571));
  EXPECT_EQ(print->geometry().right(), text->geometry().right());
  // It cannot be made so small that the text box vanishes.
  win.resize(10, 10);
  EXPECT_GT(text->height(), 40);
  EXPECT_GT(close->x() + close->width(), 0);
  EXPECT_LT(close->geometry().right(), print->x());
}

}  // namespace
