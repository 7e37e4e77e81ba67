// The administration window: its load and enabled states, the change of
// customer, new and deleted customers, compaction and repair, the copies to
// and from the disk with their progress texts and the data-changed flag, the
// converter's error box, Back, and the tool buttons' hooks.
#include "admin/customer_db.h"
#include "admin/frm_admin.h"
#include "admin/frm_duplicates.h"
#include "admin/frm_recycle.h"
#include "admin/frm_update.h"
#include "admin/maintenance.h"
#include "admin/tests/admin_fixture.h"
#include "admin/zip_archive.h"
#include "app/core/datafiles.h"
#include "app/core/file_faults.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/store/schema.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/main_window.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "tests/support/answer_keys.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"
#include "tests/support/shared_folder.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QPointer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <sqlite3.h>

#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <string>
#include <sys/stat.h>

using namespace vel;
using admintest::makeCustomerDb;
using admintest::masterNumbers;

namespace {

class FakeMain : public MainWindow {
 public:
  lists::Kind kindShown() const override { return tab; }
  lists::Kind kindTab() const override { return tab; }
  QRect geometryTwips() const override { return {}; }
  void showCustomer() override { banner = vel::state().customer; }
  void reloadKind(lists::Kind) override {}
  void selectKind(int index) override { selected << index; }
  FlexGrid* reportGrid() const override { return nullptr; }
  void setReportToolTip(const QString&) override {}
  QImage letterheadPicture() const override { return {}; }
  QSizeF letterheadTwips() const override { return {}; }

  QString banner;  // the customer the banner was last told to show
  lists::Kind tab = lists::kMasters;
  QList<int> selected;
};

class AdminWindow : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    setMainWindow(&main);
    home = testenv::home();
    disk = home + QStringLiteral("/../disk");
    QDir().mkpath(disk);
    disk = QFileInfo(disk).canonicalFilePath();
    QDir(disk).removeRecursively();
    QDir().mkpath(disk);
    settings::set(QString::fromLatin1(settings::kDiskFolder), disk);
    makeCustomerDb(home + QStringLiteral("/Acme"), {QStringLiteral("A-1"), QStringLiteral("A-2")});
    QDir(home).mkdir(QStringLiteral("Beta"));  // a folder without a database
    settings::set(QString::fromLatin1(settings::kCurrCust), QStringLiteral("Acme"));
    vel::state().customer = QStringLiteral("Acme");
    main.showCustomer();
    admin::openCustomerDatabaseIn(home + QStringLiteral("/Acme"));
    vel::state().sUserLevel = QStringLiteral("Administrator");
  }
  std::unique_ptr<FrmAdmin> open() {
    auto w = std::make_unique<FrmAdmin>();
    QObject::connect(w.get(), &FrmAdmin::infoChanged, [this](const QString& text, bool visible) {
      if (visible && (progress.isEmpty() || progress.last() != text)) progress << text;
    });
    w->tmrLoad_Timer();
    return w;
  }
  template <class T>
  static T* find(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static void click(QWidget* w, const char* name) { find<Button>(w, name)->click(); }
  static void choose(QWidget* w, const QString& entry) {
    auto* combo = find<QComboBox>(w, "cmbCustomer");
    const int i = combo->findText(entry);
    ASSERT_GE(i, 0) << entry.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
  }
  QString openPath() const { return vel::state().dbData ? vel::state().dbData->path() : QString(); }
  // Adds 3000 masters (B-0000 on) to Acme's open database and damages a
  // page of them in the file, which is open again afterwards.
  void damageAcmeMasters() {
    {
      store::Transaction tx(*vel::state().dbData);
      for (int i = 0; i < 3000; ++i)
        vel::state().dbData->execute(
            QStringLiteral("INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES (?, ?)"),
            {QStringLiteral("B-%1").arg(i, 4, 10, QLatin1Char('0')), QString(60, QLatin1Char('m'))});
      tx.commit();
    }
    admin::closeCustomerDatabase();
    ASSERT_GT(admintest::damageLeaf(acmeDb(), "Masters", 0.5), 0);
    admin::openCustomerDatabaseIn(home + QStringLiteral("/Acme"));
  }
  QString acmeDb() const { return home + QStringLiteral("/Acme/Veltranor.mdb"); }
  // Another station's newer version upgrades Acme's file: the refusal every
  // write then gives.
  QString upgradeAcmeToANewerVersion() const {
    const int newer = store::customerLayoutVersion() + 1;
    store::Database::open(acmeDb())->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer));
    return store::newerLayoutWriteRefusal(acmeDb(), newer, store::customerLayoutVersion()).description();
  }
  // Clicks a command whose question is answered Yes and whose box after it OK.
  static void answerYesThenOK(QWidget* w, const char* command) {
    seam::clearShown();
    seam::queueAnswer(vbYes);
    seam::queueAnswer(vbOK);
    click(w, command);
  }

  FakeMain main;
  QString home, disk;
  QStringList progress;
};

const char* const kLocked[] = {"cmdRepair", "cmdCompact", "cmdUpdate", "cmdDuplicates", "cmd1", "cmd2", "cmd3",
                               "cmd5",      "cmd6",       "cmd7",      "cmd8",          "cmdCopy", "cmdMove",
                               "cmdBack"};
const char* const kLeftAlone[] = {"cmdAdd", "cmdDelete", "cmdInfo", "cmdKRDT"};

}  // namespace

TEST_F(AdminWindow, LoadInCustomerModeListsTheCustomersAndOpensNothing) {
  for (const char* server : {"0", "2", "x"}) {
    SCOPED_TRACE(server);
    settings::set(QString::fromLatin1(settings::kServer), QString::fromLatin1(server));
    const store::Database* before = vel::state().dbData.get();
    auto w = open();
    auto* combo = find<QComboBox>(w.get(), "cmbCustomer");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    EXPECT_EQ(entries, (QStringList{QStringLiteral(" "), QStringLiteral("Acme"), QStringLiteral("Beta")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Acme"));
    EXPECT_EQ(combo->currentIndex(), 1);  // the current customer is the list's chosen entry
    EXPECT_FALSE(find<QCheckBox>(w.get(), "chkServer")->isChecked());
    EXPECT_FALSE(find<QLineEdit>(w.get(), "txtServer")->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    for (const char* name : kLeftAlone) EXPECT_TRUE(find<Button>(w.get(), name)->isEnabled()) << name;
    EXPECT_EQ(vel::state().dbData.get(), before);
    EXPECT_TRUE(main.selected.isEmpty());
    EXPECT_FALSE(find<QLabel>(w.get(), "lblInfo")->isVisibleTo(w.get()));
  }
}

// The window opens with the focus away from the customer list: a wheel
// turn over the list chooses no other customer.
TEST_F(AdminWindow, OpeningGivesTheCustomerListNoFocusSoNoWheelTurnChangesTheCustomer) {
  makeCustomerDb(home + QStringLiteral("/Cobalt"), {QStringLiteral("C-1")});
  FrmAdmin w;
  ASSERT_TRUE(realinput::showActive(&w));
  auto* combo = find<QComboBox>(&w, "cmbCustomer");
  ASSERT_EQ(combo->currentText(), QStringLiteral("Acme"));
  EXPECT_EQ(realinput::focusedName(), QStringLiteral("cmdBack"));
  realinput::wheel(combo, 1);
  EXPECT_EQ(combo->currentText(), QStringLiteral("Acme"));
  EXPECT_EQ(settings::currCust(), QStringLiteral("Acme"));
  EXPECT_EQ(vel::state().customer, QStringLiteral("Acme"));
  EXPECT_EQ(openPath(), acmeDb());
  EXPECT_TRUE(main.selected.isEmpty());
  EXPECT_TRUE(w.isVisible());
}

// A customer's name longer than the box shows its start, as listed and as
// chosen.
TEST_F(AdminWindow, ALongCustomerNameShowsItsStart) {
  const QString name = QStringLiteral("000000123456789-&-\"Müller\"-Süd Müller & Söhne Präzisionsmesstechnik GmbH & Co. KG");
  makeCustomerDb(home + QLatin1Char('/') + name, {QStringLiteral("L-1")});
  settings::set(QString::fromLatin1(settings::kCurrCust), name);
  auto w = open();
  auto* combo = find<QComboBox>(w.get(), "cmbCustomer");
  EXPECT_EQ(combo->currentText(), name);
  EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);
  choose(w.get(), QStringLiteral("Acme"));
  choose(w.get(), name);
  EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);
}

TEST_F(AdminWindow, ServerOneTicksTheBoxAndOpensTheServerDatabase) {
  const QString server = home + QStringLiteral("/../server folder");
  makeCustomerDb(server, {QStringLiteral("S-1")});
  settings::set(QString::fromLatin1(settings::kServer), QStringLiteral("1"));
  settings::set(QString::fromLatin1(settings::kServerPath), server);
  auto w = open();
  EXPECT_TRUE(find<QCheckBox>(w.get(), "chkServer")->isChecked());
  EXPECT_TRUE(find<QLineEdit>(w.get(), "txtServer")->isEnabled());
  EXPECT_FALSE(find<QComboBox>(w.get(), "cmbCustomer")->isEnabled());
  for (const char* name : {"cmdAdd", "cmdDelete", "cmdInfo"}) EXPECT_FALSE(find<Button>(w.get(), name)->isEnabled());
  EXPECT_TRUE(find<Button>(w.get(), "cmdKRDT")->isEnabled());
  EXPECT_EQ(openPath(), server + QStringLiteral("/Veltranor.mdb"));
  EXPECT_EQ(main.banner, QString());
  EXPECT_EQ(settings::currCust(), QStringLiteral("Acme"));
  EXPECT_EQ(main.selected, QList<int>{0});
  EXPECT_EQ(w->dataFolder(), server);

  // LockButts leaves the server controls and four buttons alone; EnableButts
  // enables the combo even in server mode and unticks Compress.
  find<QCheckBox>(w.get(), "chkCompress")->setChecked(true);
  w->LockButts();
  EXPECT_FALSE(find<QComboBox>(w.get(), "cmbCustomer")->isEnabled());
  for (const char* name : kLocked) EXPECT_FALSE(find<Button>(w.get(), name)->isEnabled()) << name;
  EXPECT_TRUE(find<Button>(w.get(), "cmdKRDT")->isEnabled());
  EXPECT_TRUE(find<QCheckBox>(w.get(), "chkServer")->isEnabled());
  EXPECT_TRUE(find<QCheckBox>(w.get(), "chkCompress")->isChecked());
  w->EnableButts();
  EXPECT_TRUE(find<QComboBox>(w.get(), "cmbCustomer")->isEnabled());
  for (const char* name : kLocked) EXPECT_TRUE(find<Button>(w.get(), name)->isEnabled()) << name;
  EXPECT_FALSE(find<QCheckBox>(w.get(), "chkCompress")->isChecked());

  // Unticking goes back to the customer in the combo.
  find<QCheckBox>(w.get(), "chkServer")->setChecked(false);
  EXPECT_EQ(openPath(), acmeDb());
  EXPECT_EQ(main.banner, QStringLiteral("Acme"));
  EXPECT_TRUE(find<Button>(w.get(), "cmdAdd")->isEnabled());
}

TEST_F(AdminWindow, ChangeOfCustomerRefusesAMissingDatabaseAndOpensTheOthers) {
  auto w = open();
  const store::Database* before = vel::state().dbData.get();
  seam::queueAnswer(vbOK);
  choose(w.get(), QStringLiteral("Beta"));
  EXPECT_EQ(seam::last().prompt, QStringLiteral("The database doesn't exist."));
  EXPECT_EQ(seam::last().title, QStringLiteral("No Database."));
  EXPECT_EQ(seam::last().style & 0x70, vbCritical);
  EXPECT_EQ(vel::state().dbData.get(), before);
  EXPECT_EQ(settings::currCust(), QStringLiteral("Acme"));
  EXPECT_EQ(main.banner, QStringLiteral("Acme"));
  EXPECT_TRUE(main.selected.isEmpty());
  EXPECT_EQ(find<QComboBox>(w.get(), "cmbCustomer")->currentText(), QStringLiteral("Beta"));

  choose(w.get(), QStringLiteral(" "));
  EXPECT_EQ(openPath(), home + QStringLiteral("/Veltranor.mdb"));
  EXPECT_EQ(settings::currCust(), QString());
  EXPECT_EQ(main.banner, QString());

  main.tab = lists::kInstruments;
  choose(w.get(), QStringLiteral("Acme"));
  EXPECT_EQ(openPath(), acmeDb());
  EXPECT_EQ(settings::currCust(), QStringLiteral("Acme"));
  EXPECT_EQ(main.selected, (QList<int>{0, 2}));
  EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));

  // A folder whose database is another kind of file: named in the box, and
  // nothing is written into it.
  testenv::writeFile(home + QStringLiteral("/Beta/Veltranor.mdb"), QByteArray(4096, 'b'));
  seam::clearShown();
  seam::queueAnswer(vbOK);
  choose(w.get(), QStringLiteral("Beta"));
  EXPECT_FALSE(vel::state().dbData);
  EXPECT_TRUE(seam::last().prompt.contains(QStringLiteral("Beta/Veltranor.mdb"))) << seam::last().prompt.toStdString();
  EXPECT_EQ(testenv::readFile(home + QStringLiteral("/Beta/Veltranor.mdb")), QByteArray(4096, 'b'));
}

