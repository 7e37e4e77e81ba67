// The fixed-gauge window as the operator works it: opening, pages, Save and
// Cancel, Copy / Paste, the view-only level, the date check and the printed
// sheet.
#include "app/core/graph_feed.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/pick_list.h"
#include "app/ui/printing/printing.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/row_as_read.h"
#include "certificates/common/tests/certificate_ending.h"
#include "certificates/common/tests/certificate_window_fixture.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/gauge_window.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <functional>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vel;
using certtest::Certificates;

// ---------------------------------------------------------------- gauges

TEST_F(Certificates, AGaugeOpensWithItsHeaderAndFirstPageAndPagesThrough) {
  addGauge("G1", "a memo", "SCRAP");
  addRow("G1", 1, "1/2/2003", "7");
  addRow("G1", 17, "17/01/2017");
  addRow("G1", 24, "24/01/2017");
  addRow("G9", 18, "18/01/2018");
  db().execute("INSERT INTO MeasurementUnits VALUES ('in'), ('cm')");
  db().execute("INSERT INTO Standards VALUES ('ASME'), ('BS')");
  db().execute("INSERT INTO Deps VALUES ('Lab')");
  editGauge("G1");
  FrmGauges w(request);
  EXPECT_EQ(text(w, "lblHeading"), " Editing Fixed Gauge");
  EXPECT_EQ(clippedCaptions(&w), QStringList());
  EXPECT_EQ(text(w, "txtGNum"), "G1");
  EXPECT_EQ(text(w, "txtGGoMax"), "5.0000");
  EXPECT_EQ(text(w, "txtGGoMin"), "12.3456");
  EXPECT_EQ(text(w, "txtGNoGoMin"), " ");
  EXPECT_EQ(text(w, "txtGCalib"), "12");
  EXPECT_EQ(text(w, "cmbMeas"), "mm");  // the lists, filled after the header, keep its texts
  EXPECT_EQ(text(w, "cmbRefStd"), "STD");
  EXPECT_EQ(text(w, "txtGDep"), "Dep");
  EXPECT_EQ(get<PickList>(w, "cmbMeas")->entries(), QStringList({"cm", "in"}));
  EXPECT_TRUE(get<QComboBox>(w, "cmbStatus")->font().bold());
  EXPECT_EQ(text(w, "txtDate_0"), "01/02/2003");
  EXPECT_EQ(text(w, "txtLeadGo_0"), "7.0000");
  EXPECT_EQ(text(w, "txtTrailNoGo_0"), "6.0000");
  EXPECT_EQ(text(w, "txtDate_1"), "00/00/0000");
  EXPECT_EQ(w.oldKey(), "G1");
  EXPECT_EQ(w.memo(), "a memo");
  EXPECT_TRUE(get<QTimer>(w, "tmrLoop")->isActive());
  EXPECT_TRUE(vel::seam::shown().isEmpty());  // the load's own page change asks nothing

  vel::seam::queueAnswer(vbNo);
  w.optNum_Click(2);
  EXPECT_EQ(vel::seam::last().prompt, "Do you wish to save the values of this page before moving on to page 3 ?");
  EXPECT_EQ(vel::seam::last().title, "Save");
  EXPECT_EQ(w.page(), 3);
  EXPECT_EQ(text(w, "lblNum_0"), "17");
  EXPECT_EQ(text(w, "lblNum_7"), "24");
  EXPECT_EQ(text(w, "txtDate_0"), "17/01/2017");
  EXPECT_EQ(text(w, "txtDate_1"), "00/00/0000");  // G9's row 18 is not this gauge's
  EXPECT_EQ(text(w, "txtDate_7"), "24/01/2017");
  EXPECT_EQ(get<QToolButton>(w, "optNum_2")->property("Tag").toString(), "1");
  EXPECT_EQ(get<QToolButton>(w, "optNum_0")->property("Tag").toString(), "0");

  get<QScrollBar>(w, "vscBox")->setValue(3);
  EXPECT_TRUE(get<QWidget>(w, "frmSet4")->isVisibleTo(&w));
  EXPECT_FALSE(get<QWidget>(w, "frmSet1")->isVisibleTo(&w));
  EXPECT_EQ(text(w, "txtDate_7"), "24/01/2017");
}

// The system ends the program as the window reads its lists (the signal
// comes while no event loop runs, as it does during a long read): the
// reading stops there, however long the lists, whichever list is read
// first (the statuses, the units and standards, or the department, user
// and calibration-item tables), the window's other lists are not read
// either, no list shows a part of its table, and the program ends as Quit
// does.
TEST_F(Certificates, TheSystemEndingTheProgramStopsTheListsBeingRead) {
  addGauge("G1", "a memo");
  editGauge("G1");
  const int fixed = int(certs::standardStatuses().size());
  certtest::expectListReadsStopAtTheEnding(
      db(), {"MeasurementUnits", "Standards", "Deps", "Users", "Calibration", "Status"},
      {{"units, standards and departments",
        {"INSERT INTO MeasurementUnits VALUES ('in'), ('cm')", "INSERT INTO Standards VALUES ('ASME'), ('BS'), ('DIN')",
         "INSERT INTO Deps VALUES ('Lab')"},
        {0, 0, 0, 0, 0, 0},
        {fixed, 2, 3, 1, 0, 0}},
       {"the item lists' tables only",
        {"INSERT INTO Deps VALUES ('Lab')", "INSERT INTO Users VALUES ('Ann'), ('Bob')",
         "INSERT INTO Calibration VALUES ('Block')"},
        {0, 0, 0, 0, 0, 0},
        {fixed, 0, 0, 1, 2, 1}},
       {"the status table only", {"INSERT INTO Status VALUES ('IN STORE')"}, {0, 0, 0, 0, 0, 0}, {fixed + 1, 0, 0, 0, 0, 0}}},
      [this] {
        FrmGauges w(request);
        return certtest::listCounts(&w, {"cmbStatus", "cmbMeas", "cmbRefStd", "txtGDep", "txtGUser", "txtGCalibItem"});
      });
}

// The gauge window is laid out across the main window's area, as the
// instrument window is: the header's controls neither overlap one another
// nor touch the window's right edge.
TEST_F(Certificates, TheGaugeWindowsHeaderControlsStandApart) {
  FrmGauges w(request);
  const QStringList names{"txtGNum", "txtGDep", "txtGUser", "txtGCalibItem", "txtGProc", "cmbRefStd", "cmbMeas",
                          "txtGCalib", "txtGNomMeas", "txtGGoMax", "txtGGoMin", "txtGNoGoMax", "txtGNoGoMin",
                          "cmbStatus", "cmdDelDep", "cmdSaveDep", "cmdDelUser", "cmdSaveUser", "cmdDelCalItem",
                          "cmdSaveCalItem"};
  QList<QWidget*> controls;
  for (const QString& n : names) controls << get<QWidget>(w, n);
  for (int i = 0; i < controls.size(); ++i) {
    EXPECT_LE(controls[i]->geometry().right(), w.width() - 8) << names[i].toStdString();
    for (int j = i + 1; j < controls.size(); ++j)
      // Boxes one above the other may share their border line, no more.
      EXPECT_FALSE(controls[i]->geometry().adjusted(1, 1, -1, -1).intersects(controls[j]->geometry().adjusted(1, 1, -1, -1)))
          << names[i].toStdString() << " and " << names[j].toStdString();
  }
  // The Min. boxes keep at least a tenth of an inch from the right edge.
  for (const char* min : {"txtGGoMin", "txtGNoGoMin"})
    EXPECT_GE(w.width() - get<QWidget>(w, min)->geometry().right(), vel::fmt::twipsToPixels(144)) << min;
  EXPECT_EQ(clippedCaptions(&w), QStringList());
}

