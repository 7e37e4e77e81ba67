// Two stations on one data folder, seen from this one: another station's
// lock at log-on and while a list is read, a journal left by a crash in a
// folder that cannot be written, and a share that can only be read.
#include "program/tests/mainwin_fixture.h"

#include "tests/support/real_input.h"
#include "tests/support/shared_folder.h"
#include "app/core/program_state.h"
#include "app/store/station_lock.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/seams/window_hooks.h"

#include <QComboBox>
#include <QFile>

using namespace mainwintest;

namespace {

class SharedFolder : public mainwintest::MainWindow {
 protected:
  void SetUp() override {
    mainwintest::MainWindow::SetUp();
    addRows(customerDbPath(), "Masters", {master("M-1", "12", "CALIBRATED")});
    addRows(customerDbPath(), "FixedGauges", {gauge("G-1", 12), gauge("G-2", 12)});
  }
  // Every box shown, as "title: prompt".
  static QStringList shownBoxes() {
    QStringList out;
    for (const auto& m : vel::seam::shown()) out << m.title + ": " + m.prompt;
    return out;
  }
  // Logs on while another station holds the database: Retry, then Cancel,
  // at the "Database Locked" box, each box beginning with `start`; the
  // lists then say they were not read.
  void logOnRetryThenCancel(const QString& start) {
    vel::seam::queueAnswer(vel::vbRetry);
    vel::seam::queueAnswer(vel::vbCancel);
    logOnAsAdministrator();
    const auto& shown = vel::seam::shown();
    ASSERT_EQ(shown.size(), 2) << shownBoxes().join('\n').toStdString();
    for (const auto& m : shown) {
      EXPECT_EQ(m.title, "Database Locked");
      EXPECT_EQ(m.style, vel::vbRetryCancel | vel::vbExclamation);
      EXPECT_TRUE(m.prompt.startsWith(start)) << m.prompt.toStdString();
    }
    EXPECT_FALSE(vel::state().dbData);
    EXPECT_EQ(label("lblView"), " List of Masters - could not be read");
  }
  // Once the other station has let go, the next list shown opens the
  // database, without a box.
  void nextListOpensTheDatabase() {
    vel::seam::clearShown();
    realinput::click(child("cmdItems_1"));
    EXPECT_TRUE(vel::seam::shown().isEmpty()) << shownBoxes().join('\n').toStdString();
    ASSERT_TRUE(vel::state().dbData);
    EXPECT_EQ(label("lblView"), " List of Gauges - 2");
  }
  const testdb::ShortLockWait wait{20};
  bool addFoundTheDatabase = false;
};

// Log on while another station holds a lock on the customer database: the
// lock is named (not a bad file), Retry waits again, and after Cancel the
// lists say they were not read, with no box of their own. The next list
// shown opens the database once the lock is gone.
TEST_F(SharedFolder, ALockAtLogOnIsNamedAndTheNextListOpensTheDatabase) {
  auto lock = std::make_unique<testdb::HeldLock>(customerDbPath());
  logOnRetryThenCancel("3005\n'" + customerDbPath() + "' is locked by another station");
  for (const auto& m : vel::seam::shown())
    EXPECT_TRUE(m.prompt.contains("waited 0.02 s")) << m.prompt.toStdString();
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(label("lblReps"), " Report on Masters - could not be read");
  EXPECT_EQ(column(list(), 0), QStringList{""});

  lock.reset();
  nextListOpensTheDatabase();
  EXPECT_EQ(column(list(), 0), QStringList({"G-1", "G-2"}));
}

// Log on while the station lock cannot be taken (its file cannot be used):
// one box names it, and the lists say they were not read. Once the file is
// mended, the next list shown opens the database, with no Log On between.
TEST_F(SharedFolder, AStationLockRefusedAtLogOnIsTriedAgainByTheNextList) {
  const QString lock = store::StationLock::lockFile(customerDbPath());
  QFile::remove(lock);
  ASSERT_TRUE(QFile::link(customerDbPath() + "-gone/stations", lock));  // into a folder that is not there
  vel::seam::queueAnswer(vel::vbOK);
  logOnAsAdministrator();
  ASSERT_EQ(vel::seam::shown().size(), 1) << shownBoxes().join('\n').toStdString();
  EXPECT_TRUE(vel::seam::last().prompt.contains("Could not open '" + customerDbPath() + "': this station cannot take its share of the station lock"))
      << vel::seam::last().prompt.toStdString();
  EXPECT_FALSE(vel::state().dbData);
  EXPECT_EQ(label("lblView"), " List of Masters - could not be read");

  ASSERT_TRUE(QFile::remove(lock));
  nextListOpensTheDatabase();
}

// Log on while another station's Compact, Repair or From is putting a new
// file in place of the customer database: the box names it and offers Retry,
// and after Cancel the next list shown opens the new file.
TEST_F(SharedFolder, ALogOnThatMeetsAFileSwapOffersRetryAndTheNextListOpensTheNewFile) {
  auto swap = store::StationLock::whole(customerDbPath());
  ASSERT_TRUE(swap);
  logOnRetryThenCancel("3045\nCould not open '" + customerDbPath() +
                       "': another station is putting a new file in its place");
  swap.reset();
  nextListOpensTheDatabase();
}

// After Cancel at the lock box at log-on, Add, Arc 99 and the floppy button
// ("Update Data from Disk") open the database again as the next list does:
// while the lock holds, one "Database Locked" box that names the file, never
// "91 Object variable ..."; once it is gone, the command works on the
// database opened.
TEST_F(SharedFolder, CommandsLeftWithoutTheDatabaseByALockOpenItAgain) {
  vel::hooks::windowHooks().certificate = [this](const vel::hooks::CertificateRequest&) {
    addFoundTheDatabase = vel::state().dbData != nullptr;
    return vel::hooks::CertificateResult{};
  };
  auto lock = std::make_unique<testdb::HeldLock>(customerDbPath());
  const QString locked = "3005\n'" + customerDbPath() + "' is locked by another station";
  logOnRetryThenCancel(locked);
  for (const char* name : {"cmdEdit_0", "cmdArcMas", "cmdUpdate"}) {
    SCOPED_TRACE(name);
    vel::seam::clearShown();
    vel::seam::queueAnswer(vel::vbCancel);
    realinput::click(child(QLatin1String(name)));
    const auto& shown = vel::seam::shown();
    ASSERT_EQ(shown.size(), 1) << shownBoxes().join('\n').toStdString();
    EXPECT_EQ(shown[0].title, "Database Locked");
    EXPECT_EQ(shown[0].style, vel::vbRetryCancel | vel::vbExclamation);
    EXPECT_TRUE(shown[0].prompt.startsWith(locked)) << shown[0].prompt.toStdString();
    EXPECT_FALSE(vel::state().dbData);
  }
  EXPECT_FALSE(addFoundTheDatabase);

  lock.reset();
  vel::seam::clearShown();
  realinput::click(child("cmdEdit_0"));
  EXPECT_TRUE(vel::seam::shown().isEmpty()) << shownBoxes().join('\n').toStdString();
  EXPECT_TRUE(addFoundTheDatabase);
}

// A list read while another station holds a lock: one box that names the
// lock, Retry reads again, and Cancel keeps the list shown before with its
// tab and report entries, never an empty list that looks real. The same
// holds for the list read again after a save.
TEST_F(SharedFolder, AListThatCannotBeReadKeepsWhatItShowed) {
  logOnAsAdministrator();
  ASSERT_EQ(label("lblView"), " List of Masters - 1");
  auto lock = std::make_unique<testdb::HeldLock>(customerDbPath());

  vel::seam::queueAnswer(vel::vbRetry);
  vel::seam::queueAnswer(vel::vbCancel);
  realinput::click(child("cmdItems_1"));
  const auto& shown = vel::seam::shown();
  ASSERT_EQ(shown.size(), 2) << shownBoxes().join('\n').toStdString();
  for (const auto& m : shown) {
    EXPECT_EQ(m.title, "Data Show Error");
    EXPECT_EQ(m.style, vel::vbRetryCancel | vel::vbExclamation);
    EXPECT_TRUE(m.prompt.contains("is locked by another station")) << m.prompt.toStdString();
    EXPECT_TRUE(m.prompt.contains("List of Gauges could not be read: the list still shows what it showed before."))
        << m.prompt.toStdString();
  }
  EXPECT_EQ(label("lblView"), " List of Masters - 1");
  EXPECT_EQ(label("lblReps"), " Report on Masters - 1");
  EXPECT_EQ(column(list(), 0), QStringList{"M-1"});
  EXPECT_EQ(child("cmdItems_0")->borderStyle(), 3);
  EXPECT_EQ(child("cmdItems_1")->borderStyle(), 6);
  EXPECT_EQ(child<QComboBox>("cmbReps")->itemText(0), "All Masters");
  EXPECT_EQ(child<vel::Button>("cmdArcMas")->isEnabled(), true);
  EXPECT_EQ(label("lblStatus"), "Status: CALIBRATED");

  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbCancel);
  win->reloadKind(vel::lists::kMasters);
  EXPECT_EQ(vel::seam::shown().size(), 1);
  EXPECT_EQ(label("lblView"), " List of Masters - 1");
  EXPECT_EQ(column(list(), 0), QStringList{"M-1"});