TEST_F(AdminWindow, NewCustomersAreOneFolderNameAndOpenAtOnce) {
  auto w = open();
  auto answer = [](const QString& text, bool ok) {
    seam::pushModalHandler(QStringLiteral("InputBox"), [text, ok](QWidget* box) {
      box->findChild<QLineEdit*>(QStringLiteral("txtInput"))->setText(text);
      return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
  };
  answer(QStringLiteral("  New Co  "), true);
  click(w.get(), "cmdAdd");
  seam::clearModalHandlers();
  EXPECT_TRUE(admin::isCustomerDatabase(home + QStringLiteral("/New Co/Veltranor.mdb")));
  EXPECT_EQ(openPath(), home + QStringLiteral("/New Co/Veltranor.mdb"));
  EXPECT_EQ(settings::currCust(), QStringLiteral("New Co"));
  EXPECT_EQ(main.banner, QStringLiteral("New Co"));
  EXPECT_EQ(find<QComboBox>(w.get(), "cmbCustomer")->findText(QStringLiteral("New Co")), 3);

  struct Case {
    const char* name;
    bool ok;
    const char* title;  // of the box shown, or none
  } cases[] = {{"../evil", true, "New Customer"}, {"a\\b", true, "New Customer"}, {"..", true, "New Customer"},
               {".hidden", true, "New Customer"}, {"Acme", true, "Veltranor"},     {"Cancelled", false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seam::clearShown();
    answer(QString::fromLatin1(c.name), c.ok);
    if (c.title) seam::queueAnswer(vbOK);
    const QStringList before = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    click(w.get(), "cmdAdd");
    seam::clearModalHandlers();
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(openPath(), home + QStringLiteral("/New Co/Veltranor.mdb"));
    if (c.title) {
      ASSERT_EQ(seam::shown().size(), 1);
      EXPECT_EQ(seam::last().title, QString::fromLatin1(c.title));
      if (QByteArray(c.name) == "Acme") { EXPECT_TRUE(seam::last().prompt.startsWith(QStringLiteral("58\n"))); }
    } else {
      EXPECT_TRUE(seam::shown().isEmpty());
    }
  }
}

// The box asking for a new customer's name stands over the administration
// window, also when Add is clicked before the window manager has made that
// window the active one (another window of the program still active).
TEST_F(AdminWindow, TheNewCustomerBoxStandsOverTheAdministrationWindow) {
  auto w = open();
  ASSERT_TRUE(realinput::showActive(w.get()));
  QWidget other;
  other.setObjectName(QStringLiteral("other"));
  other.setGeometry(0, 0, 120, 60);  // clear of the administration window, centred on the screen
  ASSERT_FALSE(other.geometry().intersects(w->frameGeometry()));
  ASSERT_TRUE(realinput::showActive(&other));
  QPointer<QWidget> owner;
  QRect box;
  seam::pushModalHandler(QStringLiteral("InputBox"), [&](QWidget* b) {
    owner = b->parentWidget();
    box = b->geometry();
    return int(QDialog::Rejected);
  });
  realinput::click(find<Button>(w.get(), "cmdAdd"));
  EXPECT_EQ(owner.data(), w.get());
  EXPECT_TRUE(w->geometry().contains(box.center())) << box.x() << "," << box.y();
}

TEST_F(AdminWindow, DeleteAsksThenReturnsToTheProgramFolder) {
  auto w = open();
  choose(w.get(), QStringLiteral("Acme"));
  seam::queueAnswer(vbNo);
  click(w.get(), "cmdDelete");
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Are you sure you want to delete the customer\n[ Acme ]?"));
  EXPECT_EQ(seam::last().title, QStringLiteral("Delete?"));
  EXPECT_TRUE(QFileInfo::exists(acmeDb()));
  EXPECT_EQ(openPath(), home + QStringLiteral("/Veltranor.mdb"));  // No as well: the program folder's own
  EXPECT_EQ(settings::currCust(), QString());

  choose(w.get(), QStringLiteral("Acme"));
  seam::queueAnswer(vbYes);
  click(w.get(), "cmdDelete");
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Acme")));
  EXPECT_EQ(openPath(), home + QStringLiteral("/Veltranor.mdb"));
  EXPECT_EQ(find<QComboBox>(w.get(), "cmbCustomer")->findText(QStringLiteral("Acme")), -1);
  EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Veltranor.mdb")));
}

// A customer folder that is a link leads out of the program folder: Delete
// removes the link alone, says so, and the folder it points to keeps every
// file (a dangling link goes as well).
// The system ends the program (SIGTERM, SIGHUP as at log-out, SIGINT) while
// the real box asks whether to delete the customer or to copy the data from
// the disk: nobody answered, so the customer's files stay byte for byte as
// they were and the program ends as Quit does.
// Every file of the disk folder by name, byte for byte.
static QMap<QString, QByteArray> diskFilesOfEndedAsk() {
  QMap<QString, QByteArray> files;
  const QDir disk(settings::diskFolder());
  for (const QString& name : disk.entryList(QDir::Files | QDir::Hidden))
    files.insert(name, testenv::readFile(disk.filePath(name)));
  return files;
}

TEST_F(AdminWindow, ADeleteOrCopyToOrFromDiskAskedWhenTheSystemEndsTheProgramChangesNoFile) {
  auto w = open();
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdMove");  // a copy on the disk to copy from
  ASSERT_EQ(seam::last().prompt, QStringLiteral("Finished copying data to A:"));
  vel::state().dbData->execute(QStringLiteral("DELETE FROM Masters WHERE InstrumentNumber = 'A-2'"));
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    for (const char* command : {"cmdDelete", "cmdCopy", "cmdMove"}) {
      SCOPED_TRACE(std::string(command) + " " + std::to_string(signal));
      choose(w.get(), QStringLiteral("Acme"));
      const QByteArray before = testenv::readFile(acmeDb());
      const QMap<QString, QByteArray> diskBefore = diskFilesOfEndedAsk();
      const int quitsBefore = ending.quits();
      const QString asked = testenv::endWhileAsked(signal, [&] { click(w.get(), command); });
      EXPECT_TRUE(asked.startsWith(QStringLiteral("Are you sure you want to "))) << asked.toStdString();
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_EQ(testenv::readFile(acmeDb()), before);
      EXPECT_EQ(masterNumbers(acmeDb()), QStringList{QStringLiteral("A-1")});
      EXPECT_EQ(diskFilesOfEndedAsk(), diskBefore);  // the copy on the disk untouched by To
    }
  }
}

namespace {

// The system's ending amid the administrator's tool windows and their boxes,
// as the program runs them: the step runs with the seam unscripted, so every
// box and tool window it opens runs its own loop. A tool window, once shown,
// is handed to `use` (which clicks and types in it as a user does); a box
// whose text starts with `question` is where the signal comes, and any box
// before it is answered by a click on its Yes (or OK). With no question the
// signal comes once `use` is done, unless `use` raised it itself.
struct EndedAmidTools {
  QString question;
  std::function<void(QWidget* window)> use;
  bool useRaises = false;
};

class ToolEndingWatch : public QObject {
 public:
  ToolEndingWatch(int signal, const EndedAmidTools& scene) : signal_(signal), scene_(scene) {
    qApp->installEventFilter(this);
  }
  ~ToolEndingWatch() override { qApp->removeEventFilter(this); }
  QStringList waited;  // the texts of the boxes that waited for an answer, in order
  QString endedAt;     // the box's text, or the window's name, at the signal

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (event->type() != QEvent::Show || !dialog || seen_.contains(dialog)) return false;
    auto* box = qobject_cast<QMessageBox*>(dialog);
    const bool window = dialog->objectName().startsWith(QLatin1String("frm")) ||
                        dialog->objectName() == QLatin1String("InputBox");
    if (!box && !window) return false;  // a copy's progress
    seen_ << dialog;
    // Its turn comes in its own loop: a box that ended at once never waited.
    QTimer::singleShot(0, dialog, [this, dialog, box] { box ? answer(box) : work(dialog); });
    return false;
  }

 private:
  void answer(QMessageBox* box) {
    waited << box->text();
    if (!scene_.question.isEmpty() && box->text().startsWith(scene_.question)) {
      endedAt = box->text();
      ASSERT_EQ(::raise(signal_), 0);
      return;
    }
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    if (QAbstractButton* go = yes ? yes : box->button(QMessageBox::Ok)) {
      realinput::click(go);
      return;
    }
    ADD_FAILURE() << "a box with neither Yes nor OK: " << box->text().toStdString();
    ASSERT_EQ(::raise(signal_), 0);  // the row ends, failed, rather than wait
  }
  void work(QDialog* window) {
    EXPECT_TRUE(realinput::activate(window)) << window->objectName().toStdString();
    if (scene_.use) scene_.use(window);
    if (scene_.useRaises || !endedAt.isEmpty()) return;
    // The signal comes now; a question that never came fails the row, which
    // ends rather than wait.
    if (!scene_.question.isEmpty()) ADD_FAILURE() << "never asked: " << scene_.question.toStdString();
    endedAt = window->objectName();
    ASSERT_EQ(::raise(signal_), 0);
  }

  const int signal_;
  const EndedAmidTools& scene_;
  QList<QPointer<QDialog>> seen_;
};

// Runs `step` amid the tool windows (above) with `signal`; returns the
// watch's record. Afterwards the seam is scripted again and the loops the
// ending left are gone.
struct ToolEndingRecord {
  QStringList waited;
  QString endedAt;
};
ToolEndingRecord endAmidTools(int signal, const EndedAmidTools& scene, const std::function<void()>& step) {
  ToolEndingRecord record;
  {
    const ToolEndingWatch watch(signal, scene);
    seam::setScripted(false);
    step();
    seam::setScripted(true);
    record = {watch.waited, watch.endedAt};
  }
  testenv::runLoopsAgain();
  return record;
}

// What the ending must leave as it was: every file and folder of the program folder
// (the customers' databases and archives), of the disk folder and of the
// old-data folder, by path, byte for byte, and every setting.
QMap<QString, QByteArray> filesAndSettingsOfEnding() {
  QMap<QString, QByteArray> files;
  for (const QString& root : {testenv::home(), settings::diskFolder(), settings::oldDataFolder()}) {
    if (root.isEmpty()) continue;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(path, it.fileInfo().isDir() ? QByteArray("<folder>") : testenv::readFile(path));
    }
  }
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lenk"), QStringLiteral("Lenk"));
  for (const QString& key : store.allKeys())
    files.insert(QStringLiteral("setting ") + key, store.value(key).toString().toUtf8());
  return files;
}

// The paths (and settings) whose bytes differ between two records, or that
// only one of them holds.
QStringList changedByEnding(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after) {
  QStringList changed;
  for (auto it = before.begin(); it != before.end(); ++it)
    if (after.value(it.key(), QByteArray("<gone>")) != it.value()) changed << it.key();
  for (auto it = after.begin(); it != after.end(); ++it)
    if (!before.contains(it.key())) changed << it.key();
  return changed;
}

}  // namespace

