// The main window's commands: Add, Edit / View, Delete and the user-entry
// buttons by level, the launchers, archiving, the update from disk, the
// report combo and the report printout.
#include "program/disk_merge.h"
#include "program/item_commands.h"
#include "reports/report_printout.h"
#include "program/tests/mainwin_fixture.h"
#include "reports/report_builders.h"
#include "reports/show_reps.h"
#include "app/core/datafiles.h"
#include "app/ui/seams/window_hooks.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/printing/printing.h"
#include "tests/support/answer_keys.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"
#include "tests/support/shared_folder.h"
#include "app/core/program_state.h"
#include "app/store/schema.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

using namespace mainwintest;
using vel::hooks::windowHooks;

namespace {

const char* const kDenied = "Access Denied";

// What the certificate window saw when it was opened.
struct Opened {
  int kind;
  bool editing;
  bool xMode;
  QString number;  // the list's current text
  qint64 rowId;    // the item the request names
};

class Commands : public mainwintest::MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    // A certificate window that records how it was opened and then closes
    // as the test asks: saved (the item opened, no number unless the test
    // names one) or cancelled.
    windowHooks().certificate = [this](const vel::hooks::CertificateRequest& request) {
      opened << Opened{request.kind, request.editing(), request.userEntry, list()->text(), request.rowId};
      result = {false, QString(), request.rowId};
      if (onWindow) onWindow();
      return result;
    };
  }
  void TearDown() override {
    vel::setPrinter(nullptr);
    MainWindow::TearDown();
  }
  void logOnAsUser() { logOn(vel::settings::levelUser(), vel::settings::levelUserPassword()); }
  void selectListRow(const QString& number) {
    const int row = int(column(list(), 0).indexOf(number)) + 1;
    ASSERT_GT(row, 0) << number.toStdString();
    list()->setRow(row);
  }
  void click(const QString& name) { child(name)->click(); }
  QStringList titles() const {
    QStringList out;
    for (const auto& m : vel::seam::shown()) out << m.title;
    return out;
  }

  // M-1 (frequency 99) archived by its "Arc 99" button, M-2 left in the
  // list, and the program's own windows installed.
  void archiveOneOfTwoMasters() {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C-1", "99", "01/01/2024"), master("M-2", "Ring", "C-1", "12", "01/01/2024")});
  logOnAsAdministrator();
  vel::installWindowHooks();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdArcMas");
  ASSERT_EQ(column(list(), 0), QStringList{"M-2"});
  }

  // Clicks the command with the system's signal raised just before it (the
  // ending is read at the command's first look at events), its boxes and
  // windows the real ones, so that any of them waiting for an answer would
  // hold the test; the program has ended once. Returns the titles of the
  // boxes shown.
  QStringList clickAsTheSystemEnds(const testenv::EndingRecorder& ending, int signal, const QString& command) {
    return runAsTheSystemEnds(ending, signal, [&] { click(command); });
  }
  QStringList runAsTheSystemEnds(const testenv::EndingRecorder& ending, int signal, const std::function<void()>& step) {
    const int quitsBefore = ending.quits();
    vel::seam::clearShown();
    vel::seam::setScripted(false);
    {
      const auto scriptedAgain = qScopeGuard([] { vel::seam::setScripted(true); });
      testenv::endWhileRunning(signal, step);
    }
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    return titles();
  }

  // The calibration item of the master a window was opened on.
  static QString calItemOf(const Opened& o) {
    return vel::state().dbData->scalar("SELECT CalibrationItem FROM Masters WHERE rowid = ?", {o.rowId}).toString();
  }

  QList<Opened> opened;
  std::function<void()> onWindow;
  vel::hooks::CertificateResult result;  // what the window reports when it closes
};

// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while
// the real box asks whether to delete the item: nobody answered, so nothing
// is deleted (the file is byte for byte as it was) and the program ends as
// Quit does.
TEST_F(Commands, AnItemDeleteAskedWhenTheSystemEndsTheProgramDeletesNothing) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C-1", "12", "01/01/2024")});
  addRows(customerDbPath(), "FixedGauges", {gauge("G-1", 12, "01/01/2024")});
  addRows(customerDbPath(), "GaugeSave", {gaugeReading("G-1", 1), gaugeReading("G-1", 2)});
  addRows(customerDbPath(), "Instruments", {instrument("I-1", 12)});
  addRows(customerDbPath(), "InstrumentSave", {instrumentReading("I-1", 1, 1), instrumentReading("I-1", 1, 2)});
  logOnAsAdministrator();
  ASSERT_TRUE(realinput::showActive(win.get()));
  const testenv::EndingRecorder ending;
  const struct {
    const char* tab;
    const char* number;
  } items[] = {{"cmdItems_0", "M-1"}, {"cmdItems_1", "G-1"}, {"cmdItems_2", "I-1"}};
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& item : items) {
      SCOPED_TRACE(std::string(item.number) + " " + std::to_string(signal));
      click(item.tab);
      selectListRow(item.number);
      const QByteArray before = testenv::readFile(customerDbPath());
      const int quitsBefore = ending.quits();
      const QString asked = testenv::endWhileAsked(signal, [&] { click("cmdDelete"); });
      EXPECT_TRUE(asked.startsWith("To delete the ")) << asked.toStdString();
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_EQ(testenv::readFile(customerDbPath()), before);
      EXPECT_EQ(column(list(), 0), QStringList{item.number});
    }
  }
}

// The system ends the program while a list raises a box for each cell it
// cannot show (150 gauges whose other fields are Null: 300 "Data Show
// Error" boxes one after another): the box open closes as nobody answered
// it, no box follows it, the list is laid out as read and the program ends
// as Quit does.
TEST_F(Commands, AListAskingBoxAfterBoxStopsWhenTheSystemEndsTheProgram) {
  QList<QVariantList> rows;
  for (int i = 1; i <= 150; ++i)
    rows << gauge(QStringLiteral("G-%1").arg(i, 3, 10, QLatin1Char('0')), QVariant(), QVariant(), QVariant(), QVariant());
  addRows(customerDbPath(), "FixedGauges", rows);
  logOnAsAdministrator();
  ASSERT_TRUE(realinput::showActive(win.get()));
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    click("cmdItems_0");
    const testenv::EndingRecorder ending;
    vel::seam::clearShown();
    vel::seam::setScripted(false);
    // The list looks at events before its first box: the signal comes once
    // that box is on the screen.
    QTimer firstBox;
    firstBox.setInterval(5);
    QObject::connect(&firstBox, &QTimer::timeout, win.get(), [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      firstBox.stop();
      ASSERT_EQ(::raise(signal), 0);
    });
    firstBox.start();
    click("cmdItems_1");
    firstBox.stop();
    vel::seam::setScripted(true);
    testenv::runLoopsAgain();
    EXPECT_EQ(ending.quits(), 1);
    ASSERT_FALSE(vel::seam::shown().isEmpty());
    EXPECT_EQ(vel::seam::shown().first().prompt, "94\nInvalid use of Null");
    EXPECT_EQ(boxes("Data Show Error").size(), 1);
    EXPECT_EQ(label("lblView"), " List of Gauges - 150");
    EXPECT_EQ(list()->rows(), 151);
  }
}

