// Start-up and log-on: the splash, each way of log-on and what it gives the
// main window, refused attempts, Cancel, Log On again, the settings read at
// log-on, the blinking light, the keys and the close guard.
#include "program/tests/mainwin_fixture.h"

#include "admin/frm_admin.h"
#include "definitions/frm_options.h"
#include "app/core/program_state.h"
#include "app/core/settings.h"
#include "app/core/datafiles.h"
#include "app/core/password_hash.h"
#include "tests/support/real_input.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

using namespace mainwintest;

namespace {

const QString kInvalid = QStringLiteral("Invalid attempt. Please try again.");

class LogOn : public mainwintest::MainWindow {};

}  // namespace

TEST_F(LogOn, StartUpKeepsTheMainWindowHiddenAndTheSplashTimesTheLogOn) {
  vel::state().bDataChanged = true;
  win->Form_Load();
  EXPECT_FALSE(vel::state().bDataChanged);
  EXPECT_TRUE(win->isHidden());
  ASSERT_NE(win->splash(), nullptr);
  EXPECT_TRUE(win->splash()->isVisible());
  EXPECT_TRUE(win->splash()->tmrLong()->isActive());
  EXPECT_EQ(win->splash()->tmrLong()->interval(), 1500);

  logOnAsAdministrator();  // the timer's tick shows the log-on window
  EXPECT_EQ(vel::seam::shownModals(), QStringList({"frmLogin"}));
  EXPECT_FALSE(win->splash()->tmrLong()->isActive());
  EXPECT_FALSE(win->splash()->isVisible());
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(label("lblView"), " List of Masters - 0");
  EXPECT_EQ(child("cmdItems_0")->borderStyle(), 3);
  EXPECT_TRUE(child<QWidget>("picView")->isVisibleTo(win.get()));
  EXPECT_EQ(quits, 0);
}