// Tab from the last cell of a panel's second row goes to the next row, and
// that row's panel is shown: the focus is never in a row out of sight.
TEST_F(Certificates, TabIntoTheNextRowShowsItsPanel) {
  FrmGauges w(request);
  for (int r = 0; r < 8; ++r) set(w, QStringLiteral("txtDate_%1").arg(r), "01/01/2024");  // rows in use
  ASSERT_TRUE(realinput::showActive(&w, true));
  auto* scroll = get<QScrollBar>(w, "vscBox");
  get<QLineEdit>(w, "txtTrailNoGo_1")->setFocus();
  realinput::settle();
  ASSERT_EQ(realinput::focusedName(), "txtTrailNoGo_1");
  realinput::tab();
  EXPECT_EQ(realinput::focusedName(), "txtDate_2");
  ASSERT_TRUE(realinput::focused());
  EXPECT_TRUE(realinput::focused()->isVisible());
  EXPECT_EQ(scroll->value(), 1);
  // And on through that row to the next panel.
  for (int i = 0; i < 14; ++i) realinput::tab();
  EXPECT_EQ(realinput::focusedName(), "txtDate_4");
  EXPECT_TRUE(realinput::focused()->isVisible());
  EXPECT_EQ(scroll->value(), 2);
}

// Where a part of the scroll bar is drawn: an arrow or the track beside the thumb.
static QRect scrollPartRect(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// The middle of a part of the scroll bar.
static QPoint scrollPart(QScrollBar* bar, QStyle::SubControl part) { return scrollPartRect(bar, part).center(); }

// The focused cell is always on the panel shown, and only the panel shown.
static void expectFocusOnView(QWidget& w, const char* name, int panel) {
  EXPECT_EQ(realinput::focusedName(), name);
  ASSERT_TRUE(realinput::focused());
  EXPECT_TRUE(realinput::focused()->isVisible());
  EXPECT_EQ(w.findChild<QScrollBar*>("vscBox")->value(), panel);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("frmSet%1").arg(k + 1))->isVisible(), k == panel) << k;
}

TEST_F(Certificates, TheScrollBarMovesThePanelsAndTheFocusGoesToTheFirstRowShown) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2024", "10.002");
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  auto* bar = get<QScrollBar>(w, "vscBox");
  realinput::click(get(w, "txtLeadGo_0"));
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
  expectFocusOnView(w, "txtDate_2", 1);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
  expectFocusOnView(w, "txtDate_4", 2);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddPage));
  expectFocusOnView(w, "txtDate_6", 3);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarSubLine));
  expectFocusOnView(w, "txtDate_4", 2);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarSubPage));
  expectFocusOnView(w, "txtDate_2", 1);
  // Typing goes where it is seen; the reading scrolled away is kept.
  realinput::type("7");
  EXPECT_EQ(text(w, "txtDate_2"), "7");
  EXPECT_EQ(text(w, "txtLeadGo_0"), "10.0020");
}

TEST_F(Certificates, ShiftTabBackIntoTheRowAboveShowsItsPanel) {
  addGauge("G1");
  editGauge("G1");
  FrmGauges w(request);
  for (int r = 0; r < 8; ++r) set(w, QStringLiteral("txtDate_%1").arg(r), "01/01/2024");  // rows in use
  ASSERT_TRUE(realinput::showActive(&w));
  realinput::click(get(w, "txtDate_0"));
  for (int i = 0; i < 14; ++i) realinput::tab();
  expectFocusOnView(w, "txtDate_2", 1);
  realinput::backtab();
  expectFocusOnView(w, "txtTrailNoGo_1", 0);
  realinput::type("4");
  EXPECT_EQ(text(w, "txtTrailNoGo_1"), "4");
}

// Presses the mouse on the scroll bar's track near its far end and holds it
// there past the bar's delay before it repeats its step, then lets go.
static void holdOnTrack(QScrollBar* bar) {
  const QRect track = scrollPartRect(bar, QStyle::SC_ScrollBarAddPage);
  const QPoint at(track.center().x(), track.bottom() - 2);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
  QTest::qWait(800);
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
  realinput::settle();
}

TEST_F(Certificates, AScrollFromAMistypedDateShowsOneBoxAndKeepsTheFocusThere) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2024");
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  auto* bar = get<QScrollBar>(w, "vscBox");
  // From a sound date the hold repeats the step: the panels run on. (The
  // hold below is the same, so its one box is the window letting go.)
  realinput::click(get(w, "txtDate_1"));
  {
    QSignalSpy steps(bar, &QAbstractSlider::actionTriggered);
    holdOnTrack(bar);
    EXPECT_GE(steps.count(), 2);
    EXPECT_GE(bar->value(), 2);
  }
  while (bar->value() > 0) realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarSubLine));
  expectFocusOnView(w, "txtDate_0", 0);
  realinput::click(get(w, "txtDate_1"));
  realinput::type("5");
  vel::seam::queueAnswer(vbOK);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  expectFocusOnView(w, "txtDate_1", 0);
  // The mouse held on the track: one box, and the scroll bar lets go.
  vel::seam::queueAnswer(vbOK);
  QSignalSpy steps(bar, &QAbstractSlider::actionTriggered);
  holdOnTrack(bar);
  EXPECT_EQ(steps.count(), 1);
  EXPECT_EQ(vel::seam::shown().size(), 2);
  expectFocusOnView(w, "txtDate_1", 0);
  // Mended, the date lets the panels move; the cells the focus only passes
  // through are not checked.
  realinput::key(Qt::Key_End);
  realinput::backspace();
  realinput::type("01/02/2024");
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
  expectFocusOnView(w, "txtDate_2", 1);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarSubLine));
  expectFocusOnView(w, "txtDate_2", 1);
  EXPECT_EQ(vel::seam::shown().size(), 2);
  EXPECT_EQ(text(w, "txtDate_1"), "01/02/2024");
}

// Both stations fill G01's empty row 9: the other station's row is stored
// first; this window's Save, clicked, is refused in one box and the gauge
// keeps one row 9, the other station's.
TEST_F(Certificates, AnEmptyRowFilledByAnotherStationIsNotStoredTwice) {
  addGauge("G01");
  addRow("G01", 1, "01/01/2020");
  editGauge("G01");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  vel::seam::queueAnswer(vbNo);
  w.optNum_Click(1);
  ASSERT_EQ(text(w, "lblNum_0"), "9");
  ASSERT_EQ(text(w, "txtDate_0"), "00/00/0000");
  set(w, "txtDate_0", "03/03/2020");
  set(w, "txtLeadGo_0", "7");
  store::Database::open(db().path())
      ->execute("INSERT INTO GaugeSave VALUES ('G01', 9, '02/02/2020', '8.0000', '2.0000', '3.0000', '4.0000', "
                "'5.0000', '6.0000')");
  vel::seam::queueAnswer(vbOK);
  realinput::click(get<QWidget>(w, "cmdSave"));
  EXPECT_EQ(vel::seam::last().title, "Saving Error");
  EXPECT_TRUE(vel::seam::last().prompt.contains("changed or deleted by another station"))
      << vel::seam::last().prompt.toStdString();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(rows("SELECT GridNum, Date, LeadGo FROM GaugeSave WHERE GridNum = 9"), QStringList({"9|02/02/2020|8.0000"}));
  realinput::click(get<QWidget>(w, "cmdCancel"));
}

