// The widget-free foundation: the data folder rule, the delivered files, the
// opening of the customer database (which, linking no widgets, can show no
// box), the text formats and the shared routines.
#include "app/core/datafiles.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/store/schema.h"
#include "tests/support/hostile_files.h"
#include "app/core/textfmt.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>

namespace fmt = vel::fmt;

namespace {

using testenv::readFile;
using testenv::writeFile;

QString programFile(const char* name) { return vel::pathIn(testenv::home(), QString::fromLatin1(name)); }

int rowCount(store::Database& db, const QString& table) {
  return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + store::quoteName(table)).toInt();
}

// Files that are no customer database, made from a sound template.
std::vector<std::pair<const char*, QByteArray>> damagedFiles(const QString& templatePath) {
  const QByteArray good = readFile(templatePath);
  QByteArray random(8192, '\0');
  for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
  QByteArray otherDb;
  {
    const auto dir = testenv::scratch();
    const QString p = dir->filePath(QStringLiteral("other.db"));
    store::Database::create(p)->execute(QStringLiteral("CREATE TABLE Notes (Body TEXT)"));
    otherDb = readFile(p);
  }
  return {{"zero bytes", QByteArray()},
          {"random bytes", random},
          {"truncated", good.left(good.size() / 2)},
          {"truncated off a page", good.left(good.size() / 2 + 100)},
          {"another kind of database", otherDb}};
}

}  // namespace

// ---------------------------------------------------------------- data folder

TEST(DataFolder, RuleFromItsInputs) {
  const QString prog = QStringLiteral("/opt/vel");
  const struct {
    int server;
    const char* serverPath;
    const char* customer;
    QString expected;
  } cases[] = {
      {1, "/srv/data", "Acme", QStringLiteral("/srv/data")},
      {1, "/srv/data", "", QStringLiteral("/srv/data")},
      {0, "/srv/data", "", prog},
      {0, "", "   ", prog},
      {0, "", " Acme ", prog + QStringLiteral("/Acme")},
      {0, "", "Acme Ltd", prog + QStringLiteral("/Acme Ltd")},
      {0, "", "a/b", QString()},
      {0, "", "..", QString()},
      {0, "", " .. ", QString()},
      {0, "", "../x", QString()},
      {0, "", "a\\b", QString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vel::DataFolderFor(c.server, QString::fromLatin1(c.serverPath), prog, QString::fromLatin1(c.customer)),
              c.expected)
        << c.server << " '" << c.customer << "'";
}

class Foundation : public testenv::Fresh {
 protected:
  // The current customer, as the log-on or the customer choice sets it.
  static void setCustomer(const QString& name) { vel::state().customer = name; }
};

TEST_F(Foundation, ServerSettingReadsAsWholeNumber) {
  const QString key = QString::fromLatin1(vel::settings::kServer);
  EXPECT_EQ(vel::settings::server(), 0);  // absent
  for (const auto& [text, expected] : {std::pair{"abc", 0}, {"1", 1}, {" 1 ", 1}, {"0", 0}, {"", 0}}) {
    vel::settings::set(key, QString::fromLatin1(text));
    EXPECT_EQ(vel::settings::server(), expected) << text;
  }
}

TEST_F(Foundation, DataFolderReadsTheSettingsForTheCustomerGiven) {
  setCustomer(QStringLiteral("Someone else"));  // the state's customer is not read
  EXPECT_EQ(vel::DataFolder(QStringLiteral(" Acme ")), vel::ProgramFolder() + QStringLiteral("/Acme"));
  EXPECT_EQ(vel::DataFolder(QString()), vel::ProgramFolder());
  vel::settings::set(QString::fromLatin1(vel::settings::kServer), QStringLiteral("1"));
  vel::settings::set(QString::fromLatin1(vel::settings::kServerPath), QStringLiteral("/srv/data"));
  EXPECT_EQ(vel::DataFolder(QStringLiteral(" Acme ")), QStringLiteral("/srv/data"));
}

// A folder setting written as README shows it ("~/...") or relative names a
// folder in the home folder, wherever the program was started from.
TEST_F(Foundation, FolderSettingsAreTakenFromTheHomeFolder) {
  const QString home = QDir::homePath();
  const auto started = testenv::scratch();
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(started->path()));
  const struct {
    const char* key;
    std::function<QString()> read;
  } folders[] = {
      {vel::settings::kPdfFolder, vel::settings::pdfFolder},
      {vel::settings::kDiskFolder, vel::settings::diskFolder},
      {vel::settings::kOldDataFolder, vel::settings::oldDataFolder},
      {vel::settings::kServerPath, vel::settings::serverPath},
  };
  const struct {
    QString setting, folder;
  } values[] = {
      {"~/MyPrintouts", home + "/MyPrintouts"},
      {"~/Documents/Veltranor Printouts", home + "/Documents/Veltranor Printouts"},
      {"~", home},
      {"~/", home},
      {"MyPrintouts", home + "/MyPrintouts"},
      {"data/olddata", home + "/data/olddata"},
      {"/srv/data", "/srv/data"},
      {"/srv/~/data", "/srv/~/data"},
  };
  for (const auto& f : folders) {
    for (const auto& v : values) {
      vel::settings::set(QString::fromLatin1(f.key), v.setting);
      EXPECT_EQ(f.read(), v.folder) << f.key << "=" << v.setting.toStdString();
    }
  }
  // A folder with a default, its line left empty or blank, is the default,
  // as with no line at all: never no folder.
  for (const auto& f : {folders[0], folders[1], folders[2]}) {
    vel::settings::remove(QString::fromLatin1(f.key));
    const QString unset = f.read();
    EXPECT_FALSE(unset.isEmpty()) << f.key;
    for (const QString& empty : {QString(), QStringLiteral("  ")}) {
      vel::settings::set(QString::fromLatin1(f.key), empty);
      EXPECT_EQ(f.read(), unset) << f.key << "='" << empty.toStdString() << "'";
    }
  }
  vel::settings::set(QString::fromLatin1(vel::settings::kServerPath), QString());
  EXPECT_EQ(vel::settings::serverPath(), QString());  // no server folder set
  vel::settings::set(QString::fromLatin1(vel::settings::kServer), QStringLiteral("1"));
  vel::settings::set(QString::fromLatin1(vel::settings::kServerPath), QStringLiteral("~/shared"));
  EXPECT_EQ(vel::DataFolder(QString()), home + "/shared");
  QDir::setCurrent(before);
}