// The system ends the program while the administration window or one of its
// tools asks before it changes anything (the customer Delete, an import, the
// Duplicates window's Delete, the copy's "Confirm File Replace"), or while a
// window is open with work typed in and not confirmed (Add's name, Duplicates,
// Update Data, Recycle): nobody answered and nobody confirmed, so every file,
// folder and setting stays as it was, the customer's database stays open, no
// box waits, and the program ends as Quit does, once.
TEST_F(AdminWindow, AToolAskedOrOpenWhenTheSystemEndsTheProgramChangesNoFile) {
  const auto oldData = testenv::scratch();  // gone with the test: no other test finds its files
  const QString old = oldData->path();
  settings::set(QString::fromLatin1(settings::kOldDataFolder), old);
  // An old-data file of one instrument, numbered anew for each signal: an
  // import passes over an instrument the database holds.
  auto writeFile1 = [&old](int signal) {
    QStringList header, instrument;
    for (int k = 1; k <= 18; ++k) {
      header << QStringLiteral("h%1").arg(k);
      instrument << QString::number(k);
    }
    instrument[4] = QStringLiteral("I-%1").arg(signal);
    testenv::writeFile(old + QStringLiteral("/File1.bas"),
                       (header.join(QLatin1Char(',')) + QStringLiteral("\r\n") + instrument.join(QLatin1Char(',')) +
                        QStringLiteral("\r\n"))
                           .toLatin1());
  };
  testenv::writeFile(old + QStringLiteral("/File6.bas"), "Unit\r\nmm\r\nin\r\n");
  store::Database& acme = *vel::state().dbData;
  acme.execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum) VALUES ('G-1')"));
  for (const char* date : {"02/01/2024", "01/01/2024"})
    acme.execute(QStringLiteral("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo) "
                                "VALUES ('G-1', 1, ?, '1', '2')"),
                 {QString::fromLatin1(date)});
  for (const int signal : testenv::kEndingSignals)  // a data format for each signal's Update Data to rename
    acme.execute(QStringLiteral("INSERT INTO Instruments (InstrumentNum, DataFormat) VALUES (?, ?)"),
                 {QStringLiteral("U-%1").arg(signal), QStringLiteral("fmt-%1").arg(signal)});
  const QString arc = archivePathIn(home + QStringLiteral("/Acme"));
  store::createTemplate(arc);
  store::Database::open(arc)->execute(
      QStringLiteral("INSERT INTO Masters (InstrumentNumber, Status, CalibrationFrequency) VALUES ('M-9', 'SCRAP', "
                     "'99')"));
  testenv::writeFile(disk + QStringLiteral("/Veltranor.mdb"), "older copy");  // the plain copy asks to replace it
  makeCustomerDb(home, {});  // the program folder's own database
  hooks::windowHooks().duplicateReadings = &FrmDuplicates::showModal;
  hooks::windowHooks().bulkRename = &FrmUpdate::showModal;

  // In the Duplicates window: Gauges, the first gauge, its second entry.
  auto chooseSecondEntry = [](QWidget* w) {
    realinput::click(w->findChild<QWidget*>(QStringLiteral("optGauges")));
    realinput::click(w->findChild<QWidget*>(QStringLiteral("cmdNext")));
    auto* grid = w->findChild<FlexGrid*>(QStringLiteral("gridEntries"));
    ASSERT_EQ(grid->rows(), 3);
    realinput::click(grid->viewport(), grid->visualRect(grid->gridModel()->index(1, 0)).center());  // below the heading
    ASSERT_EQ(grid->row(), 2);
  };
  auto typeInto = [](QWidget* w, const char* box, const QString& text) {
    auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(box));
    realinput::click(edit);
    realinput::type(text);
    ASSERT_TRUE(edit->text().endsWith(text)) << box;
  };
  int signalNow = 0;
  auto w = open();
  const struct {
    const char* name;
    std::function<void()> step;
    EndedAmidTools scene;
    QStringList waited;  // the boxes that waited, the last one asked at the signal
  } cases[] = {
      // Yes and No alike open the program folder's own database after it, and
      // store it as the current customer's: nobody answered, so neither runs.
      {"customer Delete",
       [&] { click(w.get(), "cmdDelete"); },
       {},
       {QStringLiteral("Are you sure you want to delete the customer\n[ Acme ]?")}},
      {"import File1", [&] { click(w.get(), "cmd1"); }, {}, {QStringLiteral("Are you sure you want to import the old data?")}},
      {"import File6", [&] { click(w.get(), "cmd6"); }, {}, {QStringLiteral("Are you sure you want to import the old data?")}},
      {"Duplicates Delete",
       [&] { click(w.get(), "cmdDuplicates"); },
       {QStringLiteral("Are you sure you wan to delete the entry: "),
        [&](QWidget* d) {
          chooseSecondEntry(d);
          realinput::click(d->findChild<QWidget*>(QStringLiteral("cmdDelete")));
        }},
       {QStringLiteral("Are you sure you wan to delete the entry: G-1")}},
      {"Confirm File Replace",
       [&] { click(w.get(), "cmdMove"); },
       {QStringLiteral("This folder already contains a file named 'Veltranor.mdb'."), {}},
       {QStringLiteral("Are you sure you want to copy the data to disk?"),
        QStringLiteral("This folder already contains a file named 'Veltranor.mdb'.\n"
                       "Would you like to replace the existing file?")}},
      {"Duplicates open",
       [&] { click(w.get(), "cmdDuplicates"); },
       {QString(),
        [&](QWidget* d) {
          chooseSecondEntry(d);
          typeInto(d, "txtDate", QStringLiteral("09/09/2024"));  // Update not clicked
        }},
       {}},
      {"Add, a name typed",
       [&] { click(w.get(), "cmdAdd"); },
       {QString(), [&](QWidget* box) { typeInto(box, "txtInput", QStringLiteral("Delta")); }},  // OK not clicked
       {}},
      {"Update Data open",
       [&] { click(w.get(), "cmdUpdate"); },
       {QString(),
        [&](QWidget* u) {
          typeInto(u, "txtS1_1", QStringLiteral("fmt-%1").arg(signalNow));
          typeInto(u, "txtS2_1", QStringLiteral("Fmt B"));  // Update not clicked
        }},
       {}},
      {"Recycle open",
       [] {
         const hooks::RecycleResult closed = FrmRecycle::ShowData(lists::kMasters);
         EXPECT_TRUE(closed.restored.isEmpty());
       },
       {QString(),
        [&](QWidget* r) {
          auto* grid = r->findChild<FlexGrid*>(QStringLiteral("gridData"));
          ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }));
          realinput::click(grid->viewport(), grid->visualRect(grid->gridModel()->index(0, 0)).center());
          ASSERT_EQ(grid->row(), 1);
          typeInto(r, "txtSearch", QStringLiteral("M-9"));  // Recycle not clicked
        }},
       {}},
  };
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    signalNow = signal;
    writeFile1(signal);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(signal));
      choose(w.get(), QStringLiteral("Acme"));
      const QMap<QString, QByteArray> before = filesAndSettingsOfEnding();
      const int quitsBefore = ending.quits();
      if (!c.scene.use && c.scene.question.isEmpty()) {
        // A question asked at once, in the first box the step shows.
        EXPECT_EQ(testenv::endWhileAsked(signal, c.step), c.waited.last());
      } else {
        const ToolEndingRecord ended = endAmidTools(signal, c.scene, c.step);
        EXPECT_EQ(ended.waited, c.waited);
        if (!c.waited.isEmpty()) { EXPECT_EQ(ended.endedAt, c.waited.last()); }
        else { EXPECT_FALSE(ended.endedAt.isEmpty()); }  // the window the signal came at
      }
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_EQ(changedByEnding(before, filesAndSettingsOfEnding()), QStringList{});
      EXPECT_EQ(openPath(), acmeDb());  // the customer's database is the one open to the end
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // no window or box left open
    }
  }
}