TEST_F(Certificates, AGaugeAddedWithTwoPagesIsSavedWithoutDuplicateRowsOrAnotherGaugesRows) {
  addGauge("12");
  addRow("12", 2, "02/02/2002", "8");
  request.rowId = 0;
  request.userEntry = true;  // a user-entry button
  FrmGauges w(request);
  EXPECT_EQ(text(w, "lblHeading"), " Adding a New Gauge");
  EXPECT_EQ(text(w, "txtGNum"), "");
  EXPECT_EQ(text(w, "txtGCalib"), "3");
  EXPECT_EQ(text(w, "txtGGoMax"), "0000.0000");
  EXPECT_EQ(text(w, "txtDate_1"), "00/00/0000");
  EXPECT_EQ(text(w, "cmbStatus"), "");
  EXPECT_TRUE(get<QComboBox>(w, "cmbStatus")->font().bold());
  EXPECT_EQ(w.memo(), "");

  set(w, "txtGNum", " 12 ");
  set(w, "txtDate_0", "1/2/2003");
  set(w, "txtLeadGo_0", "5");
  vel::seam::queueAnswer(vbYes);
  w.optNum_Click(1);  // the first page change asks and keeps the page
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(text(w, "lblNum_0"), "9");
  EXPECT_EQ(text(w, "txtDate_0"), "00/00/0000");
  set(w, "txtDate_3", "04/04/2004");
  vel::seam::queueAnswer(vbYes);
  w.optNum_Click(0);
  EXPECT_EQ(text(w, "txtDate_0"), "01/02/2003");
  EXPECT_EQ(text(w, "txtLeadGo_0"), "5.0000");
  EXPECT_EQ(text(w, "txtDate_1"), "00/00/0000");  // the other gauge 12's row 2

  set(w, "txtGDep", "Stores");
  set(w, "cmbRefStd", "STD");
  set(w, "cmbMeas", "mm");
  set(w, "txtGNomMeas", "10");
  for (const char* limit : {"txtGGoMax", "txtGGoMin", "txtGNoGoMax", "txtGNoGoMin"}) set(w, limit, "1");
  set(w, "txtLeadGo_0", "6");
  w.cmdSave_Click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT FixedGaugeNum, GridNum, Date, LeadGo FROM GaugeSave ORDER BY GridNum, rowid"),
            QStringList({"[X]-12|1|01/02/2003|6.0000", "12|2|02/02/2002|8", "[X]-12|12|04/04/2004|0.0000"}));
  EXPECT_EQ(rows("SELECT FixedGaugeNum, Department, GaugeDate FROM FixedGauges ORDER BY rowid").last(),
            "[X]-12|Stores|04/04/2004");
  EXPECT_EQ(rows("SELECT Departments FROM Deps"), QStringList({"Stores"}));
  // The result names the number as typed; a new item has no row opened.
  EXPECT_FALSE(w.certificateResult().cancelled);
  EXPECT_EQ(w.certificateResult().savedNumber, "12");
  EXPECT_EQ(w.certificateResult().rowId, 0);
  EXPECT_TRUE(vel::state().bDataChanged);
  EXPECT_EQ(vel::state().sGaugesUsed.upper(), 0);
}

TEST_F(Certificates, GaugeSaveRefusesInOrderAndRenumbersWithAllRows) {
  const qint64 id = addGauge("G1");
  addGauge("G7");
  for (int g : {1, 9, 25}) addRow("G1", g, "01/01/2021");
  editGauge("G1");
  FrmGauges w(request);
  w.show();
  set(w, "txtGNum", "  ");
  set(w, "cmbRefStd", "");
  vel::seam::queueAnswer(vbOK);
  w.cmdSave_Click();
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().prompt, "Please Enter a Fixed Gauge Number");
  EXPECT_EQ(vel::seam::last().title, "No Number");
  EXPECT_EQ(vel::seam::last().style, vbInformation);
  EXPECT_EQ(w.focusWidget(), get(w, "txtGNum"));
  set(w, "txtGNum", "G7");
  vel::seam::queueAnswer(vbOK);
  w.cmdSave_Click();
  EXPECT_EQ(vel::seam::last().prompt, "Please select a Reference Standard");
  EXPECT_EQ(w.focusWidget(), get<QComboBox>(w, "cmbRefStd"));
  EXPECT_FALSE(w.isHidden());
  EXPECT_EQ(rows("SELECT FixedGaugeNum FROM FixedGauges WHERE rowid = ?", {id}), QStringList({"G1"}));

  set(w, "cmbRefStd", "STD");
  set(w, "txtDate_1", "2/2/2022");
  // G7 is another gauge's number (in any letter case): the gauge keeps G1.
  set(w, "txtGNum", "g7");
  vel::seam::queueAnswer(vbOK);
  w.cmdSave_Click();
  EXPECT_EQ(vel::seam::last().title, "Duplicate");
  EXPECT_EQ(w.focusWidget(), get(w, "txtGNum"));
  EXPECT_FALSE(w.isHidden());
  EXPECT_EQ(rows("SELECT FixedGaugeNum FROM FixedGauges ORDER BY rowid"), QStringList({"G1", "G7"}));
  set(w, "txtGNum", "G8");
  w.cmdSave_Click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT FixedGaugeNum FROM FixedGauges ORDER BY rowid"), QStringList({"G8", "G7"}));
  EXPECT_EQ(rows("SELECT GridNum, Date FROM GaugeSave WHERE FixedGaugeNum = 'G8' ORDER BY GridNum"),
            QStringList({"1|01/01/2021", "2|02/02/2022", "9|01/01/2021", "25|01/01/2021"}));
  EXPECT_EQ(vel::state().sGaugesUsed.numbers(), QStringList({"G8"}));
}

TEST_F(Certificates, CopyOnOneGaugeAndPasteIntoANewOne) {
  addGauge("G1", "copied memo");
  editGauge("G1");
  {
    FrmGauges w(request);
    w.cmdCopy_Click();
    w.cmdCancel_Click();
    EXPECT_TRUE(w.cancelled());
  }
  request.rowId = 0;
  FrmGauges w(request);
  set(w, "txtDate_0", "03/03/2003");
  w.cmdPaste_Click();
  EXPECT_EQ(w.header(), (gauges::GaugeHeader{"", "Dep", "Usr", "Plug", "P1", "STD", "mm", "12", "10.000", "5.0000",
                                             "12.3456", "9.9900", " ", "FIT FOR USE"}));
  EXPECT_EQ(w.memo(), "copied memo");
  EXPECT_FALSE(get<QTimer>(w, "tmrLoop")->isActive());
  EXPECT_EQ(text(w, "txtDate_0"), "03/03/2003");
  EXPECT_EQ(w.focusWidget(), get(w, "txtGNum"));
}

TEST_F(Certificates, TheViewOnlyLevelWritesNothing) {
  const qint64 id = addGauge("G1", "kept");
  addRow("G1", 1, "01/01/2021");
  vel::state().sUserLevel = "User";
  editGauge("G1");
  const QByteArray before = fileHash();
  FrmGauges w(request);
  EXPECT_TRUE(w.viewOnly());
  EXPECT_FALSE(get<Button>(w, "cmdSave")->isEnabled());
  for (const char* hidden : {"cmdCopy", "cmdPaste"}) EXPECT_TRUE(get<QWidget>(w, hidden)->isHidden()) << hidden;
  for (const char* hidden : {"cmdDelCalItem", "cmdSaveCalItem"}) EXPECT_TRUE(get<Button>(w, hidden)->isHidden());
  EXPECT_FALSE(get<Button>(w, "cmdSaveDep")->isHidden());
  set(w, "txtDate_0", "05/05/2025");
  w.optNum_Click(1);  // no question, nothing stored
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  w.setMemo("changed");
  w.cmdSave_Click();
  w.cmdCancel_Click();
  EXPECT_EQ(fileHash(), before);

  // The department list is kept as at any level; the gauge is not written.
  editGauge("G1");
  FrmGauges again(request);
  set(again, "txtGDep", "Lab");
  get<Button>(again, "cmdSaveDep")->click();
  EXPECT_EQ(rows("SELECT Departments FROM Deps"), QStringList({"Lab"}));
  EXPECT_EQ(rows("SELECT Department, GaugeMemo FROM FixedGauges WHERE rowid = ?", {id}), QStringList({"Dep|kept"}));
}