TEST_F(LogOn, EachWayOfLogOnGivesItsLevelCaptionsButtonsAndBanner) {
  struct Case {
    const char* name;
    QString user, password;
    QString level, edit, caption;
    bool admin;
  };
  addUser("Boss", "Secret1", "Administrator");
  addUser("Clerk", "pw2", "User");
  addUser("Ann", "pw3", "Supervisor");
  const Case cases[] = {
      {"administrator pair in capitals", " QUAB ", "ZeNd", "Administrator", "Edit",
       "Veltranor TM - Metrology Services (Administrator)", true},
      {"same-word pair", "KEVL", "KEVL", "Administrator", "Edit", "Veltranor TM - Metrology Services (Administrator)",
       true},
      {"user-level pair", "Pelm", "WUSK", "User", "View", "Veltranor TM - Metrology Services (User)", false},
      {"Administrator row", "boss", "Secret1", "Administrator", "View",
       "Veltranor TM - Metrology Services (Administrator)", true},
      {"User row", "CLERK  ", " pw2", "User", "View", "Veltranor TM - Metrology Services (User)", false},
      {"row of another level", "ann", "pw3", "Supervisor", "View", "Veltranor TM - Metrology Services (Supervisor)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win = std::make_unique<vel::FrmMain>();
    vel::state().sUserLevel.clear();
    vel::seam::clearShown();
    logOn(c.user, c.password);
    EXPECT_TRUE(vel::seam::shown().isEmpty()) << vel::seam::last().prompt.toStdString();
    EXPECT_EQ(vel::state().sUserLevel, c.level);
    EXPECT_EQ(child("cmdEdit_1")->caption(), c.edit);
    EXPECT_EQ(win->windowTitle(), c.caption);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(child("cmdAdmin")->isEnabled(), c.admin);
    EXPECT_EQ(child("cmdHistory")->isEnabled(), c.admin);
    for (const char* b : {"cmdMA", "cmdME", "cmdGA", "cmdGE", "cmdIA", "cmdIE"})
      EXPECT_EQ(child(b)->isHidden(), c.admin) << b;
    for (const char* b : {"cmdArcMas", "cmdArcGauge", "cmdArcInst", "cmdRecycle"})
      EXPECT_EQ(child(b)->isHidden(), !c.admin) << b;
    EXPECT_EQ(child("cmdCust")->isHidden(), !c.admin);
    EXPECT_EQ(child("cmdCust2")->isHidden(), c.admin);
  }
}

TEST_F(LogOn, RefusedAttemptsKeepTheWindowOpenAndLogNobodyOn) {
  addUser("Boss", "Secret1", "Administrator");
  addUser("O'Brien", "quote's", "Administrator");
  addUser("Nolevel", "pw", QVariant());
  addUser("Blank", "pw", " ");
  addUser("Tail", "pw ", "User");  // a stored password with a trailing blank
  const QStringList users = {"kevl", "Boss", "Boss", "Nobody", "O'Brien", "' OR '1'='1", "Nolevel", "Blank",
                             "Tail", "Tail"};
  const QStringList passwords = {"kevl", "secret1", "Secret1x", "x", "Secret1", "' OR '1'='1", "pw", "pw",
                                 "pw", "pw "};
  int attempts = 0;
  QStringList boxTexts;
  showLogOn([&](QWidget* w) {
    auto* login = qobject_cast<vel::FrmLogin*>(w);
    auto* name = login->findChild<QLineEdit*>("txtUserName");
    auto* pass = login->findChild<QLineEdit*>("txtPassword");
    for (int i = 0; i < users.size(); ++i) {
      vel::seam::queueAnswer(vel::vbOK);
      submit(login, users[i], passwords[i]);
      ++attempts;
      EXPECT_TRUE(login->isVisible()) << users[i].toStdString();
      EXPECT_TRUE(name->text().isEmpty());
      EXPECT_TRUE(pass->text().isEmpty());
      boxTexts << vel::seam::last().prompt;
    }
    submit(login, "o'brien", "quote's");  // the quoted name, with its own password
    return 0;
  });
  EXPECT_EQ(attempts, users.size());
  for (const QString& t : boxTexts) EXPECT_EQ(t, kInvalid);
  const auto refusals = boxes("Password Error");
  ASSERT_EQ(refusals.size(), users.size());
  EXPECT_EQ(refusals.first().style, vel::vbCritical);
  EXPECT_EQ(vel::state().sUserLevel, "Administrator");
  EXPECT_EQ(child("cmdEdit_1")->caption(), "View");
  EXPECT_EQ(vel::seam::shown().size(), users.size());
}

// A row of the Passwords table with no user name (Null, written by another
// tool; empty; blanks alone) is no user: an empty name typed with that
// row's password is refused as any unknown name is, and costs one hash.
TEST_F(LogOn, AnEmptyNameMatchesNoRowWithoutAName) {
  addUser("Boss", "Secret1", "Administrator");
  for (const char* name : {"null", "", "   "}) addUser(name, QStringLiteral("pw-%1").arg(QString(name).size()), "Administrator");
  {
    store::DatabasePtr db = store::Database::open(
        vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kPasswordDb)), vel::settings::passwordDbKey());
    db->execute("UPDATE Passwords SET User = NULL WHERE User = 'null'");
  }
  const std::pair<const char*, const char*> refused[] = {{"", "pw-4"}, {"", "pw-0"}, {"   ", "pw-3"}, {"", "pw-3"}};
  std::vector<quint64> runs;
  showLogOn([&](QWidget* w) {
    auto* login = qobject_cast<vel::FrmLogin*>(w);
    for (const auto& [user, password] : refused) {
      vel::seam::queueAnswer(vel::vbOK);
      const quint64 before = vel::passwordHashRuns();
      submit(login, user, password);
      runs.push_back(vel::passwordHashRuns() - before);
      EXPECT_TRUE(login->isVisible()) << password;
      EXPECT_EQ(vel::seam::last().prompt, kInvalid) << password;
    }
    submit(login, "Boss", "Secret1");
    return 0;
  });
  EXPECT_EQ(runs, std::vector<quint64>(std::size(refused), 1));
  EXPECT_EQ(boxes("Password Error").size(), std::size(refused));
  EXPECT_EQ(vel::state().sUserLevel, "Administrator");
}

