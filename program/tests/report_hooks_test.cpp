// The reports as the main window reaches them through the hooks that
// installWindowHooks() sets: the report combo's builders over the report
// grid, Print of what a report shows, Edit / View of a report row's item,
// and History.
#include "app/core/clock.h"
#include "reports/report_printout.h"
#include "program/tests/mainwin_fixture.h"
#include "app/ui/printing/printing.h"
#include "app/ui/seams/window_hooks.h"
#include "reports/frm_history.h"
#include "reports/frm_rep_dates.h"
#include "reports/frm_select.h"
#include "app/core/program_state.h"
#include "app/ui/entry_list.h"
#include "tests/support/real_input.h"
#include "tests/support/shared_folder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace mainwintest;
using vel::hooks::windowHooks;

namespace {

class ReportHooks : public mainwintest::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    vel::clock::fix(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0)));
    vel::installWindowHooks();
    // The certificate window notes the item it would open.
    windowHooks().certificate = [this](const vel::hooks::CertificateRequest& request) {
      opened << vel::state().dbData->scalar("SELECT InstrumentNum FROM Instruments WHERE rowid = ?", {request.rowId})
                    .toString();
      return vel::hooks::CertificateResult{};
    };
  }
  void TearDown() override {
    vel::setPrinter(nullptr);
    vel::clock::release();
    MainWindow::TearDown();
  }
  void chooseReport(const QString& name) {
    auto* combo = child<QComboBox>("cmbReps");
    const int index = combo->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  void click(const QString& name) { child(name)->click(); }
  QStringList opened;
};

TEST_F(ReportHooks, OverdueReportPrintsAndEditOpensTheReportRowsItem) {
  addRows(customerDbPath(), "Instruments",
          {instrument("I-1", "Lab", "12", "15/12/2025"), instrument("I-2", "Lab", "12", "14/12/2025"),
           instrument("I-3", "Lab", "1", "01/10/2026"), instrument("I-4", "Lab", "12", "01/01/2026")});
  logOnAsAdministrator();
  click("cmdItems_2");
  click("cmdView_1");
  chooseReport("Overdue Test Dates");
  EXPECT_EQ(column(report(), 0), QStringList({"I-2", "I-3"}));
  EXPECT_EQ(label("lblReps"), " Report on Instruments - 4");  // the heading keeps the count of all
  EXPECT_EQ(child<QComboBox>("cmbReps")->toolTip(), "");

  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  click("cmdPrint_0");
  const QStringList page = printer->pageTexts(1);
  ASSERT_EQ(page.size(), 6 + 2);
  EXPECT_EQ(page[2], "Report on Instruments - 4 - Overdue Test Dates");
  EXPECT_EQ(page[7], vel::cmds::gridLine(0, {"I-3", "Caliper", "Ann", "Lab", "01/11/2026"}));

  // Edit / View opens the item of the report row selected, row 1 after the
  // build, then the row clicked.
  // The list follows, so the item seen is the item opened.
  click("cmdView_0");
  EXPECT_EQ(list()->text(), "I-2");
  click("cmdEdit_1");
  report()->setRow(2);
  EXPECT_EQ(list()->text(), "I-3");
  click("cmdEdit_1");
  EXPECT_EQ(opened, QStringList({"I-2", "I-3"}));
}

// A report that could not be read (another station held the file) leaves
// Edit / View as it was: the row then clicked in the list is the item that
// opens, and the status line follows it.
TEST_F(ReportHooks, AfterAReportThatCouldNotBeReadEditOpensTheRowTheListShows) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C-1", "12", "01/01/2026", "FIT FOR USE"),
           master("M-2", "Plug", "C-2", "12", "01/01/2026", "SCRAP")});
  logOnAsAdministrator();
  vel::installWindowHooks();  // the real certificate windows
  ASSERT_TRUE(realinput::showActive(win.get()));
  realinput::click(child("cmdView_1"));
  testdb::shortBusyWait(*vel::state().dbData);
  {
    testdb::HeldLock lock(vel::state().dbData->path());
    vel::seam::queueAnswer(vel::vbOK);
    chooseReport("Overdue Test Dates");
  }
  ASSERT_EQ(vel::seam::last().title, "Report Error");
  // The row that says so is no item: the heading says nothing was read,
  // until the report is read.
  EXPECT_EQ(label("lblReps"), " Report on Masters - could not be read");
  chooseReport("Overdue Test Dates");
  EXPECT_EQ(label("lblReps"), " Report on Masters - 2");
  realinput::click(child("cmdView_0"));
  realinput::click(list()->viewport(), list()->visualRect(list()->model()->index(1, 1)).center());
  ASSERT_EQ(list()->text(), "M-2");
  EXPECT_EQ(label("lblStatus"), "Status: SCRAP");
  QString openedNumber;
  vel::seam::pushModalHandler("frmMasters", [&openedNumber](QWidget* w) {
    openedNumber = w->findChild<QLineEdit*>("txtInstNum")->text();
    w->findChild<vel::Button*>("cmdCancel")->click();
    return 0;
  });
  realinput::click(child("cmdEdit_1"));
  EXPECT_EQ(openedNumber, "M-2");
}

