// The item lists in the main window: loading each kind into both grids, the
// headings, the kind switch and the panels, the recordset following the
// list, the heading sort, the mouse release and the search.
#include "program/tests/mainwin_fixture.h"
#include "tests/support/real_input.h"
#include "app/core/program_state.h"
#include "app/core/shown_text.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSignalSpy>

using namespace mainwintest;

namespace {

// Collects the text of every column of one row in column order, so a whole row is checked in one
// comparison; row 0 is the heading row.
QStringList rowTexts(vel::FlexGrid* g, int row) {
  QStringList out;
  for (int c = 0; c < g->cols(); ++c) out << g->textMatrix(row, c);
  return out;
}

// Collects every column width in column order; a width of 0 marks a column the grid keeps but does
// not show.
QList<int> widths(vel::FlexGrid* g) {
  QList<int> out;
  for (int c = 0; c < g->cols(); ++c) out << g->colWidth(c);
  return out;
}

// Adds no members: the tests run on the MainWindow fixture's window and helpers under the name
// Lists.
class Lists : public mainwintest::MainWindow {
 protected:
};

}  // namespace

// Four masters, given with mixed letter case, a Null calibration item, a Null certificate and a
// blank last test, are loaded into the list and the report.
TEST_F(Lists, MastersFillBothGridsSortedWithDueDatesKeysAndCellErrors) {
  addRows(customerDbPath(), "Masters",
          {master("m-10", "Ring", "C-1", "12", "31/01/2024", "SCRAP"),
           master("M-2", "Plug", QVariant(), "1", "31/01/2024"),
           master("M-3", QVariant(), "C-3", "13", "31/01/2024"),
           master("M-1", "Gauge block", "C-4", "12", " ", "MISSING")});
  // One answer for each box expected below: two for the Null item and four for the blank last
  // test.
  answerOK(6);
  logOnAsAdministrator();

  EXPECT_EQ(label("lblView"), " List of Masters - 4");
  EXPECT_EQ(label("lblReps"), " Report on Masters - 4");
  EXPECT_EQ(child<QLabel>("lblView")->palette().color(QPalette::Window), QColor(0, 0, 128));
  // One heading row plus four data rows: 1 + 4 = 5.
  EXPECT_EQ(list()->rows(), 5);
  EXPECT_EQ(report()->rows(), 5);
  EXPECT_EQ(list()->cols(), 6);
  EXPECT_EQ(rowTexts(list(), 0), QStringList({"Serial N", "Calibration Item", "Cert. #", "Next Calib.", "", ""}));
  EXPECT_EQ(rowTexts(report(), 0),
            QStringList({"Instr N", "Instrument Type", "Instrument User", "Cert. #", "Due Date", ""}));
  // The list hides its last two columns and the report hides its last one; the sixth column
  // carries the value the rows are keyed by.
  EXPECT_EQ(widths(list()), QList<int>({2015, 3985, 1000, 1335, 0, 0}));
  EXPECT_EQ(widths(report()), QList<int>({1200, 2300, 2500, 1000, 1335, 0}));

  // Numbers sort ignoring case, character by character: "M-1" < "m-10" < "M-2", because "M-10"
  // outranks "M-1" only by its extra character.
  EXPECT_EQ(column(list(), 0), QStringList({"M-1", "m-10", "M-2", "M-3"}));
  EXPECT_EQ(rowTexts(list(), 1), QStringList({"M-1", "Gauge block", "C-4", "", "", ""}));
  // The due date is the last test plus the frequency in months: 31/01/2024 plus 12 gives
  // 31/01/2025.
  EXPECT_EQ(rowTexts(list(), 2), QStringList({"m-10", "Ring", "C-1", "31/01/2025", "", "-12814"}));
  // A month past 31/01/2024 has no 31st, so the date falls back to the month's last day,
  // 29/02/2024 in a leap year; with 13 months M-3 gets 28/02/2025.
  EXPECT_EQ(rowTexts(list(), 3), QStringList({"M-2", "Plug", "", "29/02/2024", "", "-12477"}));
  EXPECT_EQ(rowTexts(list(), 4), QStringList({"M-3", "", "C-3", "28/02/2025", "", "-12842"}));
  // For these masters the report puts "Std" in its user column and moves the certificate one
  // column right of where the list has it.
  EXPECT_EQ(rowTexts(report(), 3), QStringList({"M-2", "Plug", "Std", "", "29/02/2024", "-12477"}));
  EXPECT_EQ(rowTexts(report(), 4), QStringList({"M-3", "", "Std", "C-3", "28/02/2025", "-12842"}));

  // Two boxes for the Null calibration item, four for the blank last test.
  const auto errors = boxes("Data Show Error");
  // Asserted so that the count below runs over exactly the six boxes answered above.
  ASSERT_EQ(errors.size(), 6);
  int nulls = 0, mismatches = 0;
  for (const auto& e : errors) {
    EXPECT_EQ(e.style, vel::vbCritical);
    // Each comparison yields 0 or 1, so the sums count the boxes of each kind.
    nulls += e.prompt == "94\nInvalid use of Null";
    mismatches += e.prompt == "13\nType mismatch";
  }
  EXPECT_EQ(nulls, 2);
  EXPECT_EQ(mismatches, 4);

  // Row 1 is current; the status line stands on it.
  EXPECT_EQ(list()->row(), 1);
  EXPECT_EQ(list()->col(), 0);
  // The selection spans to the last shown column of each grid: column 3 of the list and column 4
  // of the report.
  EXPECT_EQ(list()->colSel(), 3);
  EXPECT_EQ(report()->colSel(), 4);
  EXPECT_EQ(list()->text(), "M-1");
  // The status comes from M-1, the first row after sorting, not from the first row added.
  EXPECT_EQ(label("lblStatus"), "Status: MISSING");
}

