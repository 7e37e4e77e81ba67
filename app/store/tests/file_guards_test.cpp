// Each refusal of a file from outside, held by a case of its own: the form
// it refuses, and the refusal's own words (not words another refusal also
// says), with every file left as it was.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/hostile_files.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace store;

namespace {

constexpr const char* kGuardKey = "guard key";

class FileGuards : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = testenv::scratch();
    ASSERT_TRUE(QDir(dir_->path()).mkdir("data"));
    ASSERT_TRUE(QDir(dir_->path()).mkdir("elsewhere"));
    folder_ = dir_->filePath("data");
    db_ = folder_ + "/Veltranor.mdb";
    victim_ = dir_->filePath("elsewhere/victim-journal");
    testenv::writeFile(victim_, "another customer's journal");
  }
  // The folder's files but the stations' lock file, which an opening for
  // work may leave.
  std::vector<std::pair<QString, QByteArray>> guardedFiles() const {
    auto files = testdb::folderBytes(folder_);
    std::erase_if(files, [](const auto& f) { return f.first.endsWith("-stations"); });
    return files;
  }
  // The opening refuses with words, and leaves every file as it was.
  void expectRefused(const std::function<void()>& open, const QString& words) {
    const auto before = guardedFiles();
    const auto victimBefore = testdb::folderBytes(dir_->filePath("elsewhere"));
    alarm(60);  // a pipe opened by mistake hangs: the test ends rather than waits
    try {
      open();
      ADD_FAILURE() << "opened";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), errUnrecognizedFormat);
      EXPECT_TRUE(e.description().contains(words)) << e.description().toStdString();
    }
    alarm(0);
    EXPECT_EQ(guardedFiles(), before);
    EXPECT_EQ(testdb::folderBytes(dir_->filePath("elsewhere")), victimBefore);
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_, db_, victim_;
};

// What lies beside a database: its journal, write-ahead log and
// shared-memory index, and the super-journal a journal names.
TEST_F(FileGuards, EachFormOfCompanionIsRefusedInItsOwnWords) {
  struct Case {
    const char* name;
    std::function<void(FileGuards& t)> make;
    std::function<QString(FileGuards& t)> words;
  };
  const auto sibling = [](FileGuards& t, const char* name) { return t.folder_ + "/" + name; };
  const std::vector<Case> cases = {
      {"super-journal of the folder not in the engine's form (eight digits)",
       [&](FileGuards& t) { testdb::plantJournal(t.db_, QFile::encodeName(sibling(t, "Veltranor.mdb-mj0A1B2C9D"))); },
       [](FileGuards&) { return QString("which the database engine never makes for it"); }},
      {"another file of the folder as super-journal",
       [&](FileGuards& t) {
         testenv::writeFile(sibling(t, "Notes.txt"), "the lab's notes");
         testdb::plantJournal(t.db_, QFile::encodeName(sibling(t, "Notes.txt")));
       },
       [](FileGuards&) { return QString("which the database engine never makes for it"); }},
      {"super-journal listing a journal elsewhere",
       [&](FileGuards& t) {
         const QString super = sibling(t, "Veltranor.mdb-mj0A1B2C9D3");
         testenv::writeFile(super, QFile::encodeName(t.victim_) + QByteArray(1, '\0'));
         testdb::plantJournal(t.db_, QFile::encodeName(super));
       },
       [](FileGuards& t) { return QString("lists '%1', which is no journal of a database beside it").arg(t.victim_); }},
      {"super-journal listing a pipe beside it",
       [&](FileGuards& t) {
         const QString super = sibling(t, "Veltranor.mdb-mj0A1B2C9D3");
         const QString pipe = sibling(t, "VelArc.mdb-journal");
         ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
         testenv::writeFile(super, QFile::encodeName(pipe) + QByteArray(1, '\0'));
         testdb::plantJournal(t.db_, QFile::encodeName(super));
       },
       [&](FileGuards& t) {
         return QString("lists '%1', which is no journal").arg(sibling(t, "VelArc.mdb-journal"));
       }},
      {"journal that is a second name of another file",
       [](FileGuards& t) {
         ASSERT_EQ(::link(QFile::encodeName(t.victim_).constData(), QFile::encodeName(t.db_ + "-journal").constData()), 0);
       },
       [](FileGuards& t) { return QString("'%1-journal' beside it is a second name of another file").arg(t.db_); }},
      {"write-ahead log that is a folder",
       [](FileGuards& t) { ASSERT_TRUE(QDir().mkdir(t.db_ + "-wal")); },
       [](FileGuards& t) { return QString("'%1-wal' beside it is a folder").arg(t.db_); }},
      {"shared-memory index that is a pipe",
       [](FileGuards& t) { ASSERT_EQ(::mkfifo(QFile::encodeName(t.db_ + "-shm").constData(), 0600), 0); },
       [](FileGuards& t) { return QString("'%1-shm' beside it is a pipe").arg(t.db_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder_).removeRecursively();
    ASSERT_TRUE(QDir(dir_->path()).mkdir("data"));
    createTemplate(db_);
    c.make(*this);
    expectRefused([this] { checkCustomerFile(db_); }, c.words(*this));
    expectRefused([this] { Database::openForStation(db_); }, c.words(*this));
  }
}

// What a file declares: the engine acts on it at every write.
TEST_F(FileGuards, EachDeclarationTheProgramNeverMakesIsRefusedInItsOwnWords) {
  struct Case {
    const char* name;
    const char* sql;  // run on a new customer database: {masters} its Masters table's text, {index} the text of
                      // one of its own indexes, {name} that index's name
    const char* words;
  };
  const Case cases[] = {
      {"text after a table's columns", "ALTER TABLE Masters RENAME TO MastersWas; {masters} STRICT; DROP TABLE MastersWas",
       "STRICT"},
      {"a virtual table", "CREATE VIRTUAL TABLE Notes USING fts4(Body)", "virtual table 'Notes'"},
      {"an index of the file's own", "CREATE INDEX Extra ON Masters (Status)", "index 'Extra'"},
      {"one of the program's indexes declared otherwise", "DROP INDEX {name}; {index} WHERE rowid > 0", "WHERE rowid > 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(db_);
    createTemplate(db_);
    {
      DatabasePtr db = Database::open(db_);
      const QString mastersSql =
          db->scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Masters'").toString();
      const QString indexName =
          db->scalar("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid LIMIT 1")
              .toString();
      const QString indexSql = db->scalar("SELECT sql FROM sqlite_master WHERE name = ?", {indexName}).toString();
      ASSERT_FALSE(indexName.isEmpty());
      const QString sql = QString::fromLatin1(c.sql)
                              .replace("{masters}", mastersSql)
                              .replace("{index}", indexSql)
                              .replace("{name}", quoteName(indexName));
      for (const QString& statement : sql.split("; ")) db->execute(statement);
    }
    expectRefused([this] { checkCustomerFile(db_); }, QString::fromLatin1(c.words));
  }
}

// The password database's table holds every column the program declares.
TEST_F(FileGuards, APasswordTableShortOfAColumnIsRefused) {
  const QString path = folder_ + "/Veltranor.dat";
  createPasswordDatabase(path, kGuardKey);
  {
    DatabasePtr db = Database::open(path, kGuardKey);
    const QString sql = db->scalar("SELECT sql FROM sqlite_master WHERE name = 'Passwords'").toString();
    db->execute("DROP TABLE Passwords");
    db->execute(sql.left(sql.lastIndexOf(',')) + ")");
  }
  expectRefused([&path] { openPasswordDatabase(path, kGuardKey); }, "declares 2 columns");
}

}  // namespace
