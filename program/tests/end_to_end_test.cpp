// The program end to end, as a user works it: the main window assembled as
// the program assembles it (every window hook installed, the splash, the
// log-on), each window opened from the main window and worked with real keys
// and clicks only. Boxes are answered from the script and their texts
// checked; what was stored is read back from the customer database.
#include "app/core/datafiles.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "program/frm_main.h"
#include "program/frm_splash.h"
#include "program/startup.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "tests/support/customer_db.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vel;
namespace ri = realinput;

namespace {

// Fixture whose every test starts from a fresh main window. Derived fixtures log on in their own
// SetUp, and the quits count is read by the tests that close the program.
class EndToEnd : public testenv::WindowTest {
 protected:
  // The quit hook only counts, so the test process keeps running when the program asks to close.
  // The window hooks are installed before FrmMain is constructed, so they are already in place
  // when the main window is built.
  void SetUp() override {
    WindowTest::SetUp();
    // Stays 0 while closing is refused and becomes 1 once the program is let close.
    setQuitHook([this] { ++quits; });
    installWindowHooks();
    win = std::make_unique<FrmMain>();
  }
  void TearDown() override {
    // The main window is destroyed before the base TearDown runs, so it goes while the environment
    // set up in WindowTest::SetUp is still there.
    win.reset();
    WindowTest::TearDown();
  }

  // Starts the program: the splash, and when its timer shows the log-on
  // window the pair typed into it, each box left with Enter.
  void start(const QString& user, const QString& password) {
    // Pushed before Form_Load because the log-on window is only shown later, from the splash
    // timer. The pair is captured by copy, so the handler holds its own strings.
    seam::pushModalHandler(QStringLiteral("frmLogin"), [=](QWidget* w) {
      EXPECT_TRUE(ri::activate(w));
      EXPECT_EQ(ri::focusedName(), "txtUserName");
      ri::type(user);
      ri::enter();
      EXPECT_EQ(ri::focusedName(), "txtPassword");
      ri::type(password);
      ri::enter();
      // The dialog's own result is handed back as the result of the modal.
      return qobject_cast<QDialog*>(w)->result();
    });
    win->Form_Load();
    // Waits up to five seconds of event processing for the log-on window to have been shown. A
    // failed ASSERT here returns from start only, which is why startAsAdministrator checks the
    // main window itself afterwards.
    ASSERT_TRUE(QTest::qWaitFor([this] { return seam::shownModals().contains("frmLogin"); }, 5000));
  }
  // Starts the program and logs on as the administrator, the main window
  // in front.
  void startAsAdministrator() {
    // Logs on with the administrator pair kept in settings.
    start(settings::adminUser(), settings::adminPassword());
    ASSERT_TRUE(win->isVisible());
    ASSERT_TRUE(ri::activate(win.get()));
  }