// Switching to a kind with no rows leaves one blank data row in each grid and keeps the status
// line as it was.
TEST_F(Lists, AnEmptyTableShowsOneEmptyRowAndLeavesTheStatusLine) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C", "12", "01/01/2024", "SCRAP")});
  logOnAsAdministrator();
  EXPECT_EQ(label("lblStatus"), "Status: SCRAP");
  // Index 2 selects instruments, 1 gauges and 0 masters, as the labels in these tests show.
  win->cmdItems_Click(2);
  EXPECT_EQ(label("lblView"), " List of Instruments - 0");
  EXPECT_EQ(label("lblReps"), " Report on Instruments - 0");
  for (vel::FlexGrid* g : {list(), report()}) {
    EXPECT_EQ(g->rows(), 2);
    EXPECT_EQ(rowTexts(g, 1), QStringList({"", "", "", "", "", ""}));
  }
  EXPECT_EQ(rowTexts(list(), 0), QStringList({"Instrument N", "Type", "User", "Dept", "", ""}));
  // The blank row is current, so the current cell is empty.
  EXPECT_EQ(list()->text(), "");
  EXPECT_EQ(label("lblStatus"), "Status: SCRAP");
  EXPECT_TRUE(boxes("Data Show Error").isEmpty());
}

TEST_F(Lists, SwitchingFromALowerRowToAnEmptyKindKeepsTheStatusShown) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C", "12", "01/01/2024", "CALIBRATED"),
           master("M-2", "Ring", "C", "12", "01/01/2024", "SPARE"),
           master("M-3", "Ring", "C", "12", "01/01/2024", "OUT")});
  logOnAsAdministrator();
  list()->setRow(3);  // the grid's cell change follows the list
  ASSERT_EQ(label("lblStatus"), "Status: OUT");
  // Both kinds are empty here, so neither switch replaces the status of M-3.
  for (int kind : {1, 2}) {
    win->cmdItems_Click(kind);
    EXPECT_EQ(list()->rows(), 2);
    EXPECT_EQ(label("lblStatus"), "Status: OUT") << kind;
  }
}