// The system ends the program while a compaction or a repair runs (neither
// asks first): the command's work is done wholly or not at all, the database
// in its place (a leftover Lenk.mdb handled as a run without the ending
// handles it), no box waits, and the program ends once.
TEST_F(AdminWindow, ACompactionOrRepairRunningWhenTheSystemEndsTheProgramIsDoneWhollyOrNotAtAll) {
  auto w = open();
  const QDir folder(home + QStringLiteral("/Acme"));
  auto folderFiles = [&folder] {
    QMap<QString, QByteArray> files;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
      files.insert(name, testenv::readFile(folder.filePath(name)));
    return files;
  };
  auto putBack = [&](const QMap<QString, QByteArray>& files) {
    admin::closeCustomerDatabase();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
      ASSERT_TRUE(QFile::remove(folder.filePath(name))) << name.toStdString();
    for (auto it = files.begin(); it != files.end(); ++it) testenv::writeFile(folder.filePath(it.key()), it.value());
    admin::openCustomerDatabaseIn(folder.path());
  };
  const testenv::EndingRecorder ending;
  for (const char* command : {"cmdCompact", "cmdRepair"}) {
    testenv::writeFile(folder.filePath(QStringLiteral("Lenk.mdb")), "left by a compaction cut off");
    const QMap<QString, QByteArray> before = folderFiles();
    click(w.get(), command);  // a run without the ending
    ASSERT_TRUE(seam::shown().isEmpty());
    const QMap<QString, QByteArray> whole = folderFiles();
    for (const int signal : testenv::kEndingSignals) {
      SCOPED_TRACE(std::string(command) + " " + std::to_string(signal));
      putBack(before);
      const int quitsBefore = ending.quits();
      testenv::endWhileRunning(signal, [&] { click(w.get(), command); });
      EXPECT_EQ(ending.quits(), quitsBefore + 1);
      EXPECT_TRUE(seam::shown().isEmpty());  // the strict seam: no box asked
      const QMap<QString, QByteArray> after = folderFiles();
      EXPECT_TRUE(after == whole || after == before) << after.keys().join(QLatin1Char(' ')).toStdString();
      EXPECT_EQ(masterNumbers(acmeDb()), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
      EXPECT_EQ(openPath(), acmeDb());
    }
  }
}

namespace {

// Raises a signal as the mouse button comes up over a control, before the
// control's click runs: the signal comes while the click's work runs.
class RaiseAsReleased : public QObject {
 public:
  RaiseAsReleased(QWidget* control, int signal) : QObject(control), signal_(signal) { control->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) { EXPECT_EQ(::raise(signal_), 0); }
    return false;
  }

 private:
  const int signal_;
};

}  // namespace

