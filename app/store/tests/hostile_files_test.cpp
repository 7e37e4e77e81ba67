#include "app/store/database.h"
#include "app/store/schema.h"
#include "app/store/stored_numbers.h"
#include "app/store/utf8_text.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace store;

namespace {

constexpr const char* kKey = "secret key";

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    QDir(dir_->path()).mkdir("data");
    QDir(dir_->path()).mkdir("elsewhere");
    victim_ = dir_->filePath("elsewhere/Veltranor.mdb");
    QFile v(victim_);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("another customer's database");
  }
  QString data(const char* name) const { return dir_->filePath(QString("data/") + name); }
  std::unique_ptr<QTemporaryDir> dir_;
  QString victim_;
};

// Every opening of a file the program takes or works on, as the program
// opens it: the customer database (a station's), a copy read from a disk,
// the archive attached to the customer database, the password database.
struct Opening {
  const char* file;
  bool password;
  std::function<void(const QString& path, const QString& customer)> open;
};

const std::vector<Opening>& openings() {
  static const std::vector<Opening> list = {
      {"customer database", false,
       [](const QString& path, const QString&) { checkCustomerDatabase(*Database::openForStation(path)); }},
      {"disk copy", false, [](const QString& path, const QString&) { checkCustomerFile(path); }},
      {"archive", false,
       [](const QString& path, const QString& customer) {
         DatabasePtr db = Database::open(customer);
         checkCustomerFile(path);
         Attachment arc(*db, path, "VelArc");
       }},
      {"archive attached unchecked", false,
       [](const QString& path, const QString& customer) {
         // The companions are checked at the attaching itself.
         DatabasePtr db = Database::open(customer);
         Attachment arc(*db, path, "VelArc");
         db->scalar("SELECT COUNT(*) FROM VelArc.Masters");
       }},
      {"password database", true, [](const QString& path, const QString&) { openPasswordDatabase(path, kKey); }},
  };
  return list;
}

TEST_F(HostileFiles, EveryHostileFormIsRefusedByNameAndNothingIsDeletedOrChanged) {
  const QString customer = data("Veltranor.mdb");
  for (const Opening& opening : openings()) {
    for (const testdb::HostileForm& form :
         testdb::hostileForms(opening.password ? kPasswordLayoutVersion + 1 : customerLayoutVersion() + 1)) {
      // The unchecked attaching refuses what lies beside the file; the rest is the check's.
      if (QByteArray(opening.file) == "archive attached unchecked" && !form.namesJournal) continue;
      SCOPED_TRACE(std::string(opening.file) + ": " + form.name);
      QDir(data("")).removeRecursively();
      QDir(dir_->path()).mkdir("data");
      createTemplate(customer);
      const QString path = data(opening.password ? "Veltranor.dat" : "VelArc.mdb");
      if (opening.password) createPasswordDatabase(path, kKey);
      else createTemplate(path);
      form.make(path, opening.password ? "Passwords" : "Masters", opening.password ? kKey : "", victim_);
      const auto before = testdb::folderBytes(data(""));
      const auto victimBefore = testdb::folderBytes(dir_->filePath("elsewhere"));
      alarm(60);  // a pipe opened by mistake hangs: the test ends rather than waits
      try {
        opening.open(path, customer);
        ADD_FAILURE() << "opened";
      } catch (const StoreError& e) {
        EXPECT_TRUE(e.description().contains(form.namesJournal ? path + "-journal" : path)) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(form.said)) << e.description().toStdString();
      }
      alarm(0);
      for (const auto& [name, bytes] : before) {
        if (name.endsWith("-stations")) continue;  // the stations' lock file
        const auto now = testdb::folderBytes(data(""));
        const auto it = std::find_if(now.begin(), now.end(), [&name = name](const auto& f) { return f.first == name; });
        ASSERT_NE(it, now.end()) << name.toStdString() << " was deleted";
        EXPECT_TRUE(it->second == bytes) << name.toStdString() << " was changed";
      }
      EXPECT_EQ(testdb::folderBytes(dir_->filePath("elsewhere")), victimBefore);
    }
  }
}

// The engine's own crash: a commit over the customer database and its
// archive (Arc 99) cut off after both files were written and before the
// super-journal went (which is what commits it). Both journals name the super-journal the engine made
// beside the customer database; each opening rolls its file back, and the
// last one removes the super-journal.
sqlite3_vfs* realVfs = nullptr;
int deleteThenDie(sqlite3_vfs*, const char* path, int syncDir) {
  // Deleting the super-journal is the commit itself: the process dies just before.
  if (QFileInfo(QFile::decodeName(path)).fileName().startsWith("Veltranor.mdb-mj")) _exit(0);
  return realVfs->xDelete(realVfs, path, syncDir);
}

