// The windows of the program walked with keys held down as a user holds
// them: each button with an access key held by that key, and each command
// button without one (and every check box) held by Space and Enter with its
// focus, the repeats marked and come unmarked in turn. Each acts exactly once
// (its command is counted, not run), and no other button acts.
#include "admin/frm_admin.h"
#include "admin/frm_duplicates.h"
#include "admin/frm_recycle.h"
#include "admin/frm_update.h"
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "definitions/frm_options.h"
#include "graphs/frm_graphs.h"
#include "program/frm_login.h"
#include "program/startup.h"
#include "program/tests/mainwin_fixture.h"
#include "reports/frm_history.h"
#include "reports/frm_rep_dates.h"
#include "rr/frm_rr.h"
#include "tests/support/customer_db.h"
#include "tests/support/real_input.h"
#include "tests/support/window_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vel;
namespace ri = realinput;

namespace {

// A button of a window, its command taken off and its clicks counted.
struct Command {
  QPointer<QWidget> control;
  QKeySequence accessKey;
  bool push = false;  // Enter presses it too (a push button, a command button)
  int clicks = 0;
};

// The named buttons of the window, their commands taken off: a click is
// counted and runs nothing, so the window stays as it is for the next key.
std::vector<std::unique_ptr<Command>> commandsOf(QWidget* window) {
  std::vector<std::unique_ptr<Command>> out;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->objectName().isEmpty()) continue;
    auto c = std::make_unique<Command>();
    c->control = b;
    c->accessKey = b->shortcut();
    c->push = qobject_cast<QPushButton*>(b) != nullptr;
    for (auto signal : {&QAbstractButton::clicked, &QAbstractButton::toggled})
      QObject::disconnect(b, signal, nullptr, nullptr);
    QObject::disconnect(b, &QAbstractButton::pressed, nullptr, nullptr);
    QObject::disconnect(b, &QAbstractButton::released, nullptr, nullptr);
    QObject::connect(b, &QAbstractButton::clicked, [counted = c.get()] { ++counted->clicks; });
    out.push_back(std::move(c));
  }
  for (Button* b : window->findChildren<Button*>()) {
    if (b->objectName().isEmpty()) continue;
    auto c = std::make_unique<Command>();
    c->control = b;
    if (auto* key = b->findChild<QShortcut*>(); key && key->isEnabled()) c->accessKey = key->key();
    c->push = true;
    QObject::disconnect(b, &Button::Click, nullptr, nullptr);
    QObject::connect(b, &Button::Click, [counted = c.get()] { ++counted->clicks; });
    out.push_back(std::move(c));
  }
  return out;
}

// Whether a user can reach the control now.
bool reachable(const Command& c, const QWidget* window) {
  return c.control && c.control->window() == window && c.control->isVisible() && c.control->isEnabled();
}

// Holds the key and checks that `c` alone was clicked, once (`atMost`:
// once at most, for Enter, which not every button takes).
void holdOn(QWidget* window, std::vector<std::unique_ptr<Command>>& all, Command& c, int key,
                   Qt::KeyboardModifiers mods, bool atMost) {
  for (auto& other : all) other->clicks = 0;
  if (!window->isActiveWindow()) {
    ASSERT_TRUE(ri::activate(window));
  }
  ri::hold(key, mods, ri::Repeats::Mixed);
  if (atMost) {
    EXPECT_LE(c.clicks, 1);
  } else {
    EXPECT_EQ(c.clicks, 1);
  }
  for (auto& other : all) {
    if (other.get() == &c) continue;
    EXPECT_EQ(other->clicks, 0) << "clicked as well: " << other->control->objectName().toStdString();
  }
}

