// Whatever way a field is left, what is stored is what the screen showed: the
// three certificate windows opened as the main window opens them, a field
// changed or left as it was, then left by every way a user has (Tab,
// Shift+Tab, Enter, a click on another field, Alt+S, Alt+C, Ctrl+R, the
// wheel, a scroll arrow, a page change, a page change whose Save is refused
// and the value typed again once the refusal is closed by Enter). What is
// stored then equals what a mouse click on Save stores after the same
// change, and a field left as it was changes nothing. The lists that take
// no typing (Options' unit type and level, the main window's report list)
// are left by Tab and Shift+Tab (Options' as by Enter), keeping the value
// chosen.
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/core/settings.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "definitions/frm_options.h"
#include "program/frm_main.h"
#include "program/startup.h"
#include "program/tests/mainwin_fixture.h"
#include "tests/support/customer_db.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <functional>

using namespace vel;
namespace ri = realinput;

namespace {

enum class Way { Tab, ShiftTab, Enter, ClickOther, AltS, AltC, CtrlR, Wheel, WheelOverLists, ScrollArrow, PageChange,
                 RefusedPageChange };

struct WayInfo {
  Way way;
  const char* name;
};
const WayInfo kWays[] = {{Way::Tab, "Tab"},
                         {Way::ShiftTab, "Shift+Tab"},
                         {Way::Enter, "Enter"},
                         {Way::ClickOther, "a click on another field"},
                         {Way::AltS, "Alt+S"},
                         {Way::AltC, "Alt+C"},
                         {Way::CtrlR, "Ctrl+R"},
                         {Way::Wheel, "the wheel"},
                         {Way::WheelOverLists, "the wheel over the lists without the focus"},
                         {Way::ScrollArrow, "a scroll arrow"},
                         {Way::PageChange, "a page change"},
                         {Way::RefusedPageChange,
                          "a page change whose Save is refused, the refusal closed by Enter, the value typed again"}};

// A field of a certificate window, how the user gets into it, and what is
// typed into it to change it.
struct Field {
  const char* name;
  lists::Kind kind;
  const char* window;
  const char* number;  // the item opened
  const char* before;  // the control clicked before a Tab into the field ("": the field is clicked)
  const char* box;
  const char* typed;
  const char* other;   // a field of the header clicked to leave
  const char* scroll;  // the window's scroll bar ("": none)
  bool ctrlR;          // the window has Ctrl+R
  const char* refused;  // a reading a page's Save refuses as no number ("": none)
};

const Field kFields[] = {
    {"instrument reading", lists::kInstruments, "frmInstruments", "INS-2", "", "txt1_0", "6", "txtInstProc", "Scroll",
     true, "6-"},
    {"instrument user list", lists::kInstruments, "frmInstruments", "INS-2", "txtInstDep", "txtInstUser", "Ca",
     "txtInstProc", "Scroll", true, ""},
    {"gauge department list", lists::kGauges, "frmGauges", "HG3", "txtGNum", "txtGDep", "Ass", "txtGProc", "vscBox",
     true, ""},
    {"gauge GO limit", lists::kGauges, "frmGauges", "HG3", "", "txtGGoMax", "1.2", "txtGProc", "vscBox", true, ""},
    {"gauge reading", lists::kGauges, "frmGauges", "HG3", "", "txtLeadGo_0", "1.25", "txtGProc", "vscBox", true, ""},
    {"master calibration item", lists::kMasters, "frmMasters", "M-1", "txtInstNum", "txtCalItem", "Bo", "txtProc", "",
     false, ""},
    {"master reference lab", lists::kMasters, "frmMasters", "M-1", "txtCalItem", "cmbRefStd", "La", "txtProc", "",
     false, ""},
};

class LeavingAField : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    OpenCustomerDatabase();
    installWindowHooks();
    hooks::windowHooks().rr = [this](const QString& key) { studies_ << key; };
    hooks::windowHooks().graph = {};
    for (const char* sql :
         {"INSERT INTO Deps VALUES ('Assembly'), ('Quality')", "INSERT INTO Users VALUES ('Anna'), ('Bert'), ('Carl')",
          "INSERT INTO Calibration VALUES ('Angle'), ('Bore gauge'), ('Plug')",
          "INSERT INTO Standards VALUES ('Lab A'), ('NPL')", "INSERT INTO MeasurementUnits VALUES ('in'), ('mm')"})
      db().execute(QString::fromLatin1(sql));
  }

  static store::Database& db() { return *vel::state().dbData; }

  // The items as the issue's user met them, stored afresh.
  static void storeItems() {
    for (const char* sql : {"DELETE FROM Instruments", "DELETE FROM InstrumentSave", "DELETE FROM FixedGauges",
                            "DELETE FROM GaugeSave", "DELETE FROM Masters"})
      db().execute(QString::fromLatin1(sql));
    testdb::addRow(db(), "Instruments", testdb::instrument("INS-2", "Quality", "12", "01/01/2024", "FIT FOR USE", "Bert"));
    testdb::addRow(db(), "InstrumentSave",
                   {"INS-2", 1, QVariant(), 1, "01/01/2024", 5.001, 10.002, 15.001, 20.003, 25.002, 15.0018, 20.001});
    testdb::addRow(db(), "FixedGauges",
                   {"HG3", "Quality", "Bert", "Plug", "P1", "NPL", "mm", 12, "10", "1.0000", "0.9000", "1.1000",
                    "1.0000", " ", "01/01/2024", "FIT FOR USE"});
    testdb::addRow(db(), "GaugeSave", testdb::gaugeReading("HG3", 1));
    testdb::addRow(db(), "Masters", testdb::master("M-1", "Plug", "P1", "12", "01/01/2024"));
    db().execute("UPDATE Masters SET ReferenceSTD = 'NPL'");
  }

  // Everything stored of the three items.
  static QStringList stored() {
    QStringList out;
    for (const char* table : {"Instruments", "InstrumentSave", "FixedGauges", "GaugeSave", "Masters"}) {
      auto rs = db().openQuery(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
      for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) row << rs->text(i);
        out << QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
      }
    }
    return out;
  }

  template <class T = QWidget>
  static T* in(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // Opens the field's item through the certificate hook; `work` runs on the
  // window once it is in front.
  void open(const Field& f, const std::function<void(QWidget*)>& work) {
    const QString table = f.kind == lists::kInstruments ? "Instruments" : f.kind == lists::kGauges ? "FixedGauges"
                                                                                                   : "Masters";
    hooks::CertificateRequest request;
    request.kind = f.kind;
    request.rowId = db().scalar("SELECT MAX(rowid) FROM " + table).toLongLong();
    seam::pushModalHandler(QString::fromLatin1(f.window), [work](QWidget* w) {
      EXPECT_TRUE(ri::activate(w));
      work(w);
      return qobject_cast<QDialog*>(w)->result();
    });
    hooks::windowHooks().certificate(request);
    seam::clearModalHandlers();
  }

  // Into the field, as the user gets there, and the change typed.
  static void enterField(QWidget* w, const Field& f, bool change) {
    if (*f.before) {
      ri::click(in(w, f.before));
      ri::tab();
    } else {
      ri::click(in(w, f.box));
    }
    // A list entered drops: its list has the keyboard.
    auto* list = w->findChild<QComboBox*>(QString::fromLatin1(f.box));
    if (!list || !list->view()->isVisible()) {
      ASSERT_EQ(ri::focusedName(), QString::fromLatin1(f.box));
    }
    if (change) ri::type(QString::fromLatin1(f.typed));
  }

  // A dropped list is closed (Escape, the value kept) before the mouse is
  // used, as a user does: a click elsewhere only closes the list.
  static void closeDroppedList() {
    if (QApplication::activePopupWidget()) ri::escape();
  }

  // Leaves the field by the way; false when the way itself closed the
  // window (Save or Cancel).
  bool leaveBy(QWidget* w, const Field& f, Way way) {
    auto* bar = *f.scroll ? in<QScrollBar>(w, f.scroll) : nullptr;
    switch (way) {
      case Way::ClickOther:
      case Way::Wheel:
      case Way::WheelOverLists:
      case Way::ScrollArrow:
      case Way::PageChange:
      case Way::RefusedPageChange: closeDroppedList(); break;
      default: break;
    }
    switch (way) {
      case Way::Tab: ri::tab(); break;
      case Way::ShiftTab: ri::backtab(); break;
      case Way::Enter: ri::enter(); break;
      case Way::ClickOther: ri::click(in(w, f.other)); break;
      case Way::AltS: ri::key(Qt::Key_S, Qt::AltModifier); return false;
      case Way::AltC: ri::key(Qt::Key_C, Qt::AltModifier); return false;
      case Way::CtrlR:
        ri::ctrl(Qt::Key_R);
        EXPECT_EQ(studies_.size(), 1);
        studies_.clear();
        break;
      case Way::Wheel:
        ri::wheel(bar, 1);
        EXPECT_EQ(bar->value(), bar->minimum() + 1);
        break;
      case Way::WheelOverLists: wheelOverLists(w, f); break;
      case Way::ScrollArrow:
        // The down arrow at the bar's foot.
        ri::click(bar, QPoint(bar->width() / 2, bar->height() - 3));
        EXPECT_EQ(bar->value(), bar->minimum() + 1);
        break;
      case Way::PageChange:
        seam::queueAnswer(vbYes);  // the page is saved before the next is shown
        if (f.kind == lists::kGauges) {
          // A gauge is saved from a page that holds a row: back to page 1,
          // page 2 (empty) not saved.
          ri::click(in(w, "optNum_1"));
          seam::queueAnswer(vbNo);
          ri::click(in(w, "optNum_0"));
        } else {
          nextPageByTheList(w);
        }
        break;
      case Way::RefusedPageChange: refusedPageChange(w, f); break;
    }
    return true;
  }

  // The page list dropped, the next page highlighted and chosen by Enter.
  static void nextPageByTheList(QWidget* w) {
    ri::click(in(w, "cmbPage"));
    ri::key(Qt::Key_Down);
    ri::enter();
  }

  // The field given a reading the page's Save refuses, then the next page
  // chosen: "Save?" answered Yes by Enter, the refusal's OK by Enter. The
  // refusal gives the field the focus back, and the value it had is typed
  // into it again, as the refusal asks.
  static void refusedPageChange(QWidget* w, const Field& f) {
    auto* box = in<QLineEdit>(w, f.box);
    const QString value = box->text();
    ri::ctrl(Qt::Key_A);
    ri::type(QString::fromLatin1(f.refused));
    seam::clearShown();
    seam::queueAnswerByKey(vbYes, Qt::Key_Return);
    seam::queueAnswerByKey(vbOK, Qt::Key_Return);
    nextPageByTheList(w);
    ASSERT_EQ(seam::shown().size(), 2);
    EXPECT_EQ(seam::shown()[0].title, QStringLiteral("Save?"));
    EXPECT_EQ(seam::shown()[1].title, QStringLiteral("Reading Error"));
    EXPECT_EQ(in<QComboBox>(w, "cmbPage")->currentText(), QStringLiteral("P 1"));
    EXPECT_EQ(ri::focused(), box);
    ri::ctrl(Qt::Key_A);
    ri::type(value);
  }

  // A user scrolling turns the wheel a notch over each list of the window
  // the focus is not in (the page list too): none of them changes, and the
  // focus stays in the field.
  static void wheelOverLists(QWidget* w, const Field& f) {
    const QStringList names = f.kind == lists::kInstruments
                                  ? QStringList{"txtInstCalib", "cmbStatus", "txtInstDep", "txtInstUser", "cmbPage"}
                              : f.kind == lists::kGauges ? QStringList{"txtGCalib", "cmbStatus", "txtGDep", "cmbMeas"}
                                                         : QStringList{"txtCalFreq", "cmbStatus", "cmbRefStd"};
    QWidget* field = ri::focused();
    for (const QString& name : names) {
      if (name == QLatin1String(f.box)) continue;
      SCOPED_TRACE(name.toStdString());
      auto* list = in<QComboBox>(w, name.toLatin1().constData());
      const QString before = list->currentText();
      ri::wheel(list, 1);
      EXPECT_EQ(list->currentText(), before);
      EXPECT_EQ(ri::focused(), field);
    }
  }

  // The field changed or not, left by the way, then saved (a click on Save
  // unless the way saved or cancelled): what is stored.
  QStringList run(const Field& f, bool change, std::optional<Way> way) {
    storeItems();
    open(f, [&](QWidget* w) {
      enterField(w, f, change);
      if (HasFatalFailure()) return ri::click(in(w, "cmdCancel"));
      // Save and Cancel by their access keys close the window as their clicks do.
      if (!way || leaveBy(w, f, *way)) {
        closeDroppedList();
        ri::click(in(w, "cmdSave"));
      }
      EXPECT_FALSE(w->isVisible());
      if (!w->isVisible()) return;
      closeDroppedList();
      ri::click(in(w, "cmdCancel"));
    });
    return stored();
  }

  QStringList studies_;
};