// The system ends the program while the Recycle window moves a gauge back:
// the gauge and its reading rows are moved wholly, out of the archive and
// into the customer database, or not at all; no box waits, the window closes,
// and the program ends once.
TEST_F(AdminWindow, ARecycleRunningWhenTheSystemEndsTheProgramMovesTheItemWhollyOrNotAtAll) {
  const QString arc = archivePathIn(home + QStringLiteral("/Acme"));
  store::createTemplate(arc);
  auto count = [](const QString& file, const char* table, const QString& number) {
    return store::Database::open(file)
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FixedGaugeNum = ?").arg(QLatin1String(table)), {number})
        .toInt();
  };
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const QString number = QStringLiteral("G-%1").arg(signal);
    {
      store::DatabasePtr a = store::Database::open(arc);
      a->execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum, Status) VALUES (?, 'SCRAP')"), {number});
      for (int row = 1; row <= 8; ++row)
        a->execute(QStringLiteral("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date) VALUES (?, ?, '01/01/2024')"),
                   {number, row});
    }
    const int quitsBefore = ending.quits();
    QStringList restored;
    const EndedAmidTools scene{QString(),
                               [&](QWidget* r) {
                                 auto* grid = r->findChild<FlexGrid*>(QStringLiteral("gridData"));
                                 // Checked without leaving early: the click below brings the signal.
                                 EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rows() == 2; }));
                                 EXPECT_EQ(grid->textMatrix(1, 0), number);
                                 auto* recycle = r->findChild<QPushButton*>(QStringLiteral("cmdRecycle"));
                                 new RaiseAsReleased(recycle, signal);
                                 realinput::click(recycle);
                               },
                               true};
    const ToolEndingRecord ended =
        endAmidTools(signal, scene, [&] { restored = FrmRecycle::ShowData(lists::kGauges).restored; });
    EXPECT_TRUE(ended.waited.isEmpty()) << ended.waited.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    const bool moved = count(acmeDb(), "FixedGauges", number) == 1;
    EXPECT_EQ(count(acmeDb(), "FixedGauges", number) + count(arc, "FixedGauges", number), 1);
    EXPECT_EQ(count(acmeDb(), "GaugeSave", number), moved ? 8 : 0);
    EXPECT_EQ(count(arc, "GaugeSave", number), moved ? 0 : 8);
    EXPECT_EQ(restored, moved ? QStringList{number} : QStringList{});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(AdminWindow, DeletingACustomerWhoseFolderIsALinkRemovesTheLinkAlone) {
  const auto elsewhere = testenv::scratch();
  const QString target = elsewhere->path() + QStringLiteral("/Linked data");
  makeCustomerDb(target, {QStringLiteral("L-1")});
  testenv::writeFile(target + QStringLiteral("/notes.txt"), "kept");
  ASSERT_TRUE(QFile::link(target, home + QStringLiteral("/Linked")));
  ASSERT_TRUE(QFile::link(elsewhere->path() + QStringLiteral("/gone"), home + QStringLiteral("/Dangling")));
  auto w = open();
  choose(w.get(), QStringLiteral("Linked"));  // opens its database, which the opening may add to
  const QByteArray database = testenv::readFile(target + QStringLiteral("/Veltranor.mdb"));
  seam::clearShown();
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdDelete");
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().prompt, QStringLiteral("The folder of the customer [ Linked ] was a link to '%1'.\n"
                                                "The link was removed; the folder it points to and its files were "
                                                "kept.")
                                     .arg(target));
  EXPECT_EQ(seam::last().title, QStringLiteral("Delete"));
  EXPECT_FALSE(QFileInfo(home + QStringLiteral("/Linked")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Linked")));
  EXPECT_EQ(testenv::readFile(target + QStringLiteral("/Veltranor.mdb")), database);
  EXPECT_EQ(testenv::readFile(target + QStringLiteral("/notes.txt")), QByteArray("kept"));
  EXPECT_EQ(find<QComboBox>(w.get(), "cmbCustomer")->findText(QStringLiteral("Linked")), -1);

  EXPECT_NO_THROW(EXPECT_EQ(admin::deleteCustomer(home, QStringLiteral("Dangling")),
                            elsewhere->path() + QStringLiteral("/gone")));
  EXPECT_FALSE(QFileInfo(home + QStringLiteral("/Dangling")).isSymLink());
}

TEST_F(AdminWindow, CompactionAndRepairReopenTheDatabaseAndRefreshTheList) {
  auto w = open();
  for (const char* name : {"cmdCompact", "cmdRepair"}) {
    SCOPED_TRACE(name);
    main.selected.clear();
    seam::clearShown();
    click(w.get(), name);
    EXPECT_TRUE(seam::shown().isEmpty());
    EXPECT_EQ(openPath(), acmeDb());
    EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    EXPECT_EQ(main.selected, QList<int>{0});
    EXPECT_TRUE(find<Button>(w.get(), "cmdBack")->isEnabled());
  }
  // A Lenk.mdb a cut-off compaction left is cleared: no box.
  testenv::writeFile(home + QStringLiteral("/Acme/Lenk.mdb"), "earlier");
  seam::clearShown();
  click(w.get(), "cmdCompact");
  EXPECT_TRUE(seam::shown().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Acme/Lenk.mdb")));
  // Another station has the database open: each refuses in one box naming
  // the file, and the database is open again, unchanged.
  auto otherStation = store::Database::openForStation(acmeDb());
  for (const char* name : {"cmdCompact", "cmdRepair"}) {
    SCOPED_TRACE(name);
    seam::clearShown();
    seam::queueAnswer(vbOK);
    click(w.get(), name);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_TRUE(seam::last().prompt.startsWith(
        QStringLiteral("3045\nCould not use '%1': another station has it open.").arg(acmeDb())))
        << seam::last().prompt.toStdString();
    EXPECT_EQ(seam::last().title, QStringLiteral("Veltranor"));
    EXPECT_EQ(openPath(), acmeDb());
    EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    EXPECT_TRUE(find<Button>(w.get(), "cmdCompact")->isEnabled());
  }
}

// Compaction of a customer database a newer version of the program wrote:
// the box gives the refusal every write gives, naming the file and the
// version, and the file is the same file, byte for byte; nothing is left
// beside it.
TEST_F(AdminWindow, CompactionOfANewerVersionsDatabaseIsRefusedInTheWordsOfEveryWrite) {
  auto w = open();
  choose(w.get(), QStringLiteral("Acme"));
  const QString refusal = upgradeAcmeToANewerVersion();
  const QByteArray newer = testenv::readFile(acmeDb());
  const ino_t inode = testdb::statOf(acmeDb()).st_ino;
  seam::clearShown();
  seam::queueAnswer(vbOK);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdCompact");
  // Then the database is opened again, and that is refused as every opening
  // of the file is.
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::shown()[0].prompt,
            errorText(store::errUnrecognizedFormat,
                      refusal + QStringLiteral(" The database '%1' was not compacted and is kept as it was.")
                                    .arg(acmeDb())));
  EXPECT_TRUE(seam::shown()[1].prompt.endsWith(QStringLiteral("It was not opened for work, and the file is kept as "
                                                              "it is: use it with that version.")))
      << seam::shown()[1].prompt.toStdString();
  EXPECT_EQ(testenv::readFile(acmeDb()), newer);
  EXPECT_EQ(testdb::statOf(acmeDb()).st_ino, inode);
  EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Acme/Lenk.mdb")));
}

// Repair of a database with a damaged page: one box says what each table
// kept and lost and where the damaged file is, and the rebuilt database is
// open again.
TEST_F(AdminWindow, RepairOfADamagedDatabaseSaysWhatEachTableKept) {
  auto w = open();
  damageAcmeMasters();
  seam::clearShown();
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdRepair");
  ASSERT_EQ(seam::shown().size(), 1);
  const int kept = vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters")).toInt();
  EXPECT_LT(kept, 3002);
  EXPECT_EQ(seam::last().prompt,
            QStringLiteral("The database was damaged and has been rebuilt from what could be read:\n"
                           "Masters: %1 kept, %2 could not be read\n"
                           "The rows that could not be read are missing from the database. The damaged file is kept "
                           "beside it, as it was found, as Veltranor.mdb.damaged.")
                .arg(QLocale(QLocale::English).toString(kept))
                .arg(3002 - kept));
  EXPECT_EQ(seam::last().title, QStringLiteral("Repair Database"));
  EXPECT_EQ(openPath(), acmeDb());
}

// Damage that leaves every row readable, through Admin > Repair as a user
// does it on the real window: a real click on Repair Database, and the real
// box closed by Enter. The root of ixMasters and a leaf of ixFixedGauges
// swapped, a master's memo chain running into another master's first
// overflow page, one byte of a column's name in the list of tables: every
// master and gauge is kept with its item number, and the box says so (the
// broken chain's memo, and only it, counted, as a memo).
TEST_F(AdminWindow, RepairOfDamageToIndexesChainsOrTheListKeepsEveryItem) {
  {
    store::Transaction tx(*vel::state().dbData);
    for (int i = 0; i < 400; ++i) {
      const QString pad(40, QLatin1Char('0' + i % 10));
      const QString memo = i % 100 == 7 ? QString(9000, QLatin1Char('a' + i / 100)) : QStringLiteral("memo");
      vel::state().dbData->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, MasterMemo) VALUES (?, ?)"),
                                   {QStringLiteral("M-%1-").arg(i, 4, 10, QLatin1Char('0')) + pad, memo});
      vel::state().dbData->execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum) VALUES (?)"),
                                   {QStringLiteral("G-%1-").arg(i, 4, 10, QLatin1Char('0')) + pad});
    }
    tx.commit();
  }
  admin::closeCustomerDatabase();
  const QByteArray sound = testenv::readFile(acmeDb());
  // Pages by what the engine's own page list says of the sound file.
  const auto pagesOf = [this](const char* sql) {
    std::vector<int> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(acmeDb()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  };
  const std::vector<int> ixRoot = pagesOf("SELECT pageno FROM dbstat WHERE name = 'ixMasters' AND pagetype = 'internal'");
  const std::vector<int> gaugeLeaves =
      pagesOf("SELECT pageno FROM dbstat WHERE name = 'ixFixedGauges' AND pagetype = 'leaf' ORDER BY path");
  const std::vector<int> firstOverflows = pagesOf(
      "SELECT pageno FROM dbstat WHERE name = 'Masters' AND pagetype = 'overflow' AND path LIKE '%+000000' ORDER BY path");
  ASSERT_FALSE(ixRoot.empty());
  ASSERT_GE(gaugeLeaves.size(), 2u);
  ASSERT_EQ(firstOverflows.size(), 4u);
  constexpr int kPage = 4096;
  const auto page = [](QByteArray& b, int n) { return b.data() + qint64(n - 1) * kPage; };
  const struct {
    const char* name;
    std::function<void(QByteArray&)> damage;
    const char* memoLine;  // the box's line for the memo lost, if any
  } cases[] = {
      {"ixMasters' root and a leaf of ixFixedGauges swapped",
       [&](QByteArray& b) {
         const QByteArray root(page(b, ixRoot.front()), kPage);
         std::memcpy(page(b, ixRoot.front()), page(b, gaugeLeaves[1]), kPage);
         std::memcpy(page(b, gaugeLeaves[1]), root.constData(), kPage);
       },
       nullptr},
      {"a memo's chain running into another master's first overflow page",
       [&](QByteArray& b) { qToBigEndian<quint32>(quint32(firstOverflows[2]), page(b, firstOverflows[1])); },
       "Masters: 1 memo could not be read"},
      {"InstrumentNumber read as InstrumentNumbar in the list of tables",
       [](QByteArray& b) { b[b.indexOf("\"InstrumentNumber\"", 100) + 15] = 'a'; }, nullptr},
  };
  auto w = open();
  ASSERT_TRUE(realinput::showActive(w.get()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    admin::closeCustomerDatabase();
    QByteArray bytes = sound;
    c.damage(bytes);
    testenv::writeFile(acmeDb(), bytes);
    ASSERT_TRUE(realinput::activate(w.get()));
    auto* button = find<Button>(w.get(), "cmdRepair");
    const testenv::KeyedBoxes boxes = testenv::answerByKey(Qt::Key_Return, false, [&] { realinput::click(button); });
    ASSERT_EQ(boxes.asked.size(), 1) << boxes.asked.join(QStringLiteral(" | ")).toStdString();
    const QStringList lines = boxes.asked[0].split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Masters: 402 kept"))) << boxes.asked[0].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("FixedGauges: 400 kept"))) << boxes.asked[0].toStdString();
    EXPECT_EQ(lines.contains(QLatin1String(c.memoLine ? c.memoLine : "")), c.memoLine != nullptr);
    EXPECT_TRUE(lines.back().startsWith(c.memoLine ? QStringLiteral("The memos that could not be read are empty.")
                                                   : QStringLiteral("Every row could be read.")))
        << lines.back().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(openPath(), acmeDb());
    EXPECT_EQ(vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(InstrumentNumber) FROM Masters")).toInt(), 402);
    EXPECT_EQ(vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(FixedGaugeNum) FROM FixedGauges")).toInt(), 400);
  }
}

TEST_F(AdminWindow, CopyToDiskClearsTheFlagOnlyAfterACopyReadBack) {
  auto w = open();
  auto* compress = find<QCheckBox>(w.get(), "chkCompress");
  struct Case {
    const char* name;
    const char* level;
    bool zipped;
    int answer;
    bool diskThere;
    bool flagAfter;
    const char* lastTitle;
  } cases[] = {
      {"zipped", "Administrator", true, vbYes, true, false, "Finished"},
      {"plain", "Administrator", false, vbYes, true, false, "Finished"},
      {"answered No", "Administrator", true, vbNo, true, true, "Copy Data"},
      {"no disk", "Administrator", true, vbYes, false, true, "Error While Copying"},
      {"no disk, plain", "Administrator", false, vbYes, false, true, "Error While Copying"},
      {"User level", "User", true, vbYes, true, true, "Finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(disk).removeRecursively();
    if (c.diskThere) QDir().mkpath(disk);
    vel::state().sUserLevel = QString::fromLatin1(c.level);
    vel::state().bDataChanged = true;
    seam::clearShown();
    progress.clear();
    compress->setChecked(c.zipped);
    seam::queueAnswer(c.answer);
    if (c.answer == vbYes) seam::queueAnswer(vbOK);  // what came of the copy
    click(w.get(), "cmdMove");
    EXPECT_EQ(seam::shown().first().prompt, QStringLiteral("Are you sure you want to copy the data to disk?"));
    EXPECT_EQ(seam::last().title, QString::fromLatin1(c.lastTitle));
    EXPECT_EQ(vel::state().bDataChanged, c.flagAfter);
    EXPECT_FALSE(compress->isChecked());
    EXPECT_TRUE(find<Button>(w.get(), "cmdMove")->isEnabled());
    EXPECT_FALSE(find<QLabel>(w.get(), "lblInfo")->isVisibleTo(w.get()));
    const bool written = c.answer == vbYes && c.diskThere;
    EXPECT_EQ(QFileInfo::exists(disk + (c.zipped ? QStringLiteral("/Veltranor.zip") : QStringLiteral("/Veltranor.mdb"))),
              written);
    if (written && c.zipped) {
      EXPECT_EQ(progress, (QStringList{QStringLiteral("!! Compacting Data !!"), QStringLiteral("!! Creating VLT ZIP File !!"),
                                       QStringLiteral("!! Varifying Disk !!")}));
    }
    if (written && !c.zipped) {
      EXPECT_EQ(progress, (QStringList{QStringLiteral("!! Copying Data !!"), QStringLiteral("!! Varifying Disk !!")}));
    }
    if (c.answer == vbNo) { EXPECT_TRUE(progress.isEmpty()); }  // the label is shown only after Yes
  }
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Finished copying data to A:"));
}

// The plain copy to the disk asks before it replaces the copy there, with
// the copy's own question; No keeps the disk's copy.
TEST_F(AdminWindow, APlainCopyAsksBeforeItReplacesTheCopyOnTheDisk) {
  auto w = open();
  const QString onDisk = disk + QStringLiteral("/Veltranor.mdb");
  for (const int replace : {vbNo, vbYes}) {
    SCOPED_TRACE(replace == vbYes ? "Yes" : "No");
    testenv::writeFile(onDisk, "older copy");
    seam::clearShown();
    seam::queueAnswer(vbYes);
    seam::queueAnswer(replace);
    seam::queueAnswer(vbOK);
    click(w.get(), "cmdMove");
    ASSERT_EQ(seam::shown().size(), 3);
    EXPECT_EQ(seam::shown()[1].prompt, QStringLiteral("This folder already contains a file named 'Veltranor.mdb'.\n"
                                                      "Would you like to replace the existing file?"));
    EXPECT_EQ(seam::shown()[1].title, QStringLiteral("Confirm File Replace"));
    EXPECT_EQ(seam::shown()[1].style, vbYesNo | vbQuestion);
    EXPECT_EQ(seam::last().title, replace == vbYes ? QStringLiteral("Finished") : QStringLiteral("Error While Copying"));
    if (replace == vbYes) {
      EXPECT_EQ(admintest::contents(onDisk), admintest::contents(acmeDb()));
    } else {
      EXPECT_EQ(testenv::readFile(onDisk), QByteArray("older copy"));
    }
  }
}

TEST_F(AdminWindow, CopyFromDiskBringsTheItemsBackAndRefusalsKeepTheOpenDatabase) {
  auto w = open();
  main.tab = lists::kGauges;
  find<QCheckBox>(w.get(), "chkCompress")->setChecked(true);
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdMove");
  ASSERT_EQ(seam::last().prompt, QStringLiteral("Finished copying data to A:"));

  vel::state().dbData->execute(QStringLiteral("DELETE FROM Masters"));
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  progress.clear();
  click(w.get(), "cmdCopy");
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Finished copying data from A:"));
  EXPECT_EQ(seam::last().title, QStringLiteral("Finished"));
  EXPECT_EQ(openPath(), acmeDb());
  EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
  EXPECT_EQ(main.selected, QList<int>{1});
  EXPECT_EQ(progress, QStringList{QStringLiteral("!! Retreiving VLT ZIP File !!")});

  // Another password: refused, the open database untouched.
  vel::state().dbData->execute(QStringLiteral("DELETE FROM Masters WHERE InstrumentNumber = 'A-2'"));
  const store::Database* before = vel::state().dbData.get();
  settings::set(QString::fromLatin1(settings::kZipPassword), QStringLiteral("another"));
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdCopy");
  // The box says why and what was kept.
  EXPECT_TRUE(seam::last().prompt.startsWith(QStringLiteral("The data could not be extracted from the disk(s)!\n")));
  // The cause as the zip library names it: "Wrong password provided", or, for
  // the one password in 256 that passes the traditional encryption's check
  // byte, the data error that follows.
  EXPECT_TRUE(seam::last().prompt.contains(QRegularExpression("Veltranor\\.zip: (Wrong password|Zlib error)")))
      << seam::last().prompt.toStdString();
  EXPECT_TRUE(seam::last().prompt.endsWith(QStringLiteral("The customer's data was left as it was.")));
  EXPECT_EQ(seam::last().title, QStringLiteral("Error!"));
  EXPECT_EQ(vel::state().dbData.get(), before);
  EXPECT_EQ(masterNumbers(*vel::state().dbData), QStringList{QStringLiteral("A-1")});
  EXPECT_TRUE(find<Button>(w.get(), "cmdCopy")->isEnabled());

  // No: nothing happens. An empty disk: the "No File" box.
  seam::queueAnswer(vbNo);
  click(w.get(), "cmdCopy");
  EXPECT_EQ(vel::state().dbData.get(), before);
  QDir(disk).removeRecursively();
  QDir().mkpath(disk);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdCopy");
  EXPECT_EQ(seam::last().prompt, QStringLiteral("There are no Veltranor files on the disk!"));
  EXPECT_EQ(seam::last().title, QStringLiteral("No File"));
  EXPECT_EQ(vel::state().dbData.get(), before);
}

// A step of a copy that fails (the file on the disk or in the data folder
// cannot be opened, written, pushed to its medium or renamed into place, as
// a failing or pulled disk shows): the copy says it failed; To keeps the
// older copy on the disk and the data-changed flag; From keeps the customer
// database.
TEST_F(AdminWindow, AFailedStepOfACopySaysSoAndKeepsTheOlderCopyTheFlagAndTheDatabase) {
  auto w = open();
  auto* compress = find<QCheckBox>(w.get(), "chkCompress");
  const struct {
    const char* name;
    FileStep step;
  } steps[] = {{"open", FileStep::Open}, {"write", FileStep::Write}, {"sync", FileStep::Sync},
               {"rename", FileStep::Rename}};
  // The disk's copies: an older customer database, plain and zipped.
  const QString older = home + QStringLiteral("/../older");
  makeCustomerDb(older, {QStringLiteral("OLD-1")});
  const QString olderDb = older + QStringLiteral("/Veltranor.mdb");
  const QString plainOnDisk = disk + QStringLiteral("/Veltranor.mdb");
  const QString zipOnDisk = disk + QStringLiteral("/Veltranor.zip");
  for (const bool from : {false, true}) {
    for (const bool zipped : {false, true}) {
      for (const auto& s : steps) {
        SCOPED_TRACE(QStringLiteral("%1, %2, failing %3")
                         .arg(QLatin1String(from ? "From" : "To"), QLatin1String(zipped ? "zipped" : "plain"),
                              QLatin1String(s.name))
                         .toStdString());
        QDir(disk).removeRecursively();
        QDir().mkpath(disk);
        if (zipped)
          admin::ZipArchive::writeSingle(zipOnDisk, olderDb, QStringLiteral("Veltranor.mdb"),
                                         settings::zipPassword());
        else
          QFile::copy(olderDb, plainOnDisk);
        const QString onDisk = zipped ? zipOnDisk : plainOnDisk;
        const QByteArray diskBefore = testenv::readFile(onDisk);
        const QByteArray dbBefore = testenv::readFile(acmeDb());
        vel::state().bDataChanged = true;
        compress->setChecked(zipped);
        // To writes to the disk, From into the data folder.
        const QString failing = from ? home + QStringLiteral("/Acme/") : disk + QLatin1Char('/');
        int failed = 0;
        {
          const testenv::FileFaults faults([&](FileStep step, const QString& path) {
            if (step != s.step || !path.startsWith(failing)) return 0;
            ++failed;
            return EIO;
          });
          seam::clearShown();
          seam::queueAnswer(vbYes);
          if (!from && !zipped) seam::queueAnswer(vbYes);  // replace the plain copy on the disk
          seam::queueAnswer(vbOK);
          click(w.get(), from ? "cmdCopy" : "cmdMove");
        }
        EXPECT_GT(failed, 0);
        const QString title = seam::last().title;
        EXPECT_TRUE(title == QLatin1String("Error While Copying") || title == QLatin1String("Error!"))
            << title.toStdString() << ": " << seam::last().prompt.toStdString();
        EXPECT_TRUE(seam::last().prompt.contains(QStringLiteral("Input/output error")))
            << seam::last().prompt.toStdString();
        EXPECT_EQ(vel::state().bDataChanged, true);
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(onDisk).fileName()});
        EXPECT_EQ(testenv::readFile(onDisk), diskBefore);
        EXPECT_EQ(testenv::readFile(acmeDb()), dbBefore);
        EXPECT_EQ(openPath(), acmeDb());
        EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Acme/Veltranor.mdb.incoming")));
      }
    }
  }
}

TEST_F(AdminWindow, ConverterInfoBackAndTheToolHooks) {
  auto w = open();
  seam::queueAnswer(vbOK);
  click(w.get(), "cmdKRDT");
  EXPECT_EQ(seam::last().title, QStringLiteral("KRDT Error"));
  EXPECT_EQ(seam::last().style & 0x70, vbCritical);
  EXPECT_TRUE(seam::last().prompt.startsWith(QStringLiteral("53\n")));

  seam::queueAnswer(vbOK);
  click(w.get(), "cmdInfo");
  EXPECT_EQ(seam::last().title, QStringLiteral("Name Info"));
  EXPECT_EQ(seam::last().prompt.count(QLatin1Char('\n')), 4);

  QStringList called;
  hooks::WindowHooks& h = hooks::windowHooks();
  h.bulkRename = [&] { called << QStringLiteral("rename"); };
  h.duplicateReadings = [&] { called << QStringLiteral("duplicates"); };
  main.selected.clear();
  for (const char* name : {"cmdUpdate", "cmdDuplicates"}) click(w.get(), name);
  EXPECT_EQ(called, (QStringList{QStringLiteral("rename"), QStringLiteral("duplicates")}));
  // Both may change what the main list shows: it is read again after each.
  EXPECT_EQ(main.selected, (QList<int>{0, 0}));

  // Back stores the server box and the trimmed path, and only Back closes.
  w->show();
  w->close();
  EXPECT_TRUE(w->isVisible());
  find<QLineEdit>(w.get(), "txtServer")->setText(QStringLiteral("  /srv/data  "));
  click(w.get(), "cmdBack");
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(settings::get(QString::fromLatin1(settings::kServer)), QStringLiteral("0"));
  EXPECT_EQ(settings::serverPath(), QStringLiteral("/srv/data"));
}

TEST_F(AdminWindow, AnImportButtonRunsItsFileWithTheStripAndTheLock) {
  const QString old = home + QStringLiteral("/../old data");
  QDir().mkpath(old);
  settings::set(QString::fromLatin1(settings::kOldDataFolder), old);
  testenv::writeFile(old + QStringLiteral("/File6.bas"), "Unit\r\nmm\r\nin\r\n");
  auto w = open();
  QSignalSpy info(w.get(), &FrmAdmin::infoChanged);
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  main.selected.clear();
  click(w.get(), "cmd6");
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::shown()[0].prompt, QStringLiteral("Are you sure you want to import the old data?"));
  EXPECT_EQ(seam::shown()[0].title, QStringLiteral("Copy Data"));
  EXPECT_EQ(seam::shown()[0].style, vbQuestion | vbYesNo);
  EXPECT_EQ(seam::last().prompt, QStringLiteral("Finished importing old data."));
  EXPECT_EQ(seam::last().title, QStringLiteral("Finished"));
  EXPECT_EQ(seam::last().style, vbInformation);
  EXPECT_EQ(main.selected, QList<int>{0});  // the main list shows what was imported
  QList<bool> strip;
  for (const QList<QVariant>& args : info) {
    if (args.at(1).toBool()) { EXPECT_TRUE(args.at(0).toString().isEmpty()); }  // an empty track
    strip << args.at(1).toBool();
  }
  EXPECT_EQ(strip, (QList<bool>{true, false}));
  EXPECT_EQ(vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(*) FROM MeasurementUnits")).toInt(), 2);
  EXPECT_FALSE(find<QPushButton>(w.get(), "cmdBar")->isVisibleTo(w.get()));
  for (const char* name : kLocked) EXPECT_TRUE(find<Button>(w.get(), name)->isEnabled()) << name;

  // Another button's file is missing: one box names the file it looked for,
  // and nothing else happens.
  seam::clearShown();
  seam::queueAnswer(vbOK);
  click(w.get(), "cmd1");
  ASSERT_EQ(seam::shown().size(), 1);
  EXPECT_EQ(seam::last().title, QStringLiteral("Import Error"));
  EXPECT_TRUE(seam::last().prompt.startsWith(QStringLiteral("The old-data file %1 was not found.")
                                                 .arg(QDir::toNativeSeparators(old + QStringLiteral("/File1.bas")))))
      << seam::last().prompt.toStdString();
  EXPECT_EQ(main.selected, QList<int>{0});

  // A folder or a pipe by the file's name is said to be no regular file, and
  // the pipe is never opened (an opening would wait for a writer for good).
  ASSERT_TRUE(QDir(old).mkdir(QStringLiteral("File2.bas")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(old + QStringLiteral("/File3.bas")).constData(), 0600), 0);
  for (const char* button : {"cmd2", "cmd3"}) {
    SCOPED_TRACE(button);
    const QString file = old + QStringLiteral("/File%1.bas").arg(QLatin1Char(button[3]));
    seam::clearShown();
    seam::queueAnswer(vbOK);
    click(w.get(), button);
    ASSERT_EQ(seam::shown().size(), 1);
    EXPECT_EQ(seam::last().title, QStringLiteral("Import Error"));
    EXPECT_TRUE(seam::last().prompt.startsWith(
        QStringLiteral("The old-data file %1 is no regular file").arg(QDir::toNativeSeparators(file))))
        << seam::last().prompt.toStdString();
  }
  EXPECT_EQ(main.selected, QList<int>{0});

  // A damaged file: the box names the file and the record.
  testenv::writeFile(old + QStringLiteral("/File6.bas"), "Unit\r\ncm\r\n\"open\r\n");
  seam::clearShown();
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmd6");
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Import Error"));
  EXPECT_EQ(seam::last().style, vbExclamation);
  EXPECT_TRUE(seam::last().prompt.startsWith(QStringLiteral("Record 2 of the old-data file %1 was refused:")
                                                 .arg(QDir::toNativeSeparators(old + QStringLiteral("/File6.bas")))))
      << seam::last().prompt.toStdString();

  // No open database: the error's number and description.
  admin::closeCustomerDatabase();
  seam::clearShown();
  seam::queueAnswer(vbYes);
  seam::queueAnswer(vbOK);
  click(w.get(), "cmd6");
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Import Error"));
  EXPECT_EQ(seam::last().style, vbCritical);
  EXPECT_EQ(seam::last().prompt, QStringLiteral("91\nObject variable or With block variable not set"));

  // No open database because a newer version wrote the customer's file (its
  // opening was refused): the box names the file and the newer version, as
  // every write does, and nothing is written.
  const QString refusal = upgradeAcmeToANewerVersion();
  const QByteArray newer = testenv::readFile(acmeDb());
  answerYesThenOK(w.get(), "cmd6");
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Import Error"));
  EXPECT_EQ(seam::last().prompt, errorText(store::errUnrecognizedFormat, refusal));
  EXPECT_EQ(testenv::readFile(acmeDb()), newer);
}

// From over a customer database a newer version of the program wrote: the
// box gives the refusal every write gives, naming the file and the version;
// the database and the disk's copy stay as they were.
TEST_F(AdminWindow, FromOverANewerVersionsDatabaseIsRefusedInTheWordsOfEveryWrite) {
  auto w = open();
  choose(w.get(), QStringLiteral("Acme"));
  answerYesThenOK(w.get(), "cmdMove");  // an older copy on the disk
  const QByteArray onDisk = testenv::readFile(disk + QStringLiteral("/Veltranor.mdb"));
  const QString refusal = upgradeAcmeToANewerVersion();
  const QByteArray newer = testenv::readFile(acmeDb());
  answerYesThenOK(w.get(), "cmdCopy");
  ASSERT_EQ(seam::shown().size(), 2);
  EXPECT_EQ(seam::last().title, QStringLiteral("Copy Data"));
  EXPECT_EQ(seam::last().style, vbCritical | vbOKOnly);
  EXPECT_EQ(seam::last().prompt,
            errorText(store::errUnrecognizedFormat,
                      refusal + QStringLiteral(" The database '%1' was not replaced and is kept as it was, and so is "
                                               "the copy on the disk.")
                                    .arg(acmeDb())));
  EXPECT_EQ(testenv::readFile(acmeDb()), newer);
  EXPECT_EQ(testenv::readFile(disk + QStringLiteral("/Veltranor.mdb")), onDisk);
  EXPECT_FALSE(find<QCheckBox>(w.get(), "chkCompress")->isChecked());
}

// Compaction and Repair run by a key on their focused button: the buttons
// are off while they run, and the focus comes back to the button, where
// the user sees it; the next Space runs the command again and ticks no
// Compress (which would zip the next copy To makes).
TEST_F(AdminWindow, AfterCompactOrRepairRunByAKeyTheFocusIsOnItsButton) {
  auto w = open();
  choose(w.get(), QStringLiteral("Acme"));
  ASSERT_TRUE(realinput::showActive(w.get()));
  auto* compress = find<QCheckBox>(w.get(), "chkCompress");
  for (const char* command : {"cmdCompact", "cmdRepair"}) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
      SCOPED_TRACE(std::string(command) + (key == Qt::Key_Space ? " by Space" : " by Enter"));
      find<Button>(w.get(), command)->setFocus();
      realinput::key(key);
      ASSERT_TRUE(realinput::activate(w.get()));
      EXPECT_EQ(realinput::focusedName(), QString::fromLatin1(command));
      realinput::key(Qt::Key_Space);
      EXPECT_FALSE(compress->isChecked()) << "the next Space ticked Compress";
      EXPECT_EQ(openPath(), acmeDb());
    }
  }
}