// A long value (an import from another tool) is listed by its start, and
// the status line shows the start of a long status; the list keeps the
// number whole.
TEST_F(Lists, ALongNumberAndStatusAreShownByTheirStart) {
  // Each value is 100000 characters long, far past what is shown.
  const QString number = "M-" + QString(100000, QLatin1Char('9'));
  const QString status = "S" + QString(100000, QLatin1Char('s'));
  addRows(customerDbPath(), "Masters", {master(number, "Ring", "C", "12", "01/01/2024", status)});
  logOnAsAdministrator();
  // Model row 0 shows the same cell as grid row 1, cut to kShownCharacters and ended by U+2026;
  // textMatrix still returns the whole number.
  EXPECT_EQ(list()->textMatrix(1, 0), number);
  EXPECT_EQ(list()->gridModel()->index(0, 0).data().toString(),
            number.left(vel::fmt::kShownCharacters) + QChar(0x2026));
  EXPECT_EQ(label("lblStatus"), "Status: " + status.left(vel::fmt::kShownCharacters) + QChar(0x2026));
}

// The status line is read again from the database at a reload rather than kept from the first
// load.
TEST_F(Lists, AReloadShowsTheStatusOfTheSelectedItemAsStoredNow) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C", "12", "01/01/2024", "CALIBRATED"),
           master("M-2", "Ring", "C", "12", "01/01/2024", "SPARE")});
  logOnAsAdministrator();
  ASSERT_EQ(label("lblStatus"), "Status: CALIBRATED");
  // The change goes straight to the database, past the window.
  vel::state().dbData->execute("UPDATE Masters SET Status = 'LIMITATION (SEE MEMO)' WHERE InstrumentNumber = 'M-1'");
  win->ShowMasters();  // as after a Save in the master window
  EXPECT_EQ(label("lblStatus"), "Status: LIMITATION (SEE MEMO)");
}