// The system ends the program while Update Data from Disk runs (it asks
// nothing) or while one of its boxes shows: the merge is done wholly, and
// the disk's file deleted as the command deletes it, or nothing is merged
// and the disk's file is kept byte for byte; never a merged database with
// the disk's file still there to be merged twice, nor the file gone without
// the merge. No box waits for anybody and the program ends as Quit does.
TEST_F(Commands, UpdateFromDiskWhenTheSystemEndsTheProgramMergesWhollyOrNotAtAll) {
  auto diskDir = testenv::scratch();
  addRows(customerDbPath(), "Instruments", {instrument("I-1", "Lab", "12", "01/01/2024")});
  logOnAsAdministrator();
  click("cmdItems_2");
  const QString caption = win->windowTitle();
  const QString disk = vel::pathIn(diskDir->path(), vel::kCustomerDb);
  const QString dataFolder = QFileInfo(vel::state().OpenDb().path()).absolutePath();
  const struct {
    const char* disk;  // what the disk holds
    bool asks;         // a box shows before the command looks at events
    const char* box;   // the start of the box closed by the ending; none for the merge
  } cases[] = {
      {"a copy to merge", false, nullptr},
      {"no copy", false, "3024\n"},
      {"a file that is no customer database", false, "3343\n"},
      {"the data folder itself", true, "The disk folder '"},
  };
  const testenv::EndingRecorder ending;
  int run = 0;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.disk) + " " + std::to_string(signal));
      ++run;
      // Every case merges numbers and a department of its own.
      const QString dept = QStringLiteral("Stores %1").arg(run);
      QStringList added;
      QFile::remove(disk);
      vel::settings::set(vel::settings::kDiskFolder, diskDir->path());
      if (c.box == nullptr) {
        QFile::copy(vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb), disk);
        QList<QVariantList> rows{instrument("I-1", dept, "6", "02/02/2024")};
        for (int i = 1; i <= 40; ++i) rows << instrument(added.emplace_back(QStringLiteral("N-%1-%2").arg(run).arg(i)), "Lab", "12", "01/01/2024");
        addRows(disk, "Instruments", rows);
      } else if (QByteArray(c.disk) == "a file that is no customer database") {
        store::Database::create(disk)->execute("CREATE TABLE Foo (x TEXT)");
      } else if (c.asks) {
        vel::settings::set(vel::settings::kDiskFolder, dataFolder);
      }
      const QByteArray before = testenv::readFile(customerDbPath());
      const QByteArray diskBefore = testenv::readFile(disk);
      const bool diskThere = QFileInfo::exists(disk);
      QStringList shown;
      if (c.asks) {
        const int quitsBefore = ending.quits();
        vel::seam::clearShown();
        const QString asked = testenv::endWhileAsked(signal, [&] { click("cmdUpdate"); });
        EXPECT_TRUE(asked.startsWith(c.box)) << asked.toStdString();
        EXPECT_TRUE(asked.endsWith("Nothing was merged and nothing was deleted.")) << asked.toStdString();
        EXPECT_EQ(ending.quits(), quitsBefore + 1);
        shown = titles();
      } else {
        shown = clickAsTheSystemEnds(ending, signal, "cmdUpdate");
      }
      if (c.box) {
        EXPECT_EQ(shown, QStringList{"Update Error"});
        EXPECT_TRUE(vel::seam::last().prompt.startsWith(c.box)) << vel::seam::last().prompt.toStdString();
      }
      const bool merged = diskThere && !QFileInfo::exists(disk);
      if (merged) {
        ASSERT_EQ(c.box, nullptr) << "the disk's file is gone";
        store::Database& db = vel::state().OpenDb();
        EXPECT_EQ(count(db, "Instruments", "InstrumentNum LIKE ?", {QStringLiteral("N-%1-%").arg(run)}), 40);
        EXPECT_EQ(db.scalar("SELECT Department FROM Instruments WHERE InstrumentNum = 'I-1'").toString(), dept);
        for (const QString& number : added) EXPECT_TRUE(column(list(), 0).contains(number)) << number.toStdString();
      } else {
        EXPECT_TRUE(testenv::readFile(customerDbPath()) == before) << "the customer database changed";
        EXPECT_TRUE(testenv::readFile(disk) == diskBefore) << "the disk's file changed";
        EXPECT_EQ(QFileInfo::exists(disk), diskThere);
      }
      EXPECT_EQ(win->windowTitle(), caption);
      EXPECT_TRUE(win->isEnabled());
    }
  }
}

// The system ends the program while an "Arc 99" button archives (it asks
// nothing): every item of frequency 99 of the kind moves with its reading
// rows into the archive, or none does and both files are byte for byte as
// they were; the items of other frequencies and their readings stay. No box
// waits for anybody and the program ends as Quit does.
TEST_F(Commands, Arc99WhenTheSystemEndsTheProgramMovesEveryItemOfFrequency99OrNone) {
  logOnAsAdministrator();
  const QString archive = vel::pathIn(vel::DataFolder(vel::state().customer), vel::kArchiveDb);
  const struct {
    const char* tab;
    const char* button;
    const char* table;
    const char* number;    // the number field of the items and their readings
    const char* readings;  // the readings table; none for masters
  } kinds[] = {{"cmdItems_0", "cmdArcMas", "Masters", "InstrumentNumber", nullptr},
               {"cmdItems_1", "cmdArcGauge", "FixedGauges", "FixedGaugeNum", "GaugeSave"},
               {"cmdItems_2", "cmdArcInst", "Instruments", "InstrumentNum", "InstrumentSave"}};
  const testenv::EndingRecorder ending;
  int run = 0;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(k.button) + " " + std::to_string(signal));
      ++run;
      // Twenty items of frequency 99 and one of 12, each with two readings.
      testdb::CustomerDb items;
      const QString prefix = QStringLiteral("A%1-").arg(run);
      for (int i = 0; i <= 20; ++i) {
        const QString number = prefix + QString::number(i);
        const char* freq = i == 0 ? "12" : "99";
        if (k.readings == nullptr) items.master(master(number, freq));
        else if (QByteArray(k.table) == "FixedGauges") items.gauge(gauge(number, QByteArray(freq).toInt()), 2);
        else items.instrument(instrument(number, freq), 1, 2);
      }
      click(k.tab);
      const QByteArray before = testenv::readFile(customerDbPath()), archiveBefore = testenv::readFile(archive);
      const QStringList shown = clickAsTheSystemEnds(ending, signal, k.button);
      EXPECT_TRUE(shown.isEmpty() || shown == QStringList{"Finished"}) << shown.join(", ").toStdString();

      const QString ours = QStringLiteral("%1 LIKE ? || '%'").arg(k.number);
      auto counts = [&](const QString& path) {
        const store::DatabasePtr db = store::Database::open(path, QString(), /*readOnly=*/true);
        return std::pair{count(*db, k.table, ours, {prefix}),
                         k.readings ? count(*db, k.readings, ours, {prefix}) : 0};
      };
      const int readingsEach = k.readings ? 2 : 0;
      const auto inCustomer = counts(customerDbPath());
      if (inCustomer.first == 21) {  // none moved
        EXPECT_TRUE(testenv::readFile(customerDbPath()) == before) << "the customer database changed";
        EXPECT_TRUE(testenv::readFile(archive) == archiveBefore) << "the archive changed";
      } else {
        EXPECT_EQ(inCustomer, std::pair(1, readingsEach));
        EXPECT_EQ(counts(archive), std::pair(20, 20 * readingsEach));
        EXPECT_EQ(column(list(), 0).filter(prefix), QStringList{prefix + "0"});
      }
    }
  }
}

// The system ends the program while the Recycle window is open, its list of
// archived items read and the first one current: the window closes as
// nothing chosen, nothing moves back, both files are byte for byte as they
// were, and the main window shows no box after it (the seam is strict).
TEST_F(Commands, RecycleOpenWhenTheSystemEndsTheProgramClosesAndMovesNothing) {
  ASSERT_NO_FATAL_FAILURE(archiveOneOfTwoMasters());
  const QString archive = vel::pathIn(vel::DataFolder(vel::state().customer), vel::kArchiveDb);
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const QByteArray before = testenv::readFile(customerDbPath()), archiveBefore = testenv::readFile(archive);
    const int quitsBefore = ending.quits();
    vel::seam::clearShown();
    vel::seam::pushModalHandler("frmRecycle", [signal](QWidget* w) {
      auto* grid = w->findChild<vel::FlexGrid*>("gridData");
      EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2 && grid->row() == 1; }));
      // The window's own modal loop, the signal read at its first look at events.
      testenv::endWhileRunning(signal, [w] { qobject_cast<QDialog*>(w)->exec(); });
      return 0;
    });
    click("cmdRecycle");
    vel::seam::clearModalHandlers();
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    EXPECT_TRUE(vel::seam::shown().isEmpty());
    EXPECT_TRUE(testenv::readFile(customerDbPath()) == before) << "the customer database changed";
    EXPECT_TRUE(testenv::readFile(archive) == archiveBefore) << "the archive changed";
    EXPECT_EQ(column(list(), 0), QStringList{"M-2"});
  }
}