// A question of the administration window answered by Enter or by Space,
// pressed and released as fingers do, and a second box shown at once: the
// rest of the keystroke is no answer to it, so it stays on the screen, the
// box the step shows, until the user answers it with a key of its own.
TEST_F(AdminWindow, TheKeyThatAnsweredAQuestionNeverAnswersTheBoxAfterIt) {
  auto w = open();
  ASSERT_TRUE(realinput::showActive(w.get()));
  auto* compress = find<QCheckBox>(w.get(), "chkCompress");
  const QString onDisk = disk + QStringLiteral("/Veltranor.mdb");
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* command;
    QString question;
    QString second;  // the start of the box shown after the question
    std::function<void()> check;  // the state the step leaves
  } cases[] = {
      {"To, no disk",
       [&] { QDir(disk).removeRecursively(); },
       "cmdMove",
       QStringLiteral("Are you sure you want to copy the data to disk?"),
       QStringLiteral("Error !\n"),
       [&] {
         EXPECT_TRUE(vel::state().bDataChanged);
         QDir().mkpath(disk);
       }},
      {"To",
       [&] { compress->setChecked(true); },
       "cmdMove",
       QStringLiteral("Are you sure you want to copy the data to disk?"),
       QStringLiteral("Finished copying data to A:"),
       [&] {
         EXPECT_FALSE(vel::state().bDataChanged);
         EXPECT_TRUE(QFileInfo::exists(disk + QStringLiteral("/Veltranor.zip")));
       }},
      {"To, a copy on the disk to replace",
       [&] {
         QDir(disk).removeRecursively();
         QDir().mkpath(disk);
         testenv::writeFile(onDisk, "older copy");
       },
       "cmdMove",
       QStringLiteral("Are you sure you want to copy the data to disk?"),
       QStringLiteral("This folder already contains a file named 'Veltranor.mdb'.\n"
                      "Would you like to replace the existing file?"),
       {}},
      {"From",
       [&] {
         compress->setChecked(true);
         seam::queueAnswer(vbYes);
         seam::queueAnswer(vbOK);
         click(w.get(), "cmdMove");
         vel::state().dbData->execute(QStringLiteral("DELETE FROM Masters"));
       },
       "cmdCopy",
       QStringLiteral("Are you sure you want to copy data from the disk?"),
       QStringLiteral("Finished copying data from A:"),
       [&] {
         EXPECT_EQ(openPath(), acmeDb());
         EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
       }},
  };
  for (const auto& k : testenv::kAnswerKeys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + k.how);
      choose(w.get(), QStringLiteral("Acme"));
      vel::state().bDataChanged = true;
      if (c.arrange) c.arrange();
      ASSERT_TRUE(realinput::activate(w.get()));
      auto* button = find<Button>(w.get(), c.command);
      const testenv::KeyedBoxes boxes = testenv::answerByKey(k.key, k.held, [&] { realinput::click(button); });
      ASSERT_GE(boxes.asked.size(), 2) << boxes.asked.join(QStringLiteral(" | ")).toStdString();
      EXPECT_EQ(boxes.asked[0], c.question);
      EXPECT_TRUE(boxes.asked[1].startsWith(c.second)) << boxes.asked[1].toStdString();
      EXPECT_TRUE(boxes.stayed[1]) << "the key that answered the question closed the box after it";
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      if (c.check) c.check();
    }
  }
}