// Two items of one number, equal in every other column but the due date,
// the later one stored first, and due dates whose text order is not their
// date order (05/01/2026 before 10/12/2025 as text): the main list and every
// report put the earlier due date first.
TEST_F(ReportHooks, ItemsOfOneNumberComeInDueDateOrderInTheListsAndEveryReport) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Gauge block", "C-1", "1", "05/12/2025"), master("M-1", "Gauge block", "C-1", "1", "10/11/2025")});
  addRows(customerDbPath(), "Instruments",
          {instrument("I-1", "Lab", "1", "05/12/2025", "SCRAP"), instrument("I-1", "Lab", "1", "10/11/2025", "SCRAP")});
  addRows(customerDbPath(), "Deps", {{"Lab"}});
  addRows(customerDbPath(), "Users", {{"Ann"}});
  addRows(customerDbPath(), "Status", {{"SCRAP"}});
  addRows(customerDbPath(), "InstrumentTypes", {{"Caliper"}});
  logOnAsAdministrator();
  const QStringList inDateOrder{"10/12/2025", "05/01/2026"};
  EXPECT_EQ(column(list(), 3), inDateOrder);  // the masters' list: "Next Calib."
  const struct {
    const char* kindButton;
    const char* report;
  } cases[] = {{"cmdItems_0", "All Masters"},         {"cmdItems_0", "Overdue Test Dates"},
               {"cmdItems_0", "Masters to be Tested"}, {"cmdItems_2", "All Instruments"},
               {"cmdItems_2", "Overdue Test Dates"},   {"cmdItems_2", "Istruments to be Tested"},
               {"cmdItems_2", "Instruments by Type"},  {"cmdItems_2", "Instruments by Department"},
               {"cmdItems_2", "Instruments by Users"}, {"cmdItems_2", "Instruments by Status"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kindButton) + " " + c.report);
    click(QString::fromLatin1(c.kindButton));
    click("cmdView_1");
    vel::seam::pushModalHandler("frmRepDates", [](QWidget* w) {
      auto* dlg = qobject_cast<vel::FrmRepDates*>(w);
      dlg->txtDate1()->setText("01/12/2025");
      dlg->txtDate2()->setText("31/01/2026");
      dlg->cmdOK_Click();
      return dlg->result();
    });
    vel::seam::pushModalHandler("frmSelect", [](QWidget* w) {
      auto* dlg = qobject_cast<vel::FrmSelect*>(w);
      for (int i = 0; i < dlg->lstList()->count(); ++i)
        if (QStringList({"Lab", "Ann", "SCRAP", "Caliper"}).contains(dlg->lstList()->text(i)))
          dlg->lstList()->setCurrentRow(i);
      dlg->lstList_DblClick();
      return dlg->result();
    });
    chooseReport(QString::fromLatin1(c.report));
    vel::seam::clearModalHandlers();
    EXPECT_EQ(column(report(), 4), inDateOrder);
  }
}

TEST_F(ReportHooks, HistoryShowsTheStatusReportForTheAdministrator) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Gauge block", "C-1", "12", "01/01/2026", "MISSING")});
  logOnAsAdministrator();
  vel::state().sMastersUsed.append("M-1");
  QString text;
  // Queued before the window shows: its load timer may already run while
  // the window is being shown.
  vel::seam::queueAnswer(vel::vbNo);
  vel::seam::pushModalHandler("frmHistory", [&](QWidget* w) {
    auto* history = qobject_cast<vel::FrmHistory*>(w);
    history->tmrLoad_Timer();  // the report is built once
    text = history->txtHistory()->toPlainText();
    history->cmdClose_Click();
    return 0;
  });
  click("cmdHistory");
  EXPECT_EQ(vel::seam::shownModals().last(), "frmHistory");
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Print Not Used?");
  EXPECT_TRUE(text.startsWith("VELTRANOR\nStatus Report - 14/12/2026 09:30:00\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("\n    M-1                             01/01/2026\n"));
  EXPECT_EQ(vel::state().sMastersUsed.upper(), 1);
}

}  // namespace