TEST_F(Lists, SelectingAKindSetsTabsComboButtonsAndRecordsets) {
  addRows(customerDbPath(), "FixedGauges", {gauge("G-1", 6, "15/08/2024"), gauge("G-2", QVariant(), "01/01/2024")});
  addRows(customerDbPath(), "Instruments",
          {instrument("I-1", "QA", "12", "15/03/2024"), instrument("I-2", QVariant(), " ", "15/03/2024")});
  logOn("pelm", "wusk");

  // At this log-on only the current kind's two entry buttons, its archive button and cmdRecycle
  // are enabled.
  const char* tenButtons[] = {"cmdMA", "cmdME", "cmdGA", "cmdGE", "cmdIA", "cmdIE",
                              "cmdArcMas", "cmdArcGauge", "cmdArcInst", "cmdRecycle"};
  // Names are returned in the order of the array, so the comparisons below also check that order.
  auto enabled = [&] {
    QStringList out;
    for (const char* b : tenButtons)
      if (child(b)->isEnabled()) out << b;
    return out;
  };
  EXPECT_EQ(enabled(), QStringList({"cmdMA", "cmdME", "cmdArcMas", "cmdRecycle"}));

  // The kind switch is reachable by name from other windows.
  ASSERT_TRUE(QMetaObject::invokeMethod(win.get(), "cmdItems_Click", Q_ARG(int, 1)));
  EXPECT_EQ(enabled(), QStringList({"cmdGA", "cmdGE", "cmdArcGauge", "cmdRecycle"}));
  // The chosen tab takes border style 3 and swaps its border colours; every other tab keeps style
  // 6.
  for (int i = 0; i < 3; ++i) {
    vel::Button* tab = child(QStringLiteral("cmdItems_%1").arg(i));
    EXPECT_TRUE(tab->isEnabled());
    EXPECT_EQ(tab->borderStyle(), i == 1 ? 3 : 6);
    EXPECT_EQ(tab->backColor(), i == 1 ? 0x00E0E0E0u : 0x00C0C0C0u);
    EXPECT_EQ(tab->foreColor(), i == 1 ? 0x00FF0000u : 0x00000000u);
    EXPECT_EQ(tab->borderHighlight(), i == 1 ? 0x00000000u : 0x00FFFFFFu);
    EXPECT_EQ(tab->borderShadow(), i == 1 ? 0x00FFFFFFu : 0x00000000u);
  }
  auto* combo = child<QComboBox>("cmbReps");
  QStringList entries;
  for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
  EXPECT_EQ(entries, QStringList({"All Fixed Gauges", "Overdue Test Dates", "Gauges to be Tested",
                                  "Gauges by Department", "Gauges by Users"}));
  EXPECT_EQ(combo->currentText(), "All Fixed Gauges");
  EXPECT_EQ(label("lblView"), " List of Gauges - 2");
  // G-1 was tested on 15/08/2024 with a frequency of 6, so it is next due on 15/02/2025.
  EXPECT_EQ(rowTexts(list(), 1), QStringList({"G-1", "Plug", "10", "15/02/2025", "", "-12829"}));
  EXPECT_EQ(rowTexts(report(), 1), QStringList({"G-1", "Plug", "Std", "10", "15/02/2025", "-12829"}));
  // G-2 has no frequency (Null): no due date, and no box.
  EXPECT_TRUE(boxes("Data Show Error").isEmpty());

  // With the report panel in front, a kind switch keeps it there.
  win->cmdView_Click(1);
  win->cmdItems_Click(2);
  EXPECT_TRUE(child<QWidget>("picReports")->isVisibleTo(win.get()));
  EXPECT_FALSE(child<QWidget>("picView")->isVisibleTo(win.get()));
  EXPECT_EQ(label("lblReps"), " Report on Instruments - 2");
  EXPECT_EQ(combo->currentText(), "All Instruments");
  EXPECT_EQ(combo->count(), 7);
  EXPECT_EQ(combo->itemText(2), "Istruments to be Tested");
  EXPECT_EQ(enabled(), QStringList({"cmdIA", "cmdIE", "cmdArcInst", "cmdRecycle"}));
  // I-2 has a Null department and a blank frequency, so its department and due date are empty.
  EXPECT_EQ(rowTexts(list(), 2), QStringList({"I-2", "Caliper", "Ann", "", "", ""}));
  EXPECT_EQ(rowTexts(report(), 1), QStringList({"I-1", "Caliper", "Ann", "QA", "15/03/2025", "-12857"}));
  EXPECT_EQ(rowTexts(report(), 2), QStringList({"I-2", "Caliper", "Ann", "", "", ""}));  // blank frequency
}

// Items imported with a blank frequency, or with one that is no number, have
// no due date in either grid and cost no box, at log-on or at any reload.
TEST_F(Lists, ItemsWithoutAFrequencyShowNoDueDateAndNoBox) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C-1", "", "31/01/2024"), master("M-2", "Plug", "C-2", "12", "31/1/24")});
  addRows(customerDbPath(), "FixedGauges", {gauge("G-1", "", "15/08/2024"), gauge("G-2", "abc", "15/08/2024")});
  addRows(customerDbPath(), "Instruments", {instrument("I-1", "QA", "abc", "15/03/2024")});
  logOnAsAdministrator();
  // The real clicks below need the window shown and active.
  ASSERT_TRUE(realinput::showActive(win.get()));
  EXPECT_EQ(rowTexts(list(), 1), QStringList({"M-1", "Ring", "C-1", "", "", ""}));
  EXPECT_EQ(rowTexts(list(), 2), QStringList({"M-2", "Plug", "C-2", "31/01/2025", "", "-12814"}));
  // Visiting kinds 1, 2, 0 and 1 loads each kind and reloads gauges, ending on gauges.
  for (int kind : {1, 2, 0, 1}) realinput::click(child(QStringLiteral("cmdItems_%1").arg(kind)));
  EXPECT_EQ(label("lblView"), " List of Gauges - 2");
  for (int row : {1, 2}) {
    EXPECT_EQ(list()->textMatrix(row, 3), "") << row;
    EXPECT_EQ(report()->textMatrix(row, 4), "") << row;
  }
  realinput::click(child(QStringLiteral("cmdItems_2")));
  EXPECT_EQ(rowTexts(report(), 1), QStringList({"I-1", "Caliper", "Ann", "QA", "", ""}));
  // No box of any title was shown through all the loads.
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