// A gauge number that begins with a byte order mark ('\ufeff[X]-G20') is a
// number of its own beside '[X]-G20', as it is stored. Delete run by Enter on
// its button: a User is refused at once ("Access Denied": the number as
// stored does not begin with the user-entry prefix), nothing asked or
// deleted; an Administrator's OK deletes that very gauge with its rows, the
// other gauge and its rows staying.
class MarkedNumberDelete : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    addRows(customerDbPath(), "FixedGauges", {gauge(marked, 12), gauge("[X]-G20", 6)});
    addRows(customerDbPath(), "GaugeSave", {gaugeReading(marked, 1), gaugeReading("[X]-G20", 2)});
  }
  void selectMarked() {
    ASSERT_TRUE(realinput::showActive(win.get()));
    click("cmdItems_1");
    ASSERT_EQ(column(list(), 0).size(), 2);
    selectListRow(marked);
    ASSERT_EQ(list()->text(), marked);
  }
  QStringList readings() {
    return testdb::column(vel::state().OpenDb(), "GaugeSave", "FixedGaugeNum");
  }
  const QString marked = QStringLiteral("\ufeff[X]-G20");
};

TEST_F(MarkedNumberDelete, AUserIsRefusedAtOnce) {
  logOnAsUser();
  selectMarked();
  const testenv::KeyedBoxes boxes = testenv::runByKey(Qt::Key_Return, false, child("cmdDelete"));
  EXPECT_EQ(boxes.asked, QStringList{vel::cmds::accessDeniedText()});
  EXPECT_EQ(column(list(), 0).size(), 2);
  EXPECT_EQ(readings().size(), 2);
}

TEST_F(MarkedNumberDelete, OKDeletesThatVeryGauge) {
  logOnAsAdministrator();
  selectMarked();
  const testenv::KeyedBoxes boxes = testenv::runByKey(Qt::Key_Return, false, child("cmdDelete"));
  EXPECT_EQ(boxes.asked, QStringList{vel::cmds::deleteQuestion(vel::lists::kGauges).prompt()});
  EXPECT_EQ(column(list(), 0), QStringList{"[X]-G20"});
  EXPECT_EQ(testdb::column(vel::state().OpenDb(), "FixedGauges", "CalibrationFrequency"), QStringList{"6"});
  EXPECT_EQ(readings(), QStringList{"[X]-G20"});
}

TEST_F(Commands, UserLevelMatrixWithAndWithoutThePrefix) {
  addRows(customerDbPath(), "Masters",
          {master("AB-7", "Ring", "C-1", "12", "01/01/2024"), master("[X]-AB-8", "Ring", "C-1", "12", "01/01/2024"),
           master("[x]-AB-9", "Ring", "C-1", "12", "01/01/2024")});
  logOnAsUser();
  ASSERT_EQ(vel::state().sUserLevel, "User");

  // Add directly: refused, no window.
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdEdit_0");
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(vel::seam::last().title, kDenied);
  EXPECT_EQ(vel::seam::last().prompt, "You do not have enough security clearance\nto access this option.");
  // MA: the window opens in user-entry mode for a new item.
  click("cmdMA");
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].kind, vel::lists::kMasters);
  EXPECT_FALSE(opened[0].editing);
  EXPECT_TRUE(opened[0].xMode);

  // ME: user-entry mode only on a number with the exact prefix.
  for (const auto& [number, xMode] : {std::pair{"AB-7", false}, {"[X]-AB-8", true}, {"[x]-AB-9", false}}) {
    selectListRow(number);
    click("cmdME");
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened.last().number, number);
    EXPECT_TRUE(opened.last().editing);
    EXPECT_EQ(opened.last().xMode, xMode) << number;
  }
  // Edit / View (View at this level) opens every item as a plain view.
  click("cmdEdit_1");
  EXPECT_FALSE(opened.last().xMode);
  EXPECT_TRUE(opened.last().editing);

  // Delete: refused without the prefix, asked with it.
  vel::seam::clearShown();
  selectListRow("AB-7");
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdDelete");
  EXPECT_EQ(titles(), QStringList{kDenied});
  vel::seam::clearShown();
  selectListRow("[X]-AB-8");
  vel::seam::queueAnswer(vel::vbCancel);
  click("cmdDelete");
  EXPECT_EQ(titles(), QStringList{"Delete Master"});
  EXPECT_EQ(column(list(), 0).size(), 3);

  // The launchers refuse this level, even when called past their buttons.
  bool anyOpened = false;
  windowHooks().admin = windowHooks().history = [&] { anyOpened = true; };
  windowHooks().recycle = [&](vel::lists::Kind) {
    anyOpened = true;
    return vel::hooks::RecycleResult{};
  };
  vel::seam::clearShown();
  EXPECT_FALSE(child("cmdAdmin")->isEnabled());
  answerOK(5);
  win->cmdOptions_Click();
  win->cmdAdmin_Click();
  win->cmdHistory_Click();
  win->cmdRecycle_Click();
  win->cmdArc_Click(vel::lists::kMasters);
  EXPECT_EQ(titles(), QStringList(5, kDenied));
  EXPECT_FALSE(anyOpened);
  EXPECT_FALSE(vel::seam::shownModals().contains("frmOptions"));
  EXPECT_EQ(column(list(), 0).size(), 3);
}

TEST_F(Commands, AdministratorLaunchersAndOtherLevels) {
  logOnAsAdministrator();
  QStringList launched;
  vel::seam::pushModalHandler("frmOptions", [&](QWidget*) {
    launched << "frmOptions";
    return 0;
  });
  windowHooks().admin = [&] { launched << "frmAdmin"; };
  windowHooks().history = [&] { launched << "frmHistory"; };
  windowHooks().recycle = [&](vel::lists::Kind kind) {
    launched << QString("frmRecycle %1").arg(kind);
    return vel::hooks::RecycleResult{};
  };
  click("cmdItems_2");
  for (const char* b : {"cmdOptions", "cmdAdmin", "cmdHistory", "cmdRecycle"}) click(b);
  EXPECT_EQ(launched, QStringList({"frmOptions", "frmAdmin", "frmHistory", "frmRecycle 2"}));
  EXPECT_TRUE(vel::seam::shown().isEmpty());

  // Recycle with no "Arc 99" button enabled does nothing.
  for (const char* b : {"cmdArcMas", "cmdArcGauge", "cmdArcInst"}) child(b)->setEnabled(false);
  launched.clear();
  win->cmdRecycle_Click();
  EXPECT_TRUE(launched.isEmpty());

  // A level of another name: Options does nothing, the others refuse.
  vel::state().sUserLevel = "Supervisor";
  win->cmdOptions_Click();
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  vel::seam::queueAnswer(vel::vbOK);
  win->cmdAdmin_Click();
  EXPECT_EQ(titles(), QStringList{kDenied});
  EXPECT_TRUE(launched.isEmpty());
}

TEST_F(Commands, SaveReselectsTheSavedNumberAndCancelKeepsTheList) {
  addRows(customerDbPath(), "Masters",
          {master("M-1", "Ring", "C-1", "12", "01/01/2024"), master("M-3", "Ring", "C-1", "12", "01/01/2024")});
  logOnAsAdministrator();
  selectListRow("M-3");

  // Cancel: no refill, the selection stays.
  onWindow = [&] {
    addRows(customerDbPath(), "Masters", {master("M-2", "Plug", "C-2", "6", "01/01/2024", "SCRAP")});
    result.cancelled = true;
  };
  click("cmdEdit_0");
  EXPECT_EQ(column(list(), 0), QStringList({"M-1", "M-3"}));
  EXPECT_EQ(list()->text(), "M-3");

  // Save: the list is read again and the saved number, matched as a
  // beginning without regard to case, is selected; the status follows.
  onWindow = [&] { result.savedNumber = "m-2"; };
  click("cmdEdit_0");
  EXPECT_EQ(column(list(), 0), QStringList({"M-1", "M-2", "M-3"}));
  EXPECT_EQ(list()->row(), 2);
  EXPECT_EQ(list()->text(), "M-2");
  EXPECT_EQ(list()->colSel(), 3);
  EXPECT_EQ(label("lblStatus"), "Status: SCRAP");

  // A number no row begins with leaves row 1 selected.
  onWindow = [&] { result.savedNumber = "Q"; };
  click("cmdEdit_1");
  EXPECT_EQ(list()->row(), 1);
  EXPECT_EQ(opened.last().number, "M-2");  // the item that was opened

  // The saved item sorts to row 1, the row that was current already, but is
  // not the table's first: the status still follows it, and Edit at once
  // opens the item on view.
  onWindow = [&] {
    addRows(customerDbPath(), "Masters", {master("A-0", "Gauge", "C-3", "6", "01/01/2024", "MISSING")});
    result.savedNumber = "A-0";
  };
  click("cmdEdit_0");
  EXPECT_EQ(list()->row(), 1);
  EXPECT_EQ(list()->text(), "A-0");
  EXPECT_EQ(label("lblStatus"), "Status: MISSING");
  onWindow = nullptr;
  click("cmdEdit_1");
  EXPECT_EQ(opened.last().number, "A-0");
}