// The customer Delete and an import answered by Enter or Space, and
// Compaction and Repair run by the key on their focused button: the box the
// step shows at once after it (the customer's folder a link, the import
// finished, the database held by another station, the database damaged)
// stays on the screen until the user answers it with a key of its own.
TEST_F(AdminWindow, AKeyThatAnsweredADeleteOrAnImportOrRanAToolNeverAnswersTheBoxAfterIt) {
  const auto elsewhere = testenv::scratch();
  const QString target = elsewhere->path() + QStringLiteral("/Linked data");
  const QString old = home + QStringLiteral("/../old data");
  QDir().mkpath(old);
  settings::set(QString::fromLatin1(settings::kOldDataFolder), old);
  testenv::writeFile(old + QStringLiteral("/File6.bas"), "Unit\r\nmm\r\nin\r\n");
  store::DatabasePtr otherStation;
  const struct {
    const char* name;
    std::function<void(FrmAdmin&)> arrange;
    const char* command;
    QString question;  // none: the command asks nothing and runs by the key on its button
    QString shown;     // the start of the box the step shows (after the question)
    std::function<void(FrmAdmin&)> check;  // the state the step leaves
  } cases[] = {
      {"Delete, the folder a link",
       [&](FrmAdmin& w) {
         makeCustomerDb(target, {QStringLiteral("L-1")});
         testenv::writeFile(target + QStringLiteral("/notes.txt"), "kept");
         ASSERT_TRUE(QFile::link(target, home + QStringLiteral("/Linked")));
         w.LoadCusts();
         choose(&w, QStringLiteral("Linked"));
       },
       "cmdDelete",
       QStringLiteral("Are you sure you want to delete the customer\n[ Linked ]?"),
       QStringLiteral("The folder of the customer [ Linked ] was a link to '%1'.\n").arg(target),
       [&](FrmAdmin& w) {
         EXPECT_FALSE(QFileInfo(home + QStringLiteral("/Linked")).isSymLink());
         EXPECT_EQ(masterNumbers(target + QStringLiteral("/Veltranor.mdb")), QStringList{QStringLiteral("L-1")});
         EXPECT_EQ(testenv::readFile(target + QStringLiteral("/notes.txt")), QByteArray("kept"));
         EXPECT_EQ(find<QComboBox>(&w, "cmbCustomer")->findText(QStringLiteral("Linked")), -1);
       }},
      {"Import",
       [&](FrmAdmin&) { vel::state().dbData->execute(QStringLiteral("DELETE FROM MeasurementUnits")); },
       "cmd6",
       QStringLiteral("Are you sure you want to import the old data?"),
       QStringLiteral("Finished importing old data."),
       [&](FrmAdmin&) {
         EXPECT_EQ(vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(*) FROM MeasurementUnits")).toInt(), 2);
       }},
      {"Compact, another station has the database open",
       [&](FrmAdmin&) { otherStation = store::Database::openForStation(acmeDb()); },
       "cmdCompact",
       {},
       QStringLiteral("3045\nCould not use '%1': another station has it open.").arg(acmeDb()),
       [&](FrmAdmin&) {
         otherStation.reset();
         EXPECT_EQ(openPath(), acmeDb());
         EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
       }},
      {"Repair, a damaged page",
       [&](FrmAdmin&) { damageAcmeMasters(); },
       "cmdRepair",
       {},
       QStringLiteral("The database was damaged and has been rebuilt from what could be read:\nMasters: "),
       [&](FrmAdmin&) {
         EXPECT_EQ(openPath(), acmeDb());
         const int kept = vel::state().dbData->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters")).toInt();
         EXPECT_GT(kept, 0);
         EXPECT_LT(kept, 3002);
         EXPECT_TRUE(QFileInfo::exists(acmeDb() + QStringLiteral(".damaged")));
       }},
  };
  for (const auto& k : testenv::kAnswerKeys) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + k.how);
      // Each row on a customer of its own making and in a window of its own.
      admin::closeCustomerDatabase();
      QDir(home + QStringLiteral("/Acme")).removeRecursively();
      makeCustomerDb(home + QStringLiteral("/Acme"), {QStringLiteral("A-1"), QStringLiteral("A-2")});
      auto w = open();
      // A command with no access key is not run by one.
      if (c.question.isEmpty() && !testenv::runsBy(k, find<Button>(w.get(), c.command))) continue;
      choose(w.get(), QStringLiteral("Acme"));
      c.arrange(*w);
      ASSERT_TRUE(realinput::showActive(w.get()));
      auto* button = find<Button>(w.get(), c.command);
      const testenv::KeyedBoxes boxes =
          c.question.isEmpty() ? testenv::runByKey(k.key, k.held, button)
                               : testenv::answerByKey(k.key, k.held, [&] { realinput::click(button); });
      const QStringList asked = c.question.isEmpty() ? boxes.asked : boxes.asked.mid(1);
      const QList<bool> stayed = c.question.isEmpty() ? boxes.stayed : boxes.stayed.mid(1);
      if (!c.question.isEmpty()) {
        EXPECT_EQ(boxes.asked.value(0), c.question);
      }
      ASSERT_EQ(asked.size(), 1) << boxes.asked.join(QStringLiteral(" | ")).toStdString();
      EXPECT_TRUE(asked[0].startsWith(c.shown)) << asked[0].toStdString();
      EXPECT_TRUE(stayed[0]) << "the key closed the box the step showed";
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      c.check(*w);
    }
  }
}