TEST_F(Lists, PanelTabsShowOnePanelAndTheArchiveButtonsOnlyBesideTheList) {
  logOnAsAdministrator();
  // isHidden reports only the widget's own hide flag, so buttons on a panel that is out of view
  // still count as seen.
  auto seen = [&](const char* name) { return !child(name)->isHidden(); };
  EXPECT_TRUE(seen("cmdArcMas"));
  EXPECT_TRUE(seen("cmdRecycle"));
  win->cmdView_Click(1);
  EXPECT_EQ(child("cmdView_1")->borderStyle(), 3);
  EXPECT_EQ(child("cmdView_0")->borderStyle(), 6);
  // isVisibleTo judges visibility relative to the window, whether or not the window itself is
  // shown.
  EXPECT_FALSE(child<QWidget>("picView")->isVisibleTo(win.get()));
  for (const char* b : {"cmdArcMas", "cmdArcGauge", "cmdArcInst", "cmdRecycle"}) EXPECT_FALSE(seen(b)) << b;
  win->cmdView_Click(0);
  for (const char* b : {"cmdArcMas", "cmdArcGauge", "cmdArcInst", "cmdRecycle"}) EXPECT_TRUE(seen(b)) << b;

  // At the user level the archive buttons stay hidden on either panel, and a panel switch does not
  // bring them back.
  logOn("pelm", "wusk");
  for (const char* b : {"cmdArcMas", "cmdArcGauge", "cmdArcInst", "cmdRecycle"}) EXPECT_FALSE(seen(b)) << b;
  win->cmdView_Click(1);
  EXPECT_TRUE(seen("cmdMA"));  // the user-entry buttons are not touched
  win->cmdView_Click(0);
  for (const char* b : {"cmdArcMas", "cmdArcGauge", "cmdArcInst", "cmdRecycle"}) EXPECT_FALSE(seen(b)) << b;
  EXPECT_TRUE(child<QWidget>("picView")->isVisibleTo(win.get()));
}

TEST_F(Lists, TheStatusFollowsTheCurrentRow) {
  // The quote in "B'2" checks that a number holding a quote still finds its status.
  addRows(customerDbPath(), "Masters",
          {master("A-1", "Ring", "C", "12", "01/01/2024", "FIT FOR USE"),
           master("B'2", "Ring", "C", "12", "01/01/2024", "SCRAP"),
           master("C-3", "Ring", "C", "12", "01/01/2024", QVariant())});
  logOnAsAdministrator();
  list()->setRow(2);  // the cell changes: the list follows
  EXPECT_EQ(label("lblStatus"), "Status: SCRAP");
  list()->setRow(3);
  // A Null status leaves the line with its label alone.
  EXPECT_EQ(label("lblStatus"), "Status: ");
  // The status as stored now, read again on a click.
  vel::state().dbData->execute("UPDATE Masters SET Status = 'LOST' WHERE InstrumentNumber = 'C-3'");
  // A click reads the status again, so the database change shows up without a reload.
  emit list()->Click();
  EXPECT_EQ(label("lblStatus"), "Status: LOST");
}