// A refused page change edits the field itself: it is a way to leave a
// field changed.
bool applies(const Field& f, Way way, bool change) {
  switch (way) {
    case Way::CtrlR: return f.ctrlR;
    case Way::Wheel:
    case Way::ScrollArrow: return *f.scroll != 0;
    case Way::PageChange: return f.kind != lists::kMasters;
    case Way::RefusedPageChange: return change && *f.refused != 0;
    default: return true;
  }
}

}  // namespace

TEST_F(LeavingAField, WhatIsStoredIsWhatTheScreenShowedWhateverWayTheFieldIsLeft) {
  storeItems();
  const QStringList asStored = stored();
  for (const Field& f : kFields) {
    for (const bool change : {false, true}) {
      SCOPED_TRACE(std::string(f.name) + (change ? ", changed" : ", unchanged"));
      // A mouse click on Save, straight from the field.
      const QStringList clickedSave = run(f, change, std::nullopt);
      if (!change) EXPECT_EQ(clickedSave, asStored);
      else EXPECT_NE(clickedSave, asStored);
      for (const WayInfo& w : kWays) {
        if (!applies(f, w.way, change)) continue;
        SCOPED_TRACE(w.name);
        const QStringList after = run(f, change, w.way);
        EXPECT_EQ(after, w.way == Way::AltC ? asStored : clickedSave);
        seam::clearShown();
      }
    }
  }
}