  // Looks a child up by object name. A missing child records a non-fatal failure carrying the name
  // and returns null.
  template <class T = QWidget>
  static T* in(QWidget* w, const QString& name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  // The text of a box or label of a window.
  static std::string text(QWidget* w, const char* name) {
    const QString n = QString::fromLatin1(name);
    // A line edit of that name is tried first, then a label. A name that matches neither fails
    // inside in().
    if (auto* box = w->findChild<QLineEdit*>(n)) return box->text().toStdString();
    return in<QLabel>(w, n)->text().toStdString();
  }
  // Works a certificate window opened twice from the main window: add when
  // Add opens it, reopen when Edit / View opens it again. Both times the
  // window is in front with the focus in its first date cell.
  void addThenReopen(const QString& window, std::function<void(QWidget*)> add,
                     std::function<void(QWidget*)> reopen) {
    // The count sits behind a shared pointer, so every copy of the handler shares one count across
    // openings. The first opening runs add, and each later opening runs reopen.
    auto opened = std::make_shared<int>(0);
    seam::pushModalHandler(window, [=](QWidget* w) {
      EXPECT_TRUE(ri::activate(w));
      // Gives the window up to two seconds to move the focus into its first date cell before any
      // key is sent.
      EXPECT_TRUE(QTest::qWaitFor([] { return ri::focusedName() == "txtDate_0"; }, 2000));
      (++*opened == 1 ? add : reopen)(w);
      return qobject_cast<QDialog*>(w)->result();
    });
  }
  // Defaults to Button, the type of most main-window controls. Callers pass QLabel, QComboBox or
  // QWidget where the control is of another type.
  template <class T = Button>
  T* control(const QString& name) const { return in<T>(win.get(), name); }
  // Clicks a control of the main window.
  void clickMain(const QString& name) { ri::click(control<QWidget>(name)); }

  using Texts = std::vector<std::string>;
  static std::string str(const QString& s) { return s.toStdString(); }
  // Row 0 of gridMasters is the header, so reading starts at row 1. An empty list gives an empty
  // vector.
  Texts listColumn(int col) const {
    Texts out;
    FlexGrid* grid = win->gridMasters();
    for (int r = 1; r < grid->rows(); ++r) out.push_back(str(grid->textMatrix(r, col)));
    return out;
  }
  // The rows of a query on the customer database the program has open, read
  // through a connection of the test's own, fields joined by "|".
  static Texts rows(const QString& sql, const store::Params& p = {}) {
    Texts out;
    // With no open database the failure is recorded and an empty result is returned, so the
    // comparison that follows fails instead of dereferencing null.
    EXPECT_TRUE(vel::state().dbData);
    if (!vel::state().dbData) return out;
    // A second connection on the same path reads back what the program wrote, through the file
    // rather than the program's own handle.
    auto db = store::Database::open(vel::state().dbData->path());
    auto rs = db->openQuery(sql, p);
    // For example, a row with the fields G-1 and 12 becomes "G-1|12".
    for (; !rs->eof(); rs->moveNext()) {
      QStringList f;
      for (int i = 0; i < rs->fieldCount(); ++i) f << rs->text(i);
      out.push_back(str(f.join('|')));
    }
    return out;
  }
  // Each box shown so far becomes "title: prompt", in the order the boxes appeared.
  static Texts prompts() {
    Texts out;
    for (const auto& m : seam::shown()) out.push_back(str(m.title + ": " + m.prompt));
    return out;
  }

  // Built in SetUp and destroyed in TearDown.
  std::unique_ptr<FrmMain> win;
  int quits = 0;
};

}  // namespace

// ---------------------------------------------------------------- log-on

TEST_F(EndToEnd, LogOnWithAWrongPasswordThenTheRightOne) {
  int tries = 0;
  // Answers the error box raised by the wrong password.
  seam::queueAnswer(vbOK);
  seam::pushModalHandler(QStringLiteral("frmLogin"), [&tries](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    // Both tries happen in one opening of the log-on window: after the wrong password the window
    // stays open and the focus is back in the user name box.
    for (const QString& password : {QStringLiteral("wrong"), settings::adminPassword()}) {
      ++tries;
      EXPECT_EQ(ri::focusedName(), "txtUserName");
      ri::type(settings::adminUser());
      ri::enter();
      EXPECT_EQ(ri::focusedName(), "txtPassword");
      ri::type(password);
      ri::enter();
    }
    return qobject_cast<QDialog*>(w)->result();
  });
  win->Form_Load();
  // The main window only shows once the right password has been accepted.
  ASSERT_TRUE(QTest::qWaitFor([this] { return win->isVisible(); }, 5000));
  EXPECT_EQ(tries, 2);
  // Only the wrong password raised a box, and only one.
  EXPECT_EQ(prompts(), Texts({"Password Error: Invalid attempt. Please try again."}));
  // The log-on window was opened once, not once per try.
  EXPECT_EQ(seam::shownModals(), QStringList({"frmLogin"}));
  EXPECT_FALSE(win->splash()->isVisible());
  EXPECT_TRUE(control("cmdAdmin")->isEnabled());
  // An empty database lists no masters, and the label keeps its leading space before the count.
  EXPECT_EQ(str(control<QLabel>("lblView")->text()), " List of Masters - 0");
  EXPECT_EQ(quits, 0);
}

// ---------------------------------------------------------------- masters

TEST_F(EndToEnd, AMasterAddedFieldByFieldIsStoredAndListed) {
  startAsAdministrator();
  seam::pushModalHandler(QStringLiteral("frmMasters"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    // The master window opens with the focus in its first box.
    EXPECT_EQ(ri::focusedName(), "txtInstNum");
    ri::type("M-100");
    ri::tab();
    ri::type("Micrometer");
    ri::tab();
    ri::type("UKAS Lab");
    ri::tab();
    ri::type("C-77");
    ri::tab();
    ri::type("12");
    ri::tab();
    // After five fields and five Tabs the focus reaches the last-test date.
    EXPECT_EQ(ri::focusedName(), "txtLastTest");
    // Ctrl+A selects whatever the date box already holds, so the typed date replaces it.
    ri::ctrl(Qt::Key_A);
    ri::type("03/04/2026");
    ri::tab();
    ri::type("FIT FOR USE");
    ri::tab();
    // Tab from the status box reaches Save.
    EXPECT_EQ(ri::focusedName(), "cmdSave");
    ri::click(in(w, "cmdSave"));
    return qobject_cast<QDialog*>(w)->result();
  });
  // cmdEdit_0 opens the master window to add an item.
  clickMain("cmdEdit_0");
  EXPECT_EQ(prompts(), Texts());
  // Each typed field is stored as typed, in its own column.
  EXPECT_EQ(rows("SELECT InstrumentNumber, CalibrationItem, ReferenceSTD, Procedure, CalibrationFrequency, LastTest, "
                 "Status FROM Masters"),
            Texts({"M-100|Micrometer|UKAS Lab|C-77|12|03/04/2026|FIT FOR USE"}));
  EXPECT_EQ(listColumn(0), Texts({"M-100"}));
  // The new master becomes the selected row of the list.
  EXPECT_EQ(str(win->gridMasters()->text()), "M-100");
}

// ---------------------------------------------------------------- fixed gauges

TEST_F(EndToEnd, AGaugeAddedOverTwoPagesIsStoredAndReopensWithItsReadings) {
  startAsAdministrator();
  // cmdItems_1 switches the main list to gauges, which starts empty here.
  clickMain("cmdItems_1");
  ASSERT_EQ(str(control<QLabel>("lblView")->text()), " List of Gauges - 0");
  // Boxes are answered from this queue in the order they appear.
  seam::queueAnswer(vbYes);  // the page change while adding
  seam::queueAnswer(vbNo);   // the page change of the gauge reopened
  addThenReopen(
      "frmGauges",
      [](QWidget* w) {
        // Typed without a leading zero, this date is stored and shown as 02/11/2026.
        ri::type("2/11/2026");
        for (const char* reading : {"10.004", "10.003", "10.002", "9.998", "9.997", "9.996"}) {
          ri::tab();
          ri::type(reading);
        }
        // A date cell left with its placeholder is refused: the header is
        // reached with the mouse from the row's last reading.
        EXPECT_EQ(str(ri::focusedName()), "txtTrailNoGo_0");
        // The click leaves the readings row and moves to the header's first box.
        ri::click(in(w, "txtGNum"));
        ri::type("G-200");
        // Thirteen header fields; the Tab after the last one reaches the first date cell.
        for (const char* field : {"Stores", "Ann", "Plug gauge", "P-9", "STD", "mm", "6", "10", "10.005", "10.001",
                                  "9.999", "9.995", "FIT FOR USE"}) {
          ri::tab();
          ri::type(field);
        }
        ri::tab();
        EXPECT_EQ(str(ri::focusedName()), "txtDate_0");
        // Moving to page 2 raises the save box answered Yes above, so page 1 is saved before the
        // page changes.
        ri::click(in(w, "optNum_1"));
        // The first row of page 2 is numbered 9, and 9 is the GridNum later stored for it.
        EXPECT_EQ(text(w, "lblNum_0"), "9");
        // The date this enters is read back below as 14/12/2026.
        ri::ctrl(Qt::Key_D);  // today
        ri::tab();
        ri::type("10.001");
        ri::click(in(w, "cmdSave"));
      },
      [](QWidget* w) {
        EXPECT_EQ(text(w, "txtGNum"), "G-200");
        EXPECT_EQ(text(w, "txtDate_0"), "02/11/2026");
        EXPECT_EQ(text(w, "txtLeadGo_0"), "10.0040");
        EXPECT_EQ(text(w, "txtTrailNoGo_0"), "9.9960");
        // This page change raises the second queued box, answered No, so nothing is saved before
        // moving.
        ri::click(in(w, "optNum_1"));
        EXPECT_EQ(text(w, "txtDate_0"), "14/12/2026");
        EXPECT_EQ(text(w, "txtLeadGo_0"), "10.0010");
        ri::click(in(w, "cmdCancel"));
      });
  // Leaving the window returns to the main window, where cmdEdit_0 opens the gauge window in its
  // add mode.
  clickMain("cmdEdit_0");
  EXPECT_EQ(rows("SELECT FixedGaugeNum, Department, User, CalibrationItem, Procedure, ReferenceSTD, "
                 "MeasurementUnit, CalibrationFrequency, NominalMeasurement, GoDimensionsMax, GoDimensionsMin, "
                 "NoGoDimensionsMax, NoGoDimensionsMin, Status FROM FixedGauges"),
            Texts({"G-200|Stores|Ann|Plug gauge|P-9|STD|mm|6|10|10.0050|10.0010|9.9990|9.9950|FIT FOR USE"}));
  // Readings are stored with four decimals, and a reading that was never typed is stored as
  // 0.0000.
  EXPECT_EQ(rows("SELECT FixedGaugeNum, GridNum, Date, LeadGo, CentreGo, TrailGo, LeadNoGo, CentreNoGo, TrailNoGo "
                 "FROM GaugeSave ORDER BY GridNum"),
            Texts({"G-200|1|02/11/2026|10.0040|10.0030|10.0020|9.9980|9.9970|9.9960",
                   "G-200|9|14/12/2026|10.0010|0.0000|0.0000|0.0000|0.0000|0.0000"}));
  EXPECT_EQ(listColumn(0), Texts({"G-200"}));
  ASSERT_EQ(str(win->gridMasters()->text()), "G-200");

  // cmdEdit_1 reopens the gauge selected in the list, which runs the reopen steps.
  clickMain("cmdEdit_1");
  // One opening for the add, one for the reopen.
  EXPECT_EQ(seam::shownModals().count("frmGauges"), 2);
  // Each of the two page changes asked the same question.
  const std::string pageChange = "Save: Do you wish to save the values of this page before moving on to page 2 ?";
  EXPECT_EQ(prompts(), Texts({pageChange, pageChange}));
}

// ---------------------------------------------------------------- instruments

TEST_F(EndToEnd, AnInstrumentAddedOverTwoPagesIsStoredAndReopensWithItsReadings) {
  // The lab's instrument type, resolution and standard, set up beforehand.
  testdb::CustomerDb lab;
  // One row each in the tables the instrument window picks its type, data format and standard
  // from.
  testdb::addRows(lab.path(), "InstrumentTypes", {{"Caliper", "1", "mm", "0", "150", "10", "20", "30", "40", "50"}});
  testdb::addRows(lab.path(), "DataFormats", {{"0.01", "A", "0.1", "0.2"}});
  testdb::addRows(lab.path(), "Standards", {{"ISO 1"}});
  startAsAdministrator();
  clickMain("cmdItems_2");
  seam::queueAnswer(vbYes);  // the page change while adding
  seam::queueAnswer(vbNo);   // the page change of the instrument reopened
  // The page combo: a click opens its list, Down and Enter take page 2.
  auto secondPage = [](QWidget* w) {
    ri::click(in(w, "cmbPage"));
    ri::key(Qt::Key_Down);
    ri::enter();
  };
  addThenReopen(
      "frmInstruments",
      [secondPage](QWidget* w) {
        // This date is stored as typed, without a leading zero.
        ri::type("5/12/2026");
        for (const char* reading : {"10.01", "20.02", "30", "40.01", "49.99"}) {
          ri::tab();
          ri::type(reading);
        }
        // The click moves from the readings row to the header.
        ri::click(in(w, "txtInstType"));
        // Here each field is typed before its Tab, so after the ninth field the focus rests on the
        // calibration box.
        for (const char* field : {"Caliper", "I-300", "0.01", "Acme", "P-1", "FIT FOR USE", "Stores", "Ann", "ISO 1"}) {
          ri::type(field);
          ri::tab();
        }
        EXPECT_EQ(str(ri::focusedName()), "txtInstCalib");
        ri::type("12");
        // Changing page raises the first queued box, answered Yes, which saves page 1.
        secondPage(w);
        // Page 2 starts with no date.
        EXPECT_EQ(text(w, "txtDate_0"), "");
        ri::click(in(w, "txtDate_0"));
        ri::ctrl(Qt::Key_D);  // today
        ri::tab();
        ri::type("10.02");
        ri::click(in(w, "cmdSave"));
      },
      [secondPage](QWidget* w) {
        EXPECT_EQ(text(w, "txtInstNum"), "I-300");
        EXPECT_EQ(text(w, "txtDate_0"), "5/12/2026");  // a date is kept as typed
        // Readings show with four decimals but are stored as typed, as the InstrumentSave rows
        // below show.
        EXPECT_EQ(text(w, "txt1_0"), "10.0100");
        EXPECT_EQ(text(w, "txt5_0"), "49.9900");
        secondPage(w);
        EXPECT_EQ(text(w, "txtDate_0"), "14/12/2026");
        EXPECT_EQ(text(w, "txt1_0"), "10.0200");
        ri::click(in(w, "cmdCancel"));
      });
  clickMain("cmdEdit_0");
  // InstDate holds the date typed on page 2, not the one on page 1.
  EXPECT_EQ(rows("SELECT InstrumentType, InstrumentNum, DataFormat, InstrumentMake, Procedure, Department, User, "
                 "Standards, CalibrationFrequency, InstDate, Status FROM Instruments"),
            Texts({"Caliper|I-300|0.01|Acme|P-1|Stores|Ann|ISO 1|12|14/12/2026|FIT FOR USE"}));
  // Readings left empty on page 2 are stored as 0.
  EXPECT_EQ(rows("SELECT InstrumentNum, Page, GridNum, Date, One, Two, Three, Four, Five FROM InstrumentSave "
                 "ORDER BY Page, GridNum"),
            Texts({"I-300|1|1|5/12/2026|10.01|20.02|30|40.01|49.99", "I-300|2|1|14/12/2026|10.02|0|0|0|0"}));
  EXPECT_EQ(listColumn(0), Texts({"I-300"}));
  ASSERT_EQ(str(win->gridMasters()->text()), "I-300");

  clickMain("cmdEdit_1");
  EXPECT_EQ(seam::shownModals().count("frmInstruments"), 2);
  // This question differs from the gauge window's, and it was asked at both page changes.
  const std::string pageChange = "Save?: Do you want to save this page before\nmoving to another page?";
  EXPECT_EQ(prompts(), Texts({pageChange, pageChange}));
}

// ---------------------------------------------------------------- an item gone

// Another user deletes the item after the list was shown: Edit / View says so
// in one box and no window opens; the other items are untouched.
TEST_F(EndToEnd, EditOfAnItemAnotherUserDeletedSaysSoOnceAndOpensNoWindow) {
  // A main-window tab and the table holding the items that tab lists.
  struct Case {
    const char* tab;
    const char* table;
  };
  // One master, one gauge and one instrument, so each list has exactly one item to select.
  testdb::CustomerDb()
      .master(testdb::master("M-1", 12))
      .gauge(testdb::gauge("G-1", 12), 1)
      .instrument(testdb::instrument("I-1", 12), 1);
  startAsAdministrator();
  // The steps are repeated for each of the three lists.
  for (const Case c : {Case{"cmdItems_0", "Masters"}, Case{"cmdItems_1", "FixedGauges"},
                       Case{"cmdItems_2", "Instruments"}}) {
    SCOPED_TRACE(c.table);
    clickMain(c.tab);
    // The selected row holds a three-letter number: M-1, G-1 or I-1.
    ASSERT_EQ(win->gridMasters()->text().trimmed().size(), 3);
    {
      auto other = store::Database::open(vel::state().dbData->path());
      // Every row of the item table is deleted; the saved-readings tables are left as they are.
      other->execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(c.table)));
    }
    // Answers the loading error box.
    seam::queueAnswer(vbOK);
    clickMain("cmdEdit_1");
    EXPECT_EQ(prompts(), Texts({"Loading Error: The item chosen is no longer in the data file: another user may have "
                                "deleted it.\nNothing was changed."}));
    // No item window was shown; only the log-on window is on record.
    EXPECT_EQ(seam::shownModals(), QStringList({"frmLogin"}));
    EXPECT_TRUE(ri::activate(win.get()));
    // Clearing the record lets the next pass check its own boxes from empty.
    seam::clearShown();
  }
  // The saved readings of the deleted gauge and instrument are still one row each.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM GaugeSave"), Texts({"1"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM InstrumentSave"), Texts({"1"}));
}