// Each test starts on a new program state: nothing one test set is seen by
// the next, and the database of the state replaced is closed even while a
// recordset on it is still held.
TEST_F(Foundation, ResetInstallsANewProgramState) {
  vel::ProgramState& before = vel::state();
  ASSERT_FALSE(vel::OpenCustomerDatabase());
  const store::DatabasePtr db = before.dbData;
  ASSERT_TRUE(db && db->isOpen());
  before.sUserLevel = QStringLiteral("Administrator");
  before.bDataChanged = true;
  before.customer = QStringLiteral("Acme");
  before.MasterCopy = QStringLiteral("M-1");
  before.GaugeCopy = QStringLiteral("G-1");
  before.InstrumentCopy = QStringLiteral("I-1");
  before.sMastersUsed.append(QStringLiteral("M-1"));
  before.sGaugesUsed.append(QStringLiteral("G-1"));
  before.sInstrumentsUsed.append(QStringLiteral("I-1"));

  testenv::resetAll();
  const vel::ProgramState& after = vel::state();
  EXPECT_FALSE(db->isOpen());
  EXPECT_FALSE(after.dbData);
  EXPECT_TRUE(after.sUserLevel.isEmpty());
  EXPECT_FALSE(after.bDataChanged);
  EXPECT_TRUE(after.customer.isEmpty());
  EXPECT_FALSE(after.MasterCopy.has_value());
  EXPECT_FALSE(after.GaugeCopy.has_value());
  EXPECT_FALSE(after.InstrumentCopy.has_value());
  for (const vel::SavedList* used : {&after.sMastersUsed, &after.sGaugesUsed, &after.sInstrumentsUsed})
    EXPECT_EQ(used->upper(), 0);
  EXPECT_THROW(vel::state().OpenDb(), store::StoreError);
}

// A state installed for a scope is the one state() returns there; the one
// before comes back after it.
TEST_F(Foundation, AnInstalledStateLastsForItsScope) {
  vel::ProgramState* outer = &vel::state();
  {
    vel::ProgramState inner;
    const vel::InstalledState installed(inner);
    EXPECT_EQ(&vel::state(), &inner);
  }
  EXPECT_EQ(&vel::state(), outer);
}

TEST(ProgramStateDeathTest, StateWithNoneInstalledEndsTheProgramSayingSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        vel::installState(nullptr);
        vel::state();
      },
      "no program state is installed");
}

// ---------------------------------------------------------------- delivered files

