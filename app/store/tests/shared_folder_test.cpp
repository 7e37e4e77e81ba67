// A database on a folder another station uses at the same time: a lock the
// other station holds, a journal its crash left in a folder that cannot be
// written, the folder renamed away, and a share that can only be read.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/customer_db.h"
#include "tests/support/shared_folder.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace store;

namespace {

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    folder_ = dir_->filePath("share");
    ASSERT_TRUE(QDir().mkpath(folder_));
    path_ = folder_ + "/Veltranor.mdb";
    createTemplate(path_);
    Database::open(path_)->execute("INSERT INTO Standards VALUES (?)", {"ISO 1"});
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_, path_;
};

StoreError failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const StoreError& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return StoreError(0, QString());
}

// Opening, reading and writing while another connection holds the lock: the
// failure names the file and the lock with the wait, never a bad file; once
// the lock is gone the same connection goes on.
TEST_F(SharedFolder, ALockOfAnotherStationIsNamedAsALock) {
  const testdb::ShortLockWait wait(20);
  DatabasePtr open = Database::open(path_);
  testdb::HeldLock lock(path_);
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"opening", [&] { Database::open(path_); }},
      {"reading", [&] { open->scalar("SELECT COUNT(*) FROM Standards"); }},
      {"writing", [&] { open->execute("INSERT INTO Standards VALUES (?)", {"ISO 2"}); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    const StoreError e = failureOf(step);
    EXPECT_EQ(e.number(), errLocked);
    EXPECT_TRUE(e.description().startsWith("'" + path_ + "' is locked by another station")) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains("waited 0.02 s")) << e.description().toStdString();
    EXPECT_FALSE(e.description().contains("Unrecognized")) << e.description().toStdString();
  }
  lock.release();
  EXPECT_EQ(open->scalar("SELECT COUNT(*) FROM Standards").toInt(), 1);
  EXPECT_EQ(Database::open(path_)->scalar("SELECT Standards FROM Standards").toString(), "ISO 1");
}

// A journal left by a crash, in a folder that cannot be written, cannot be
// rolled back: every opening (the password database's too) names it and
// says to keep both files; once the folder can be written, the next opening
// puts the file right.
TEST_F(SharedFolder, AJournalThatCannotBeRolledBackIsNamedWithWhatToKeep) {
  const QString passwords = folder_ + "/Veltranor.dat";
  createPasswordDatabase(passwords, "pw");
  testdb::leaveHotJournal(path_);
  testdb::leaveHotJournal(passwords, "pw");
  {
    const testdb::UnwritableFolder unwritable(folder_);
    const std::pair<QString, QString> openings[] = {{path_, QString()}, {passwords, "pw"}};
    for (const auto& [path, password] : openings) {
      SCOPED_TRACE(path.toStdString());
      for (const bool readOnly : {false, true}) {
        const StoreError e = failureOf([&] { Database::open(path, password, readOnly); });
        EXPECT_TRUE(e.description().startsWith("'" + path + "' was left unfinished by a write that was cut off"))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains("Keep both files")) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains("Unrecognized")) << e.description().toStdString();
        EXPECT_GT(QFileInfo(path + "-journal").size(), 0);
      }
    }
  }
  EXPECT_EQ(Database::open(path_)->scalar("SELECT Standards FROM Standards").toString(), "ISO 1");
  EXPECT_EQ(Database::open(passwords, "pw")->fieldNames("Passwords"), QStringList({"User", "Password", "Level"}));
  EXPECT_FALSE(QFileInfo::exists(path_ + "-journal"));
}

// The station of one account crashed at its commit point under umask 077:
// its journal, beside the database, is that account's alone. The other
// account's next read, and its next opening, name the journal with its
// owner, group and permissions (what to give it), not the engine's bare
// "unable to open database file".
TEST_F(SharedFolder, AJournalAnotherAccountCannotReadIsNamedWithItsOwnerAndPermissions) {
  if (!testdb::otherAccountPossible()) GTEST_SKIP() << "another account needs a test run as the administrator";
  testdb::letOthersThrough(folder_);
  testdb::setMode(folder_, 0777);
  testdb::setMode(path_, 0666);
  const QString journal = path_ + "-journal";
  const QString left = folder_ + "/left";
  {
    QFile f(left);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray header = QByteArray::fromHex("d9d505f920a163d7");
    header.resize(512, '\1');
    f.write(header);
  }
  testdb::setMode(left, 0600);
  const QString named = QStringLiteral("the journal '%1' of '%2' cannot be read and written by this account "
                                       "(Permission denied; owner root, group root, permissions 0600)")
                            .arg(journal, path_);
  const QString read = testdb::asOtherAccount([&] {
    const DatabasePtr db = Database::open(path_);
    // The crash comes while this station has the file open.
    if (!QFile::rename(left, journal)) return QStringLiteral("not moved");
    return db->scalar("SELECT COUNT(*) FROM Standards").toString();
  });
  EXPECT_TRUE(read.startsWith("error 3024: unable to open database file: " + named)) << read.toStdString();
  const QString opened = testdb::asOtherAccount([&] {
    Database::open(path_);
    return QStringLiteral("opened");
  });
  EXPECT_EQ(opened, QStringLiteral("error 3343: '%1' cannot be opened: '%2' beside it cannot be read by this account "
                                   "(Permission denied; owner root, group root, permissions 0600). Nothing was "
                                   "opened or deleted; every file is kept.")
                        .arg(path_, journal));
}

// The server folder renamed away while the database is open: a write names
// the file as gone, not as read-only.
TEST_F(SharedFolder, AWriteAfterTheFolderWasRenamedAwaySaysTheFolderIsGone) {
  DatabasePtr db = Database::open(path_);
  ASSERT_TRUE(QDir().rename(folder_, folder_ + "-moved"));
  const StoreError e = failureOf([&] { db->execute("INSERT INTO Standards VALUES (?)", {"ISO 2"}); });
  EXPECT_TRUE(e.description().startsWith("'" + path_ + "' is no longer there: its folder was renamed"))
      << e.description().toStdString();
  EXPECT_EQ(Database::open(folder_ + "-moved/Veltranor.mdb")->scalar("SELECT COUNT(*) FROM Standards").toInt(), 1);
}

// A share that can only be read opens for reading, and says so.
TEST_F(SharedFolder, AReadOnlyShareOpensAsReadOnly) {
  EXPECT_FALSE(Database::open(path_)->isReadOnly());
  const testdb::UnwritableFolder share(folder_, true);
  DatabasePtr db = Database::open(path_);
  EXPECT_TRUE(db->isReadOnly());
  EXPECT_EQ(db->scalar("SELECT Standards FROM Standards").toString(), "ISO 1");
}

}  // namespace