// The lists chosen from, never typed into: a real Tab carries the text
// "\t", and leaves them as Enter does; the value chosen stays.
TEST_F(LeavingAField, ListsThatTakeNoTypingAreLeftByTabAsByEnter) {
  struct Way2 {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
  };
  const Way2 ways[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier},
                       {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
                       {"Enter", Qt::Key_Return, Qt::NoModifier}};

  // Options: Instrument Types' unit type and Passwords' level, each while
  // an entry is being added.
  struct OptionsList {
    const char* menu;
    const char* add;
    const char* list;
  };
  const OptionsList optionsLists[] = {{"optTypes", "cmdIAdd", "cmbIUnit"},
                                      {"optPasswords", "cmdPassAdd", "cmbPassLevel"}};
  for (const OptionsList& o : optionsLists) {
    for (const Way2& way : ways) {
      for (const bool change : {false, true}) {
        SCOPED_TRACE(std::string(o.list) + " " + way.name + (change ? ", changed" : ", unchanged"));
        FrmOptions options;
        ASSERT_TRUE(ri::showActive(&options, true));
        ri::click(in(&options, o.menu));
        ri::click(in(&options, o.add));
        auto* list = in<QComboBox>(&options, o.list);
        ri::click(list);
        if (list->view()->isVisible()) ri::escape();
        ASSERT_EQ(ri::focused(), list);
        if (change) ri::key(Qt::Key_Down);
        const QString chosen = list->currentText();
        ri::type("x");
        EXPECT_EQ(list->currentText(), chosen);
        ri::key(way.key, way.mods);
        EXPECT_NE(ri::focused(), list);
        EXPECT_EQ(list->currentText(), chosen);
      }
    }
  }
}

