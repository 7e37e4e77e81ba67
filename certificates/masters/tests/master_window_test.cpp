// The master window as the operator works it: opening, Save and Cancel, the
// memo, the view-only level, the last-test date check and the printed sheet.
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/ui/pick_list.h"
#include "app/ui/printing/printing.h"
#include "app/ui/textfit.h"
#include "button/button.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/tests/certificate_ending.h"
#include "certificates/common/tests/certificate_window_fixture.h"
#include "certificates/masters/frm_masters.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace vel;
using certtest::Certificates;

TEST_F(Certificates, TheMemoButtonBlinksWhileTheMemoIsNotBlank) {
  request.rowId = 0;
  FrmMasters w(request);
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

TEST_F(Certificates, AMasterInTheViewOnlyLevelWritesNothing) {
  db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
               "'FIT FOR USE', 'kept')");
  db().execute("INSERT INTO Calibration VALUES ('Block')");
  vel::state().sUserLevel = "User";
  editMaster("M1");
  const QByteArray before = fileHash();
  FrmMasters w(request);
  EXPECT_FALSE(get<Button>(w, "cmdSave")->isEnabled());
  EXPECT_TRUE(get<Button>(w, "cmdSaveCalItem")->isHidden());
  EXPECT_TRUE(get<QWidget>(w, "cmdCopy")->isHidden());
  w.setMemo("changed");
  w.cmdCancel_Click();
  EXPECT_EQ(fileHash(), before);

  // At the Administrator level the calibration-item buttons keep the list
  // and never write the master.
  vel::state().sUserLevel = "Administrator";
  editMaster("M1");
  FrmMasters admin(request);
  set(admin, "txtCalItem", " Ring ");
  get<Button>(admin, "cmdSaveCalItem")->click();
  EXPECT_EQ(rows("SELECT CalItem FROM Calibration ORDER BY rowid"), QStringList({"Block", "Ring"}));
  EXPECT_EQ(rows("SELECT CalibrationItem FROM Masters"), QStringList({"Block"}));
}

// ---------------------------------------------------------------- masters

// The platform's own line-editing keys do nothing in the program's boxes;
// Ctrl+D puts today's date only where the program gives it that meaning.
TEST_F(Certificates, CtrlDKUEAndHLeaveTheMastersBoxesAsTyped) {
  db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '1/2/2020', "
               "'FIT FOR USE', 'old')");
  editMaster("M1");
  FrmMasters w(request);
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

// A number too long for its box, typed and left, shows from its start (the
// end of a long number reads as another number), as a loaded one does; back
// in the box, Tab still selects it whole.
TEST_F(Certificates, ALongMasterNumberTypedAndLeftShowsFromItsStart) {
  request.rowId = 0;
  FrmMasters w(request);
  ASSERT_TRUE(realinput::showActive(&w));
  QLineEdit* box = get(w, "txtInstNum");
  realinput::click(box);
  const QString number = QStringLiteral("GB-000000000000000000000000000000000000000000000001");
  realinput::type(number);
  ASSERT_GT(box->fontMetrics().horizontalAdvance(number), box->width());
  ASSERT_EQ(box->cursorPosition(), number.size());
  realinput::tab();
  ASSERT_NE(realinput::focused(), box);
  EXPECT_EQ(box->text(), number);
  EXPECT_EQ(box->cursorPosition(), 0);
  realinput::backtab();
  ASSERT_EQ(realinput::focused(), box);
  EXPECT_EQ(box->selectedText(), number);
}

TEST_F(Certificates, AMasterIsEditedSavedAndNoted) {
  db().execute("INSERT INTO Masters VALUES ('[X]-12', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '1/2/2020', "
               "'FIT FOR USE', 'old')");
  editMaster("[X]-12");
  FrmMasters w(request);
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
  // The last test date was shown as "01/02/2020" and left so: it keeps its
  // stored text; the fields changed are written.
  EXPECT_EQ(rows("SELECT * FROM Masters"), QStringList({"13|Ring|Lab|C1|mm|1|2|12|1/2/2020|FIT FOR USE|old"}));
  EXPECT_EQ(rows("SELECT CalItem FROM Calibration"), QStringList({"Ring"}));
  EXPECT_EQ(vel::state().sMastersUsed.numbers(), QStringList({"[X]-12"}));
  EXPECT_FALSE(w.certificateResult().cancelled);
  EXPECT_EQ(w.certificateResult().savedNumber, "[X]-13");
  EXPECT_EQ(w.certificateResult().rowId, request.rowId);
}

TEST_F(Certificates, ANewMasterStartsWithTodayAndItsLastTestIsChecked) {
  request.rowId = 0;
  request.userEntry = true;
  db().execute("INSERT INTO Standards VALUES ('BS'), ('ASME')");
  db().execute("INSERT INTO Calibration VALUES ('Block')");
  FrmMasters w(request);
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
  EXPECT_EQ(vel::state().sMastersUsed.upper(), 0);
}