// A refusal spends the same work on every name: a known name with a wrong
// password, a name no row holds and a row whose password is no hash each
// run the hash function once (the time of the box tells nothing of which
// names exist). A name ignores its letter case in full, not only A to Z.
TEST_F(LogOn, EveryRefusedNameCostsOneHashAndNamesIgnoreTheirCaseInFull) {
  addUser(QString::fromUtf8("ZO\u00cb"), "Pw-1", "Administrator");
  {
    store::DatabasePtr db = store::Database::open(
        vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kPasswordDb)), vel::settings::passwordDbKey());
    db->execute(QStringLiteral("INSERT INTO Passwords (User, Password, Level) VALUES (?, ?, ?)"),
                {QStringLiteral("Plain"), QStringLiteral("plain words"), QStringLiteral("User")});
  }
  const struct {
    const char* user;
    const char* password;
  } refused[] = {
      {"ZO\u00cb", "wrong"}, {"Nobody", "wrong"}, {"Plain", "plain words"}, {"zo\u00eb", "pw-1"}, {"ZOE", "Pw-1"},
  };
  std::vector<quint64> runs;
  showLogOn([&](QWidget* w) {
    auto* login = qobject_cast<vel::FrmLogin*>(w);
    for (const auto& r : refused) {
      vel::seam::queueAnswer(vel::vbOK);
      const quint64 before = vel::passwordHashRuns();
      submit(login, QString::fromUtf8(r.user), QString::fromUtf8(r.password));
      runs.push_back(vel::passwordHashRuns() - before);
      EXPECT_EQ(vel::seam::last().prompt, kInvalid) << r.user;
    }
    submit(login, QString::fromUtf8(" zo\u00eb "), "Pw-1");
    return 0;
  });
  EXPECT_EQ(runs, std::vector<quint64>(std::size(refused), 1));
  EXPECT_EQ(vel::state().sUserLevel, "Administrator");
}

TEST_F(LogOn, AUserSavedWithATrailingTabLogsOn) {
  // Saved through the users panel, pasted with a tab at the end of each.
  {
    ASSERT_FALSE(vel::OpenCustomerDatabase());
    vel::FrmOptions options;
    auto button = [&options](const char* name) { options.findChild<QPushButton*>(name)->click(); };
    button("optPasswords");
    button("cmdPassAdd");
    options.findChild<QLineEdit*>("txtPassName")->setText("Tabby\t");
    options.findChild<QLineEdit*>("txtPassPassword")->setText(" Pw-7\t");
    button("cmdPassSave");
    ASSERT_TRUE(vel::seam::shown().isEmpty()) << vel::seam::last().prompt.toStdString();
  }
  for (const auto& [user, password] : {std::pair{"Tabby\t", " Pw-7\t"}, {"tabby", "Pw-7"}, {" TABBY \n", "\tPw-7 "}}) {
    win = std::make_unique<vel::FrmMain>();
    vel::state().sUserLevel.clear();
    vel::seam::clearShown();
    logOn(user, password);
    EXPECT_TRUE(vel::seam::shown().isEmpty()) << vel::seam::last().prompt.toStdString();
    EXPECT_EQ(vel::state().sUserLevel, "User");
  }
}