TEST_F(Foundation, DeliveredFilesAreLaidDownOnAnEmptyFolder) {
  QDir(testenv::home()).removeRecursively();
  vel::EnsureDeliveredFiles();

  // The password database: only its key opens it; its Passwords table is empty.
  const QString passwords = programFile(vel::kPasswordDb);
  EXPECT_THROW(store::Database::open(passwords), store::StoreError);
  EXPECT_THROW(store::Database::open(passwords, QStringLiteral("wrong")), store::StoreError);
  auto pw = store::Database::open(passwords, vel::settings::passwordDbKey());
  EXPECT_EQ(rowCount(*pw, QStringLiteral("Passwords")), 0);
  EXPECT_EQ(pw->fieldNames(QStringLiteral("Passwords")), (QStringList{"User", "Password", "Level"}));

  // The template: every template table with its columns in order, none of
  // the four the program makes itself.
  auto templ = store::Database::open(programFile(vel::kTemplateDb));
  for (const store::TableDef& t : store::templateTables()) {
    QStringList columns;
    for (const store::ColumnDef& c : t.columns) columns << QString::fromLatin1(c.name);
    EXPECT_EQ(templ->fieldNames(QString::fromLatin1(t.name)), columns) << t.name;
  }
  for (const char* t : {"Calibration", "InstrumentMake", "RRList", "RRDetails"})
    EXPECT_FALSE(templ->tableExists(QString::fromLatin1(t))) << t;

  // The program folder's customer database is a copy of the template.
  EXPECT_EQ(readFile(programFile(vel::kCustomerDb)), readFile(programFile(vel::kTemplateDb)));
  EXPECT_FALSE(QFileInfo::exists(programFile(vel::kCustomerDb) + QStringLiteral(".new")));
}

// The settings (the administrator pair, the zip password, the password
// database's key) and the password database (users, levels, hashes) are
// their owner's alone, and stay so when they are written again, whether the
// program made them or an older version left them readable by all.
TEST_F(Foundation, TheFilesHoldingSecretsAreTheirOwnersAloneAndStaySo) {
  auto mode = [](const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  const QString passwords = programFile(vel::kPasswordDb);
  const QString conf = vel::settings::filePath();
  EXPECT_TRUE(conf.endsWith(QStringLiteral("/Lenk/Lenk.conf"))) << conf.toStdString();
  QFile::remove(passwords);
  QFile::remove(conf);
  vel::EnsureDeliveredFiles();
  EXPECT_EQ(mode(passwords), 0600);
  vel::settings::set(QString::fromLatin1(vel::settings::kZipPassword), QStringLiteral("first"));
  EXPECT_EQ(mode(conf), 0600);
  for (const int older : {0644, 0666}) {
    SCOPED_TRACE(older);
    for (const QString& path : {passwords, conf}) ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), older), 0);
    vel::EnsureDeliveredFiles();
    EXPECT_EQ(mode(passwords), 0600);
    EXPECT_EQ(mode(conf), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(conf).constData(), older), 0);
    // Each write of the settings puts a new file in place of the old one.
    for (const char* value : {"second", "third"}) {
      vel::settings::set(QString::fromLatin1(vel::settings::kZipPassword), QString::fromLatin1(value));
      EXPECT_EQ(mode(conf), 0600) << value;
      EXPECT_EQ(vel::settings::zipPassword(), QString::fromLatin1(value));
    }
    vel::settings::remove(QString::fromLatin1(vel::settings::kZipPassword));
    EXPECT_EQ(mode(conf), 0600);
  }
  // The password database is written in place: a user added keeps it so.
  auto db = store::Database::open(passwords, vel::settings::passwordDbKey());
  db->execute(QStringLiteral("INSERT INTO Passwords (User, Password, Level) VALUES (?, ?, ?)"), {"u", "h", "1"});
  db->close();
  EXPECT_EQ(mode(passwords), 0600);
}

TEST_F(Foundation, DeliveredFilesAreNeverOverwritten) {
  for (const char* f : {vel::kPasswordDb, vel::kTemplateDb, vel::kCustomerDb})
    writeFile(programFile(f), QByteArray("kept ") + f);
  vel::EnsureDeliveredFiles();
  for (const char* f : {vel::kPasswordDb, vel::kTemplateDb, vel::kCustomerDb})
    EXPECT_EQ(readFile(programFile(f)), QByteArray("kept ") + f);
}

