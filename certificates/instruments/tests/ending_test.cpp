// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while
// the instrument window asks a question or simply stands open: nobody
// answered, so nothing asked about is done, nothing typed and not saved is
// written, the window closes as its Cancel does and the program ends as
// Quit does.
#include "app/core/program_state.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/tests/certificate_ending.h"
#include "certificates/instruments/frm_instruments.h"
#include "certificates/instruments/instrument_window.h"
#include "certificates/instruments/tests/instrument_db.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

using namespace vel;

class InstrumentEnding : public insttest::InstrumentDb {
 protected:
  void SetUp() override {
    InstrumentDb::SetUp();
    if (HasFatalFailure()) return;
    db->execute(QStringLiteral("INSERT INTO InstrumentTypes VALUES ('Caliper', '1', 'mm', '0', '150', '10', '20', "
                               "'30', '40', '50')"));
    db->execute(QStringLiteral("INSERT INTO DataFormats VALUES ('0.01', 'A', '0.1', '0.2')"));
    db->execute(QStringLiteral("INSERT INTO Standards VALUES ('ISO 1')"));
    db->execute(QStringLiteral("INSERT INTO Deps VALUES ('Stores')"));
    db->execute(QStringLiteral("INSERT INTO Instruments VALUES ('Caliper', 'A1', '0.01', 'Acme', 'P-1', 'Stores', "
                               "'Ann', 'ISO 1', '12', 'stored memo', '01/01/2024', 'FIT FOR USE')"));
    db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two, "
                               "Three, Four, Five, Mean, Range) VALUES ('A1', 1, 'Name', 1, '05/03/2024', 1.5, 0, 0, "
                               "0, 0, 0.3, 1.5)"));
    vel::state().sUserLevel = QStringLiteral("Administrator");
    request.kind = lists::kInstruments;
  }

  void editA1() {
    request.rowId = db->scalar(QStringLiteral("SELECT rowid FROM Instruments WHERE InstrumentNum = 'A1'")).toLongLong();
  }
  template <class T = QLineEdit>
  static T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // The page combo's choice of page 2, as the user's pick in its list
  // reports it.
  static void choosePageTwo(QWidget* w) {
    auto* page = child<QComboBox>(w, "cmbPage");
    page->setCurrentIndex(1);
    emit page->activated(1);
  }
  QByteArray dbFile() const { return testenv::readFile(db->path()); }
  // Every stored field of the instruments and their reading rows.
  QStringList stored() const {
    QStringList out;
    for (const char* sql : {"SELECT * FROM Instruments ORDER BY rowid", "SELECT * FROM InstrumentSave ORDER BY rowid"}) {
      auto rs = db->openQuery(QString::fromLatin1(sql));
      for (; !rs->eof(); rs->moveNext())
        for (int i = 0; i < rs->fieldCount(); ++i) out << rs->text(i);
    }
    return out;
  }

  hooks::CertificateRequest request;
};

// Each question the window asks before it stores, clears or deletes
// something, in the real box, with a reading typed and not saved: when the
// system ends the program while it shows, the page is not stored, the grid
// not cleared, the department not deleted, the reading not written; the
// window closes as Cancel closes it (its opener sees a cancelled edit) and
// the database file is byte for byte as before the window opened.
TEST_F(InstrumentEnding, AQuestionAskedWhenTheSystemEndsTheProgramStoresClearsAndDeletesNothing) {
  editA1();
  const struct {
    const char* name;
    std::function<void(QWidget*)> ask;
    const char* prompt;
  } cases[] = {
      {"page change", choosePageTwo, "Do you want to save this page before\nmoving to another page?"},
      {"clear the grid", [](QWidget* w) { child<Button>(w, "cmdClear")->click(); },
       "Are you sure you want to clear the grid?"},
      {"department delete", [](QWidget* w) { child<Button>(w, "cmdDelDep")->click(); },
       "Are you sure you want to delete the\r\ndepartment 'Stores' ?"},
  };
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(signal));
      const QByteArray before = dbFile();
      const int quitsBefore = ending.quits();
      QString asked;
      QString dateShown;
      QStringList departments;
      seam::pushModalHandler(QStringLiteral("frmInstruments"), [&](QWidget* w) {
        EXPECT_TRUE(realinput::activate(w));
        certtest::retypeBox(child(w, "txt2_0"), QStringLiteral("4"));
        asked = testenv::endWhileAsked(signal, [&] { c.ask(w); });
        dateShown = child(w, "txtDate_0")->text();
        auto* dep = child<QComboBox>(w, "txtInstDep");
        for (int i = 0; i < dep->count(); ++i) departments << dep->itemText(i);
        return 0;
      });
      const hooks::CertificateResult result = inst::showInstrumentWindow(request);
      seam::clearModalHandlers();
      EXPECT_EQ(asked, QString::fromLatin1(c.prompt));
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_TRUE(result.cancelled);
      EXPECT_EQ(dbFile(), before);
      EXPECT_EQ(departments, QStringList{"Stores"});
      // The page stays on screen as it was (a page change moves on without
      // storing it; nothing is cleared).
      if (std::string(c.name) != "page change") {
        EXPECT_EQ(dateShown, QStringLiteral("05/03/2024"));
      }
    }
  }
}