// Typed through the platform: Enter leaves a wrong Last Test date, the Date
// Error box is closed with Enter, and the focus is back in the date box. The
// release of that Enter does not move on again (which brought the box back
// without end).
TEST_F(Certificates, EnterThatClosesTheDateErrorBoxLeavesTheFocusInTheDate) {
  request.rowId = 0;
  FrmMasters w(request);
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
  FrmMasters w(request);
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

// A frequency or a last test that give no due date the lists can show are
// refused at Save (each list load would report them in boxes), with the
// focus on the field to mend; nothing is stored until they give one.
TEST_F(Certificates, AMasterWhoseFrequencyOrLastTestGiveNoDueDateIsRefused) {
  request.rowId = 0;
  FrmMasters w(request);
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
  FrmMasters w(request);
  setPrinter(makeDefaultPrinter());
  vel::seam::queueAnswer(vbOK);
  w.cmdPrint_Click();
  setPrinter(nullptr);
  const QStringList pdfs = QDir(out->path()).entryList({"*.pdf"});
  ASSERT_EQ(pdfs.size(), 1);
  const QString text = testenv::printedToPdf(out->filePath(pdfs.first()));
  EXPECT_TRUE(text.contains("Master Information (Printed: 14/12/2026)")) << text.toStdString();
  EXPECT_TRUE(text.contains("Instrument Number :      M1"));
  EXPECT_TRUE(text.contains("Status            :      SCRAP"));
}

// A master storing what its boxes cannot show as stored (a calibration item
// longer than its box holds with a byte that is no UTF-8, a status in
// another letter case than the list's entry): an untouched Save writes it
// back byte for byte and adds nothing to the calibration items' list; Copy
// and Paste carry the long item whole into a new master.
TEST_F(Certificates, AnUntouchedMasterSaveKeepsWhatItsBoxesCannotShow) {
  const QByteArray item = QByteArray("Cal\xff") + QByteArray(40000, 'c');
  db().execute("INSERT INTO Masters VALUES ('M1', CAST(? AS TEXT), 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
               "'scrap', ' ')",
               {item});
  const QString asStored = "SELECT hex(CalibrationItem) = hex(CAST(? AS TEXT)), Status FROM Masters WHERE "
                           "InstrumentNumber = ?";
  ASSERT_EQ(rows(asStored, {item, "M1"}), QStringList({"1|scrap"}));
  editMaster("M1");
  {
    FrmMasters w(request);
    ASSERT_TRUE(realinput::showActive(&w, true));
    realinput::click(get<QWidget>(w, "cmbStatus"));
    realinput::click(get<QWidget>(w, "txtProc"));
    realinput::click(get<QPushButton>(w, "cmdCopy"));
    clickSave(w);
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
  EXPECT_EQ(rows(asStored, {item, "M1"}), QStringList({"1|scrap"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM Calibration"), QStringList({"0"}));

  request.rowId = 0;
  FrmMasters w(request);
  ASSERT_TRUE(realinput::showActive(&w, true));
  realinput::click(get<QPushButton>(w, "cmdPaste"));
  realinput::type("M2");
  clickSave(w);
  ASSERT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(rows("SELECT length(CalibrationItem), Status FROM Masters WHERE InstrumentNumber = 'M2'"),
            QStringList({"40004|scrap"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM Calibration"), QStringList({"0"}));
}

// The system ends the program as the window reads its lists (the signal
// comes while no event loop runs, as it does during a long read): whichever
// table is read first (the standards, the statuses or the calibration
// items), the reading stops there and the window's other lists are not read
// either; no list shows a part of its table, and the program ends as Quit
// does.
TEST_F(Certificates, TheSystemEndingTheProgramStopsTheMastersListsBeingRead) {
  db().execute("INSERT INTO Masters VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', "
               "'FIT FOR USE', ' ')");
  editMaster("M1");
  const int fixed = int(certs::standardStatuses().size());
  certtest::expectListReadsStopAtTheEnding(
      db(), {"Standards", "Calibration", "Status"},
      {{"standards", {"INSERT INTO Standards VALUES ('ASME'), ('BS')"}, {0, 0, 0}, {2, fixed, 0}},
       {"calibration items only", {"INSERT INTO Calibration VALUES ('Block'), ('Ring')"}, {0, 0, 0}, {0, fixed, 2}},
       {"the status table only", {"INSERT INTO Status VALUES ('IN STORE')"}, {0, 0, 0}, {0, fixed + 1, 0}}},
      [this] {
        FrmMasters w(request);
        return certtest::listCounts(&w, {"cmbRefStd", "cmbStatus", "txtCalItem"});
      });
}