TEST_F(LogOn, WithoutThePasswordDatabaseOnlyTheBuiltInPairsLogOn) {
  QFile::remove(vel::pathIn(vel::ProgramFolder(), vel::kPasswordDb));
  answerOK(1);
  showLogOn([&](QWidget* w) {
    auto* login = qobject_cast<vel::FrmLogin*>(w);
    // The load named the missing database once.
    EXPECT_EQ(boxes("Veltranor Error").size(), 1);
    // A pair that is no built-in one cannot be checked: the cause again, in
    // place of a refusal.
    answerOK(1);
    submit(login, "someone", "pw");
    EXPECT_EQ(vel::seam::last().prompt, vel::seam::shown().first().prompt);
    // A built-in pair logs on without a box.
    submit(login, "pelm", "wusk");
    return 0;
  });
  const auto errors = boxes("Veltranor Error");
  ASSERT_EQ(vel::seam::shown().size(), 2);
  ASSERT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors.first().prompt.startsWith("Error number: 3024\nDescription :")) << errors.first().prompt.toStdString();
  EXPECT_EQ(errors.first().style, vel::vbCritical);
  EXPECT_EQ(vel::state().sUserLevel, "User");
  EXPECT_TRUE(win->isVisible());
}

TEST_F(LogOn, BuiltInPairsComeFromTheSettings) {
  vel::settings::set(vel::settings::kAdminUser, "chief");
  vel::settings::set(vel::settings::kAdminPassword, "Harbour9");
  showLogOn([&](QWidget* w) {
    auto* login = qobject_cast<vel::FrmLogin*>(w);
    vel::seam::queueAnswer(vel::vbOK);
    submit(login, "quab", "zend");
    EXPECT_EQ(vel::seam::last().prompt, kInvalid);
    submit(login, "CHIEF", "harbour9");
    return 0;
  });
  EXPECT_EQ(vel::state().sUserLevel, "Administrator");
}

TEST_F(LogOn, CancelAtTheFirstLogOnEndsTheProgramAfterTheClosingSteps) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C", "12", "01/01/2024")});
  logOn("quab", "zend", true);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(win->isHidden());
  EXPECT_EQ(vel::state().sUserLevel, "");
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_EQ(label("lblView"), " List of Masters - 1");
}

TEST_F(LogOn, LogOnAgainEmptiesTheSavedListsAndCancelKeepsTheUser) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C", "12", "01/01/2024")});
  logOnAsAdministrator();
  win->cmdItems_Click(2);
  vel::state().sMastersUsed.append("M-1");
  vel::state().sGaugesUsed.append("G-1");
  vel::state().sInstrumentsUsed.append("I-1");
  addRows(customerDbPath(), "Masters", {master("M-2", "Ring", "C", "12", "01/01/2024")});

  logOn("pelm", "wrong", true);
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(vel::state().sUserLevel, "Administrator");
  EXPECT_EQ(child("cmdEdit_1")->caption(), "Edit");
  EXPECT_EQ(label("lblView"), " List of Masters - 2");
  EXPECT_EQ(child("cmdItems_0")->borderStyle(), 3);
  for (const auto* l : {&vel::state().sMastersUsed, &vel::state().sGaugesUsed, &vel::state().sInstrumentsUsed})
    EXPECT_EQ(l->upper(), 0);

  logOn("pelm", "wusk");
  EXPECT_EQ(vel::state().sUserLevel, "User");
  EXPECT_EQ(win->windowTitle(), "Veltranor TM - Metrology Services (User)");
  EXPECT_FALSE(child("cmdAdmin")->isEnabled());
}

// A customer's name with "&" is shown as it stands on the banner (the
// button draws "&&" as one "&", a single one as an access key), and its data
// folder is still found by the name.
TEST_F(LogOn, ACustomerNameWithAnAmpersandShowsAsItStands) {
  const QString folder = vel::pathIn(testenv::home(), "Smith & Sons");
  QDir().mkpath(folder);
  QFile::copy(vel::pathIn(testenv::home(), vel::kTemplateDb), customerDbPath(folder));
  addRows(customerDbPath(folder), "Masters", {master("SS-1", "Ring", "C", "12", "01/01/2024")});
  vel::settings::set(vel::settings::kCurrCust, "Smith & Sons");
  logOnAsAdministrator();
  EXPECT_EQ(child("cmdCust")->caption(), "Smith && Sons");
  EXPECT_EQ(vel::state().customer, "Smith & Sons");
  EXPECT_EQ(column(list(), 0), QStringList({"SS-1"}));
}