// The window stands open with work typed and not saved when the system ends
// the program: its loop ends, it closes as Cancel does and its opener sees a
// cancelled edit. An instrument opened for editing keeps its stored reading
// and memo (the reading and the memo typed are not written: byte for byte
// as before); a new one whose page a page change stored is taken back
// whole, as Cancel takes it back (no reading row left without its
// instrument to block the number).
TEST_F(InstrumentEnding, TheWindowOpenWhenTheSystemEndsTheProgramClosesAndWritesNothingUnsaved) {
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const bool adding : {false, true}) {
      SCOPED_TRACE(std::string(adding ? "adding " : "editing ") + std::to_string(signal));
      request.rowId = 0;
      if (!adding) editA1();
      const QByteArray before = dbFile();
      const QStringList storedBefore = stored();
      auto window = std::make_unique<FrmInstruments>(request);
      ASSERT_TRUE(realinput::showActive(window.get(), true));
      if (adding) {
        realinput::click(child(window.get(), "txtInstNum"));
        realinput::type(QStringLiteral("N1"));  // left by the click below
        certtest::retypeBox(child(window.get(), "txtDate_0"), QStringLiteral("05/03/2024"));
        certtest::retypeBox(child(window.get(), "txt1_0"), QStringLiteral("4"));
        seam::queueAnswer(vbYes);
        choosePageTwo(window.get());
        ASSERT_EQ(rows(QStringLiteral("N1"), 1), 1);  // the page change stored page 1
      } else {
        certtest::typeValueAndMemo(*window, "txt2_0", QStringLiteral("4"));
      }
      certtest::expectEndWhileOpenClosesAsCancel(signal, *window, ending);
      EXPECT_EQ(stored(), storedBefore);
      if (!adding) {
        EXPECT_EQ(dbFile(), before);
      }
      window.reset();
    }
  }
}

// The system ends the program as the window reads its lists (the signal
// comes while no event loop runs, as it does during a long read): whichever
// table is read first (the statuses, the types, formats and standards, or
// the department, user and make tables), the reading stops there and the
// window's other lists are not read either; no list shows a part of its
// table, and the program ends as Quit does.
TEST_F(InstrumentEnding, TheSystemEndingTheProgramStopsTheListsBeingRead) {
  editA1();
  const int fixed = int(certs::standardStatuses().size());
  certtest::expectListReadsStopAtTheEnding(
      *db, {"InstrumentTypes", "DataFormats", "Standards", "Deps", "Users", "InstrumentMake", "Status"},
      {{"types, formats and standards",
        {"INSERT INTO InstrumentTypes (InstrumentName) VALUES ('Caliper'), ('Gauge')",
         "INSERT INTO DataFormats (FormatDescription) VALUES ('A')", "INSERT INTO Standards VALUES ('ISO 1')"},
        {fixed, 0, 0, 0, 0, 0, 0},
        {fixed, 2, 1, 1, 0, 0, 0}},
       {"the item lists' tables only",
        {"INSERT INTO Deps VALUES ('Stores')", "INSERT INTO Users VALUES ('Ann'), ('Bob')",
         "INSERT INTO InstrumentMake VALUES ('Acme')"},
        {fixed, 0, 0, 0, 0, 0, 0},
        {fixed, 0, 0, 0, 1, 2, 1}},
       {"the status table only",
        {"INSERT INTO Status VALUES ('IN STORE')"},
        {fixed, 0, 0, 0, 0, 0, 0},  // the fixed statuses it had
        {fixed + 1, 0, 0, 0, 0, 0, 0}}},
      [this] {
        FrmInstruments w(request);
        return certtest::listCounts(&w, {"cmbStatus", "txtInstType", "txtInstFormat", "txtInstStandard", "txtInstDep",
                                         "txtInstUser", "txtInstMake"});
      });
}

}  // namespace