// After a Save the list selects the item the window's result names: its
// row while that row carries the number saved, else the first row whose
// number begins with it.
TEST_F(Commands, TheListSelectsTheItemTheResultNames) {
  addRows(customerDbPath(), "Masters",
          {master("AB-7", "Ring", "C-1", "12", "01/01/2024"), master("AB-7", "Plug", "C-2", "12", "01/01/2024"),
           master("AB-8", "Gap", "C-3", "12", "01/01/2024")});
  logOnAsAdministrator();
  ASSERT_EQ(column(list(), 1), QStringList({"Plug", "Ring", "Gap"}));
  auto rowOf = [](const char* item) {
    return vel::state().dbData->scalar("SELECT rowid FROM Masters WHERE CalibrationItem = ?", {item}).toLongLong();
  };
  const struct {
    int listRow;  // the row Edit opens
    const char* savedItem;  // the row the result names; nullptr: none (a new item)
    const char* savedNumber;
    const char* selected;  // the item then selected
  } cases[] = {{1, "Ring", "AB-7", "Ring"}, {3, "Ring", "ab-7", "Ring"}, {2, "Ring", "AB-8", "Gap"},
               {2, nullptr, "AB-7", "Plug"}, {1, "Gap", "ab-7", "Plug"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.selected) + " " + c.savedNumber);
    list()->setRow(c.listRow);
    onWindow = [&] { result = {false, c.savedNumber, c.savedItem ? rowOf(c.savedItem) : 0}; };
    click("cmdEdit_1");
    EXPECT_EQ(list()->textMatrix(list()->row(), 1), c.selected);
  }
}

TEST_F(Commands, NothingOpensOnAnEmptySelectionOrWithoutAWindow) {
  logOnAsAdministrator();  // no masters: the list has one empty row
  click("cmdEdit_1");
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  // Until the certificate windows exist, Add opens nothing and leaves no
  // user-entry mode behind.
  windowHooks().certificate = nullptr;
  vel::state().sUserLevel = "User";
  win->cmdUserAdd_Click();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdEdit_0");
  EXPECT_EQ(vel::seam::last().title, kDenied);
}

TEST_F(Commands, DeleteRemovesTheGaugeAndExactlyItsReadingRows) {
  addRows(customerDbPath(), "FixedGauges",
          {gauge("G-1", 12, "01/01/2024"), gauge("G-2", 12, "01/01/2024", "SCRAP")});
  QList<QVariantList> readings;
  for (int r = 1; r <= 20; ++r) {  // three pages of eight rows
    readings << QVariantList{"G-1", r, "01/01/2024", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000", "1.0000"};
    if (r % 4 == 0) readings << QVariantList{"G-2", r, "01/01/2024", "2.0000"};
  }
  addRows(customerDbPath(), "GaugeSave", readings);
  logOnAsAdministrator();
  click("cmdItems_1");
  selectListRow("G-1");

  vel::seam::queueAnswer(vel::vbCancel);
  click("cmdDelete");
  EXPECT_EQ(vel::seam::last().answer, vel::vbCancel);
  EXPECT_EQ(column(list(), 0), QStringList({"G-1", "G-2"}));

  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdDelete");
  const auto q = vel::seam::last();
  EXPECT_EQ(q.prompt, "To delete the Gauge, press the OK button.\r\n"
                      "Press the Cancel button if you don't want to delete the Gauge.");
  EXPECT_EQ(q.title, "Delete Gauge");
  EXPECT_EQ(q.style, vel::vbOKCancel | vel::vbQuestion);
  EXPECT_EQ(column(list(), 0), QStringList{"G-2"});
  EXPECT_EQ(label("lblView"), " List of Gauges - 1");
  auto db = store::Database::open(customerDbPath());
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G-1'").toInt(), 0);
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM GaugeSave WHERE FixedGaugeNum = 'G-2'").toInt(), 5);
}

// Items of one number (imports, merges and restores make them): the row the
// user clicks is the item that Edit / View opens and Delete removes, also
// after a heading sort.
TEST_F(Commands, EditAndDeleteActOnTheRowChosenAmongItemsOfOneNumber) {
  addRows(customerDbPath(), "Masters",
          {master("AB-7", "Ring", "C-1", "12", "01/01/2024", "FIT FOR USE"),
           master("AB-7", "Plug", "C-2", "12", "01/01/2024", "SCRAP"),
           master("AB-8", "Gap", "C-3", "12", "01/01/2024", "LOST")});
  QStringList items;  // the item each window opened on
  onWindow = [&] { items << calItemOf(opened.last()); };
  logOnAsAdministrator();
  ASSERT_TRUE(realinput::showActive(win.get()));
  auto clickRow = [this](vel::FlexGrid* grid, int row) {
    realinput::click(grid->viewport(), grid->visualRect(grid->model()->index(row - 1, 1)).center());
  };
  // Equal numbers order by the item: Plug (stored second) stands first.
  ASSERT_EQ(column(list(), 1), QStringList({"Plug", "Ring", "Gap"}));
  clickRow(list(), 2);
  clickRow(list(), 1);
  EXPECT_EQ(label("lblStatus"), "Status: SCRAP");
  realinput::click(child("cmdEdit_1"));
  EXPECT_EQ(items, QStringList{"Plug"});
  // Save of the edited item: it stays the selected row.
  onWindow = [&] {
    items << calItemOf(opened.last());
    result.savedNumber = "AB-7";
  };
  clickRow(list(), 2);
  realinput::click(child("cmdEdit_1"));
  EXPECT_EQ(items.last(), "Ring");
  EXPECT_EQ(list()->row(), 2);

  // A heading sort keeps each row with its item.
  win->gridMasters_DblClick(0, 1);  // by item: Gap, Plug, Ring
  ASSERT_EQ(column(list(), 1), QStringList({"Gap", "Plug", "Ring"}));
  clickRow(list(), 3);
  EXPECT_EQ(label("lblStatus"), "Status: FIT FOR USE");
  realinput::click(child("cmdEdit_1"));
  EXPECT_EQ(items.last(), "Ring");

  // Delete removes the item of the row chosen, not the first of its number
  // (the list is read again in number order after the edit).
  ASSERT_EQ(column(list(), 1), QStringList({"Plug", "Ring", "Gap"}));
  clickRow(list(), 1);
  vel::seam::queueAnswer(vel::vbOK);
  realinput::click(child("cmdDelete"));
  EXPECT_EQ(vel::seam::last().title, "Delete Master");
  EXPECT_EQ(testdb::column(*vel::state().dbData, "Masters", "CalibrationItem"), QStringList({"Ring", "Gap"}));
  EXPECT_EQ(column(list(), 1), QStringList({"Ring", "Gap"}));
}

// Delete of the row chosen takes the reading rows under its number as
// stored: an Administrator's Delete of a gauge numbered with a blank at its
// end beside "G01", and a User's Delete of "[X]-G12" beside an
// Administrator's "[x]-G12". The other gauges and their rows stay byte for
// byte, and none of the deleted gauges' rows is left.
TEST_F(Commands, DeleteTakesTheRowsOfTheNumberAsStoredAndLeavesTheOthers) {
  const QStringList numbers = {"G01", "G01 ", "[x]-G12", "[X]-G12"};
  for (const QString& number : numbers) {
    addRows(customerDbPath(), "FixedGauges", {gauge(number, 12, "01/01/2024")});
    addRows(customerDbPath(), "GaugeSave",
            {{number, 1, "01/01/2024", number + "1"}, {number, 9, "03/03/2024", number + "9"}});
  }
  const QString kept = "FixedGaugeNum COLLATE BINARY IN ('G01', '[x]-G12')";
  const QString keptRows = [&] {
    auto db = store::Database::open(customerDbPath());
    return testdb::tableBytes(*db, "FixedGauges", kept) + testdb::tableBytes(*db, "GaugeSave", kept);
  }();
  auto deleteRow = [this](qint64 rowId) {
    click("cmdItems_1");
    for (int r = 1; r < list()->rows(); ++r)
      if (list()->rowData(r) == rowId) list()->setRow(r);
    ASSERT_EQ(list()->rowData(list()->row()), rowId);
    vel::seam::queueAnswer(vel::vbOK);
    click("cmdDelete");
    EXPECT_EQ(titles(), QStringList{"Delete Gauge"});
    vel::seam::clearShown();
  };
  logOnAsAdministrator();
  deleteRow(2);  // "G01 "
  logOnAsUser();
  deleteRow(4);  // "[X]-G12"
  store::Database& db = *vel::state().dbData;
  EXPECT_EQ(testdb::column(db, "FixedGauges", "FixedGaugeNum"), QStringList({"G01", "[x]-G12"}));
  EXPECT_EQ(testdb::tableBytes(db, "FixedGauges") + testdb::tableBytes(db, "GaugeSave"), keptRows);
}

TEST_F(Commands, DeleteErrorsAreShownAndNothingGoes) {
  addRows(customerDbPath(), "Instruments", {instrument("I-1", "Lab", "12", "01/01/2024")});
  logOnAsAdministrator();
  click("cmdItems_2");
  vel::state().dbData->execute("DROP TABLE InstrumentSave");
  answerOK(2);
  click("cmdDelete");
  // Asked and refused; the list, read again, reads no readings table and
  // shows the item still there without a box of its own.
  EXPECT_EQ(titles(), QStringList({"Delete Instrument", "Deleteing Error"}));
  const auto errors = boxes("Deleteing Error");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].style, vel::vbCritical);
  EXPECT_EQ(column(list(), 0), QStringList{"I-1"});
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM Instruments").toInt(), 1);
}