TEST_F(Certificates, TheDepartmentButtonsKeepTheListAndWriteTheGaugeOpened) {
  const qint64 a = addGauge("A");
  const qint64 b = addGauge("B");
  db().execute("INSERT INTO Deps VALUES ('Lab')");
  editGauge("A");
  FrmGauges w(request);
  set(w, "txtGNum", "B");  // typed over: the gauge opened is still A
  set(w, "txtGDep", " Stores ");
  get<Button>(w, "cmdSaveDep")->click();
  EXPECT_EQ(rows("SELECT Departments FROM Deps ORDER BY rowid"), QStringList({"Lab", "Stores"}));
  EXPECT_EQ(rows("SELECT Department FROM FixedGauges WHERE rowid IN (?, ?) ORDER BY rowid", {a, b}),
            QStringList({"Stores", "Dep"}));
  EXPECT_EQ(text(w, "txtGDep"), " Stores ");
  vel::seam::queueAnswer(vbYes);
  set(w, "txtGDep", "lab");
  get<Button>(w, "cmdDelDep")->click();
  EXPECT_EQ(vel::seam::last().prompt, "Are you sure you want to delete the\r\ndepartment 'lab' ?");
  EXPECT_EQ(rows("SELECT Departments FROM Deps"), QStringList({"Stores"}));
  EXPECT_EQ(text(w, "txtGDep"), "");
}

// Another station works on the same lists and gauge as this window: the
// green button stores a department that station added since this window
// read the list once, and lists it; it writes the gauge only as this window
// read it, as Save does (a change saved there since is kept, and the box
// says nothing was written); Delete passes over an entry that station
// deleted. Each button is clicked where it stands.
TEST_F(Certificates, TheListButtonsFollowTheRulesOfTwoStations) {
  const qint64 id = addGauge("A");
  addRow("A", 1, "01/01/2024", "7");  // the focus leaves a valid reading for the button
  editGauge("A");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  const store::DatabasePtr other = store::Database::open(db().path());
  other->execute("INSERT INTO Deps VALUES ('DEPZ')");
  set(w, "txtGDep", "depz");
  realinput::click(get<Button>(w, "cmdSaveDep"));
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(rows("SELECT Departments FROM Deps"), QStringList({"DEPZ"}));
  EXPECT_GE(get<QComboBox>(w, "txtGDep")->findText("DEPZ"), 0);
  EXPECT_EQ(rows("SELECT Department FROM FixedGauges WHERE rowid = ?", {id}), QStringList({"depz"}));

  other->execute("UPDATE FixedGauges SET User = 'Saved', CalibrationItem = 'Saved' WHERE rowid = ?", {id});
  set(w, "txtGUser", "Zed");
  vel::seam::queueAnswer(vbOK);
  realinput::click(get<Button>(w, "cmdSaveUser"));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Saving Error");
  EXPECT_EQ(vel::seam::last().prompt, errorText(3197, certs::changedElsewhereText()));
  EXPECT_EQ(rows("SELECT User, CalibrationItem FROM FixedGauges WHERE rowid = ?", {id}), QStringList({"Saved|Saved"}));
  EXPECT_EQ(rows("SELECT Users FROM Users"), QStringList({"Zed"}));

  vel::seam::clearShown();
  other->execute("DELETE FROM Deps WHERE Departments = 'DEPZ'");
  set(w, "txtGDep", "Nowhere");
  vel::seam::queueAnswer(vbYes);
  realinput::click(get<Button>(w, "cmdDelDep"));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Delete?");
  EXPECT_EQ(get<QComboBox>(w, "txtGDep")->findText("DEPZ"), -1);
}

// The window's Save after a green button's write finds the gauge as the
// button left it: it saves, and says nothing.
TEST_F(Certificates, TheWindowsSaveFindsTheGaugeAsTheListButtonLeftIt) {
  const qint64 id = addGauge("A");
  addRow("A", 1, "01/01/2024", "7");  // the focus leaves a valid reading for the button
  editGauge("A");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  set(w, "txtGDep", "Lab");
  realinput::click(get<Button>(w, "cmdSaveDep"));
  w.cmdSave_Click();
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(rows("SELECT Department FROM FixedGauges WHERE rowid = ?", {id}), QStringList({"Lab"}));
}

TEST_F(Certificates, TheDateCheckNeverTrapsTheOperator) {
  addGauge("G1", "memo");
  editGauge("G1");
  FrmGauges w(request);
  // The window has its first focus, the first date cell, before it is shown:
  // whenever the platform activates it, that is where the focus goes.
  ASSERT_TRUE(w.focusWidget());
  ASSERT_EQ(w.focusWidget()->objectName(), "txtDate_0");
  QLineEdit* cell = get(w, "txtDate_2");
  for (const char* accepted : {"0", "1/2/2003", "01/02/2003"}) {
    cell->setText(accepted);
    leave(cell);
  }
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  for (const char* refused : {"00/00/0000", "", "31/02/2003"}) {
    vel::seam::clearShown();
    vel::seam::queueAnswer(vbOK);
    cell->setText(refused);
    leave(cell);
    ASSERT_EQ(vel::seam::shown().size(), 1) << refused;
    EXPECT_EQ(vel::seam::last().prompt, "The date you have entered is not a\r\nvalid date. Please re-enter.");
    EXPECT_EQ(vel::seam::last().title, "Date Error");
    EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName().toStdString() : "", "txtDate_2");
  }
  vel::seam::clearShown();
  leave(cell, Qt::ActiveWindowFocusReason);  // its own box, or another window
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  // Ctrl+D puts today's date in.
  QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, "D");
  QApplication::sendEvent(cell, &ctrlD);
  EXPECT_EQ(cell->text(), "14/12/2026");
  cell->setText("32/01/2020");
  // Cancel is always reachable and writes the memo into the gauge opened.
  w.setMemo(" new memo ");
  w.cmdCancel_Click();
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_TRUE(w.cancelled());
  EXPECT_EQ(rows("SELECT GaugeMemo FROM FixedGauges"), QStringList({"new memo"}));
  EXPECT_EQ(w.memo(), "");
}

TEST_F(Certificates, ReadingsTypedOnARowStillUndatedAreNotDroppedWithoutAWord) {
  // Row 6 keeps the untouched date but a reading was typed: Save and a page
  // change answered Yes ask for its date instead of leaving it out.
  addGauge("G1");
  addRow("G1", 1, "01/01/2024");
  editGauge("G1");
  FrmGauges w(request);
  set(w, "txtLeadNoGo_5", "9.9900");
  vel::seam::queueAnswer(vbOK);
  w.cmdSave_Click();
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(get<QScrollBar>(w, "vscBox")->value(), 2);  // the row's panel is shown
  EXPECT_TRUE(get(w, "txtDate_5")->isVisibleTo(&w));
  vel::seam::clearShown();
  vel::seam::queueAnswer(vbYes);
  vel::seam::queueAnswer(vbOK);
  w.optNum_Click(1);
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  EXPECT_EQ(text(w, "txtLeadNoGo_5"), "9.9900");  // still page 1
  EXPECT_EQ(rows("SELECT GridNum FROM GaugeSave"), QStringList({"1"}));

  // A row left as it came (placeholder readings, or readings set to 0) is no row.
  set(w, "txtLeadNoGo_5", "0");
  vel::seam::clearShown();
  w.cmdSave_Click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT GridNum FROM GaugeSave"), QStringList({"1"}));
}