TEST_F(Lists, HeadingDoubleClicksSortAndADataRowOpensEditView) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C", "0", "01/01/2024", "A"), master("M-2", "Ring", "C", "0", "01/03/2025", "B"),
           master("M-3", "Ring", "C", "0", "10/05/2017", "C"), master("M-4", "Ring", "C", "0", " ", "D")});
  addRows(customerDbPath(), "Instruments",
          {instrument("I-1", "QA", "12", "01/01/2024"), instrument("I-2", "Lab", "12", "01/01/2024"),
           instrument("I-3", "assembly", "12", "01/01/2024")});
  answerOK(4);  // M-4's blank last test: two boxes for each grid
  logOnAsAdministrator();
  // Counts clicks of cmdEdit_1, which a double click on a data row of the list fires.
  QSignalSpy edits(child("cmdEdit_1"), &vel::Button::Click);

  list()->setRow(3);
  emit list()->HeadingDblClick(3);  // "Next Calib." sorts by the key: by date
  // The rows are in date order, which differs from text order: as text, "10/05/2017" would come
  // last.
  EXPECT_EQ(column(list(), 3), QStringList({"", "10/05/2017", "01/01/2024", "01/03/2025"}));
  // After a sort, row 1 becomes current, here M-4 with its empty due date, and the status line
  // follows it.
  EXPECT_EQ(list()->row(), 1);
  EXPECT_EQ(list()->col(), 0);
  EXPECT_EQ(list()->colSel(), 3);
  EXPECT_EQ(list()->text(), "M-4");
  EXPECT_EQ(label("lblStatus"), "Status: D");
  // A double click on the heading of column 0 sorts by number again.
  win->gridMasters_DblClick(0, 0);
  EXPECT_EQ(column(list(), 0), QStringList({"M-1", "M-2", "M-3", "M-4"}));

  win->gridMasterReps_DblClick(0, 4);  // "Due Date" sorts by the key too
  EXPECT_EQ(column(report(), 4), QStringList({"", "10/05/2017", "01/01/2024", "01/03/2025"}));
  EXPECT_EQ(report()->colSel(), 4);
  win->gridMasterReps_DblClick(2, 1);  // a data row of the report: nothing
  // The report keeps the order of its date sort, so this double click on a data row neither sorted
  // nor opened anything.
  EXPECT_EQ(column(report(), 0), QStringList({"M-4", "M-3", "M-1", "M-2"}));
  EXPECT_EQ(edits.count(), 0);

  win->gridMasters_DblClick(2, 1);
  EXPECT_EQ(edits.count(), 1);

  win->cmdItems_Click(2);
  win->gridMasters_DblClick(0, 3);  // "Dept" sorts by department
  // Departments sort ignoring case; ordered case-sensitively, "assembly" would come after "QA".
  EXPECT_EQ(column(list(), 3), QStringList({"assembly", "Lab", "QA"}));
  EXPECT_EQ(list()->text(), "I-3");
}

TEST_F(Lists, ADragSelectionShrinksToTheRowWhereItBegan) {
  QList<QVariantList> rows;
  for (int i = 1; i <= 7; ++i) rows << master(QStringLiteral("M-%1").arg(i), "Ring", "C", "12", "01/01/2024");
  addRows(customerDbPath(), "Masters", rows);
  logOnAsAdministrator();
  // Rows 3 to 6 are selected; on release the selection shrinks to row 3 and spans to the last
  // shown column.
  list()->setRow(3);
  list()->setRowSel(6);
  emit list()->MouseUp();
  EXPECT_EQ(list()->row(), 3);
  EXPECT_EQ(list()->rowSel(), 3);
  EXPECT_EQ(list()->colSel(), 3);
  report()->setRow(2);
  report()->setRowSel(5);
  // The report's release handler shrinks its selection the same way, to row 2 and column 4.
  win->gridMasterReps_MouseUp();
  EXPECT_EQ(report()->rowSel(), 2);
  EXPECT_EQ(report()->colSel(), 4);
}