// The customer list switches only on an entry chosen, by the mouse or by an
// arrow key. A current customer stored in another letter case than its
// folder ("cb" beside a folder "CB") is shown as stored, and opening the list
// with a click on its arrow, closing it by Escape, leaving it by Tab and
// Enter on it choose nothing: the stored name, the open database and the
// main window's list stay.
TEST_F(AdminWindow, TheCustomerListSwitchesOnlyOnAnEntryChosen) {
  QDir(home + QStringLiteral("/Beta")).removeRecursively();
  makeCustomerDb(home + QStringLiteral("/CB"), {QStringLiteral("C-1")});
  settings::set(QString::fromLatin1(settings::kCurrCust), QStringLiteral("cb"));
  auto w = open();
  ASSERT_TRUE(realinput::showActive(w.get()));
  auto* combo = find<QComboBox>(w.get(), "cmbCustomer");
  ASSERT_EQ(combo->currentText(), QStringLiteral("cb"));
  const auto unchanged = [&](const char* after) {
    SCOPED_TRACE(after);
    EXPECT_EQ(settings::currCust(), QStringLiteral("cb"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("cb"));
    EXPECT_EQ(openPath(), acmeDb());
    EXPECT_TRUE(main.selected.isEmpty());
  };
  const QPoint arrow(combo->width() - 6, combo->height() / 2);
  realinput::click(combo, arrow);
  ASSERT_TRUE(combo->view()->isVisible());
  realinput::escape();
  unchanged("the list opened by a click on its arrow and closed by Escape");
  ASSERT_EQ(realinput::focused(), combo);
  realinput::tab();
  unchanged("the list left by Tab");
  combo->setFocus();
  realinput::enter();
  unchanged("Enter on the closed list");

  // An entry chosen with the mouse, then the one above it by an arrow key.
  realinput::click(combo, arrow);
  ASSERT_TRUE(combo->view()->isVisible());
  const QModelIndex cb = combo->model()->index(combo->findText(QStringLiteral("CB")), 0);
  realinput::click(combo->view()->viewport(), combo->view()->visualRect(cb).center());
  EXPECT_EQ(settings::currCust(), QStringLiteral("CB"));
  EXPECT_EQ(openPath(), home + QStringLiteral("/CB/Veltranor.mdb"));
  EXPECT_EQ(main.selected.size(), 1);
  ASSERT_EQ(realinput::focused(), combo);
  realinput::key(Qt::Key_Up);
  EXPECT_EQ(settings::currCust(), QStringLiteral("Acme"));
  EXPECT_EQ(openPath(), acmeDb());
  EXPECT_EQ(main.selected.size(), 2);
}

// Enter or Space held on Compact, the repeats marked or come unmarked: one
// compaction (the main window's list refreshed once), the database open.
TEST_F(AdminWindow, AKeyHeldOnCompactCompactsOnce) {
  auto w = open();
  choose(w.get(), QStringLiteral("Acme"));
  ASSERT_TRUE(realinput::showActive(w.get()));
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
    for (const realinput::Repeats kind : {realinput::Repeats::Marked, realinput::Repeats::Unmarked}) {
      SCOPED_TRACE(std::string(key == Qt::Key_Space ? "Space" : "Enter") +
                   (kind == realinput::Repeats::Marked ? ", marked repeats" : ", unmarked repeats"));
      find<Button>(w.get(), "cmdCompact")->setFocus();
      main.selected.clear();
      seam::clearShown();
      realinput::hold(key, Qt::NoModifier, kind);
      EXPECT_EQ(main.selected.size(), 1);
      EXPECT_TRUE(seam::shown().isEmpty());
      EXPECT_EQ(openPath(), acmeDb());
      EXPECT_EQ(masterNumbers(*vel::state().dbData), (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    }
  }
}