TEST_F(Foundation, ADatabaseMadeFromAReadOnlyTemplateIsWritableByItsOwner) {
  const QString templ = programFile(vel::kTemplateDb);
  const QString customer = programFile(vel::kCustomerDb);
  QFile::remove(customer);
  ASSERT_TRUE(QFile::setPermissions(templ, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  vel::EnsureDeliveredFiles();
  ASSERT_TRUE(QFileInfo::exists(customer));
  EXPECT_TRUE(QFileInfo(customer).permissions() & QFileDevice::WriteOwner);
  EXPECT_FALSE(QFileInfo(templ).permissions() & QFileDevice::WriteOwner);  // the template is left as it was
  EXPECT_EQ(readFile(customer), readFile(templ));
}

TEST_F(Foundation, ATemplateThatIsNoCustomerDatabaseIsNeverCopied) {
  const QString templ = programFile(vel::kTemplateDb);
  const QString customer = programFile(vel::kCustomerDb);
  const QStringList before = QDir(testenv::home()).entryList(QDir::Files);
  for (const auto& [name, bytes] : damagedFiles(templ)) {
    SCOPED_TRACE(name);
    writeFile(templ, bytes);
    QFile::remove(customer);
    vel::EnsureDeliveredFiles();
    EXPECT_FALSE(QFileInfo::exists(customer));
    EXPECT_THROW(vel::copyTemplate(templ, customer), store::StoreError);
    // Nothing half-made is left beside it.
    EXPECT_EQ(QDir(testenv::home()).entryList(QDir::Files), QStringList(before).filter(QStringLiteral(".dat")));
  }
}

// ---------------------------------------------------------------- opening the customer database

TEST_F(Foundation, OpeningAddsMissingListTables) {
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_EQ(vel::state().dbData->fieldNames(QStringLiteral("Calibration")), QStringList{"CalItem"});
  EXPECT_EQ(vel::state().dbData->fieldNames(QStringLiteral("InstrumentMake")), QStringList{"Make"});
  EXPECT_EQ(rowCount(*vel::state().dbData, QStringLiteral("Calibration")), 0);
  EXPECT_EQ(rowCount(*vel::state().dbData, QStringLiteral("InstrumentMake")), 0);
}

// The customer database as the log-on opens it, carrying a form a file from
// outside may take: the opening refuses it by name, no database is open, and
// the program folder's files and the file aimed at stay as they were.
TEST_F(Foundation, ALogOnRefusesAHostileCustomerDatabaseAndChangesNothing) {
  const QString customer = programFile(vel::kCustomerDb);
  const QByteArray sound = readFile(customer);
  const auto elsewhere = testenv::scratch();
  const QString victim = elsewhere->filePath(QStringLiteral("Veltranor.mdb"));
  writeFile(victim, "another customer's database");
  for (const testdb::HostileForm& form : testdb::hostileForms(store::customerLayoutVersion() + 1)) {
    SCOPED_TRACE(form.name);
    QFile::remove(customer + QStringLiteral("-journal"));
    writeFile(customer, sound);
    form.make(customer, QStringLiteral("Masters"), QString(), victim);
    const auto before = testdb::folderBytes(testenv::home());
    const auto aimedAt = testdb::folderBytes(elsewhere->path());
    alarm(60);  // a pipe opened by mistake hangs: the test ends rather than waits
    const std::optional<store::StoreError> refused = vel::OpenCustomerDatabase();
    alarm(0);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->description().contains(form.namesJournal ? customer + QStringLiteral("-journal") : customer))
        << refused->description().toStdString();
    EXPECT_TRUE(refused->description().contains(QLatin1String(form.said))) << refused->description().toStdString();
    EXPECT_FALSE(vel::state().dbData);
    const auto after = testdb::folderBytes(testenv::home());
    for (const auto& file : before) {
      if (file.first.endsWith(QLatin1String("-stations"))) continue;  // the stations' lock
      EXPECT_NE(std::find(after.begin(), after.end(), file), after.end()) << file.first.toStdString();
    }
    EXPECT_EQ(testdb::folderBytes(elsewhere->path()), aimedAt);
  }
  QFile::remove(customer + QStringLiteral("-journal"));
}

// The log-on refuses a customer database holding an instrument number, or
// the number of a reading row, that is no text (Latin-1 from another
// program, binary data, a zero byte before other bytes), naming it: no
// database is open, and the file is kept as it was.
TEST_F(Foundation, ALogOnRefusesANumberThatIsNoTextNamingIt) {
  const QString customer = programFile(vel::kCustomerDb);
  const std::pair<const char*, const char*> tables[] = {
      {"Instruments", "instrument number in row 1 of its table Instruments"},
      {"InstrumentSave", "instrument number of a reading row in row 1 of its table InstrumentSave"},
  };
  for (const auto& [table, said] : tables) {
    for (const testdb::NumberNoText& number : testdb::numbersNoText()) {
      SCOPED_TRACE(std::string(table) + ", " + number.name);
      {
        const store::DatabasePtr db = store::Database::open(customer);
        db->execute(QStringLiteral("DELETE FROM %1").arg(table));
        testdb::addNumberNoText(*db, table, "InstrumentNum", number);
      }
      const QByteArray before = readFile(customer);
      const std::optional<store::StoreError> refused = vel::OpenCustomerDatabase();
      ASSERT_TRUE(refused.has_value());
      EXPECT_TRUE(refused->description().contains(customer));
      EXPECT_TRUE(refused->description().contains(
          QStringLiteral("%1 is stored as the bytes %2 (").arg(QLatin1String(said), number.bytesHex)))
          << refused->description().toStdString();
      EXPECT_TRUE(refused->description().contains(number.said)) << refused->description().toStdString();
      EXPECT_FALSE(vel::state().dbData);
      EXPECT_EQ(readFile(customer), before);
      store::Database::open(customer)->execute(QStringLiteral("DELETE FROM %1").arg(table));
    }
  }
  // The Latin-1 reading of the bytes names the number as its program wrote it.
  store::Database::open(customer)->execute(
      QStringLiteral("INSERT INTO Instruments (InstrumentNum) VALUES (CAST(? AS TEXT))"), {QByteArray("I-Gr\xF6\xDF" "e")});
  const std::optional<store::StoreError> refused = vel::OpenCustomerDatabase();
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->description().contains(QStringLiteral("stored as the bytes 49 2D 47 72 F6 DF 65 (\"I-Größe\" if read as Latin-1)")))
      << refused->description().toStdString();
}