// ---------------------------------------------------------------- R&R

TEST_F(EndToEnd, AnRRStudyOfASavedGaugeIsTypedAndStored) {
  // A gauge with saved readings, so it is listed and can be opened.
  testdb::CustomerDb().gauge(testdb::gauge("G-1", 12), 1);
  startAsAdministrator();
  clickMain("cmdItems_1");
  ASSERT_EQ(str(win->gridMasters()->text()), "G-1");
  seam::pushModalHandler(QStringLiteral("frmRR"), [](QWidget* w) {
    // The window loads the study, then shows each operator in turn and ends
    // on the first.
    EXPECT_TRUE(QTest::qWaitFor(
        [w] {
          // The check passes only once no timer of the window is running and the group title names
          // the first operator.
          for (QTimer* t : w->findChildren<QTimer*>())
            if (t->isActive()) return false;
          return in<QGroupBox>(w, "fraOperator")->title().contains("[Operator A]");
        },
        2000));
    EXPECT_TRUE(ri::activate(w));
    ri::click(in(w, "txtName"));
    ri::type("Ann");
    ri::tab();
    EXPECT_EQ(str(ri::focusedName()), "txtTrial1_0");
    ri::type("1.002");
    ri::tab();
    EXPECT_EQ(str(ri::focusedName()), "txtTrial1_1");
    ri::type("1.004");
    ri::tab();
    EXPECT_EQ(str(ri::focusedName()), "txtTrial1_2");
    ri::type("1.0068");
    // The cursor ends after the 8 of "1.0068". Two Lefts put it before the 6, and Delete removes
    // that 6, leaving "1.008".
    ri::key(Qt::Key_Left);
    ri::key(Qt::Key_Left);
    ri::del();
    EXPECT_EQ(str(in<QLineEdit>(w, "txtTrial1_2")->text()), "1.008");
    ri::click(in(w, "txtDate"));
    ri::ctrl(Qt::Key_D);
    ri::click(in(w, "cmdSave"));
    // The study window's result is not used by the gauge window here.
    return 0;
  });
  seam::pushModalHandler(QStringLiteral("frmGauges"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    EXPECT_TRUE(QTest::qWaitFor([] { return ri::focusedName() == "txtDate_0"; }, 2000));
    // The study opens on Ctrl pressed with R; the gauge window is in front
    // again when the key comes up.
    ri::press(Qt::Key_R, Qt::ControlModifier);
    // The study opened while Ctrl+R was still held down.
    EXPECT_EQ(seam::shownModals().last(), "frmRR");
    // The gauge window is brought back to the front so that the key release reaches it.
    EXPECT_TRUE(ri::activate(w));
    ri::release(Qt::Key_R, Qt::ControlModifier);
    ri::click(in(w, "cmdCancel"));
    return qobject_cast<QDialog*>(w)->result();
  });
  clickMain("cmdEdit_1");
  EXPECT_EQ(prompts(), Texts());
  // The study is stored under G-1G for gauge G-1, and the details query below uses the same key.
  EXPECT_EQ(rows("SELECT Instrument, Operators, Trials, Sig, RRDate FROM RRList"),
            Texts({"G-1G|2|3|0.5|14/12/2026"}));
  // Ordering by operator and trial and taking one row gives the first operator's first trial. The
  // three typed values are there, and the fourth, never typed, is 0.
  EXPECT_EQ(rows("SELECT OName, Value1, Value2, Value3, Value4 FROM RRDetails WHERE Instrument = 'G-1G' "
                 "ORDER BY Operator, Trial LIMIT 1"),
            Texts({"Ann|1.002|1.004|1.008|0"}));
}