TEST_F(HostileFiles, AnArchivingCutOffMidCommitIsRolledBackInBothFiles) {
  const QString customer = data("Veltranor.mdb");
  const QString archive = data("VelArc.mdb");
  createTemplate(customer);
  createTemplate(archive);
  Database::open(customer)->execute("INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES ('M-1', '99')");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    realVfs = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs crashing = *realVfs;
    crashing.zName = "crashing";
    crashing.xDelete = deleteThenDie;
    sqlite3_vfs_register(&crashing, 0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(customer).constData(), &db, SQLITE_OPEN_READWRITE, "crashing") != SQLITE_OK)
      _exit(2);
    const QByteArray sql = "PRAGMA journal_mode=DELETE; ATTACH '" + QFile::encodeName(archive) +
                           "' AS VelArc; BEGIN; INSERT INTO VelArc.Masters SELECT * FROM main.Masters; "
                           "DELETE FROM main.Masters; COMMIT;";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    _exit(3);  // the commit ended without deleting its super-journal
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(QFileInfo::exists(customer + "-journal"));
  ASSERT_TRUE(QFileInfo::exists(archive + "-journal"));
  const QStringList superJournals = QDir(data("")).entryList({"Veltranor.mdb-mj*"}, QDir::Files);
  ASSERT_EQ(superJournals.size(), 1);

  DatabasePtr db = Database::openForStation(customer);
  ASSERT_NO_THROW(checkCustomerDatabase(*db));
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Masters").toInt(), 1);
  ASSERT_NO_THROW(checkCustomerFile(archive));
  Attachment arc(*db, archive, "VelArc");
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM VelArc.Masters").toInt(), 0);
  EXPECT_FALSE(QFileInfo::exists(customer + "-journal"));
  EXPECT_FALSE(QFileInfo::exists(archive + "-journal"));
  EXPECT_TRUE(QDir(data("")).entryList({"Veltranor.mdb-mj*"}, QDir::Files).isEmpty());
}

// An item number that is no text (Latin-1 "Gr\xF6\xDFe" from another
// program, binary data spelling "G01", a zero byte before other bytes) would
// be taken for another number: in each table of items, of their readings
// and of the studies, the file is refused at each opening that takes it in,
// naming the number by its bytes, and nothing is written. Numbers that are
// text, whatever their script, are taken.
TEST_F(HostileFiles, AnItemNumberThatIsNoTextIsRefusedByItsBytesInEveryTable) {
  struct NumberTable {
    const char* table;
    const char* column;
    const char* kind;
  };
  const NumberTable tables[] = {
      {"Masters", "InstrumentNumber", "master number"},
      {"FixedGauges", "FixedGaugeNum", "gauge number"},
      {"Instruments", "InstrumentNum", "instrument number"},
      {"RRList", "Instrument", "instrument number"},
      {"GaugeSave", "FixedGaugeNum", "gauge number of a reading row"},
      {"InstrumentSave", "InstrumentNum", "instrument number of a reading row"},
      {"RRDetails", "Instrument", "instrument number of a study's trial"},
  };
  const QString path = data("Veltranor.mdb");
  // Every opening meets the Latin-1 number; the other forms, one opening
  // each in turn (they all come to the one check).
  int turn = 0;
  for (const NumberTable& t : tables) {
    for (const testdb::NumberNoText& number : testdb::numbersNoText()) {
      const bool latin1 = QByteArray(number.name) == "Latin-1";
      int nth = 0;
      for (const Opening& opening : openings()) {
        if (opening.password || QByteArray(opening.file) == "archive attached unchecked") continue;
        if (!latin1 && nth++ != turn % 3) continue;
        SCOPED_TRACE(std::string(t.table) + ", " + number.name + ", " + opening.file);
        QDir(data("")).removeRecursively();
        QDir(dir_->path()).mkdir("data");
        createTemplate(path);
        createTemplate(data("customer.mdb"));
        {
          DatabasePtr db = Database::open(path);
          addMissingColumns(*db);
          for (const auto& own : {"RRList", "RRDetails"}) createTable(*db, *findTable(own));
          const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(quoteName(t.table), quoteName(t.column));
          db->execute(sql, {QStringLiteral("Größe \u20AC \U0001F600")});  // text: taken
          db->execute(sql, {QString("Gr") + QChar(0xFFFD) + QChar(0xFFFD) + "e"});
        }
        ASSERT_NO_THROW(opening.open(path, data("customer.mdb")));
        testdb::addNumberNoText(*Database::open(path), t.table, t.column, number);
        const auto before = testdb::folderBytes(data(""));
        try {
          opening.open(path, data("customer.mdb"));
          ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
          EXPECT_EQ(e.number(), errUnrecognizedFormat);
          for (const QString& said : {path, QStringLiteral("the %1 in row 3 of its table %2").arg(t.kind, t.table),
                                      QStringLiteral("stored as the bytes %1 (").arg(number.bytesHex), number.said})
            EXPECT_TRUE(e.description().contains(said)) << e.description().toStdString();
          if (!number.blob && !number.number.isValid() && !number.bytes.contains('\0')) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("\"Größe\" if read as Latin-1")))
                << e.description().toStdString();
          }
          // A zero byte is shown, not taken for the message's end.
          EXPECT_FALSE(e.description().contains(QChar(0)));
        }
        auto after = testdb::folderBytes(data(""));
        std::erase_if(after, [](const auto& f) { return f.first.endsWith("-stations"); });
        for (const auto& file : after) EXPECT_NE(std::find(before.begin(), before.end(), file), before.end()) << file.first.toStdString();
      }
      if (!latin1) ++turn;
    }
    ++turn;  // the next table's forms meet other openings
  }
}