TEST_F(Foundation, OpeningLeavesExistingListTablesAlone) {
  {
    auto db = store::Database::open(programFile(vel::kCustomerDb));
    // A Calibration made at an earlier opening, with rows; no InstrumentMake.
    store::createTable(*db, *store::findTable(QStringLiteral("Calibration")));
    db->execute(QStringLiteral("INSERT INTO Calibration VALUES (?)"), {QStringLiteral("Bore")});
  }
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_EQ(vel::state().dbData->fieldNames(QStringLiteral("Calibration")), QStringList{"CalItem"});
  EXPECT_EQ(rowCount(*vel::state().dbData, QStringLiteral("Calibration")), 1);
  EXPECT_EQ(vel::state().dbData->fieldNames(QStringLiteral("InstrumentMake")), QStringList{"Make"});

  // Both there: a second opening keeps the rows of both.
  vel::state().dbData->execute(QStringLiteral("INSERT INTO InstrumentMake VALUES (?)"), {QStringLiteral("Mitutoyo")});
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_EQ(rowCount(*vel::state().dbData, QStringLiteral("Calibration")), 1);
  EXPECT_EQ(rowCount(*vel::state().dbData, QStringLiteral("InstrumentMake")), 1);
}

TEST_F(Foundation, OpeningTheCustomersFolderOrTheServer) {
  const QString acme = testenv::home() + QStringLiteral("/Acme");
  QDir().mkpath(acme);
  ASSERT_TRUE(QFile::copy(programFile(vel::kTemplateDb), acme + QStringLiteral("/Veltranor.mdb")));
  setCustomer(QStringLiteral(" Acme "));
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_EQ(QFileInfo(vel::state().dbData->path()).absolutePath(), QFileInfo(acme).absoluteFilePath());

  const auto server = testenv::scratch();
  ASSERT_TRUE(QFile::copy(programFile(vel::kTemplateDb), server->path() + QStringLiteral("/Veltranor.mdb")));
  vel::settings::set(QString::fromLatin1(vel::settings::kServer), QStringLiteral("1"));
  vel::settings::set(QString::fromLatin1(vel::settings::kServerPath), server->path());
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_EQ(QFileInfo(vel::state().dbData->path()).absolutePath(), QFileInfo(server->path()).absoluteFilePath());
}