// ---------------------------------------------------------------- reports

namespace {

// Chooses a report from the report combo as a user does: a click opens its
// list, the arrow keys move to the report and Enter takes it.
void chooseReport(QComboBox* combo, const QString& name) {
  // findText gives -1 for a name not in the list, which stops the test here.
  const int target = combo->findText(name);
  ASSERT_GE(target, 0) << name.toStdString();
  // A combo with nothing chosen has index -1, so the count starts from 0.
  const int from = std::max(combo->currentIndex(), 0);
  ri::click(combo);
  // For example, from 0 to 2 is two presses of Down, and from 3 to 1 is two presses of Up.
  for (int i = from; i < target; ++i) ri::key(Qt::Key_Down);
  for (int i = target; i < from; ++i) ri::key(Qt::Key_Up);
  ri::enter();
}

// Every report test starts logged on, with three gauges in two departments listed and cmdView_1
// clicked.
class EndToEndReports : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    // Due 01/01/2027, 01/06/2027 and 01/02/2027.
    testdb::CustomerDb()
        .gauge(testdb::gauge("G-1", 12, "01/01/2026"))
        .gauge(testdb::gauge("G-2", 12, "01/06/2026"))
        .gauge(testdb::gauge("G-3", 12, "01/02/2026"));
    store::DatabasePtr db = store::Database::open(testdb::customerDbPath());
    // G-1 and G-3 go to Lab and G-2 to Stores; Deps lists Lab first.
    db->execute("UPDATE FixedGauges SET Department = 'Lab' WHERE FixedGaugeNum IN ('G-1', 'G-3')");
    db->execute("UPDATE FixedGauges SET Department = 'Stores' WHERE FixedGaugeNum = 'G-2'");
    testdb::addRows(*db, "Deps", {{"Lab"}, {"Stores"}});
    // The connection is closed before the program starts and opens the same file.
    db.reset();
    startAsAdministrator();
    clickMain("cmdItems_1");
    clickMain("cmdView_1");
  }
  // Row 0 of gridMasterReps is the header, so reading starts at row 1.
  Texts reportColumn(int col) const {
    Texts out;
    FlexGrid* grid = win->gridMasterReps();
    for (int r = 1; r < grid->rows(); ++r) out.push_back(str(grid->textMatrix(r, col)));
    return out;
  }
};

}  // namespace

