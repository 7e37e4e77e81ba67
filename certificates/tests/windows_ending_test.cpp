// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while
// the gauge or master window asks a question or simply stands open: nobody
// answered, so nothing asked about is done, nothing typed and not saved is
// written, the window closes as its Cancel does and the program ends as
// Quit does.
#include "app/core/program_state.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "certificates/common/tests/certificate_window_fixture.h"
#include "certificates/gauges/frm_gauges.h"
#include "certificates/gauges/gauge_window.h"
#include "certificates/masters/frm_masters.h"
#include "certificates/masters/master_window.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <functional>
#include <memory>

using namespace vel;

namespace {

class WindowsEnding : public certtest::Certificates {
 protected:
  void SetUp() override {
    Certificates::SetUp();
    addGauge("G1", "stored memo");
    addRow("G1", 1, "01/01/2021");
    db().execute("INSERT INTO Masters (InstrumentNumber, CalibrationItem, ReferenceSTD, Procedure, MeasurementUnit, "
                 "MeasurementWidthMin, MeasurementWidthMax, CalibrationFrequency, LastTest, Status, MasterMemo) "
                 "VALUES ('M1', 'Block', 'Lab', 'C1', 'mm', '1', '2', '12', '01/02/2020', 'FIT FOR USE', "
                 "'stored memo')");
    db().execute("INSERT INTO Deps VALUES ('Dep')");
    db().execute("INSERT INTO Calibration VALUES ('Block')");
  }
  QByteArray dbFile() const { return testenv::readFile(path_); }
  // Every stored field of the items and their reading rows.
  QStringList stored() {
    QStringList out;
    for (const char* table : {"Masters", "FixedGauges", "GaugeSave", "Deps", "Calibration"})
      out << rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    return out;
  }
  template <class T = QLineEdit>
  static T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
};

// Each question the two windows ask before they store or delete something,
// in the real box, with a value typed and not saved: when the system ends
// the program while it shows, the page is not stored, the list's entry not
// deleted; the window closes as Cancel closes it (its opener sees a
// cancelled edit) and the database file is byte for byte as before.
TEST_F(WindowsEnding, AQuestionAskedWhenTheSystemEndsTheProgramStoresAndDeletesNothing) {
  const struct {
    const char* name;
    bool gauge;
    const char* typed;  // the box a value is typed into first
    std::function<void(QWidget*)> ask;
    const char* prompt;
  } cases[] = {
      {"gauge page change", true, "txtLeadGo_0",
       [](QWidget* w) { child<QAbstractButton>(w, "optNum_1")->click(); },
       "Do you wish to save the values of this page before moving on to page 2 ?"},
      {"gauge department delete", true, "txtLeadGo_0", [](QWidget* w) { child<Button>(w, "cmdDelDep")->click(); },
       "Are you sure you want to delete the\r\ndepartment 'Dep' ?"},
      {"master calibration item delete", false, "txtProc",
       [](QWidget* w) { child<Button>(w, "cmdDelCalItem")->click(); },
       "Are you sure you want to delete the\r\ncalibration item 'Block' ?"},
  };
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(signal));
      if (c.gauge) editGauge("G1");
      else editMaster("M1");
      const QByteArray before = dbFile();
      const int quitsBefore = ending.quits();
      QString asked;
      seam::pushModalHandler(c.gauge ? "frmGauges" : "frmMasters", [&](QWidget* w) {
        EXPECT_TRUE(realinput::activate(w));
        retype(child(w, c.typed), QStringLiteral("7"));
        asked = testenv::endWhileAsked(signal, [&] { c.ask(w); });
        return 0;
      });
      const hooks::CertificateResult result =
          c.gauge ? gauges::showGaugeWindow(request) : masters::showMasterWindow(request);
      seam::clearModalHandlers();
      EXPECT_EQ(asked, QString::fromLatin1(c.prompt));
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_TRUE(result.cancelled);
      EXPECT_EQ(dbFile(), before);
    }
  }
}

// The window stands open with work typed and not saved when the system ends
// the program: its loop ends, it closes as Cancel does and its opener sees a
// cancelled edit. An item opened for editing keeps what is stored (the
// value and the memo typed are not written: byte for byte as before); a new
// gauge whose page a page change stored is taken back whole, as Cancel
// takes it back; a new master is not stored.
TEST_F(WindowsEnding, TheWindowOpenWhenTheSystemEndsTheProgramClosesAndWritesNothingUnsaved) {
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const bool gauge : {true, false}) {
      for (const bool adding : {false, true}) {
        SCOPED_TRACE(std::string(gauge ? "gauge " : "master ") + (adding ? "adding " : "editing ") +
                     std::to_string(signal));
        request = {};
        if (!adding && gauge) editGauge("G1");
        if (!adding && !gauge) editMaster("M1");
        if (adding) request.kind = gauge ? lists::kGauges : lists::kMasters;
        const QByteArray before = dbFile();
        const QStringList storedBefore = stored();
        std::unique_ptr<CertificateDialog> window;
        if (gauge) window = std::make_unique<FrmGauges>(request);
        else window = std::make_unique<FrmMasters>(request);
        ASSERT_TRUE(realinput::showActive(window.get(), true));
        if (adding && gauge) {
          // A new gauge opens in its first date cell, which takes a date
          // before the focus leaves it.
          retype(child(window.get(), "txtDate_0"), QStringLiteral("01/02/2024"));
          retype(child(window.get(), "txtLeadGo_0"), QStringLiteral("7"));
          retype(child(window.get(), "txtGNum"), QStringLiteral("N1"));
          seam::queueAnswer(vbYes);
          child<QAbstractButton>(window.get(), "optNum_1")->click();
          ASSERT_EQ(rows("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'N1'"), QStringList{"1"});
        }
        if (adding && !gauge) {
          retype(child(window.get(), "txtProc"), QStringLiteral("C-9"));
          realinput::click(child(window.get(), "txtInstNum"));
          realinput::type(QStringLiteral("N1"));
        }
        if (!adding) {
          certtest::typeValueAndMemo(*window, gauge ? "txtLeadGo_0" : "txtProc", QStringLiteral("7"));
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
}

}  // namespace