TEST(StoredNumbers, IsUtf8TextTellsTextFromOtherBytes) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"M-01", true},
      {"Gr\xC3\xB6\xC3\x9F" "e", true},      // "Größe"
      {"\xE2\x82\xAC", true},                 // U+20AC
      {"\xF0\x9F\x98\x80", true},             // U+1F600
      {"\xF4\x8F\xBF\xBF", true},             // U+10FFFF, the last
      {"Gr\xF6\xDF" "e", false},               // Latin-1
      {"\x80", false},                         // a continuation byte alone
      {"\xC0\xAF", false},                     // overlong "/"
      {"\xE0\x80\xAF", false},                 // overlong, three bytes
      {"\xED\xA0\x80", false},                 // a surrogate
      {"\xF4\x90\x80\x80", false},             // above U+10FFFF
      {"\xE2\x82", false},                     // cut short
      {"abc\xC3", false},                      // cut short at the end
      {"\xFF", false},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(isUtf8Text(bytes), text) << bytes;
}

// A customer database may carry the table of a copy's marks as the program
// declares it (and a repair reads such a file through the engine); declared
// otherwise (another kind, a check the engine would run at each write) the
// file is refused by the table's name.
TEST_F(HostileFiles, TheTableOfMarksIsTakenOnlyAsTheProgramDeclaresIt) {
  const QString path = data("Veltranor.mdb");
  const struct {
    const char* declaration;
    bool taken;
  } cases[] = {{"CREATE TABLE _VelSent (Token BLOB)", true},
               {"CREATE TABLE _VelSent (Token TEXT)", false},
               {"CREATE TABLE _VelSent (Token BLOB CHECK (length(Token) = 16))", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    QFile::remove(path);
    createTemplate(path);
    Database::open(path)->execute(QString::fromLatin1(c.declaration));
    EXPECT_EQ(isOwnCustomerDeclaration(QStringLiteral("table"), QString::fromLatin1(c.declaration)), c.taken);
    if (c.taken) {
      EXPECT_NO_THROW(checkCustomerFile(path));
      continue;
    }
    try {
      checkCustomerFile(path);
      ADD_FAILURE() << "taken";
    } catch (const StoreError& e) {
      EXPECT_TRUE(e.description().contains(QLatin1String(kCopyMarksTable))) << e.description().toStdString();
    }
  }
}

// A file marked with this version's layout, or with none (an older one),
// opens; the program's own writes mark it.
TEST_F(HostileFiles, TheProgramsFilesCarryTheirLayoutVersion) {
  const QString customer = data("Veltranor.mdb");
  createTemplate(customer);
  EXPECT_EQ(layoutVersion(*Database::open(customer)), customerLayoutVersion());
  Database::open(customer)->execute("PRAGMA user_version = 0");
  DatabasePtr db = Database::open(customer);
  ASSERT_NO_THROW(checkCustomerDatabase(*db));
  addMissingColumns(*db);
  EXPECT_EQ(layoutVersion(*db), customerLayoutVersion());
  createPasswordDatabase(data("Veltranor.dat"), kKey);
  EXPECT_EQ(layoutVersion(*openPasswordDatabase(data("Veltranor.dat"), kKey)), kPasswordLayoutVersion);
}

}  // namespace