TEST_F(EndToEndReports, GaugesToBeTestedBetweenTwoTypedDates) {
  seam::pushModalHandler(QStringLiteral("frmRepDates"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    // The dialog opens on the From box with its date selected.
    EXPECT_EQ(str(ri::focusedName()), "txtDate1");
    // Of the due dates only G-1's, 01/01/2027, lies between 01/12/2026 and 31/01/2027; G-3's,
    // 01/02/2027, falls just after.
    ri::type("01/12/2026");
    ri::tab();
    EXPECT_EQ(str(ri::focusedName()), "txtDate2");
    ri::type("31/01/2027");
    ri::click(in(w, "cmdOK"));
    return qobject_cast<QDialog*>(w)->result();
  });
  chooseReport(control<QComboBox>("cmbReps"), "Gauges to be Tested");
  EXPECT_EQ(seam::shownModals().last(), "frmRepDates");
  EXPECT_EQ(prompts(), Texts());
  EXPECT_EQ(reportColumn(0), Texts({"G-1"}));
}

TEST_F(EndToEndReports, GaugesOfTheFirstDepartmentInThePickList) {
  seam::pushModalHandler(QStringLiteral("frmSelect"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    // Enter takes the list's current entry, Lab, the first in Deps, which holds G-1 and G-3.
    EXPECT_EQ(str(ri::focusedName()), "lstList");
    ri::enter();
    return qobject_cast<QDialog*>(w)->result();
  });
  chooseReport(control<QComboBox>("cmbReps"), "Gauges by Department");
  EXPECT_EQ(seam::shownModals().last(), "frmSelect");
  EXPECT_EQ(prompts(), Texts());
  EXPECT_EQ(reportColumn(0), Texts({"G-1", "G-3"}));
}