// Walks the window's buttons a user can reach.
int walk(QWidget* window) {
  auto all = commandsOf(window);
  int walked = 0;
  for (auto& c : all) {
    if (!reachable(*c, window)) continue;
    SCOPED_TRACE(window->objectName().toStdString() + " " + c->control->objectName().toStdString());
    ++walked;
    if (!c->accessKey.isEmpty()) {
      // A key two controls share is no access key of either.
      int sharing = 0;
      for (auto& other : all) sharing += reachable(*other, window) && other->accessKey == c->accessKey;
      if (sharing == 1) {
        SCOPED_TRACE("its access key " + c->accessKey.toString().toStdString());
        const QKeyCombination combination = c->accessKey[0];
        holdOn(window, all, *c, combination.key(), combination.keyboardModifiers(), false);
        continue;
      }
    }
    if (!(c->control->focusPolicy() & Qt::TabFocus)) continue;
    c->control->setFocus(Qt::TabFocusReason);
    {
      SCOPED_TRACE("Space");
      holdOn(window, all, *c, Qt::Key_Space, Qt::NoModifier, false);
    }
    if (c->push && reachable(*c, window)) {
      SCOPED_TRACE("Enter");
      c->control->setFocus(Qt::TabFocusReason);
      holdOn(window, all, *c, Qt::Key_Return, Qt::NoModifier, true);
    }
  }
  return walked;
}

// Brings the window to the front, runs `first` (what a user does there
// before) and walks it: more than `fewest` buttons.
void showAndWalk(QWidget& window, const std::string& what, int fewest, const std::function<void()>& first = {}) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(ri::showActive(&window, true));
  if (first) first();
  EXPECT_GT(walk(&window), fewest);
}

class HeldKeysEverywhere : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    OpenCustomerDatabase();
    installWindowHooks();
    hooks::windowHooks().rr = {};
    hooks::windowHooks().graph = {};
    store::Database& db = *vel::state().dbData;
    for (const char* sql :
         {"INSERT INTO Deps VALUES ('Assembly'), ('Quality')", "INSERT INTO Users VALUES ('Anna'), ('Bert')",
          "INSERT INTO Calibration VALUES ('Plug')", "INSERT INTO Standards VALUES ('NPL')",
          "INSERT INTO MeasurementUnits VALUES ('mm')"})
      db.execute(QString::fromLatin1(sql));
    storeItems();
  }

  // The items, stored afresh.
  static void storeItems() {
    store::Database& db = *vel::state().dbData;
    for (const char* sql : {"DELETE FROM Instruments", "DELETE FROM InstrumentSave", "DELETE FROM FixedGauges",
                            "DELETE FROM GaugeSave", "DELETE FROM Masters"})
      db.execute(QString::fromLatin1(sql));
    testdb::addRow(db, "Instruments",
                   testdb::instrument("INS-2", "Quality", "12", "01/01/2024", "FIT FOR USE", "Bert"));
    testdb::addRow(db, "InstrumentSave",
                   {"INS-2", 1, QVariant(), 1, "01/01/2024", 5.001, 10.002, 15.001, 20.003, 25.002, 15.0018, 20.001});
    testdb::addRow(db, "FixedGauges",
                   {"HG3", "Quality", "Bert", "Plug", "P1", "NPL", "mm", 12, "10", "1.0000", "0.9000", "1.1000",
                    "1.0000", " ", "01/01/2024", "FIT FOR USE"});
    testdb::addRow(db, "Masters", testdb::master("M-1", "Plug", "P1", "12", "01/01/2024"));
  }

  // Opens the last item of the table in its certificate window and runs
  // `work` on the window once it is in front; a window `work` left open is
  // cancelled.
  static void openCertificate(lists::Kind kind, const char* windowName, const char* table,
                              const std::function<void(QWidget*)>& work) {
    hooks::CertificateRequest request;
    request.kind = kind;
    request.rowId = vel::state().dbData->scalar(QStringLiteral("SELECT MAX(rowid) FROM %1").arg(table)).toLongLong();
    seam::pushModalHandler(QString::fromLatin1(windowName), [&work](QWidget* w) {
      EXPECT_TRUE(ri::activate(w));
      work(w);
      if (!w->isVisible()) return qobject_cast<QDialog*>(w)->result();
      if (QApplication::activePopupWidget()) ri::escape();
      ri::click(w->findChild<QWidget*>(QStringLiteral("cmdCancel")));
      return qobject_cast<QDialog*>(w)->result();
    });
    hooks::windowHooks().certificate(request);
    seam::clearModalHandlers();
  }
  // Opens an item in its certificate window and walks it.
  static void walkCertificate(lists::Kind kind, const char* windowName, const char* table) {
    int walked = 0;
    openCertificate(kind, windowName, table, [&walked](QWidget* w) {
      walked = walk(w);
      qobject_cast<QDialog*>(w)->done(0);
    });
    EXPECT_GT(walked, 3) << windowName;
  }

  // Everything stored of the items.
  static QStringList stored() {
    QStringList out;
    for (const char* table : {"Instruments", "InstrumentSave", "FixedGauges", "GaugeSave", "Masters"}) {
      auto rs = vel::state().dbData->openQuery(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
      for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) row << rs->text(i);
        out << QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
      }
    }
    return out;
  }
};