TEST_F(Commands, ArchiveButtonsMoveFrequency99AndReportFailures) {
  addRows(customerDbPath(), "FixedGauges", {gauge("G-1", 99, "01/01/2024"), gauge("G-2", 12, "01/01/2024")});
  addRows(customerDbPath(), "GaugeSave", {{"G-1", 1, "01/01/2024", "1.0000"}});
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C-1", "99", "01/01/2024")});
  logOnAsAdministrator();
  const QString archive = vel::pathIn(vel::DataFolder(vel::state().customer), vel::kArchiveDb);
  ASSERT_FALSE(QFileInfo::exists(archive));

  click("cmdItems_1");
  auto* version = child("cmdVersion");
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdArcGauge");
  EXPECT_EQ(version->caption(), "Version 1 R");
  EXPECT_EQ(vel::seam::last().prompt, "Finished archiving all Gauges with calibration of 99.");
  EXPECT_EQ(vel::seam::last().title, "Finished");
  EXPECT_EQ(vel::seam::last().style, vel::vbInformation);
  EXPECT_EQ(column(list(), 0), QStringList{"G-2"});
  EXPECT_TRUE(QFileInfo::exists(archive));
  EXPECT_EQ(store::Database::open(archive)->scalar("SELECT COUNT(*) FROM GaugeSave").toInt(), 1);

  // A failing archive: the error is shown, no "Finished", nothing deleted.
  click("cmdItems_0");
  store::Database::open(archive)->execute("DROP TABLE Masters");
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdArcMas");
  EXPECT_EQ(titles(), QStringList{"Archiving Error"});
  EXPECT_EQ(version->caption(), "Version 1 R");
  EXPECT_EQ(column(list(), 0), QStringList{"M-1"});

  // A full disk before the archive exists: the box says so and what was kept.
  QFile::remove(archive);
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  {
    const testenv::FullDisk noRoom(0);
    click("cmdArcMas");
  }
  ASSERT_EQ(titles(), QStringList{"Archiving Error"});
  EXPECT_EQ(vel::seam::last().prompt,
            QString("61\nThe disk is full: '%1' could not be made from the template '%2'.\n\nNothing was archived: "
                    "every item is still in the customer database.")
                .arg(archive, vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb)));
  EXPECT_FALSE(QFileInfo::exists(archive));
  EXPECT_EQ(column(list(), 0), QStringList{"M-1"});
}

// When the Recycle window has closed, the main window shows the list of the
// kind it hands back again, read afresh, whether or not anything came back;
// a result that names no kind leaves the list as it stands.
TEST_F(Commands, RecycleShowsTheListOfTheKindHandedBackAgain) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C-1", "12", "01/01/2024")});
  logOnAsAdministrator();
  click("cmdItems_0");
  const struct {
    const char* arrives;  // a row the window moved back, or another station added meanwhile
    vel::hooks::RecycleResult closed;
    QStringList listed;
  } cases[] = {
      {"M-2", {vel::lists::kMasters, {"M-2"}}, {"M-1", "M-2"}},
      {"M-3", {vel::lists::kMasters, {}}, {"M-1", "M-2", "M-3"}},
      {"M-4", {vel::lists::kNoKind, {}}, {"M-1", "M-2", "M-3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arrives);
    QList<vel::lists::Kind> asked;
    windowHooks().recycle = [&](vel::lists::Kind kind) {
      asked << kind;
      addRows(customerDbPath(), "Masters", {master(c.arrives, "Ring", "C-1", "12", "01/01/2024")});
      return c.closed;
    };
    click("cmdRecycle");
    EXPECT_EQ(asked, QList<vel::lists::Kind>{vel::lists::kMasters});
    EXPECT_EQ(column(list(), 0), c.listed);
  }
  EXPECT_TRUE(vel::seam::shown().isEmpty());
}

// Arc 99 and then Recycle through the window the program installs: the item
// moved back is in the list again when the window has closed.
TEST_F(Commands, RecycleBringsAnArchivedItemBackIntoTheList) {
  ASSERT_NO_FATAL_FAILURE(archiveOneOfTwoMasters());
  vel::seam::pushModalHandler("frmRecycle", [](QWidget* w) {
    auto* grid = w->findChild<vel::FlexGrid*>("gridData");
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }));
    realinput::activate(w);
    realinput::click(w->findChild<QPushButton*>("cmdRecycle"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 1; }));
    return 0;
  });
  click("cmdRecycle");
  EXPECT_EQ(vel::seam::shownModals().last(), "frmRecycle");
  EXPECT_EQ(column(list(), 0), QStringList({"M-1", "M-2"}));
}

TEST_F(Commands, UpdateFromDiskMergesAndRemovesTheDiskFile) {
  auto diskDir = testenv::scratch();
  vel::settings::set(vel::settings::kDiskFolder, diskDir->path());
  addRows(customerDbPath(), "Instruments", {instrument("I-1", "Lab", "12", "01/01/2024")});
  logOnAsAdministrator();
  click("cmdItems_2");
  const QString caption = win->windowTitle();

  // No disk: the error box, the caption back, nothing changed.
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdUpdate");
  auto errors = boxes("Update Error");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].prompt.startsWith("3024\n"));
  EXPECT_EQ(errors[0].style, vel::vbCritical);
  EXPECT_EQ(win->windowTitle(), caption);
  EXPECT_TRUE(win->isEnabled());
  EXPECT_TRUE(errors[0].prompt.contains(QDir::toNativeSeparators(vel::diskDatabasePath())));
  EXPECT_FALSE(errors[0].prompt.contains("Admin > From"));

  // Only a zipped copy on the disk: the box names the plain file looked for
  // and sends the zipped one to Admin > From.
  testenv::writeFile(vel::diskZipPath(), "PK");
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdUpdate");
  errors = boxes("Update Error");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].prompt.startsWith("3024\n"));
  EXPECT_TRUE(errors[0].prompt.contains(QDir::toNativeSeparators(vel::diskDatabasePath())));
  EXPECT_TRUE(errors[0].prompt.contains("Restore the zipped copy with Admin > From.")) << errors[0].prompt.toStdString();
  QFile::remove(vel::diskZipPath());

  const QString disk = vel::diskDatabasePath();
  QFile::copy(vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb), disk);
  addRows(disk, "Instruments",
          {instrument("I-1", "Stores", "6", "02/02/2024"), instrument("I-2", "Lab", "12", "01/01/2024")});
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdUpdate");
  EXPECT_EQ(titles(), QStringList{"Finished"});
  EXPECT_EQ(vel::seam::last().prompt, "Finished updating with the new data.");
  EXPECT_EQ(win->windowTitle(), caption);
  EXPECT_FALSE(QFileInfo::exists(disk));
  EXPECT_EQ(column(list(), 0), QStringList({"I-1", "I-2"}));
  EXPECT_EQ(column(list(), 3), QStringList({"Stores", "Lab"}));
}