// A copy from the disk killed before its rename leaves its temporary in the
// data folder: the next opening of the customer database clears it, and
// only it (a plain file of that very name; a link of that name, and what it
// points to, stay, as do other names).
TEST_F(Foundation, TheOpeningClearsTheTemporaryOfACopyFromTheDiskCutOffBeforeItsRename) {
  const QString incoming = programFile(vel::kIncomingDb);
  const auto outside = testenv::scratch();
  const QString target = outside->path() + QStringLiteral("/kept.mdb");
  testenv::writeFile(target, "not the program's");
  const QStringList others = {QStringLiteral("Veltranor.mdb.incoming-journal"),
                              QStringLiteral("Veltranor.mdb.incoming2"), QStringLiteral("veltranor.mdb.incoming")};
  for (const QString& name : others) testenv::writeFile(programFile(name.toLatin1().constData()), "user's");

  testenv::writeFile(incoming, QByteArray(4096, 'i'));
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_FALSE(QFileInfo::exists(incoming));

  ASSERT_TRUE(QFile::link(target, incoming));
  vel::OpenCustomerDatabase();
  ASSERT_TRUE(vel::state().dbData);
  EXPECT_TRUE(QFileInfo(incoming).isSymLink());
  EXPECT_EQ(testenv::readFile(target), QByteArray("not the program's"));
  QFile::remove(incoming);

  ASSERT_TRUE(QDir().mkpath(incoming));
  vel::OpenCustomerDatabase();
  EXPECT_TRUE(QFileInfo(incoming).isDir());
  for (const QString& name : others)
    EXPECT_EQ(testenv::readFile(programFile(name.toLatin1().constData())), QByteArray("user's")) << name.toStdString();
}

TEST_F(Foundation, MissingDatabaseIsNotCreatedAndItsFailureNamesTheFile) {
  EXPECT_FALSE(vel::OpenCustomerDatabase());
  ASSERT_TRUE(vel::state().dbData);

  const QString empty = testenv::home() + QStringLiteral("/Nobody");
  QDir().mkpath(empty);
  setCustomer(QStringLiteral("Nobody"));
  const auto failure = vel::OpenCustomerDatabase();
  EXPECT_FALSE(vel::state().dbData);
  EXPECT_FALSE(QFileInfo::exists(empty + QStringLiteral("/Veltranor.mdb")));  // not created
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), store::errFileNotFound);
  EXPECT_TRUE(failure->description().contains(empty + QStringLiteral("/Veltranor.mdb")));

  setCustomer(QStringLiteral("../elsewhere"));
  vel::OpenCustomerDatabase();
  EXPECT_FALSE(vel::state().dbData);
}

TEST_F(Foundation, AFileThatIsNoCustomerDatabaseIsRefusedAndNeverWritten) {
  const QString path = programFile(vel::kCustomerDb);
  for (const auto& [name, bytes] : damagedFiles(programFile(vel::kTemplateDb))) {
    SCOPED_TRACE(name);
    writeFile(path, bytes);
    const auto failure = vel::OpenCustomerDatabase();
    EXPECT_FALSE(vel::state().dbData);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->description().contains(path)) << failure->description().toStdString();
    EXPECT_EQ(readFile(path), bytes);  // not even the list tables were added
  }
}

TEST_F(Foundation, APasswordDatabaseWithoutItsGuardIsRefused) {
  const QString passwords = programFile(vel::kPasswordDb);
  const QString key = vel::settings::passwordDbKey();
  EXPECT_NO_THROW(store::Database::open(passwords, key));  // laid down by the first start
  // The same tables with no protection, then an empty file.
  QFile::remove(passwords);
  store::Database::create(passwords)->execute(QStringLiteral("CREATE TABLE Passwords (User TEXT, Password TEXT, Level TEXT)"));
  for (const char* state : {"unguarded", "empty"}) {
    const bool empty = QByteArray(state) == "empty";
    if (empty) writeFile(passwords, QByteArray());
    for (const QString& anyKey : {key, QStringLiteral("guess")}) {
      try {
        store::Database::open(passwords, anyKey);
        ADD_FAILURE() << state << " file opened with " << anyKey.toStdString();
      } catch (const store::StoreError& e) {
        if (!empty) {
          EXPECT_EQ(e.number(), store::errNotValidPassword);
          continue;
        }
        // An empty file is a damaged password database, not a wrong password.
        EXPECT_EQ(e.number(), store::errUnrecognizedFormat);
        EXPECT_EQ(e.description(), QStringLiteral("The password database '%1' is damaged: the file is empty (it "
                                                  "holds no tables). Restore it from a backup copy.")
                                       .arg(passwords));
      }
    }
  }
}

// ---------------------------------------------------------------- text formats