TEST_F(HeldKeysEverywhere, EachButtonOfEveryWindowActsOnceForAKeyHeldOnIt) {
  {
    FrmOptions w;
    showAndWalk(w, "the definitions window", 5);
  }
  // Each other panel of the definitions window, switched to by its menu
  // button in a window of its own (the walk takes the commands off).
  for (const char* menu : {"optStandards", "optFormats", "optUnits", "optTypes", "optPasswords"}) {
    FrmOptions w;
    showAndWalk(w, std::string("the definitions window's panel ") + menu, 5,
                [&w, menu] {
                  auto* button = w.findChild<QAbstractButton*>(QString::fromLatin1(menu));
                  ri::click(button);
                  EXPECT_TRUE(button->isChecked()) << "the panel was not switched to";
                });
  }
  {
    FrmAdmin w;
    w.tmrLoad_Timer();
    showAndWalk(w, "the administration window", 5);
  }
  {
    FrmRepDates w;
    showAndWalk(w, "the report dates window", 0);
  }
  {
    graph::FrmGraphs w;
    showAndWalk(w, "the graphs window", 1);
  }
  {
    FrmUpdate w;
    showAndWalk(w, "the bulk rename window", 3);
  }
  {
    FrmDuplicates w;
    ASSERT_FALSE(w.loadFailed());
    showAndWalk(w, "the duplicate readings window", 1);
  }
  {
    FrmRecycle w(lists::kInstruments);
    showAndWalk(w, "the recycle window", 0, [&w] { w.loadList(); });
  }
  walkCertificate(lists::kMasters, "frmMasters", "Masters");
  walkCertificate(lists::kGauges, "frmGauges", "FixedGauges");
  walkCertificate(lists::kInstruments, "frmInstruments", "Instruments");
  {
    SCOPED_TRACE("the R&R window");
    installWindowHooks();
    int walked = 0;
    seam::pushModalHandler(QStringLiteral("frmRR"), [&walked](QWidget* w) {
      auto* rr = qobject_cast<FrmRR*>(w);
      if (rr->tmrLoad->isActive()) rr->tmrLoad_Timer();
      for (int i = 0; i < 3; ++i) rr->tmrOpt_Timer(i);
      EXPECT_TRUE(ri::activate(w));
      walked = walk(w);
      rr->done(0);
      return 0;
    });
    hooks::windowHooks().rr(QStringLiteral("INS-2"));
    seam::clearModalHandlers();
    EXPECT_GT(walked, 3);
  }
  {
    SCOPED_TRACE("the history window");
    int walked = 0;
    seam::queueAnswer(vbNo);  // "Print Not Used?", asked as the window loads
    seam::pushModalHandler(QStringLiteral("frmHistory"), [&walked](QWidget* w) {
      auto* history = qobject_cast<FrmHistory*>(w);
      history->tmrLoad_Timer();
      EXPECT_TRUE(ri::activate(w));
      walked = walk(w);
      history->done(0);
      return 0;
    });
    hooks::windowHooks().history();
    seam::clearModalHandlers();
    EXPECT_GT(walked, 0);
  }
}

}  // namespace