namespace {

// Options' lists chosen from (Passwords' level, Instrument Types' unit type)
// while an entry is added: the boxes typed first, the entry the list is given
// (by keys), the box the focus is left in, and what the store then holds of it.
struct OptionsEntry {
  const char* name;
  const char* menu;
  const char* add;
  const char* list;
  const char* save;
  std::vector<std::pair<const char*, const char*>> typed;
  int downs;  // Down keys on the list, from where Add leaves it
  const char* last;  // the box typed into last: it keeps the focus
  std::function<QString()> stored;
};

QString storedLevel() {
  auto db = store::Database::open(pathIn(ProgramFolder(), QString::fromLatin1(kPasswordDb)), settings::passwordDbKey());
  return db->scalar("SELECT Level FROM Passwords WHERE User = 'Ina'").toString();
}

QString storedUnit() {
  return vel::state().dbData->scalar("SELECT UnitType FROM InstrumentTypes WHERE InstrumentName = 'Mic'").toString();
}

// The entries added, taken out again for the next case.
void forgetOptionsEntries() {
  vel::state().dbData->execute("DELETE FROM InstrumentTypes WHERE InstrumentName = 'Mic'");
  store::Database::open(pathIn(ProgramFolder(), QString::fromLatin1(kPasswordDb)), settings::passwordDbKey())
      ->execute("DELETE FROM Passwords WHERE User = 'Ina'");
}

std::vector<OptionsEntry> optionsEntries() {
  return {{"Passwords' level", "optPasswords", "cmdPassAdd", "cmbPassLevel", "cmdPassSave",
           {{"txtPassName", "Ina"}, {"txtPassPassword", "pw1"}}, 0, "txtPassPassword", storedLevel},
          {"Instrument Types' unit type", "optTypes", "cmdIAdd", "cmbIUnit", "cmdISave",
           {{"txtIName", "Mic"}, {"txtIDimen", "2"}, {"txtI1", "25"}}, 1, "txtI1", storedUnit}};
}

// Into the box, as a user retypes it: the click, its text rubbed out, the text.
void retypeBox(QLineEdit* box, const char* text) {
  ri::click(box);
  ri::key(Qt::Key_End);
  for (qsizetype i = box->text().size(); i > 0; --i) ri::backspace();
  ri::type(QString::fromLatin1(text));
}

// The list dropped as a user drops it: a click, else F4.
void dropTheList(QComboBox* list) {
  ri::click(list);
  if (!list->view()->isVisible()) ri::key(Qt::Key_F4);
}

// The entry added as a user adds it: its panel, Add, the list given its
// entry by keys, the boxes typed, the focus left in the last. The list's
// text then.
QString startEntry(QWidget* options, const OptionsEntry& e) {
  auto child = [options](const char* name) { return options->findChild<QWidget*>(QString::fromLatin1(name)); };
  ri::click(child(e.menu));
  ri::click(child(e.add));
  auto* list = qobject_cast<QComboBox*>(child(e.list));
  ri::click(list);
  if (list->view()->isVisible()) ri::escape();
  for (int i = 0; i < e.downs; ++i) ri::key(Qt::Key_Down);
  for (const auto& [box, text] : e.typed) retypeBox(qobject_cast<QLineEdit*>(child(box)), text);
  EXPECT_EQ(ri::focusedName(), QString::fromLatin1(e.last));
  return list->currentText();
}

}  // namespace

