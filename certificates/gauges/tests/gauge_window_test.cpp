// The fixed-gauge and master windows as the operator works them: opening,
// pages, Save and Cancel, Copy / Paste, the view-only level, the date check
// and the printed sheets.
#include "app/core/graph_feed.h"
#include "app/core/settings.h"
#include "app/core/shared_state.h"
#include "app/core/textfmt.h"
#include "app/ui/pick_list.h"
#include "app/ui/printing.h"
#include "app/ui/textfit.h"
#include "app/ui/window_hooks.h"
#include "button/button.h"
#include "certificates/common/row_as_read.h"
#include "certificates/gauges/certificate_windows.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/frm_masters.h"
#include "tests/support/customer_db.h"
#include "tests/support/shared_folder.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vel;

namespace {

class Certificates : public testenv::WindowTest {
 protected:
  // How the main window would open the next window.
  vel::hooks::CertificateRequest request;
  void SetUp() override {
    WindowTest::SetUp();
    dir_ = testenv::scratch();
    path_ = dir_->filePath("Veltranor.mdb");
    Globals::dbData = testdb::createEmpty(path_);
    Globals::sUserLevel = "Administrator";
  }
  void TearDown() override {
    Globals::CloseSharedRecordsets();
    Globals::dbData.reset();
    hooks::windowHooks().rr = nullptr;
    hooks::windowHooks().graph = nullptr;
    WindowTest::TearDown();
  }
  store::Database& db() { return *Globals::dbData; }
  qint64 addGauge(const QString& number, const QString& memo = " ", const QString& status = "FIT FOR USE") {
    db().execute("INSERT INTO FixedGauges VALUES (?, 'Dep', 'Usr', 'Plug', 'P1', 'STD', 'mm', 12, '10.000', "
                 "'5', '12.3456', '9.99', ' ', ?, '01/01/2020', ?)",
                 {number, memo, status});
    return db().scalar("SELECT last_insert_rowid()").toLongLong();
  }
  void addRow(const QString& number, int grid, const QString& date, const QString& leadGo = "1") {
    db().execute("INSERT INTO GaugeSave VALUES (?, ?, ?, ?, '2', '3', '4', '5', '6')", {number, grid, date, leadGo});
  }
  // The main list's click on a gauge, then Edit / View: the request names
  // the first item of the number.
  void editGauge(const QString& number) { editRow(lists::kGauges, "FixedGauges", "FixedGaugeNum", number); }
  void editMaster(const QString& number) { editRow(lists::kMasters, "Masters", "InstrumentNumber", number); }
  void editRow(lists::Kind kind, const QString& table, const QString& field, const QString& number) {
    request.kind = kind;
    request.rowId =
        db().scalar(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ? ORDER BY rowid").arg(table, field), {number})
            .toLongLong();
    ASSERT_NE(request.rowId, 0) << number.toStdString();
  }
  QStringList rows(const QString& sql, const store::Params& p = {}) {
    QStringList out;
    auto rs = db().openQuery(sql, p);
    for (; !rs->eof(); rs->moveNext()) {
      QStringList f;
      for (int i = 0; i < rs->fieldCount(); ++i) f << rs->text(i);
      out << f.join('|');
    }
    return out;
  }
  QByteArray fileHash() {
    QFile f(path_);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
  }
  template <class T = QLineEdit>
  static T* get(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  static QString text(QWidget& w, const QString& name) {
    if (auto* e = w.findChild<QLineEdit*>(name)) return e->text();
    if (auto* c = w.findChild<QComboBox*>(name)) return c->currentText();
    if (auto* l = w.findChild<QLabel*>(name)) return l->text();
    ADD_FAILURE() << "no " << name.toStdString();
    return {};
  }
  static void set(QWidget& w, const QString& name, const QString& value) {
    if (auto* e = w.findChild<QLineEdit*>(name)) return e->setText(value);
    if (auto* c = w.findChild<QComboBox*>(name)) return c->setEditText(value);
    ADD_FAILURE() << "no " << name.toStdString();
  }
  // Clicks into a box, empties it with End and Backspace, types the text and
  // leaves the box with Tab, as an operator does.
  static void retype(QLineEdit* box, const QString& text) {
    realinput::click(box);
    realinput::key(Qt::Key_End);
    for (qsizetype i = box->text().size(); i > 0; --i) realinput::backspace();
    realinput::type(text);
    realinput::tab();
  }
  static void clickSave(QWidget& w) { realinput::click(w.findChild<Button*>("cmdSave")); }
  static void leave(QWidget* box, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(box, &out);
    QApplication::processEvents();
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

}  // namespace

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
  frmGauges w(request);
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

// The gauge window is laid out across the main window's area, as the
// instrument window is: the header's controls neither overlap one another
// nor touch the window's right edge.
TEST_F(Certificates, TheGaugeWindowsHeaderControlsStandApart) {
  frmGauges w(request);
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
  frmGauges w(request);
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

// Where a part of the scroll bar is: an arrow or the track beside the thumb.
static QPoint scrollPart(QScrollBar* bar, QStyle::SubControl part) {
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
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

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
  frmGauges w(request);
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
  frmGauges w(request);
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

TEST_F(Certificates, AScrollFromAMistypedDateShowsOneBoxAndKeepsTheFocusThere) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2024");
  editGauge("G1");
  frmGauges w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  auto* bar = get<QScrollBar>(w, "vscBox");
  realinput::click(get(w, "txtDate_1"));
  realinput::type("5");
  vel::seam::queueAnswer(vbOK);
  realinput::click(bar, scrollPart(bar, QStyle::SC_ScrollBarAddLine));
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  expectFocusOnView(w, "txtDate_1", 0);
  // The mouse held on the track: one box, and the scroll bar lets go.
  vel::seam::queueAnswer(vbOK);
  const QPoint track = scrollPart(bar, QStyle::SC_ScrollBarAddPage);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, track);
  QTest::qWait(800);
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, track);
  realinput::settle();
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

TEST_F(Certificates, AGaugeAddedWithTwoPagesIsSavedWithoutDuplicateRowsOrAnotherGaugesRows) {
  addGauge("12");
  addRow("12", 2, "02/02/2002", "8");
  request.rowId = 0;
  request.userEntry = true;  // a user-entry button
  frmGauges w(request);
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
  EXPECT_TRUE(Globals::bDataChanged);
  EXPECT_EQ(Globals::sGaugesUsed.upper(), 0);
}

TEST_F(Certificates, GaugeSaveRefusesInOrderAndRenumbersWithAllRows) {
  const qint64 id = addGauge("G1");
  addGauge("G7");
  for (int g : {1, 9, 25}) addRow("G1", g, "01/01/2021");
  editGauge("G1");
  frmGauges w(request);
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
  EXPECT_EQ(Globals::sGaugesUsed.numbers(), QStringList({"G8"}));
}

TEST_F(Certificates, ANewGaugeOrMasterMayNotTakeANumberInUseButAnItemKeepsItsOwn) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2021");
  request.rowId = 0;
  {
    frmGauges w(request);
    set(w, "txtGNum", "G1");
    set(w, "txtDate_0", "1/2/2003");
    vel::seam::queueAnswer(vbYes);
    vel::seam::queueAnswer(vbOK);
    w.optNum_Click(1);  // the page store would mix its rows with G1's
    EXPECT_EQ(vel::seam::last().title, "Duplicate");
    EXPECT_EQ(text(w, "lblNum_0"), "1");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM GaugeSave"), QStringList({"1"}));
  }
  // Items that share a number already (an import) are still saved as they are.
  addGauge("G1");
  editGauge("G1");
  {
    frmGauges w(request);
    set(w, "txtGDep", "Stores");
    w.cmdSave_Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  db().execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M1')");
  request.rowId = 0;
  frmMasters m(request);
  set(m, "txtInstNum", "m1");
  set(m, "txtCalItem", "Block");
  set(m, "cmbRefStd", "Lab");
  vel::seam::queueAnswer(vbOK);
  m.cmdSave_Click();
  EXPECT_EQ(vel::seam::last().title, "Duplicate");
  EXPECT_EQ(vel::seam::last().prompt, "A Master with this number already exists!\nPlease enter another number.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM Masters"), QStringList({"1"}));
}

TEST_F(Certificates, CopyOnOneGaugeAndPasteIntoANewOne) {
  addGauge("G1", "copied memo");
  editGauge("G1");
  {
    frmGauges w(request);
    w.cmdCopy_Click();
    w.cmdCancel_Click();
    EXPECT_TRUE(w.cancelled());
  }
  request.rowId = 0;
  frmGauges w(request);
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
  Globals::sUserLevel = "User";
  editGauge("G1");
  const QByteArray before = fileHash();
  frmGauges w(request);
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
  frmGauges again(request);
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
  frmGauges w(request);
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

TEST_F(Certificates, TheDateCheckNeverTrapsTheOperator) {
  addGauge("G1", "memo");
  editGauge("G1");
  frmGauges w(request);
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
  frmGauges w(request);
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
       {"1|01/01/2018|1.0000", "2|01/02/1999|1", "2|01/01/2019|1.0000"},
       "01/01/2019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList expected = c.after;
    for (int k = 1; k <= c.gauges; ++k) {
      addGauge(c.number);
      for (const auto& [g, date] : c.stored) {
        addRow(c.number, g, date, QString::number(k));
        // The window shows the last gauge's rows (written back formatted);
        // the cell retyped is its row 4.
        const QString lead = k < c.gauges ? QString::number(k) : g == 4 ? QString("7.5000") : QString("%1.0000").arg(k);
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
      frmGauges w(request);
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

// A page whose rows cannot be read is shown cleared with one box, and the
// window cannot write it back over the stored rows: Save is off and leaving
// the page asks nothing.
TEST_F(Certificates, AGaugePageThatCannotBeReadIsSaidSoAndNeverSavedEmpty) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2021");
  addRow("G1", 9, "02/02/2022");
  editGauge("G1");
  frmGauges w(request);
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

// Two stations on one file, the other one a second connection: a Save
// writes into the row its window read, and only while that row is as read.
TEST_F(Certificates, ASaveRefusesAnItemAnotherStationChangedDeletedOrGaveItsRowTo) {
  struct Case {
    const char* what;
    bool gauge;
    const char* otherStation;  // what the other station does once the window is open
  };
  const Case cases[] = {
      {"master deleted, its row id given to a new one", false,
       "DELETE FROM Masters; INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES ('X02', 'new item')"},
      {"master saved meanwhile", false, "UPDATE Masters SET \"Procedure\" = 'CB'"},
      {"gauge deleted, its row id given to a new one", true,
       "DELETE FROM FixedGauges; INSERT INTO FixedGauges (FixedGaugeNum, GaugeMemo) VALUES ('X02', 'new item')"},
      {"gauge saved meanwhile", true, "UPDATE FixedGauges SET \"Procedure\" = 'CB'"},
      {"gauge readings saved meanwhile", true, "UPDATE GaugeSave SET LeadGo = '9.0000'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString table = c.gauge ? "FixedGauges" : "Masters";
    qint64 id = 0;
    if (c.gauge) {
      id = addGauge("X01");
      addRow("X01", 1, "01/01/2021");
      editGauge("X01");
    } else {
      db().execute("INSERT INTO Masters VALUES ('X01', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
                   "'FIT FOR USE', 'kept')");
      id = db().scalar("SELECT last_insert_rowid()").toLongLong();
      editMaster("X01");
    }
    std::unique_ptr<QDialog> w;
    if (c.gauge) w = std::make_unique<frmGauges>(request);
    else w = std::make_unique<frmMasters>(request);
    {
      store::DatabasePtr other = store::Database::open(path_);
      for (const QString& sql : QString(c.otherStation).split("; ")) other->execute(sql);
    }
    const QStringList stored = rows("SELECT rowid, * FROM " + table);
    const QStringList readings = rows("SELECT rowid, * FROM GaugeSave");
    if (QString(c.what).contains("row id given")) { ASSERT_TRUE(stored.first().startsWith(QString::number(id) + "|X02|")); }
    set(*w, c.gauge ? "txtGProc" : "txtProc", "CA");
    vel::seam::queueAnswer(vbOK);
    if (c.gauge) static_cast<frmGauges&>(*w).cmdSave_Click();
    else static_cast<frmMasters&>(*w).cmdSave_Click();
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Saving Error");
    EXPECT_EQ(vel::seam::last().prompt, errorText(3197, certs::changedElsewhereText()));
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT rowid, * FROM " + table), stored);
    EXPECT_EQ(rows("SELECT rowid, * FROM GaugeSave"), readings);
    w.reset();
    Globals::CloseSharedRecordsets();
    for (const char* t : {"Masters", "FixedGauges", "GaugeSave"}) db().execute(QString("DELETE FROM ") + t);
    vel::seam::clearShown();
  }
}

// Two stations add one number while the other holds its write lock: the
// number check and the insert are one transaction that waits for the lock
// first, so the second Save sees the first one's item and refuses.
TEST_F(Certificates, TwoStationsAddingOneNumberMakeOneItem) {
  for (const bool gauge : {false, true}) {
    SCOPED_TRACE(gauge ? "gauge" : "master");
    const QString table = gauge ? "FixedGauges" : "Masters";
    const QString field = gauge ? "FixedGaugeNum" : "InstrumentNumber";
    store::DatabasePtr other = store::Database::open(path_);
    other->execute("BEGIN IMMEDIATE");
    other->execute("INSERT INTO " + table + " (" + field + ") VALUES ('N09')");
    testdb::OtherStationCommitsWhenMet station(*other, db());
    request.rowId = 0;
    std::unique_ptr<QDialog> w;
    if (gauge) {
      auto g = std::make_unique<frmGauges>(request);
      for (const auto& [box, value] : {std::pair{"txtGNum", "N09"}, {"cmbRefStd", "STD"}, {"cmbMeas", "mm"},
                                        {"txtGNomMeas", "10"}, {"txtGGoMax", "1"}, {"txtGGoMin", "1"},
                                        {"txtGNoGoMax", "1"}, {"txtGNoGoMin", "1"}, {"txtDate_0", "01/02/2003"}})
        set(*g, box, value);
      vel::seam::queueAnswer(vbOK);
      g->cmdSave_Click();
      w = std::move(g);
    } else {
      auto m = std::make_unique<frmMasters>(request);
      for (const auto& [box, value] : {std::pair{"txtInstNum", "N09"}, {"txtCalItem", "Ring"}, {"cmbRefStd", "Lab"}})
        set(*m, box, value);
      vel::seam::queueAnswer(vbOK);
      m->cmdSave_Click();
      w = std::move(m);
    }
    EXPECT_EQ(station.met(), 1);  // the lock was met, and waited for
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Duplicate");
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(rows("SELECT " + field + " FROM " + table), QStringList({"N09"}));
    vel::seam::clearShown();
  }
}

// A date cell cannot be left empty: "0" is the way out, and it marks the row
// for deletion. Such a row is never the gauge's last reading.
TEST_F(Certificates, ARowDatedZeroNeverMakesTheGaugeDateToday) {
  addGauge("G1");
  addRow("G1", 1, "01/01/2020");
  editGauge("G1");
  frmGauges w(request);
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
  frmGauges w(request);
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

TEST_F(Certificates, CancelOfANewGaugeTakesBackThePagesItStored) {
  request.rowId = 0;
  frmGauges w(request);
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
  auto toNumber = [](frmGauges& w) {
    EXPECT_TRUE(QTest::qWaitFor([&w] { return realinput::focused() == get(w, "txtDate_0"); }));
    realinput::ctrl(Qt::Key_D);
    realinput::click(get(w, "txtGNum"));
    realinput::key(Qt::Key_End);
  };
  editGauge("[X]-12");
  {
    frmGauges w(request);
    ASSERT_TRUE(realinput::showActive(&w, true));
    toNumber(w);
    realinput::type("3");
    realinput::ctrl(Qt::Key_R);
    EXPECT_EQ(keys, QStringList{"[X]-12G"});
  }
  request.rowId = 0;
  frmGauges added(request);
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
  frmGauges w(request);
  set(w, "txtGNum", "G1-new");  // the labels take the boxes as they stand
  w.cmdGraph_Click();
  vel::seam::queueAnswer(vbYes);
  w.optNum_Click(1);
  w.cmdGraph_Click();
  request.rowId = 0;
  frmGauges added(request);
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
  frmGauges w(request);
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

TEST_F(Certificates, TheMemoButtonBlinksWhileTheMemoIsNotBlank) {
  request.rowId = 0;
  frmMasters w(request);
  auto* blink = get<QTimer>(w, "tmrLoop");
  EXPECT_FALSE(blink->isActive());
  auto memo = [](const QString& text) {
    vel::seam::pushModalHandler("frmMemo", [text](QWidget* dlg) {
      dlg->findChild<QPlainTextEdit*>("txtMemo")->setPlainText(text);
      dlg->findChild<Button*>("cmdClose")->click();
      return 0;
    });
  };
  memo("  calibrate at 20 C  ");
  w.cmdMemo_Click();
  vel::seam::clearModalHandlers();
  EXPECT_EQ(w.memo(), "calibrate at 20 C");
  EXPECT_TRUE(blink->isActive());
  memo("   ");
  w.cmdMemo_Click();
  EXPECT_FALSE(blink->isActive());
  EXPECT_EQ(vel::seam::shownModals(), QStringList({"frmMemo", "frmMemo"}));
}

TEST_F(Certificates, NoWindowOpensWithoutADatabase) {
  Globals::dbData.reset();
  vel::seam::queueAnswer(vbOK);
  vel::seam::queueAnswer(vbOK);
  EXPECT_TRUE(gauges::showGaugeWindow(request).cancelled);
  EXPECT_TRUE(gauges::showMasterWindow(request).cancelled);
  EXPECT_EQ(vel::seam::shown().size(), 2);
  EXPECT_EQ(vel::seam::last().title, "Loading Error");
  EXPECT_TRUE(vel::seam::shownModals().isEmpty());
}

// The item chosen in the list cannot be read when its window opens (another
// user deleted it, or its table cannot be read): one box says so, the window
// is never shown, the edit counts as cancelled and the file is untouched.
TEST_F(Certificates, AnItemThatCannotBeReadIsNamedInOneBoxAndItsWindowStaysShut) {
  struct Case {
    bool gauge;
    bool tableGone;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "gauge " << c.gauge << " table gone " << c.tableGone);
    const QString table = c.gauge ? "FixedGauges" : "Masters";
    if (c.gauge) {
      addGauge("G1");
      editGauge("G1");
    } else {
      db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
                   "'FIT FOR USE', 'kept')");
      editMaster("M1");
    }
    if (c.tableGone) db().execute("ALTER TABLE " + table + " RENAME TO Gone");
    else db().execute("DELETE FROM " + table);
    const QByteArray before = fileHash();
    vel::seam::queueAnswer(vbOK);
    const vel::hooks::CertificateResult result =
        c.gauge ? gauges::showGaugeWindow(request) : gauges::showMasterWindow(request);
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Loading Error");
    if (c.tableGone) {
      EXPECT_TRUE(vel::seam::last().prompt.endsWith("\nThe item could not be read; nothing was changed."))
          << vel::seam::last().prompt.toStdString();
    } else {
      EXPECT_EQ(vel::seam::last().prompt,
                "The item chosen is no longer in the data file: another user may have deleted it.\n"
                "Nothing was changed.");
    }
    EXPECT_TRUE(vel::seam::shownModals().isEmpty());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(fileHash(), before);
    Globals::CloseSharedRecordsets();
    if (c.tableGone) db().execute("ALTER TABLE Gone RENAME TO " + table);
    db().execute("DELETE FROM " + table);
    vel::seam::clearShown();
  }
}

TEST_F(Certificates, AMasterInTheViewOnlyLevelWritesNothing) {
  db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
               "'FIT FOR USE', 'kept')");
  db().execute("INSERT INTO Calibration VALUES ('Block')");
  Globals::sUserLevel = "User";
  editMaster("M1");
  const QByteArray before = fileHash();
  frmMasters w(request);
  EXPECT_FALSE(get<Button>(w, "cmdSave")->isEnabled());
  EXPECT_TRUE(get<Button>(w, "cmdSaveCalItem")->isHidden());
  EXPECT_TRUE(get<QWidget>(w, "cmdCopy")->isHidden());
  w.setMemo("changed");
  w.cmdCancel_Click();
  EXPECT_EQ(fileHash(), before);

  // At the Administrator level the calibration-item buttons keep the list
  // and never write the master.
  Globals::sUserLevel = "Administrator";
  editMaster("M1");
  frmMasters admin(request);
  set(admin, "txtCalItem", " Ring ");
  get<Button>(admin, "cmdSaveCalItem")->click();
  EXPECT_EQ(rows("SELECT CalItem FROM Calibration ORDER BY rowid"), QStringList({"Block", "Ring"}));
  EXPECT_EQ(rows("SELECT CalibrationItem FROM Masters"), QStringList({"Block"}));
}

TEST_F(Certificates, TheGaugeSheetPrintsThePageOnScreen) {
  addGauge("G1");
  addRow("G1", 17, "17/01/2017", "0.5");
  editGauge("G1");
  frmGauges w(request);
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

// ---------------------------------------------------------------- masters

// The platform's own line-editing keys do nothing in the program's boxes;
// Ctrl+D puts today's date only where the program gives it that meaning.
TEST_F(Certificates, CtrlDKUEAndHLeaveTheMastersBoxesAsTyped) {
  db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '1/2/2020', "
               "'FIT FOR USE', 'old')");
  editMaster("M1");
  frmMasters w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  for (const char* name : {"txtInstNum", "txtLastTest"}) {
    QLineEdit* box = get(w, name);
    const QString before = box->text();
    realinput::click(box);
    realinput::key(Qt::Key_Home);
    realinput::key(Qt::Key_Right);
    for (int key : {Qt::Key_D, Qt::Key_K, Qt::Key_U, Qt::Key_H, Qt::Key_E}) {
      realinput::ctrl(key);
      realinput::key(key, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(box->text(), before) << name;
    realinput::type("1");
    EXPECT_EQ(box->text(), before.left(1) + "1" + before.mid(1)) << name << ": the caret stayed";
    realinput::del();
  }
}

TEST_F(Certificates, AMasterIsEditedSavedAndNoted) {
  db().execute("INSERT INTO Masters VALUES ('[X]-12', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '1/2/2020', "
               "'FIT FOR USE', 'old')");
  editMaster("[X]-12");
  frmMasters w(request);
  EXPECT_EQ(text(w, "lblHeading"), " Editing Master");
  EXPECT_EQ(text(w, "txtLastTest"), "01/02/2020");
  EXPECT_FALSE(get<QComboBox>(w, "cmbStatus")->font().bold());
  set(w, "txtInstNum", "[X]-13");
  set(w, "txtCalItem", "");
  vel::seam::queueAnswer(vbOK);
  w.cmdSave_Click();
  EXPECT_EQ(vel::seam::last().prompt, "Please Enter a Calibration Item");
  EXPECT_EQ(w.focusWidget(), get<QComboBox>(w, "txtCalItem"));
  set(w, "txtCalItem", "Ring");
  w.cmdSave_Click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT * FROM Masters"), QStringList({"13|Ring|Lab|C1|mm|1|2|12|01/02/2020|FIT FOR USE|old"}));
  EXPECT_EQ(rows("SELECT CalItem FROM Calibration"), QStringList({"Ring"}));
  EXPECT_EQ(Globals::sMastersUsed.numbers(), QStringList({"[X]-12"}));
  EXPECT_FALSE(w.certificateResult().cancelled);
  EXPECT_EQ(w.certificateResult().savedNumber, "[X]-13");
  EXPECT_EQ(w.certificateResult().rowId, request.rowId);
}

TEST_F(Certificates, ANewMasterStartsWithTodayAndItsLastTestIsChecked) {
  request.rowId = 0;
  request.userEntry = true;
  db().execute("INSERT INTO Standards VALUES ('BS'), ('ASME')");
  db().execute("INSERT INTO Calibration VALUES ('Block')");
  frmMasters w(request);
  EXPECT_EQ(text(w, "cmbRefStd"), "");
  EXPECT_EQ(text(w, "txtCalItem"), "");
  EXPECT_EQ(get<PickList>(w, "cmbRefStd")->entries(), QStringList({"ASME", "BS"}));
  EXPECT_EQ(text(w, "lblHeading"), " Adding a New Master");
  EXPECT_EQ(clippedCaptions(&w), QStringList());
  EXPECT_EQ(text(w, "txtLastTest"), "14/12/2026");
  EXPECT_EQ(text(w, "txtCalFreq"), "3");
  QLineEdit* last = get(w, "txtLastTest");
  last->setText("31/02/2020");
  vel::seam::queueAnswer(vbOK);
  leave(last);
  EXPECT_EQ(vel::seam::last().prompt, "The last test date you have entered\r\nis not a valid date. Please re-enter.");
  set(w, "txtInstNum", "M1");
  set(w, "txtCalItem", "Block");
  set(w, "cmbRefStd", "Lab");
  vel::seam::clearShown();
  vel::seam::queueAnswer(vbOK);
  w.cmdSave_Click();
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  last->setText("25/12/2020");
  w.cmdSave_Click();
  EXPECT_EQ(rows("SELECT InstrumentNumber, LastTest, Status FROM Masters"), QStringList({"[X]-M1|25/12/2020| "}));
  EXPECT_EQ(Globals::sMastersUsed.upper(), 0);
}

// Typed through the platform: Enter leaves a wrong Last Test date, the Date
// Error box is closed with Enter, and the focus is back in the date box. The
// release of that Enter does not move on again (which brought the box back
// without end).
TEST_F(Certificates, EnterThatClosesTheDateErrorBoxLeavesTheFocusInTheDate) {
  request.rowId = 0;
  frmMasters w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  QLineEdit* last = get(w, "txtLastTest");
  realinput::click(last);
  ASSERT_EQ(realinput::focused(), last);
  realinput::ctrl(Qt::Key_A);
  realinput::type("31/02/2020");
  vel::seam::queueAnswerByKey(vbOK, Qt::Key_Return);
  realinput::enter();
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Date Error");
  EXPECT_EQ(realinput::focused(), last);
  EXPECT_EQ(last->text(), "31/02/2020");
  // Mended, Enter moves on.
  realinput::ctrl(Qt::Key_A);
  realinput::type("28/02/2020");
  realinput::enter();
  EXPECT_EQ(realinput::focusedName(), "cmbStatus");
  EXPECT_EQ(vel::seam::shown().size(), 1);
}

TEST_F(Certificates, AMasterLastTestTypedWithATwoDigitYearIsStoredInFull) {
  request.rowId = 0;
  frmMasters w(request);
  set(w, "txtInstNum", "M1");
  set(w, "txtCalItem", "Block");
  set(w, "cmbRefStd", "Lab");
  ASSERT_TRUE(realinput::showActive(&w, true));
  retype(get(w, "txtLastTest"), "25/12/20");  // no "Date Error": the date stands as typed
  EXPECT_EQ(realinput::focusedName(), "cmbStatus");
  EXPECT_EQ(text(w, "txtLastTest"), "25/12/20");
  clickSave(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT InstrumentNumber, LastTest FROM Masters"), QStringList({"M1|25/12/2020"}));
}

// Values longer than their boxes show their start (where a number, a
// customer or a department is told apart), not their end.
TEST_F(Certificates, LongValuesShowTheirStartInTheBoxes) {
  const QString longText =
      "000000123456789-&-\"Müller\"-Süd Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG \"Werk Süd\"";
  db().execute("INSERT INTO Masters (InstrumentNumber, CalibrationItem, ReferenceSTD, \"Procedure\", "
               "CalibrationFrequency, LastTest, Status, MasterMemo) VALUES (?, ?, ?, ?, '12', '01/01/2020', ?, ' ')",
               {longText, longText, longText, longText, longText});
  addGauge(longText);
  db().execute("UPDATE FixedGauges SET Department = ?, User = ?, CalibrationItem = ?", {longText, longText, longText});
  auto check = [&](QWidget& w) {
    ASSERT_TRUE(realinput::showActive(&w));
    int seen = 0;
    for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
      if (box->hasFocus() || box->text() != longText) continue;
      ++seen;
      EXPECT_EQ(box->cursorPosition(), 0) << box->objectName().toStdString() << " "
                                          << box->parentWidget()->objectName().toStdString();
    }
    EXPECT_GE(seen, 3);
  };
  editMaster(longText);
  {
    frmMasters w(request);
    check(w);
  }
  editGauge(longText);
  {
    frmGauges w(request);
    check(w);
  }
}

// A frequency or a last test that give no due date the lists can show are
// refused at Save (each list load would report them in boxes), with the
// focus on the field to mend; nothing is stored until they give one.
TEST_F(Certificates, AMasterWhoseFrequencyOrLastTestGiveNoDueDateIsRefused) {
  request.rowId = 0;
  frmMasters w(request);
  set(w, "txtInstNum", "M1");
  set(w, "txtCalItem", "Block");
  set(w, "cmbRefStd", "Lab");
  ASSERT_TRUE(realinput::showActive(&w));
  const struct {
    const char* frequency;
    const char* lastTest;
    const char* focus;
  } refused[] = {{"1e999", "25/12/2020", "txtCalFreq"},
                 {"99999", "25/12/2020", "txtCalFreq"},
                 {"12", "31/12/9999", "txtLastTest"},
                 {"12", "01/01/0030", "txtLastTest"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.frequency + std::string(" ") + c.lastTest);
    set(w, "txtCalFreq", c.frequency);
    retype(get(w, "txtLastTest"), c.lastTest);
    vel::seam::clearShown();
    vel::seam::queueAnswer(vbOK);
    clickSave(w);
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "No Due Date");
    EXPECT_TRUE(vel::seam::last().prompt.contains("gives no due date")) << vel::seam::last().prompt.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(realinput::focusedName(), c.focus);
    EXPECT_EQ(rows("SELECT InstrumentNumber FROM Masters"), QStringList());
  }
  set(w, "txtCalFreq", "12");
  retype(get(w, "txtLastTest"), "31/12/9998");
  clickSave(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT InstrumentNumber, CalibrationFrequency, LastTest FROM Masters"),
            QStringList({"M1|12|31/12/9998"}));
}

TEST_F(Certificates, TheMasterSheetGoesToAPdfWhenNoPrinterIsInstalled) {
  if (hasSystemPrinter()) GTEST_SKIP() << "a printer is installed";
  auto out = testenv::scratch();
  settings::set(QString::fromLatin1(settings::kPdfFolder), out->path());
  db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
               "'SCRAP', ' ')");
  editMaster("M1");
  frmMasters w(request);
  setPrinter(makeDefaultPrinter());
  vel::seam::queueAnswer(vbOK);
  w.cmdPrint_Click();
  setPrinter(nullptr);
  const QStringList pdfs = QDir(out->path()).entryList({"*.pdf"});
  ASSERT_EQ(pdfs.size(), 1);
  // The one box says where the printout went.
  ASSERT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(vel::seam::last().title, "Printout");
  EXPECT_TRUE(vel::seam::last().prompt.endsWith(out->filePath(pdfs.first())));
  const QString text = testenv::pdfText(out->filePath(pdfs.first()));
  EXPECT_TRUE(text.contains("Master Information (Printed: 14/12/2026)")) << text.toStdString();
  EXPECT_TRUE(text.contains("Instrument Number :      M1"));
  EXPECT_TRUE(text.contains("Status            :      SCRAP"));
}