// The customer database written by a newer version of the program: Update
// Data from Disk merges nothing into it, and its box names the file and the
// newer version (as every write does), not error 91; the disk's copy stays.
TEST_F(Commands, UpdateFromDiskOverANewerVersionsDatabaseNamesTheFileAndTheVersion) {
  auto diskDir = testenv::scratch();
  vel::settings::set(vel::settings::kDiskFolder, diskDir->path());
  logOnAsAdministrator();
  const QString disk = vel::diskDatabasePath();
  QFile::copy(vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb), disk);
  addRows(disk, "Instruments", {instrument("I-9", "Stores", "6", "02/02/2024")});
  const QByteArray onDisk = testenv::readFile(disk);
  const int newer = store::customerLayoutVersion() + 1;
  store::Database::open(customerDbPath())->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer));
  const QByteArray before = testenv::readFile(customerDbPath());
  const QString refusal = vel::errorText(
      store::errUnrecognizedFormat,
      store::newerLayoutWriteRefusal(customerDbPath(), newer, store::customerLayoutVersion()).description());
  for (const bool openBefore : {true, false}) {
    SCOPED_TRACE(openBefore ? "the database open since before the upgrade" : "its opening refused");
    if (!openBefore) vel::state().dbData.reset();
    vel::seam::clearShown();
    vel::seam::queueAnswer(vel::vbOK);
    click("cmdUpdate");
    ASSERT_EQ(vel::seam::shown().size(), 1);
    const vel::seam::ShownMessage shown = vel::seam::last();
    if (openBefore) {
      // The merge's first write is refused.
      EXPECT_EQ(shown.title, QStringLiteral("Update Error"));
      EXPECT_EQ(shown.prompt, refusal + QStringLiteral("\n\nNothing was merged; the file is kept on the disk."));
    } else {
      // The list's opening is tried again, and refused by name.
      EXPECT_TRUE(shown.prompt.contains(
          QStringLiteral("'%1' was written by a newer version of the program (its layout %2; this version knows the "
                         "layouts up to %3).")
              .arg(customerDbPath())
              .arg(newer)
              .arg(store::customerLayoutVersion())))
          << shown.prompt.toStdString();
    }
    EXPECT_FALSE(shown.prompt.contains(QStringLiteral("Object variable"))) << shown.prompt.toStdString();
    EXPECT_EQ(testenv::readFile(customerDbPath()), before);
    EXPECT_EQ(testenv::readFile(disk), onDisk);
  }
}

TEST_F(Commands, UpdateFromDiskRefusesAFileThatIsNoCustomerDatabaseAndKeepsIt) {
  auto diskDir = testenv::scratch();
  vel::settings::set(vel::settings::kDiskFolder, diskDir->path());
  logOnAsAdministrator();
  const QString disk = vel::diskDatabasePath();
  store::Database::create(disk)->execute("CREATE TABLE Foo (x TEXT)");
  vel::seam::clearShown();
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdUpdate");
  EXPECT_EQ(titles(), QStringList{"Update Error"});
  EXPECT_TRUE(vel::seam::last().prompt.contains("is not a customer database")) << vel::seam::last().prompt.toStdString();
  EXPECT_TRUE(QFileInfo::exists(disk));
}

// The main window's commands whose box comes at once after a key: the
// question of a Delete answered by Enter, Enter held or Space through the
// real box, or a command that asks nothing run by the key on its focused
// button. The box after the key stays on the screen until it is answered;
// Update Data, which holds the window's commands while it merges, leaves
// the focus on its button (a next Enter there is no Log On).
TEST_F(Commands, TheKeyThatAnsweredOrRanACommandNeverAnswersTheBoxAfterIt) {
  auto diskDir = testenv::scratch();
  vel::settings::set(vel::settings::kDiskFolder, diskDir->path());
  const QString disk = vel::diskDatabasePath();
  logOnAsAdministrator();
  const QString archive = vel::pathIn(vel::DataFolder(vel::state().customer), vel::kArchiveDb);
  ASSERT_TRUE(realinput::showActive(win.get()));
  // Another station on the same customer database.
  const store::DatabasePtr otherStation = store::Database::open(customerDbPath());
  QString number;  // the item of this run
  auto renamed = [&] { return "[x]" + number.mid(3); };
  const struct {
    const char* name;
    bool user;            // logged on at the User level, else as Administrator
    const char* tab;      // the list the command works on
    const char* command;
    bool asks;            // the key answers the command's question; else it runs the command
    std::function<void()> add;      // the item, before the list is read
    std::function<void()> arrange;  // once the list is read (and the item selected, for a question)
    QStringList asked;    // every box, as shown; the last is the one after the key
    std::function<void()> check;    // the state the step leaves
  } cases[] = {
      {"Update Data from Disk",
       false,
       "cmdItems_2",
       "cmdUpdate",
       false,
       {},
       [&] {
         QFile::copy(vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb), disk);
         addRows(disk, "Instruments", {instrument(number, "Stores", "6", "02/02/2024")});
       },
       {"Finished updating with the new data."},
       [&] {
         EXPECT_FALSE(QFileInfo::exists(disk));
         // The window is active again once the box has gone (when is the
         // window system's affair); its focus is then on the button.
         ASSERT_TRUE(realinput::activate(win.get()));
         EXPECT_EQ(realinput::focusedName(), "cmdUpdate");
         EXPECT_EQ(count(*otherStation, "Instruments", "InstrumentNum = ?", {number}), 1);
         EXPECT_TRUE(column(list(), 0).contains(number));
       }},
      {"Arc 99",
       false,
       "cmdItems_1",
       "cmdArcGauge",
       false,
       [&] {
         addRows(customerDbPath(), "FixedGauges", {gauge(number, 99)});
         addRows(customerDbPath(), "GaugeSave", {gaugeReading(number, 1)});
       },
       {},
       {"Finished archiving all Gauges with calibration of 99."},
       [&] {
         EXPECT_EQ(count(*otherStation, "FixedGauges", "FixedGaugeNum = ?", {number}), 0);
         EXPECT_EQ(count(*otherStation, "GaugeSave", "FixedGaugeNum = ?", {number}), 0);
         const store::DatabasePtr archived = store::Database::open(archive, QString(), /*readOnly=*/true);
         EXPECT_EQ(count(*archived, "FixedGauges", "FixedGaugeNum = ?", {number}), 1);
         EXPECT_EQ(count(*archived, "GaugeSave", "FixedGaugeNum = ?", {number}), 1);
         EXPECT_FALSE(column(list(), 0).contains(number));
       }},
      {"an instrument delete that fails",
       false,
       "cmdItems_2",
       "cmdDelete",
       true,
       [&] { addRows(customerDbPath(), "Instruments", {instrument(number, "12")}); },
       [&] { otherStation->execute("ALTER TABLE InstrumentSave RENAME TO InstrumentSaveAway"); },
       {"To delete the Instrument, press the OK button.\r\nPress the Cancel button if you don't want to delete the "
        "Instrument.",
        "3078\nno such table: InstrumentSave"},
       [&] {
         otherStation->execute("ALTER TABLE InstrumentSaveAway RENAME TO InstrumentSave");
         EXPECT_EQ(count(*otherStation, "Instruments", "InstrumentNum = ?", {number}), 1);
         EXPECT_TRUE(column(list(), 0).contains(number));
       }},
      {"a user's entry another station renamed, deleted",
       true,
       "cmdItems_0",
       "cmdDelete",
       true,
       [&] { addRows(customerDbPath(), "Masters", {master(number, "12")}); },
       // The number still compares equal (without case), so the row is
       // still the list's item; its stored prefix is no user's any more.
       [&] { otherStation->execute("UPDATE Masters SET InstrumentNumber = ? WHERE InstrumentNumber = ?", {renamed(), number}); },
       {"To delete the Master, press the OK button.\r\nPress the Cancel button if you don't want to delete the Master.",
        "You do not have enough security clearance\nto access this option."},
       [&] {
         EXPECT_EQ(count(*otherStation, "Masters", "InstrumentNumber = ? COLLATE BINARY", {renamed()}), 1);
         EXPECT_TRUE(column(list(), 0).contains(renamed()));
       }},
  };
  int run = 0;
  bool user = false;  // the level logged on at
  for (const auto& c : cases) {
    if (c.user != user) {
      if (c.user) logOnAsUser();
      else logOnAsAdministrator();
      user = c.user;
    }
    for (const auto& k : testenv::kAnswerKeys) {
      SCOPED_TRACE(std::string(c.name) + k.how);
      if (!c.asks && !testenv::runsBy(k, child(c.command))) continue;  // a command with no access key
      number = QStringLiteral("%1K-%2").arg(c.user ? "[X]-" : "").arg(++run);
      if (c.add) c.add();
      ASSERT_TRUE(realinput::activate(win.get()));
      realinput::click(child(c.tab));
      if (c.asks) selectListRow(number);
      if (c.arrange) c.arrange();
      vel::seam::clearShown();
      auto* button = child(c.command);
      const testenv::KeyedBoxes boxes =
          c.asks ? testenv::answerByKey(k.key, k.held, [&] { realinput::click(button); })
                 : testenv::runByKey(k.key, k.held, button);
      ASSERT_EQ(boxes.asked, c.asked);
      EXPECT_TRUE(boxes.stayed.last()) << "the key closed the box after it";
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      if (c.check) c.check();
    }
  }
}