// Keys held in the certificate windows, the repeats marked or unmarked: Enter
// held in a box moves the focus on once (the window neither saves nor closes),
// and an Alt+letter that is no access key of the window types nothing. What
// Save stores then is what it stores with no key held.
TEST_F(HeldKeysEverywhere, KeysHeldInTheCertificateWindowsActOnce) {
  constexpr int kSecond = 25;  // the repeats of a key held a second
  const struct {
    const char* name;
    lists::Kind kind;
    const char* window;
    const char* table;
    const char* box;    // clicked, and the typing done in it
    const char* typed;  // "": nothing typed
    bool movesOn;       // the focus moves on from the box
    std::function<void()> keys;
  } cases[] = {
      {"Enter held in the master's number box", lists::kMasters, "frmMasters", "Masters", "txtInstNum", "", true,
       [] { ri::hold(Qt::Key_Return, Qt::NoModifier, ri::Repeats::Marked, kSecond); }},
      {"Enter held in the master's number box, unmarked", lists::kMasters, "frmMasters", "Masters", "txtInstNum", "",
       true,
       [] { ri::hold(Qt::Key_Return, Qt::NoModifier, ri::Repeats::Unmarked, kSecond); }},
      {"Enter held in the instrument's procedure", lists::kInstruments, "frmInstruments", "Instruments",
       "txtInstProc", "PX", true, [] { ri::hold(Qt::Key_Return, Qt::NoModifier, ri::Repeats::Marked, kSecond); }},
      {"Enter held in the instrument's procedure, unmarked", lists::kInstruments, "frmInstruments", "Instruments",
       "txtInstProc", "PX", true, [] { ri::hold(Qt::Key_Return, Qt::NoModifier, ri::Repeats::Unmarked, kSecond); }},
      {"Alt+P then Alt+X, then Alt+P held, in the master's number box", lists::kMasters, "frmMasters", "Masters",
       "txtInstNum", "", false,
       [] {
         ri::key(Qt::Key_P, Qt::AltModifier);
         ri::key(Qt::Key_X, Qt::AltModifier);
         ri::hold(Qt::Key_P, Qt::AltModifier, ri::Repeats::Mixed);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeItems();
    const QStringList before = stored();
    // What a click on Save stores after the same typing, no key held.
    openCertificate(c.kind, c.window, c.table, [&c](QWidget* w) {
      ri::click(w->findChild<QWidget*>(QString::fromLatin1(c.box)));
      ri::type(QString::fromLatin1(c.typed));
      ri::click(w->findChild<QWidget*>(QStringLiteral("cmdSave")));
    });
    const QStringList bySave = stored();
    if (*c.typed) {
      EXPECT_NE(bySave, before);
    }
    storeItems();
    ASSERT_EQ(stored(), before);
    openCertificate(c.kind, c.window, c.table, [&c, &before](QWidget* w) {
      ri::click(w->findChild<QWidget*>(QString::fromLatin1(c.box)));
      ri::type(QString::fromLatin1(c.typed));
      QWidget* box = ri::focused();
      c.keys();
      EXPECT_TRUE(w->isVisible()) << "the held key closed the window";
      if (!w->isVisible()) return;
      if (c.movesOn) {
        EXPECT_NE(ri::focused(), box);
      } else {
        EXPECT_EQ(ri::focused(), box);
      }
      EXPECT_EQ(stored(), before) << "the held key saved";
      // A list the focus moved into drops; it is closed (its value kept) as a
      // user does before using the mouse.
      if (QApplication::activePopupWidget()) ri::escape();
      ri::click(w->findChild<QWidget*>(QStringLiteral("cmdSave")));
    });
    EXPECT_EQ(stored(), bySave);
  }
}

// The main window, logged on as the administrator, walked as the others are;
// then the log-on window over it.
class HeldKeysInTheMainWindow : public mainwintest::MainWindow {};

TEST_F(HeldKeysInTheMainWindow, EachButtonActsOnceForAKeyHeldOnIt) {
  logOnAsAdministrator();
  ASSERT_TRUE(ri::showActive(win.get()));
  EXPECT_GT(walk(win.get()), 5);
  FrmLogin logOn(win.get());
  showAndWalk(logOn, "the log-on window", 1);
}