TEST_F(Lists, TheSearchSelectsTheFirstNumberBeginningWithTheText) {
  addRows(customerDbPath(), "Masters",
          {master("AB-7", "Ring", "C", "12", "01/01/2024", "FIRST"), master("ab12", "Ring", "C", "12", "01/01/2024", "SECOND"),
           master("C1", "Ring", "C", "12", "01/01/2024", "THIRD")});
  logOnAsAdministrator();
  auto* box = child<QLineEdit>("txtSearch");
  EXPECT_EQ(box->toolTip(), "Search");
  // Sets the text, then runs the key-up handler with the given key; the default 'X' is an ordinary
  // key.
  auto type = [&](const QString& text, int key = 'X') {
    box->setText(text);
    win->txtSearch_KeyUp(key);
  };
  // The search ignores case: "AB-7" sorts before "ab12" because '-' comes before '1', so "a"
  // selects row 1.
  type("a");
  EXPECT_EQ(list()->row(), 1);
  type("ab1");
  EXPECT_EQ(list()->row(), 2);
  EXPECT_EQ(list()->colSel(), 3);
  EXPECT_EQ(label("lblStatus"), "Status: SECOND");
  // A text that begins no number leaves the current row where it is.
  type("x");
  EXPECT_EQ(list()->row(), 2);
  // Key 13 empties the box without moving the current row.
  type("x", 13);
  EXPECT_EQ(box->text(), "");
  EXPECT_EQ(list()->row(), 2);
  // An empty text begins every number, so the first row is selected and its status shown.
  type("", Qt::Key_Backspace);
  EXPECT_EQ(list()->row(), 1);
  EXPECT_EQ(label("lblStatus"), "Status: FIRST");

  // A key released in the box runs the search.
  box->setText("c");
  // A real key release sent to the box reaches the search without the handler being called
  // directly.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, "c");
  QApplication::sendEvent(box, &release);
  EXPECT_EQ(list()->row(), 3);
  EXPECT_TRUE(boxes("Search Error").isEmpty());
}

TEST_F(Lists, AnEmptyCustomerDatabaseIsNamedInOneBoxAndLeftEmpty) {
  {
    // Truncating leaves a file of zero bytes where the database should be.
    QFile f(customerDbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  }
  answerOK(1);  // the database named; the lists say they were not read, with no box of their own
  logOnAsAdministrator();
  // When the open fails, dbData stays empty.
  EXPECT_FALSE(vel::state().dbData);
  ASSERT_EQ(vel::seam::shown().size(), 1);
  const auto named = boxes("Veltranor Error");
  ASSERT_EQ(named.size(), 1);
  EXPECT_TRUE(named.first().prompt.startsWith("Error number: 3343\nDescription :'" + customerDbPath() + "'"))
      << named.first().prompt.toStdString();
  // The failed open leaves the empty file as it was, still zero bytes.
  EXPECT_EQ(QFileInfo(customerDbPath()).size(), 0);
  EXPECT_EQ(label("lblView"), " List of Masters - could not be read");
}

TEST_F(Lists, AMissingCustomerDatabaseIsReportedAndTheHeadingsStillEnd) {
  // With the file gone, the open fails with a different error from the empty file above.
  QFile::remove(customerDbPath());
  answerOK(1);  // the database named; the lists say they were not read, with no box of their own
  logOnAsAdministrator();
  EXPECT_FALSE(vel::state().dbData);
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_TRUE(vel::seam::last().prompt.startsWith("Error number: 3024\nDescription :Could not find file '" +
                                                  customerDbPath() + "'"))
      << vel::seam::last().prompt.toStdString();
  EXPECT_EQ(label("lblView"), " List of Masters - could not be read");
  EXPECT_EQ(label("lblReps"), " Report on Masters - could not be read");
  // Even unread, the list keeps its heading row and one blank row.
  EXPECT_EQ(list()->rows(), 2);
  // The window is still shown after the failed read.
  EXPECT_TRUE(win->isVisible());
}