TEST_F(Commands, ReportComboRunsTheBuilderOfTheKindAndTakesNoTyping) {
  logOnAsAdministrator();
  click("cmdItems_1");
  click("cmdView_1");
  QStringList runs;
  bool tabsDuring = true;
  windowHooks().report = [&](vel::lists::Kind kind, const QString& name) {
    runs << QString("%1 %2").arg(kind).arg(name);
    tabsDuring = child("cmdItems_0")->isEnabled();
  };
  auto* combo = child<QComboBox>("cmbReps");
  combo->setCurrentIndex(3);
  emit combo->activated(3);
  EXPECT_EQ(runs, QStringList{"1 Gauges by Department"});
  EXPECT_FALSE(tabsDuring);
  EXPECT_EQ(combo->currentText(), "Gauges by Department");
  EXPECT_TRUE(child("cmdItems_0")->isEnabled());

  for (const char* typed : {"O", "A", "1"}) {
    QKeyEvent press(QEvent::KeyPress, QKeySequence(typed)[0].key(), Qt::NoModifier, typed);
    QApplication::sendEvent(combo, &press);
  }
  EXPECT_EQ(combo->currentText(), "Gauges by Department");
  EXPECT_EQ(runs.size(), 1);

  // A heading that names no kind runs no builder.
  child<QLabel>("lblReps")->setText(" Loading ...");
  win->cmbReps_Click();
  EXPECT_EQ(runs.size(), 1);
  EXPECT_TRUE(child("cmdItems_2")->isEnabled());
}

// The system ends the program while a report chosen in the main window's
// report list asks for its dates or its value: the dialog closes with
// nothing chosen, no box follows, nothing is printed and the customer file
// is byte for byte as it was; the tabs are back for the next step.
TEST_F(Commands, AReportDialogOfTheReportListOpenWhenTheSystemEndsTheProgramChangesAndPrintsNothing) {
  addRows(customerDbPath(), "Masters", {master("M-1", "Ring", "C-1", "12", "01/01/2024")});
  addRows(customerDbPath(), "FixedGauges", {gauge("G-1", 12, "01/01/2024")});
  logOnAsAdministrator();
  vel::installWindowHooks();
  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  const struct {
    const char* tab;
    const char* report;
    const char* dialog;
  } reports[] = {{"cmdItems_0", "Masters to be Tested", "frmRepDates"},
                 {"cmdItems_1", "Gauges by Department", "frmSelect"}};
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const auto& r : reports) {
      SCOPED_TRACE(std::string(r.report) + " " + std::to_string(signal));
      click(r.tab);
      click("cmdView_1");
      auto* combo = child<QComboBox>("cmbReps");
      const int entry = combo->findText(r.report);
      ASSERT_GE(entry, 0);
      combo->setCurrentIndex(entry);
      const QByteArray before = testenv::readFile(customerDbPath());
      const qsizetype modalsBefore = vel::seam::shownModals().size();
      EXPECT_EQ(runAsTheSystemEnds(ending, signal, [&] { emit combo->activated(entry); }), QStringList());
      EXPECT_EQ(vel::seam::shownModals().mid(modalsBefore), QStringList{r.dialog});
      EXPECT_TRUE(printer->ops.isEmpty());
      EXPECT_TRUE(testenv::readFile(customerDbPath()) == before) << "the customer database changed";
      EXPECT_TRUE(child("cmdItems_2")->isEnabled());
    }
  }
}

QList<QVariantList> manyMasters(int n) {
  QList<QVariantList> rows;
  for (int i = 1; i <= n; ++i)
    rows << master(QString("M-%1").arg(i, 3, 10, QChar('0')), "Micrometer 0-25 mm", QString("C-%1").arg(i), "12",
                   "15/03/2024");
  return rows;
}

TEST_F(Commands, PrintButtonsPrintTheReportGrid) {
  addRows(customerDbPath(), "Masters", manyMasters(60));
  logOnAsAdministrator();
  click("cmdView_1");
  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  click("cmdPrint_0");
  EXPECT_EQ(child("cmdVersion")->caption(), "Version 1 R");
  EXPECT_EQ(printer->pagesEnded(), 1);
  const QStringList page1 = printer->pageTexts(1);
  ASSERT_EQ(page1.size(), 6 + 54);
  EXPECT_TRUE(page1[1].startsWith("VELTRANOR"));
  EXPECT_EQ(page1[2], "Report on Masters - 60 - All Masters");
  EXPECT_EQ(page1[3], vel::cmds::gridLine(0, {"Instr N", "Instrument Type", "Instrument User", "Cert. #", "Due Date"}));
  EXPECT_EQ(page1[6], vel::cmds::gridLine(0, {"M-001", "Micrometer 0-25 mm", "Std", "C-1", "15/03/2025"}));
  const QStringList page2 = printer->pageTexts(2);
  ASSERT_EQ(page2.size(), 3 + 6);
  EXPECT_TRUE(page2[1].startsWith("- Page 2 -    ["));
  EXPECT_TRUE(page2.last().startsWith("M-060"));

  printer->ops.clear();
  click("cmdPrint_1");
  EXPECT_EQ(printer->pageTexts(1).size(), 6 + 60);
  EXPECT_EQ(printer->pageTexts(1)[6].size(), 117);  // five columns and the four blanks between them
}

// "Overdue Test Dates" with the customer file locked by another connection:
// one box, and the grid and its printout say that the report was not read
// rather than list nothing due.
TEST_F(Commands, AReportThatCannotBeReadIsShownAndPrintedAsNotRead) {
  addRows(customerDbPath(), "Instruments", {instrument("I-1", "Lab", "1", "01/01/2024")});
  logOnAsAdministrator();
  click("cmdItems_2");
  click("cmdView_1");
  windowHooks().report = [](vel::lists::Kind kind, const QString& name) { vel::reports::showMainWindowReport(kind, name); };
  testdb::shortBusyWait(*vel::state().dbData);
  auto* combo = child<QComboBox>("cmbReps");
  {
    testdb::HeldLock lock(vel::state().dbData->path());
    vel::seam::queueAnswer(vel::vbOK);
    combo->setCurrentIndex(1);
    emit combo->activated(1);
  }
  ASSERT_EQ(titles(), QStringList{"Report Error"});
  EXPECT_TRUE(vel::seam::last().prompt.contains("database is locked")) << vel::seam::last().prompt.toStdString();
  auto printer = std::make_shared<vel::RecordingPrinter>();
  vel::setPrinter(printer);
  click("cmdPrint_0");
  const QStringList page = printer->pageTexts(1);
  ASSERT_EQ(page.size(), 7);
  // The row that says so is no item: the heading says nothing was read.
  EXPECT_EQ(page[2], "Report on Instruments - could not be read - Overdue Test Dates");
  EXPECT_EQ(page[6], vel::cmds::gridLine(0, {"", vel::reports::kReportNotRead}));

  // Once the file is free the same report lists the item.
  vel::seam::clearShown();
  emit combo->activated(1);
  EXPECT_TRUE(vel::seam::shown().isEmpty());
  EXPECT_EQ(child<vel::FlexGrid>("gridMasterReps")->textMatrix(1, 0), "I-1");
}