TEST(TextFormats, NumberPatterns) {
  const struct {
    double v;
    const char* pattern;
    const char* expected;
  } cases[] = {
      {1.5, "0.0000", "1.5000"},
      {-0.5, "0.0000", "-0.5000"},
      {2, "0.0000", "2.0000"},
      {1.23456, "0.0000", "1.2346"},
      {0.00005, "0.0000", "0.0001"},     // a half goes away from zero
      {-0.00005, "0.0000", "-0.0001"},
      {-0.00004, "0.0000", "0.0000"},    // no "-0.0000"
      {1.5, "0000.0000", "0001.5000"},
      {12345.6, "0000.0000", "12345.6000"},
      {0, "0000.0000", "0000.0000"},
      {3, "0.000", "3.000"},
      {1.0005, "0.000", "1.001"},
      {-0.6, "0.000", "-0.600"},
      {0.5, "0.00000", "0.50000"},
      {2.675, "0.00", "2.68"},
      {2.5, "0", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt::number(c.v, QString::fromLatin1(c.pattern)), c.expected) << c.v;
  EXPECT_EQ(fmt::fixed4(0.1), QStringLiteral("0.1000"));
  EXPECT_EQ(fmt::fixed3(0.2), QStringLiteral("0.200"));
  EXPECT_EQ(fmt::fixed5(0.5), QStringLiteral("0.50000"));
  // A 32-bit mean formats as the value it shows.
  EXPECT_EQ(fmt::fixed3(fmt::singleValue(5.0025f / 5.0f)), QStringLiteral("1.001"));
}

// The ends of the range: every finite value is written in full with its
// sign (the largest doubles are whole numbers, never scaled past the range),
// and a value that is no finite number says so; neither shows "inf".
TEST(TextFormats, ValuesAtTheEndsOfTheRangeKeepTheirSignOrSaySo) {
  const double big = std::numeric_limits<double>::max();
  for (const double v : {-1e308, 1e308, big, -big, 0x1p52 + 1, -0x1p53, 1e22}) {
    for (const char* pattern : {"0.0000", "0.000", "0"}) {
      const QString text = fmt::number(v, QString::fromLatin1(pattern));
      EXPECT_EQ(text.startsWith('-'), v < 0) << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("inf"))) << v;
      EXPECT_EQ(text.toDouble(), v) << text.toStdString();  // the same value, read back
    }
  }
  EXPECT_TRUE(fmt::fixed4(-1e308).startsWith(QStringLiteral("-1000000000000000010979063629440455417404923")));
  EXPECT_TRUE(fmt::fixed4(-1e308).endsWith(QStringLiteral(".0000")));
  EXPECT_EQ(fmt::fixed4(-1e308).size(), 1 + 309 + 5);
  EXPECT_EQ(fmt::scientific3(-1e308), QStringLiteral("-1.00E+308"));
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> notFinite[] = {
      {inf, "Infinity"}, {-inf, "-Infinity"}, {std::numeric_limits<double>::quiet_NaN(), "Not a number"}};
  for (const auto& [v, said] : notFinite) {
    EXPECT_EQ(fmt::fixed4(v), QLatin1String(said));
    EXPECT_EQ(fmt::fixed3(v), QLatin1String(said));
    EXPECT_EQ(fmt::scientific3(v), QLatin1String(said));
  }
}

// The five bytes Windows-1252 leaves unassigned stand for no character: each
// reads as U+FFFD, never as U+0000 (which would end the text for whatever
// takes it as a C string and pass for a null byte), and is found for a
// caller that refuses them; the bytes around them keep their characters.
TEST(TextFormats, TheUnassignedWindows1252BytesReadAsTheReplacementCharacter) {
  const QByteArray bytes("\xe9\x81\x8d\x8f\x90\x9d\x80\x9f");
  const QChar r(0xFFFD);
  const QString expected = QString(QChar(0xE9)) + r + r + r + r + r + QChar(0x20AC) + QChar(0x0178);
  EXPECT_EQ(vel::fmt::fromWindows1252(bytes), expected);
  EXPECT_EQ(vel::fmt::textOfFile(bytes), expected);
  EXPECT_EQ(vel::fmt::firstUnassignedIn1252(bytes), 1);
  EXPECT_EQ(vel::fmt::firstUnassignedIn1252("\xe9\x80"), -1);
}