// The customer chosen in the administration window becomes the program's
// current customer: the banner shows it, "&" and all, and the list is read
// from its folder.
TEST_F(LogOn, TheCustomerChosenInTheAdministrationWindowIsShownAndRead) {
  const QString folder = vel::pathIn(testenv::home(), "Smith & Sons");
  QDir().mkpath(folder);
  QFile::copy(vel::pathIn(testenv::home(), vel::kTemplateDb), customerDbPath(folder));
  addRows(customerDbPath(folder), "Masters", {master("SS-1", "Ring", "C", "12", "01/01/2024")});
  addRows(customerDbPath(), "Masters", {master("OWN-1", "Ring", "C", "12", "01/01/2024")});
  logOnAsAdministrator();
  ASSERT_EQ(column(list(), 0), QStringList({"OWN-1"}));
  EXPECT_EQ(child("cmdCust")->caption(), "");

  vel::installWindowHooks();
  vel::seam::pushModalHandler("frmAdmin", [](QWidget* w) {
    auto* admin = qobject_cast<vel::FrmAdmin*>(w);
    admin->tmrLoad_Timer();
    auto* combo = w->findChild<QComboBox*>("cmbCustomer");
    const int at = combo->findText("Smith & Sons");
    EXPECT_GE(at, 0);
    combo->setCurrentIndex(at);
    emit combo->activated(at);
    w->findChild<vel::Button*>("cmdBack")->click();
    return 0;
  });
  realinput::click(child("cmdAdmin"));
  EXPECT_EQ(vel::state().customer, "Smith & Sons");
  EXPECT_EQ(child("cmdCust")->caption(), "Smith && Sons");
  EXPECT_EQ(child("cmdCust")->toolTipTextEx(), "Smith & Sons");
  EXPECT_EQ(column(list(), 0), QStringList({"SS-1"}));
  EXPECT_EQ(vel::DataFolder(vel::state().customer), folder);
}

TEST_F(LogOn, TheLogOnReadsTheCustomerAndServerSettings) {
  // A customer's folder, and a server folder that wins over it.
  const QString acme = vel::pathIn(testenv::home(), "Acme");
  QDir().mkpath(acme);
  QFile::copy(vel::pathIn(testenv::home(), vel::kTemplateDb), customerDbPath(acme));
  addRows(customerDbPath(acme), "Masters", {master("ACME-1", "Ring", "C", "12", "01/01/2024")});
  auto server = testenv::scratch();
  QFile::copy(vel::pathIn(testenv::home(), vel::kTemplateDb), customerDbPath(server->path()));
  addRows(customerDbPath(server->path()), "Masters",
          {master("SRV-1", "Ring", "C", "12", "01/01/2024"), master("SRV-2", "Ring", "C", "12", "01/01/2024")});
  vel::settings::set(vel::settings::kCurrCust, " Acme ");
  vel::settings::set(vel::settings::kName, "Gauge House");
  vel::settings::set(vel::settings::kServerPath, server->path());

  logOnAsAdministrator();
  EXPECT_EQ(child("cmdCust")->caption(), " Acme ");
  EXPECT_EQ(child("cmdCust2")->caption(), "Veltranor");
  EXPECT_EQ(column(list(), 0), QStringList({"ACME-1"}));
  store::DatabasePtr acmeDb = store::Database::open(customerDbPath(acme));
  EXPECT_TRUE(acmeDb->tableExists("Calibration"));
  EXPECT_TRUE(acmeDb->tableExists("InstrumentMake"));

  vel::settings::set(vel::settings::kServer, "1");
  logOnAsAdministrator();
  EXPECT_EQ(child("cmdCust")->caption(), " Acme ");
  EXPECT_EQ(column(list(), 0), QStringList({"SRV-1", "SRV-2"}));

  // Without a customer the company banner takes the company name.
  vel::settings::set(vel::settings::kServer, "not a number");
  vel::settings::remove(vel::settings::kCurrCust);
  logOn("pelm", "wusk");
  EXPECT_EQ(child("cmdCust2")->caption(), "Gauge House");
  EXPECT_FALSE(child("cmdCust2")->isHidden());
  EXPECT_EQ(label("lblView"), " List of Masters - 0");
}