// As a new user would: a customer's few dozen masters printed from the
// report panel to the default printer, which writes a PDF here.
TEST_F(Commands, PrintoutOfACustomerDatabaseMakesAReadablePdf) {
  auto out = testenv::scratch();
  vel::settings::set(vel::settings::kPdfFolder, out->path());
  vel::settings::set(vel::settings::kCurrCust, "Acme");
  QDir(testenv::home()).mkpath("Acme");
  const QString acme = customerDbPath(testenv::home() + "/Acme");
  QFile::copy(vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb), acme);
  addRows(acme, "Masters", manyMasters(70));
  logOnAsAdministrator();
  click("cmdView_1");
  vel::setPrinter(vel::makeDefaultPrinter());
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdPrint_0");
  const QString pdf = vel::Printer().destination();
  // No error; one box names the file the printout went to.
  ASSERT_EQ(vel::seam::shown().size(), 1) << vel::seam::last().prompt.toStdString();
  EXPECT_EQ(vel::seam::last().prompt,
            "No printer can be reached (none is installed, or the print system is not running): the printout was "
            "saved as\n" + pdf);
  ASSERT_TRUE(pdf.endsWith(".pdf")) << pdf.toStdString();
  const QString text = testenv::pdfText(pdf);
  const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  EXPECT_TRUE(pages[0].contains(QRegularExpression(R"(VELTRANOR\s+\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
  EXPECT_TRUE(pages[0].contains("Report on Masters - 70 - All Masters"));
  EXPECT_TRUE(pages[0].contains(QRegularExpression(R"(Instr N\s+Instrument Type\s+Instrument User\s+Cert. #\s+Due Date)")));
  EXPECT_TRUE(pages[0].contains(QRegularExpression(R"(M-054\s+Micrometer 0-25 mm\s+Std\s+C-54\s+15/03/2025)")));
  EXPECT_FALSE(pages[0].contains("M-055"));
  EXPECT_TRUE(pages[1].contains(QRegularExpression(R"(- Page 2 -\s+\[\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\])")));
  EXPECT_TRUE(pages[1].contains("M-055"));
  EXPECT_TRUE(pages[1].contains("M-070"));
}

// A printout to the printer "Office" whose printer look-up waits until
// `meanwhile` has run (once the look-up is waiting); true when it printed.
// The jobs the print system took are in `system`.
// Runs `asking` with the print system's look-up of the printer "Office"
// waiting until `meanwhile` has run (once the look-up is waiting).
void whileTheLookUpWaits(const std::shared_ptr<vel::RecordingPrintSystem>& system,
                         const std::function<void()>& meanwhile, const std::function<void()>& asking) {
  system->setPrinter("Office");
  system->setLookUp(vel::RecordingPrintSystem::Answer::Stall);
  vel::setPrintSystem(system);
  QObject context;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, &context, [&] {
    if (system->stalled() == 0) return;
    watch.stop();
    meanwhile();
    system->release();
  });
  watch.start();
  asking();
}

bool printWhileTheLookUpWaits(const std::shared_ptr<vel::RecordingPrintSystem>& system,
                              const std::function<void()>& meanwhile) {
  bool printed = false;
  whileTheLookUpWaits(system, meanwhile, [&] {
    vel::DevicePrinter printer;
    printed = vel::runPrintJob(printer, [&] {
      printer.print("A page for the printer");
      printer.endDoc();
    });
  });
  return printed;
}

// While a printout waits on the print system the pointer is busy and the
// main window's banner reads "Printing"; afterwards both are as before.
TEST_F(Commands, AWaitOnThePrintSystemShowsThatTheProgramIsBusy) {
  auto system = std::make_shared<vel::RecordingPrintSystem>();
  auto* banner = child<vel::Button>("cmdVersion");
  const QString before = banner->caption();
  QString captionSeen;
  int cursorSeen = -1;
  EXPECT_TRUE(printWhileTheLookUpWaits(system, [&] {
    captionSeen = banner->caption();
    const QCursor* cursor = QGuiApplication::overrideCursor();
    cursorSeen = cursor ? int(cursor->shape()) : -1;
  }));
  EXPECT_EQ(captionSeen, "Printing");
  EXPECT_EQ(cursorSeen, int(Qt::WaitCursor));
  EXPECT_EQ(banner->caption(), before);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ASSERT_EQ(system->jobs().size(), 1);
}

// A printer that went to a PDF file: it says so when the printout asks what
// to tell, and records what the test looks at at that moment, when the
// notice box is about to show.
struct NoticePrinter : vel::RecordingPrinter {
  std::function<void()> atNotice;
  QString savedNotice() const override {
    if (atNotice) atNotice();
    return QStringLiteral("The printout was saved as\n/somewhere.pdf");
  }
};

// The banner reads "Printing" only while a printout is under way: not under
// the box that says where the printout went, and not while Options asks the
// print system for the default printer (nothing is printing then).
TEST_F(Commands, TheBannerReadsPrintingOnlyWhileAPrintoutWaits) {
  addRows(customerDbPath(), "Masters", manyMasters(3));
  logOnAsAdministrator();
  click("cmdView_1");
  auto* banner = child<vel::Button>("cmdVersion");
  const QString before = banner->caption();
  auto printer = std::make_shared<NoticePrinter>();
  QString underTheBox;
  printer->atNotice = [&] { underTheBox = banner->caption(); };
  vel::setPrinter(printer);
  vel::seam::queueAnswer(vel::vbOK);
  click("cmdPrint_0");
  EXPECT_EQ(printer->pagesEnded(), 1);
  EXPECT_EQ(underTheBox, before);
  EXPECT_EQ(banner->caption(), before);

  // Options waiting on a spooler that does not answer.
  auto system = std::make_shared<vel::RecordingPrintSystem>();
  QString whileWaiting;
  vel::seam::pushModalHandler("frmOptions", [](QWidget*) { return 0; });
  whileTheLookUpWaits(system, [&] { whileWaiting = banner->caption(); }, [&] { click("cmdOptions"); });
  EXPECT_EQ(system->lookUps(), 1);
  EXPECT_EQ(whileWaiting, before);
  EXPECT_EQ(banner->caption(), before);
}

// While a printout waits on the print system, what the user types and
// clicks is thrown away, not acted on once the wait is over; afterwards the
// same keys and clicks work as usual.
TEST_F(Commands, KeysAndClicksDuringAWaitOnThePrintSystemAreThrownAway) {
  logOnAsAdministrator();
  ASSERT_TRUE(realinput::showActive(win.get()));
  auto* search = child<QLineEdit>("txtSearch");
  realinput::click(search);
  ASSERT_EQ(realinput::focused(), search);
  auto system = std::make_shared<vel::RecordingPrintSystem>();
  bool acted = false;
  EXPECT_TRUE(printWhileTheLookUpWaits(system, [&] {
    realinput::type("AB");
    realinput::click(child("cmdView_1"));  // Reports
    acted = true;
  }));
  realinput::settle();
  ASSERT_TRUE(acted);
  ASSERT_EQ(system->jobs().size(), 1);
  EXPECT_EQ(search->text(), QString());
  EXPECT_TRUE(child<QWidget>("picView")->isVisible());
  EXPECT_FALSE(child<QWidget>("picReports")->isVisible());

  realinput::click(search);
  realinput::type("AB");
  EXPECT_EQ(search->text(), "AB");
  realinput::click(child("cmdView_1"));
  EXPECT_TRUE(child<QWidget>("picReports")->isVisible());
}

}  // namespace