// ---------------------------------------------------------------- options

TEST_F(EndToEnd, ADataFormatAddedInOptionsIsStoredAndListed) {
  startAsAdministrator();
  seam::pushModalHandler(QStringLiteral("frmOptions"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    // Switches the options window to its data formats before Add is clicked.
    ri::click(in(w, "optFormats"));
    ri::click(in(w, "cmdDAdd"));
    // Enter moves from field to field, so after three entries the focus is in the range box.
    EXPECT_EQ(str(ri::focusedName()), "txtFDescrip");
    ri::type("0.001");
    ri::enter();
    ri::type("2");
    ri::enter();
    ri::type("0.01");
    ri::enter();
    EXPECT_EQ(str(ri::focusedName()), "txtFRange");
    ri::type("0.02");
    ri::click(in(w, "cmdDSave"));
    auto* grid = in<FlexGrid>(w, "gridDataFormats");
    // The header row plus the format just saved.
    EXPECT_EQ(grid->rows(), 2);
    EXPECT_EQ(str(grid->textMatrix(1, 0)), "0.001");
    ri::click(in(w, "cmdBack"));
    // Back closes the options window, so the handler returns after it is gone.
    EXPECT_FALSE(w->isVisible());
    return 0;
  });
  clickMain("cmdOptions");
  EXPECT_EQ(seam::shownModals().last(), "frmOptions");
  EXPECT_EQ(prompts(), Texts());
  // The numbers are stored with five decimals: 2 becomes 2.00000.
  EXPECT_EQ(rows("SELECT FormatDescription, AccuracyClass, GraphRangeMean, GraphRangeRange FROM DataFormats"),
            Texts({"0.001|2.00000|0.01000|0.02000"}));
}