TEST(TextFormats, ScientificThreeSignificantDigits) {
  const struct {
    double v;
    const char* expected;
  } cases[] = {
      {0, "0.00E+00"},         {100.47, "1.00E+02"},    {0.013266, "1.33E-02"},  {12345.678, "1.23E+04"},
      {0.0125, "1.25E-02"},    {0.01245, "1.25E-02"},   {9.995, "1.00E+01"},     {-0.034572, "-3.46E-02"},
      {1e-120, "1.00E-120"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt::scientific3(c.v), c.expected) << c.v;
  EXPECT_EQ(fmt::number(0.00012, QStringLiteral("0.00E+00")), QStringLiteral("1.20E-04"));
}

TEST(TextFormats, LeadingNumber) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"12", 12},    {"  3.5abc", 3.5}, {"-2", -2},       {".5", 0.5}, {"1e3x", 1000}, {"1e", 1},
      {"abc", 0},    {"", 0},           {"0,5", 0},       {"1.2.3", 1.2}, {"12 months", 12},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(fmt::val(QString::fromLatin1(c.text)), c.expected) << c.text;
  EXPECT_TRUE(fmt::isNumeric(QStringLiteral(" 1.5 ")));
  EXPECT_FALSE(fmt::isNumeric(QStringLiteral("1.5a")));
  EXPECT_FALSE(fmt::isNumeric(QString()));
}

TEST(TextFormats, Dates) {
  EXPECT_FALSE(fmt::parseDate(QStringLiteral("31/02/2003")));
  EXPECT_FALSE(fmt::parseDate(QStringLiteral("00/00/0000")));
  EXPECT_FALSE(fmt::parseDate(QStringLiteral(" ")));
  EXPECT_FALSE(fmt::parseDate(QStringLiteral("2003-02-01")));
  EXPECT_EQ(fmt::normaliseDate(QStringLiteral("1/2/2003")), QStringLiteral("01/02/2003"));
  EXPECT_EQ(fmt::parseDate(QStringLiteral("29/02/2024")), QDate(2024, 2, 29));
  // Day and month of one or two digits, the year of two or four.
  const struct {
    const char* text;
    const char* stored;  // "" when refused
  } typed[] = {
      {"25/12/20", "25/12/2020"}, {"1/2/03", "01/02/2003"},   {"29/2/24", "29/02/2024"}, {"31/12/29", "31/12/2029"},
      {"1/1/30", "01/01/1930"},   {"15/06/99", "15/06/1999"}, {"1/1/00", "01/01/2000"},  {" 5/3/24 ", "05/03/2024"},
      {"29/2/23", ""},            {"25/12/2", ""},            {"25/12/202", ""},         {"25/12/20201", ""},
      {"125/12/20", ""},          {"25/123/20", ""},          {"00/00/00", ""},          {"25-12-20", ""},
  };
  for (const auto& c : typed)
    EXPECT_EQ(fmt::normaliseDate(QString::fromLatin1(c.text)).value_or(QString()), QString::fromLatin1(c.stored))
        << c.text;
  const QDate jan31(2024, 1, 31);
  EXPECT_EQ(fmt::date(fmt::addMonths(jan31, 1)), QStringLiteral("29/02/2024"));
  EXPECT_EQ(fmt::date(fmt::addMonths(jan31, 13)), QStringLiteral("28/02/2025"));
  EXPECT_EQ(fmt::date(fmt::addMonths(QDate(2024, 3, 15), 0)), QStringLiteral("15/03/2024"));
}

TEST(TextFormats, RoundingAndTwips) {
  for (const auto& [v, expected] : {std::pair{2.5, 2.0}, {3.5, 4.0}, {-2.5, -2.0}, {2.4, 2.0}, {-3.5, -4.0}})
    EXPECT_EQ(fmt::roundHalfEven(v), expected) << v;
  EXPECT_EQ(fmt::roundHalfAway(2.5), 3.0);
  EXPECT_EQ(fmt::roundHalfAway(-2.5), -3.0);
  for (const auto& [twips, px] : {std::pair{1500.0, 100}, {22.5, 2}, {37.5, 2}, {52.5, 4}, {7.4, 0}})
    EXPECT_EQ(fmt::twipsToPixels(twips), px) << twips;
  EXPECT_EQ(fmt::pixelsToTwips(100), 1500);
}

// ---------------------------------------------------------------- shared routines

TEST(SharedRoutines, HasDecimalPoint) {
  EXPECT_FALSE(fmt::HasDecimalPoint(QString()));
  EXPECT_TRUE(fmt::HasDecimalPoint(QStringLiteral(".")));
  EXPECT_TRUE(fmt::HasDecimalPoint(QStringLiteral("1.5")));
  EXPECT_FALSE(fmt::HasDecimalPoint(QStringLiteral("15")));
}