// A customer setting that names no folder (one put in the settings file by
// hand: "../escape") is said in one box at log-on naming the setting; the
// lists then work on the program folder's own database, with no box of
// their own and no later "Object variable" box.
TEST_F(LogOn, ACustomerSettingThatNamesNoFolderIsSaidOnceAndTheProgramFoldersDatabaseIsUsed) {
  addRows(customerDbPath(), "Masters", {master("HOME-1", "Ring", "C", "12", "01/01/2024")});
  for (const char* name : {"../escape", "Acme/Sub", ".."}) {
    SCOPED_TRACE(name);
    vel::seam::clearShown();
    vel::settings::set(vel::settings::kCurrCust, QString::fromLatin1(name));
    answerOK(1);
    logOnAsAdministrator();
    ASSERT_EQ(vel::seam::shown().size(), 1);
    EXPECT_EQ(vel::seam::last().title, "Customer Setting");
    EXPECT_TRUE(vel::seam::last().prompt.startsWith(QStringLiteral("The setting CurrCust ('%1')").arg(name)))
        << vel::seam::last().prompt.toStdString();
    EXPECT_TRUE(vel::seam::last().prompt.contains(customerDbPath())) << vel::seam::last().prompt.toStdString();
    ASSERT_TRUE(vel::state().dbData);
    EXPECT_EQ(vel::state().dbData->path(), customerDbPath());
    EXPECT_EQ(column(list(), 0), QStringList({"HOME-1"}));
    child("cmdItems_1")->click();
    EXPECT_EQ(label("lblView"), " List of Gauges - 0");
    EXPECT_EQ(vel::seam::shown().size(), 1);
  }
}

TEST_F(LogOn, TheLightBlinksAndEnterMovesOnOrLogsOn) {
  showLogOn([&](QWidget* w) {
    auto* login = qobject_cast<vel::FrmLogin*>(w);
    auto* now = login->findChild<QLabel*>("picNow");
    const QImage off = login->findChild<QLabel*>("picOff")->pixmap().toImage();
    const QImage on = login->findChild<QLabel*>("picOn")->pixmap().toImage();
    EXPECT_NE(off, on);
    EXPECT_EQ(login->blinkState(), 1);
    EXPECT_EQ(login->findChild<QTimer*>("Timer1")->interval(), 500);
    login->Timer1_Timer();
    EXPECT_EQ(now->pixmap().toImage(), off);
    EXPECT_EQ(login->blinkState(), 2);
    login->Timer1_Timer();
    EXPECT_EQ(now->pixmap().toImage(), on);
    EXPECT_EQ(login->blinkState(), 1);

    auto* name = login->findChild<QLineEdit*>("txtUserName");
    auto* pass = login->findChild<QLineEdit*>("txtPassword");
    name->setText("quab");
    pass->setText("zend");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pass, &press);
    EXPECT_TRUE(login->isVisible());  // the press is swallowed
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(pass, &release);
    EXPECT_FALSE(login->isVisible());
    return 0;
  });
  EXPECT_EQ(vel::state().sUserLevel, "Administrator");
}

TEST_F(LogOn, QuitIsRefusedWhileDataIsNotCopied) {
  logOnAsAdministrator();
  vel::state().bDataChanged = true;
  answerOK(2);  // Quit and the title bar's close
  child("cmdQuit")->click();
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(win->isVisible());
  ASSERT_EQ(boxes("Copy Data").size(), 1);
  EXPECT_EQ(vel::seam::last().prompt, "Please copy the data before exiting!");
  EXPECT_EQ(vel::seam::last().style, vel::vbExclamation);
  win->close();  // the title bar's close is refused the same way
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(boxes("Copy Data").size(), 2);

  vel::state().bDataChanged = false;  // after the copy to drive A:
  child("cmdQuit")->click();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(boxes("Copy Data").size(), 2);
}