// Rows of the gauge's number that the window did not show are not its to
// delete: three gauges of one number (as an old-data import leaves them)
// share 24 rows, of which the window shows the latest of each row number; a
// row number stored twice shows its later entry. Save writes the rows shown
// in place and keeps every other entry.
TEST_F(Certificates, ASaveWritesTheRowsItShowedAndKeepsTheEntriesItDidNotShow) {
  struct Case {
    const char* what;
    QString number;
    int gauges;
    QList<std::pair<int, const char*>> stored;  // GridNum, Date of each gauge's rows
    QString cell, typed;                         // the cell retyped ("" for none)
    QStringList after;                           // GridNum|Date|LeadGo in row id order
    QString gaugeDate;
  };
  QList<std::pair<int, const char*>> eight;
  for (int g = 1; g <= 8; ++g) eight.append({g, "01/03/2001"});
  const Case cases[] = {
      {"three gauges of one number", "DG1", 3, eight, "txtLeadGo_3", "7.5", {}, "01/03/2001"},
      {"a row number stored twice",
       "HG3",
       1,
       {{1, "01/01/2018"}, {2, "01/02/1999"}, {2, "01/01/2019"}},
       "",
       "",
       {"1|01/01/2018|1", "2|01/02/1999|1", "2|01/01/2019|1"},
       "01/01/2019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList expected = c.after;
    for (int k = 1; k <= c.gauges; ++k) {
      addGauge(c.number);
      for (const auto& [g, date] : c.stored) {
        addRow(c.number, g, date, QString::number(k));
        // The window shows the last gauge's rows (written back as stored
        // where left as shown); the cell retyped is its row 4.
        const QString lead = k == c.gauges && g == 4 ? QString("7.5000") : QString::number(k);
        if (c.gauges > 1) expected << QStringLiteral("%1|%2|%3").arg(g).arg(date).arg(lead);
      }
    }
    // The second gauge of the number, chosen in the main list.
    request.rowId = db().scalar("SELECT rowid FROM FixedGauges WHERE FixedGaugeNum = ? ORDER BY rowid LIMIT 1 "
                                "OFFSET ?",
                                {c.number, c.gauges > 1 ? 1 : 0})
                        .toLongLong();
    ASSERT_NE(request.rowId, 0);
    {
      FrmGauges w(request);
      ASSERT_TRUE(realinput::showActive(&w));
      ASSERT_TRUE(QTest::qWaitFor([&w] { return w.focusWidget() && w.focusWidget()->objectName() == "txtDate_0"; }));
      if (!QString(c.cell).isEmpty()) {
        // Row 4 is on the second panel: one click on the scroll bar's arrow.
        auto* bar = get<QScrollBar>(w, "vscBox");
        realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
        retype(get(w, c.cell), c.typed);
      }
      clickSave(w);
      EXPECT_EQ(w.result(), QDialog::Accepted);
      EXPECT_TRUE(vel::seam::shown().isEmpty());
    }
    EXPECT_EQ(rows("SELECT GridNum, Date, LeadGo FROM GaugeSave ORDER BY rowid"), expected);
    EXPECT_EQ(rows("SELECT GaugeDate FROM FixedGauges WHERE rowid = ?", {request.rowId}), QStringList({c.gaugeDate}));
    db().execute("DELETE FROM FixedGauges");
    db().execute("DELETE FROM GaugeSave");
  }
}

// Readings another tool or an older file stored, which the "0.0000" form
// would lengthen, round or cannot write: shown and left as they are, Save
// (and the page change's store before it) writes each back as stored, beside
// a row the user types.
TEST_F(Certificates, ReadingsLeftAsShownAreWrittenBackAsStored) {
  const QString asStored = "SELECT LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM GaugeSave "
                           "WHERE GridNum = 1";
  const QStringList stored = {"-1e308|9007199254740993|1e999|-1e999|2.5|ab c"};
  const struct {
    const char* name;
    bool pageChange;  // page 2 chosen and its question answered Yes by key, then page 1 again, before Save
  } cases[] = {{"Save clicked", false}, {"a page change answered Yes, then Save", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db().execute("DELETE FROM FixedGauges");
    db().execute("DELETE FROM GaugeSave");
    addGauge("G1");
    db().execute("INSERT INTO GaugeSave VALUES ('G1', 1, '01/01/2020', '-1e308', '9007199254740993', '1e999', "
                 "'-1e999', '2.5', 'ab c')");
    ASSERT_EQ(rows(asStored), stored);
    editGauge("G1");
    FrmGauges w(request);
    ASSERT_TRUE(realinput::showActive(&w));
    EXPECT_EQ(text(w, "txtLeadNoGo_0"), "9007199254740992.0000");
    EXPECT_EQ(text(w, "txtCentreGo_0"), "1e999");
    retype(get(w, "txtDate_1"), "02/02/2024");
    retype(get(w, "txtLeadGo_1"), "4");
    if (c.pageChange) {
      vel::seam::queueAnswerByKey(vbYes, Qt::Key_Return);
      realinput::click(get<QToolButton>(w, "optNum_1"));
      ASSERT_EQ(w.page(), 2);
      EXPECT_EQ(rows(asStored), stored);
      vel::seam::queueAnswer(vbNo);
      realinput::click(get<QToolButton>(w, "optNum_0"));
      ASSERT_EQ(w.page(), 1);
    }
    clickSave(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(rows(asStored), stored);
    EXPECT_EQ(rows("SELECT LeadGo FROM GaugeSave WHERE GridNum = 2"), QStringList({"4.0000"}));
  }
}

// A reading stored longer than its cell holds (the cell shows its start):
// an untouched Save writes it back as stored.
TEST_F(Certificates, AReadingLongerThanItsCellIsWrittenBackAsStored) {
  const QString longReading = QString(40000, QLatin1Char('7'));
  addGauge("G1");
  db().execute("INSERT INTO GaugeSave VALUES ('G1', 1, '01/01/2020', '1', '2', '3', '4', '5', ?)", {longReading});
  const QString kept = "SELECT length(TrailNoGo), TrailNoGo = ? FROM GaugeSave";
  ASSERT_EQ(rows(kept, {longReading}), QStringList({"40000|1"}));
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  EXPECT_LT(text(w, "txtTrailNoGo_0").size(), longReading.size());
  clickSave(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows(kept, {longReading}), QStringList({"40000|1"}));
}

// A page whose rows cannot be read is shown cleared with one box, and the
// window cannot write it back over the stored rows: Save is off and leaving
// the page asks nothing.
TEST_F(Certificates, AGaugePageThatCannotBeReadIsSaidSoAndNeverSavedEmpty) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2021");
  addRow("G1", 9, "02/02/2022");
  editGauge("G1");
  FrmGauges w(request);
  EXPECT_TRUE(get<Button>(w, "cmdSave")->isEnabled());
  db().execute("ALTER TABLE GaugeSave RENAME TO Gone");
  vel::seam::queueAnswer(vbNo);
  vel::seam::queueAnswer(vbOK);
  w.optNum_Click(1);
  ASSERT_EQ(vel::seam::shown().size(), 2);
  EXPECT_EQ(vel::seam::last().title, "Loading Error");
  EXPECT_TRUE(vel::seam::last().prompt.endsWith("the stored readings are kept."));
  EXPECT_EQ(text(w, "txtDate_0"), "00/00/0000");
  EXPECT_FALSE(get<Button>(w, "cmdSave")->isEnabled());
  db().execute("ALTER TABLE Gone RENAME TO GaugeSave");
  set(w, "txtDate_0", "03/03/2023");
  w.cmdSave_Click();  // the handler run anyway writes nothing
  vel::seam::clearShown();
  w.optNum_Click(0);  // no question: the cleared page is not offered for saving
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(text(w, "txtDate_0"), "01/01/2021");
  EXPECT_TRUE(get<Button>(w, "cmdSave")->isEnabled());
  EXPECT_EQ(rows("SELECT GridNum, Date FROM GaugeSave ORDER BY rowid"), QStringList({"1|01/01/2021", "9|02/02/2022"}));
}

// A date cell cannot be left empty: "0" is the way out, and it marks the row
// for deletion. Such a row is never the gauge's last reading.
TEST_F(Certificates, ARowDatedZeroNeverMakesTheGaugeDateToday) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2020");
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  retype(get(w, "txtDate_1"), "0");
  EXPECT_EQ(realinput::focusedName(), "txtLeadGo_1");
  clickSave(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT GaugeDate FROM FixedGauges"), QStringList({"01/01/2020"}));  // still overdue
  EXPECT_EQ(rows("SELECT GridNum, Date FROM GaugeSave"), QStringList({"1|01/01/2020"}));
}

TEST_F(Certificates, ANewGaugeWithNoDatedRowIsRefusedAndATwoDigitYearIsADate) {
  request.rowId = 0;
  FrmGauges w(request);
  set(w, "txtGNum", "G9");
  set(w, "cmbRefStd", "STD");
  set(w, "cmbMeas", "mm");
  set(w, "txtGNomMeas", "10");
  for (const char* limit : {"txtGGoMax", "txtGGoMin", "txtGNoGoMax", "txtGNoGoMin"}) set(w, limit, "1.0000");
  ASSERT_TRUE(realinput::showActive(&w, true));
  retype(get(w, "txtDate_0"), "0");
  vel::seam::queueAnswer(vbOK);
  clickSave(w);
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "No Data");
  EXPECT_NE(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM FixedGauges"), QStringList({"0"}));
  EXPECT_EQ(realinput::focusedName(), "txtDate_0");

  realinput::type("25/12/20");
  realinput::tab();  // taken as it stands: no "Date Error"
  EXPECT_EQ(realinput::focusedName(), "txtLeadGo_0");
  clickSave(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT FixedGaugeNum, GaugeDate FROM FixedGauges"), QStringList({"G9|25/12/2020"}));
  EXPECT_EQ(rows("SELECT GridNum, Date FROM GaugeSave"), QStringList({"1|25/12/2020"}));
}

// On a later page scrolled down, Save's "No Data" (the page's first row has
// no date) puts the focus in that row's date cell, its panel shown, so the
// next key does not overwrite the date just typed. Put there by the refusal,
// the cell is no trap: Save, a header field and a page button leave it as it
// was, without "Date Error".
TEST_F(Certificates, NoDataOnALaterPageScrolledDownPutsTheFocusInItsFirstDateShownAndUntouched) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2024");
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  auto* bar = get<QScrollBar>(w, "vscBox");
  // Page 2, scrolled to rows 11 and 12, a date typed in row 11.
  auto toPageTwoRowEleven = [&] {
    vel::seam::queueAnswer(vbNo);
    realinput::click(get<QToolButton>(w, "optNum_1"));
    ASSERT_EQ(w.page(), 2);
    ASSERT_EQ(text(w, "lblNum_0"), "9");
    realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
    retype(get(w, "txtDate_2"), "02/02/2024");
    vel::seam::clearShown();
  };
  auto saveSaysNoData = [&] {
    vel::seam::queueAnswer(vbOK);
    clickSave(w);
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "No Data");
    EXPECT_TRUE(w.isVisible());
    expectFocusOnView(w, "txtDate_0", 0);
    vel::seam::clearShown();
  };
  toPageTwoRowEleven();
  saveSaysNoData();
  // The next key goes where the user sees it; row 11 keeps its date.
  EXPECT_EQ(text(w, "txtDate_2"), "02/02/2024");
  realinput::key(Qt::Key_End);
  EXPECT_EQ(text(w, "txtDate_2"), "02/02/2024");

  // Save again: the same one refusal.
  saveSaysNoData();
  // A header field: no box.
  realinput::click(get(w, "txtGProc"));
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(realinput::focusedName(), "txtGProc");
  // A page button: only its own question.
  saveSaysNoData();
  vel::seam::queueAnswer(vbNo);
  realinput::click(get<QToolButton>(w, "optNum_0"));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Save");
  EXPECT_EQ(w.page(), 1);
  EXPECT_EQ(text(w, "txtDate_0"), "01/01/2024");
  // A date typed into the cell is the user's again: checked when left.
  toPageTwoRowEleven();
  saveSaysNoData();
  realinput::type("5");
  vel::seam::queueAnswer(vbOK);
  realinput::click(get(w, "txtGProc"));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  EXPECT_EQ(realinput::focusedName(), "txtDate_0");
  realinput::click(get<Button>(w, "cmdCancel"));
  EXPECT_EQ(rows("SELECT GridNum, Date FROM GaugeSave"), QStringList({"1|01/01/2024"}));
}

// Typed through the platform: a reading on a row still undated, then a page
// button clicked; "Save" answered Yes and the refusal closed by keys. The
// rest of each keystroke stays with its box, so the focus is in the date
// cell the refusal asks for, the date typed next lands there, and Save then
// stores the row with its reading.
TEST_F(Certificates, TheKeyThatClosesAPageChangeRefusalLeavesTheFocusInTheDateItAsksFor) {
  const struct {
    const char* name;
    int yesKey;  // the key that answers "Save" Yes
    int okKey;   // the key that closes "Date Error"
  } cases[] = {{"Enter on both boxes", Qt::Key_Return, Qt::Key_Return},
               {"the refusal closed by Escape", Qt::Key_Return, Qt::Key_Escape},
               {"Yes by its access key", Qt::Key_Y, Qt::Key_Return}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    addGauge("G1");
    addRow("G1", 1, "01/01/2024");
    editGauge("G1");
    FrmGauges w(request);
    ASSERT_TRUE(realinput::showActive(&w, true));
    realinput::click(get(w, "txtLeadNoGo_1"));
    realinput::ctrl(Qt::Key_A);
    realinput::type("9.99");
    vel::seam::queueAnswerByKey(vbYes, c.yesKey);
    vel::seam::queueAnswerByKey(vbOK, c.okKey);
    realinput::click(get<QToolButton>(w, "optNum_1"));
    ASSERT_EQ(vel::seam::shown().size(), 2);
    EXPECT_EQ(vel::seam::shown()[0].title, "Save");
    EXPECT_EQ(vel::seam::shown()[1].title, "Date Error");
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(realinput::focusedName(), "txtDate_1");
    realinput::ctrl(Qt::Key_A);
    realinput::type("28/02/2026");
    EXPECT_EQ(text(w, "txtDate_1"), "28/02/2026");
    EXPECT_EQ(rows("SELECT GridNum FROM GaugeSave"), QStringList({"1"}));  // the refused page is not stored
    clickSave(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(vel::seam::shown().size(), 2);
    EXPECT_EQ(rows("SELECT GridNum, Date, LeadNoGo FROM GaugeSave ORDER BY GridNum").value(1), "2|28/02/2026|9.9900");
    vel::seam::clearShown();
    db().execute("DELETE FROM FixedGauges");
    db().execute("DELETE FROM GaugeSave");
  }
}

TEST_F(Certificates, CancelOfANewGaugeTakesBackThePagesItStored) {
  request.rowId = 0;
  FrmGauges w(request);
  set(w, "txtGNum", "NEW1");
  set(w, "txtDate_0", "14/12/2026");
  set(w, "txtLeadGo_0", "1.5");
  vel::seam::queueAnswer(vbYes);
  w.optNum_Click(2);
  ASSERT_EQ(rows("SELECT FixedGaugeNum, GridNum FROM GaugeSave"), QStringList({"NEW1|1"}));
  w.cmdCancel_Click();
  EXPECT_TRUE(rows("SELECT GridNum FROM GaugeSave").isEmpty());
  EXPECT_TRUE(rows("SELECT FixedGaugeNum FROM FixedGauges").isEmpty());
}

// Ctrl+R opens the study of the gauge as stored; a gauge still being added
// has none, and nothing opens (no blank study is left under its number).
TEST_F(Certificates, CtrlRHandsTheStoredNumberToTheStudyAndNothingInAddMode) {
  addGauge("[X]-12");
  QStringList keys;
  hooks::windowHooks().rr = [&keys](const QString& key) { keys << key; };
  // The window opens with the focus in the first date cell: today's date
  // there, then a click into the number box.
  auto toNumber = [](FrmGauges& w) {
    EXPECT_TRUE(QTest::qWaitFor([&w] { return realinput::focused() == get(w, "txtDate_0"); }));
    realinput::ctrl(Qt::Key_D);
    realinput::click(get(w, "txtGNum"));
    realinput::key(Qt::Key_End);
  };
  editGauge("[X]-12");
  {
    FrmGauges w(request);
    ASSERT_TRUE(realinput::showActive(&w, true));
    toNumber(w);
    realinput::type("3");
    realinput::ctrl(Qt::Key_R);
    EXPECT_EQ(keys, QStringList{"[X]-12G"});
  }
  request.rowId = 0;
  FrmGauges added(request);
  ASSERT_TRUE(realinput::showActive(&added, true));
  toNumber(added);
  realinput::type("14");
  ASSERT_EQ(text(added, "txtGNum"), "14");
  realinput::ctrl(Qt::Key_R);
  EXPECT_EQ(keys, QStringList{"[X]-12G"});
}

TEST_F(Certificates, TheGraphButtonHandsTheGaugeOpenedAndThePageOnScreen) {
  addGauge("G1");  // GO 5 to 12.3456, NO GO 9.99 to blank
  addRow("G1", 1, "01/02/2003", "7");
  addRow("G1", 10, "02/02/2003", "3");
  addRow("G9", 1, "03/02/2003", "99");
  std::vector<graph::GraphFeed> feeds;
  hooks::windowHooks().graph = [&feeds](const graph::GraphFeed& f) { feeds.push_back(f); };
  editGauge("G1");
  FrmGauges w(request);
  set(w, "txtGNum", "G1-new");  // the labels take the boxes as they stand
  w.cmdGraph_Click();
  vel::seam::queueAnswer(vbYes);
  w.optNum_Click(1);
  w.cmdGraph_Click();
  request.rowId = 0;
  FrmGauges added(request);
  added.cmdGraph_Click();
  ASSERT_EQ(feeds.size(), 3u);
  const graph::GraphFeed& first = feeds[0];
  EXPECT_EQ(first.kind, "G");
  EXPECT_EQ(first.instName, "G1-new");
  EXPECT_EQ(first.cal, "12");
  EXPECT_EQ(first.dep, "Dep");
  ASSERT_EQ(first.charts.size(), 2u);
  EXPECT_EQ(first.charts[0].points, (std::vector<double>{7, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(first.charts[0].maximum, 5.0f);
  EXPECT_EQ(first.charts[0].minimum, 12.3456f);
  EXPECT_EQ(first.charts[1].maximum, 9.99f);
  EXPECT_EQ(first.charts[1].minimum, 0.0f);
  EXPECT_EQ(feeds[1].charts[0].points, (std::vector<double>{0, 3, 0, 0, 0, 0, 0, 0}));  // page 2
  EXPECT_EQ(feeds[2].kind, "G");  // a gauge being added: nothing stored, nothing charted
  EXPECT_EQ(feeds[2].charts[0].points, std::vector<double>(8, 0.0));
  EXPECT_EQ(feeds[2].charts[0].maximum, 0.0f);
}

TEST_F(Certificates, StatusLookAndClosing) {
  addGauge("G1");
  editGauge("G1");
  FrmGauges w(request);
  auto* status = get<QComboBox>(w, "cmbStatus");
  EXPECT_FALSE(status->font().bold());
  status->setCurrentIndex(status->findText("MISSING"));
  emit status->activated(status->currentIndex());
  EXPECT_TRUE(status->font().bold());
  status->setEditText("FIT FOR USE");  // typed: the look stays
  EXPECT_TRUE(status->font().bold());

  // Escape and the window's close box do not close it.
  w.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &escape);
  w.close();
  EXPECT_TRUE(w.isVisible());
  w.cmdCancel_Click();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(Certificates, TheGaugeSheetPrintsThePageOnScreen) {
  addGauge("G1");
  addRow("G1", 17, "17/01/2017", "0.5");
  editGauge("G1");
  FrmGauges w(request);
  vel::seam::queueAnswer(vbNo);
  w.optNum_Click(2);
  set(w, "txtCentreGo_0", "-1.25");
  auto printer = std::make_shared<RecordingPrinter>();
  setPrinter(printer);
  w.cmdPrint_Click();
  setPrinter(nullptr);
  const QStringList lines = printer->texts();
  ASSERT_EQ(lines.size(), 42);
  EXPECT_EQ(lines[1], "Gauge Information (Printed: 14/12/2026)");
  EXPECT_EQ(lines[18], "17 17/01/2017   GO      0000.5000   -0001.2500   0005.0000");
  EXPECT_EQ(printer->pagesEnded(), 1);
  EXPECT_EQ(printer->ops.first().font.name, "Courier New");
  EXPECT_TRUE(printer->ops.first().font.bold);
  EXPECT_EQ(printer->ops.first().x, 200);
  EXPECT_TRUE(get<QLabel>(w, "lblPrinting")->isHidden());
}

// Readings beyond the largest double print as the window shows them and as
// the sheet's own limit line prints such a value: never as "Infinity".
TEST_F(Certificates, TheGaugeSheetPrintsAReadingNoFormatCanWriteAsItStands) {
  addGauge("G1");
  db().execute("UPDATE FixedGauges SET GoDimensionsMax = '1e999'");
  db().execute("INSERT INTO GaugeSave VALUES ('G1', 1, '01/01/2020', '1e999', '-1e999', '-1e999', '2.5', '0.5', "
               "'1e999')");
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  auto printer = std::make_shared<RecordingPrinter>();
  setPrinter(printer);
  realinput::click(get<QPushButton>(w, "cmdPrint"));
  setPrinter(nullptr);
  const QStringList lines = printer->texts();
  ASSERT_EQ(lines.size(), 42);
  EXPECT_TRUE(lines[12].contains("1e999 (MAX)")) << lines[12].toStdString();
  EXPECT_EQ(lines[18], "1  01/01/2020   GO      1e999   -1e999   0000.5000");
  EXPECT_EQ(lines[19], "                NO GO   -1e999   0002.5000   1e999");
  for (const QString& line : lines) EXPECT_FALSE(line.contains("Infinity")) << line.toStdString();
}

// "Busy Printing ..." shows while the sheet prints, not under the box that
// tells where it went (or why it did not).
TEST_F(Certificates, TheSheetsBusySignIsGoneWhenItsBoxShows) {
  struct NoticePrinter : RecordingPrinter {
    std::function<void()> atNotice;
    bool fail = false;
    void endDoc() override {
      if (fail) throw PrintError(QStringLiteral("The printer is out of paper"));
      RecordingPrinter::endDoc();
    }
    QString savedNotice() const override {
      if (atNotice) atNotice();
      return QStringLiteral("The printout was saved as\n/somewhere.pdf");
    }
  };
  addGauge("G1");
  editGauge("G1");
  FrmGauges w(request);
  auto* busy = get<QLabel>(w, "lblPrinting");
  for (const bool fail : {false, true}) {
    auto printer = std::make_shared<NoticePrinter>();
    printer->fail = fail;
    bool hiddenUnderTheBox = false, shownWhilePrinting = false;
    printer->atNotice = [&] { hiddenUnderTheBox = busy->isHidden(); };
    setPrinter(printer);
    vel::seam::queueAnswer(vbOK);
    // The sign goes up while the sheet prints.
    struct Spy : QObject {
      bool* seen = nullptr;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ShowToParent) *seen = true;
        return false;
      }
    } spy;
    spy.seen = &shownWhilePrinting;
    busy->installEventFilter(&spy);
    w.cmdPrint_Click();
    busy->removeEventFilter(&spy);
    setPrinter(nullptr);
    EXPECT_TRUE(shownWhilePrinting);
    if (!fail) { EXPECT_TRUE(hiddenUnderTheBox); }
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().prompt, fail ? "Number: 482\nDescription: The printer is out of paper"
                                             : "The printout was saved as\n/somewhere.pdf");
    EXPECT_TRUE(busy->isHidden());
    vel::seam::clearShown();
  }
}

// What a gauge stores beyond what its boxes show (a text longer than a box
// holds, bytes that are no UTF-8, a letter case the lists' entries do not
// have): an untouched Save writes it back as stored and adds nothing to the
// pick lists; Copy and Paste carry it whole into a new gauge.
TEST_F(Certificates, StoredValuesBeyondTheBoxesSurviveSaveAndCopyPaste) {
  const QString longText = QString(40000, QLatin1Char('U'));
  addGauge("G1", " ", "scrap");
  addRow("G1", 1, "01/01/2020");
  db().execute("UPDATE FixedGauges SET Department = CAST(X'446570FF41' AS TEXT), User = ?, CalibrationItem = ?, "
               "Procedure = ?",
               {longText, longText, longText});
  db().execute("INSERT INTO Deps VALUES ('Lab')");
  const QString asStored = "SELECT hex(Department), length(User), User = ?1, CalibrationItem = ?1, Procedure = ?1, "
                           "Status FROM FixedGauges WHERE FixedGaugeNum = ?2";
  const QStringList stored{"446570FF41|40000|1|1|1|scrap"};
  const QString lists = "SELECT (SELECT group_concat(Departments) FROM Deps) || '/' || (SELECT COUNT(*) FROM Users) "
                        "|| '/' || (SELECT COUNT(*) FROM Calibration)";
  ASSERT_EQ(rows(asStored, {longText, "G1"}), stored);
  editGauge("G1");
  {
    FrmGauges w(request);
    ASSERT_TRUE(realinput::showActive(&w, true));
    EXPECT_LT(text(w, "txtGUser").size(), longText.size());
    EXPECT_EQ(text(w, "txtGDep"), QStringLiteral("Dep\uFFFDA"));
    realinput::click(get<QPushButton>(w, "cmdCopy"));
    clickSave(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  EXPECT_EQ(rows(asStored, {longText, "G1"}), stored);
  EXPECT_EQ(rows(lists), QStringList({"Lab/0/0"}));

  request.rowId = 0;
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  ASSERT_EQ(realinput::focusedName(), "txtDate_0");
  realinput::type("01/01/2024");
  realinput::click(get<QPushButton>(w, "cmdPaste"));
  EXPECT_EQ(realinput::focusedName(), "txtGNum");
  realinput::type("G2");
  clickSave(w);
  ASSERT_EQ(w.result(), QDialog::Accepted);
  // The characters carry whole (bytes that are no UTF-8 were read as one
  // replacement character each); the pick lists take nothing pasted.
  EXPECT_EQ(rows(asStored, {longText, "G2"}), QStringList({"446570EFBFBD41|40000|1|1|1|scrap"}));
  EXPECT_EQ(rows(lists), QStringList({"Lab/0/0"}));
}

// A list the focus passes through without a choice leaves the value stored
// in its own letter case, whichever way it was dropped, closed and left; a
// value typed or chosen is saved and joins its pick list as the box holds
// it.
TEST_F(Certificates, AListPassedThroughKeepsTheStoredLetterCase) {
  const struct {
    const char* name;
    std::function<void(FrmGauges&)> pass;
  } ways[] = {
      {"dropped by a click, closed by Escape, left by a click",
       [](FrmGauges& w) {
         realinput::click(get<QWidget>(w, "txtGDep"));
         realinput::escape();
         realinput::click(get(w, "txtGProc"));
         realinput::click(get<QWidget>(w, "cmbStatus"));
         realinput::click(get(w, "txtGProc"));
       }},
      {"dropped by Tab, left by Tab",
       [](FrmGauges& w) {
         realinput::click(get(w, "txtGNum"));
         realinput::tab();
         realinput::tab();
         realinput::click(get(w, "txtGNoGoMin"));
         realinput::tab();
         realinput::tab();
       }},
      {"dropped by Alt+Down, closed by Enter on its own entry, left by Shift+Tab",
       [](FrmGauges& w) {
         realinput::click(get<QWidget>(w, "txtGDep"));
         realinput::escape();
         realinput::key(Qt::Key_Down, Qt::AltModifier);
         realinput::enter();
         realinput::backtab();
         realinput::click(get<QWidget>(w, "cmbStatus"));
         realinput::key(Qt::Key_Down, Qt::AltModifier);
         realinput::escape();
         realinput::backtab();
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    for (const char* table : {"FixedGauges", "Deps", "Users", "Calibration"})
      db().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    addGauge("G1", " ", "scrap");
    addRow("G1", 1, "01/01/2020");
    db().execute("UPDATE FixedGauges SET Department = 'quality'");
    db().execute("INSERT INTO Deps VALUES ('Quality')");
    editGauge("G1");
    FrmGauges w(request);
    ASSERT_TRUE(realinput::showActive(&w, true));
    way.pass(w);
    EXPECT_FALSE(QApplication::activePopupWidget());
    clickSave(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT Department, Status FROM FixedGauges"), QStringList({"quality|scrap"}));
    EXPECT_EQ(rows("SELECT Departments FROM Deps"), QStringList({"Quality"}));
  }
  // Typed: the box's text as it holds it once left joins the list.
  db().execute("DELETE FROM FixedGauges");
  addGauge("G1", " ", "scrap");
  editGauge("G1");
  FrmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  realinput::click(get<QWidget>(w, "txtGUser"));
  realinput::escape();
  realinput::type("Ann");
  realinput::click(get(w, "txtGProc"));
  clickSave(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT User FROM FixedGauges"), QStringList({"Ann"}));
  EXPECT_EQ(rows("SELECT Users FROM Users"), QStringList({"Ann"}));
}