// A wheel turned over the list while another box has the focus changes
// nothing: Save stores what the list showed before.
TEST_F(LeavingAField, TheWheelOverAnOptionsListWithoutTheFocusChangesNothingStored) {
  for (const OptionsEntry& e : optionsEntries()) {
    for (const int notches : {1, -1}) {
      SCOPED_TRACE(std::string(e.name) + (notches > 0 ? ", down" : ", up"));
      FrmOptions options;
      ASSERT_TRUE(ri::showActive(&options, true));
      auto* list = in<QComboBox>(&options, e.list);
      const QString shown = startEntry(&options, e);
      ASSERT_FALSE(shown.isEmpty());
      ri::wheel(list, notches);
      ri::wheel(list, notches);
      EXPECT_EQ(list->currentText(), shown);
      EXPECT_EQ(ri::focusedName(), QString::fromLatin1(e.last));
      ri::click(in(&options, e.save));
      EXPECT_EQ(e.stored(), shown);
      forgetOptionsEntries();
    }
  }
}

// With the list dropped, Save and Cancel by their access keys close it,
// keeping its value, and run, as they do in the certificate windows.
TEST_F(LeavingAField, SaveAndCancelByTheirAccessKeysWorkWhileAnOptionsListIsDropped) {
  for (const OptionsEntry& e : optionsEntries()) {
    for (const bool save : {true, false}) {
      SCOPED_TRACE(std::string(e.name) + (save ? ", Alt+S" : ", Alt+C"));
      FrmOptions options;
      ASSERT_TRUE(ri::showActive(&options, true));
      auto* list = in<QComboBox>(&options, e.list);
      const QString shown = startEntry(&options, e);
      dropTheList(list);
      ASSERT_TRUE(list->view()->isVisible());
      ri::key(save ? Qt::Key_S : Qt::Key_C, Qt::AltModifier);
      EXPECT_FALSE(list->view()->isVisible());
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      EXPECT_EQ(e.stored(), save ? shown : QString());
      EXPECT_FALSE(list->isEnabled());  // the entry is over
      forgetOptionsEntries();
    }
  }
}