// ---------------------------------------------------------------- administration

TEST_F(EndToEnd, APlainCopyToTheDiskFolderHoldsTheDataAndLetsTheProgramClose) {
  // A scratch folder stands as the disk folder the copy is written to.
  const auto disk = testenv::scratch();
  settings::set(QString::fromLatin1(settings::kDiskFolder), disk->path());
  startAsAdministrator();
  // A master added: the program asks for a copy before it closes.
  seam::pushModalHandler(QStringLiteral("frmMasters"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    ri::type("M-7");
    ri::tab();
    ri::type("Gauge block");
    ri::tab();
    ri::type("UKAS Lab");
    // Only three fields are filled before Save.
    ri::click(in(w, "cmdSave"));
    return qobject_cast<QDialog*>(w)->result();
  });
  clickMain("cmdEdit_0");
  ASSERT_EQ(listColumn(0), Texts({"M-7"}));
  // Answers the box that refuses to quit until the data is copied.
  seam::queueAnswer(vbOK);
  clickMain("cmdQuit");
  // The quit was refused, so the hook was not called.
  EXPECT_EQ(quits, 0);

  // Yes confirms the copy, and OK answers the box reporting it finished.
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  seam::pushModalHandler(QStringLiteral("frmAdmin"), [](QWidget* w) {
    EXPECT_TRUE(ri::activate(w));
    // The compress box starts unchecked, so Move makes a plain copy.
    EXPECT_FALSE(in<QCheckBox>(w, "chkCompress")->isChecked());
    ri::click(in(w, "cmdMove"));
    ri::click(in(w, "cmdBack"));
    EXPECT_FALSE(w->isVisible());
    return 0;
  });
  clickMain("cmdAdmin");
  EXPECT_EQ(prompts(), Texts({"Copy Data: Please copy the data before exiting!",
                              "Copy Data: Are you sure you want to copy the data to disk?",
                              "Finished: Finished copying data to A:"}));
  // The copy in the disk folder holds the master just added.
  auto copy = store::Database::open(testdb::customerDbPath(disk->path()));
  EXPECT_EQ(testdb::column(*copy, "Masters", "InstrumentNumber"), QStringList({"M-7"}));
  // The copy is closed before the program is asked to quit again.
  copy.reset();

  // After the copy no further box is raised and the quit goes through.
  clickMain("cmdQuit");
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(prompts().size(), 3u);
}