  lock.reset();
  vel::seam::clearShown();
  realinput::click(child("cmdItems_1"));
  EXPECT_TRUE(vel::seam::shown().isEmpty()) << shownBoxes().join('\n').toStdString();
  EXPECT_EQ(label("lblView"), " List of Gauges - 2");
  EXPECT_EQ(child("cmdItems_1")->borderStyle(), 3);
}

// A journal left by a crash in a folder that cannot be written: the customer
// database and the password database each name it once, with what to keep;
// no cascade of boxes follows and no list passes for an empty one.
TEST_F(SharedFolder, AJournalThatCannotBeRolledBackIsNamedOnceAtLogOn) {
  addUser("Boss", "Secret1", "Administrator");
  testdb::leaveHotJournal(customerDbPath());
  testdb::leaveHotJournal(vel::pathIn(testenv::home(), vel::kPasswordDb), vel::settings::passwordDbKey());
  const testdb::UnwritableFolder unwritable(testenv::home());

  // A user of the table cannot be checked: the cause, in place of a refusal.
  // The log-on window then closed (as by Cancel) opens the customer database.
  answerOK(3);
  showLogOn([](QWidget* w) {
    submit(qobject_cast<vel::FrmLogin*>(w), "boss", "Secret1");
    return 0;
  });
  for (const bool admin : {false, true}) {
    SCOPED_TRACE(admin ? "administrator pair" : "user of the table");
    if (admin) {
      // That Cancel of the first log-on ended the program: the log-on
      // again is the next run's.
      vel::forgetEnding();
      vel::seam::clearShown();
      answerOK(2);
      logOnAsAdministrator();
    }
    const auto shown = vel::seam::shown();
    ASSERT_EQ(shown.size(), admin ? 2 : 3) << shownBoxes().join('\n').toStdString();
    for (int i = 0; i < shown.size(); ++i) {
      const QString file = i + 1 < shown.size() ? "/Veltranor.dat" : "/Veltranor.mdb";
      EXPECT_EQ(shown[i].title, "Veltranor Error");
      EXPECT_TRUE(shown[i].prompt.startsWith("Error number: 3010\nDescription :'" + testenv::home() + file +
                                             "' was left unfinished by a write that was cut off"))
          << shown[i].prompt.toStdString();
      EXPECT_TRUE(shown[i].prompt.contains("Keep both files")) << shown[i].prompt.toStdString();
    }
    EXPECT_EQ(label("lblView"), " List of Masters - could not be read");
    EXPECT_GT(QFileInfo(customerDbPath() + "-journal").size(), 0);
  }

  // Other lists say the same without a box.
  vel::seam::clearShown();
  realinput::click(child("cmdItems_2"));
  EXPECT_TRUE(vel::seam::shown().isEmpty()) << shownBoxes().join('\n').toStdString();
  EXPECT_EQ(label("lblView"), " List of Instruments - could not be read");
}

// A share that can only be read is said at log-on; the list is shown.
TEST_F(SharedFolder, AReadOnlyShareIsSaidAtLogOn) {
  const testdb::UnwritableFolder share(testenv::home(), true);
  answerOK(1);
  logOnAsAdministrator();
  const auto& shown = vel::seam::shown();
  ASSERT_EQ(shown.size(), 1) << shownBoxes().join('\n').toStdString();
  EXPECT_EQ(shown[0].title, "Read-Only Data");
  EXPECT_EQ(shown[0].style, vel::vbExclamation);
  EXPECT_TRUE(shown[0].prompt.startsWith("The customer database '" + customerDbPath() +
                                         "' can be read but not written"))
      << shown[0].prompt.toStdString();
  EXPECT_EQ(label("lblView"), " List of Masters - 1");
}

}  // namespace