// With the list dropped, Tab and Shift+Tab close it taking the entry
// highlighted, as Enter takes it, and move on as they do with the list
// closed; Save then stores the entry taken.
TEST_F(LeavingAField, TabAndShiftTabOnADroppedOptionsListTakeTheHighlightedEntryAndMoveOn) {
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
  } ways[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier}, {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
  for (const OptionsEntry& e : optionsEntries()) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(e.name) + ", " + way.name);
      FrmOptions options;
      ASSERT_TRUE(ri::showActive(&options, true));
      auto* list = in<QComboBox>(&options, e.list);
      const QString shown = startEntry(&options, e);
      dropTheList(list);
      ASSERT_TRUE(list->view()->isVisible());
      ri::key(list->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
      const QString highlighted = list->view()->currentIndex().data().toString();
      ASSERT_NE(highlighted, shown);
      ri::key(way.key, way.mods);
      EXPECT_FALSE(list->view()->isVisible());
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      EXPECT_EQ(list->currentText(), highlighted);
      QWidget* focus = ri::focused();
      EXPECT_TRUE(focus && focus != list && !list->isAncestorOf(focus)) << ri::focusedName().toStdString();
      ri::click(in(&options, e.save));
      EXPECT_EQ(e.stored(), highlighted);
      forgetOptionsEntries();
    }
  }
}

namespace {

class LeavingTheReportList : public mainwintest::MainWindow {
 protected:
  // Logged on, the window active and the Masters' reports listed; each
  // report run is noted in ran.
  QComboBox* showReportList() {
    logOnAsAdministrator();
    hooks::windowHooks().report = [this](lists::Kind, const QString& name) { ran << name; };
    EXPECT_TRUE(ri::showActive(win.get()));
    ri::click(child("cmdView_1"));
    auto* list = child<QComboBox>("cmbReps");
    EXPECT_GT(list->count(), 1);
    return list;
  }
  QStringList ran;
};

}  // namespace

// A wheel turned over the report list while it has not the focus runs no
// report and leaves it showing the report it showed.
TEST_F(LeavingTheReportList, TheWheelOverItWithoutTheFocusRunsNoReport) {
  auto* list = showReportList();
  ASSERT_FALSE(HasFailure());
  QWidget* focus = ri::focused();
  ASSERT_NE(focus, list);
  const QString shown = list->currentText();
  for (const int notches : {1, 1, -1, -1, -1}) {
    ri::wheel(list, notches);
    EXPECT_EQ(list->currentText(), shown);
    EXPECT_EQ(ri::focused(), focus);
  }
  EXPECT_EQ(ran, QStringList());
}

// With the report list dropped, Tab and Shift+Tab take the report
// highlighted, as Enter takes it (the report runs), and move on.
TEST_F(LeavingTheReportList, TabAndShiftTabOnTheDroppedListRunTheHighlightedReportAndMoveOn) {
  auto* list = showReportList();
  ASSERT_FALSE(HasFailure());
  for (const auto& [key, mods] : {std::pair{int(Qt::Key_Tab), Qt::KeyboardModifiers()},
                                  std::pair{int(Qt::Key_Backtab), Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    SCOPED_TRACE(key);
    const QString chosen = list->currentText();
    ran.clear();
    dropTheList(list);
    ASSERT_TRUE(list->view()->isVisible());
    ri::key(list->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    const QString highlighted = list->view()->currentIndex().data().toString();
    ASSERT_NE(highlighted, chosen);
    ri::key(key, mods);
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(list->currentText(), highlighted);
    EXPECT_NE(ri::focused(), list);
    EXPECT_EQ(ran, QStringList({highlighted}));
  }
}

// The main window's report list is chosen from, never typed into: Tab and
// Shift+Tab leave it, keeping the report chosen.
TEST_F(LeavingTheReportList, TabAndShiftTabLeaveItKeepingTheReportChosen) {
  logOnAsAdministrator();
  ASSERT_TRUE(ri::showActive(win.get()));
  ri::click(child("cmdView_1"));
  auto* list = child<QComboBox>("cmbReps");
  const struct {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
  } ways[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier},
              {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}};
  for (const auto& way : ways) {
    for (const bool change : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (change ? ", changed" : ", unchanged"));
      ri::click(list);
      ri::key(change ? Qt::Key_Down : Qt::Key_Escape);
      if (change) ri::enter();
      ASSERT_EQ(ri::focused(), list);
      const QString chosen = list->currentText();
      ri::type("o");
      EXPECT_EQ(list->currentText(), chosen);
      ri::key(way.key, way.mods);
      EXPECT_NE(ri::focused(), list);
      EXPECT_EQ(list->currentText(), chosen);
    }
  }
}
