// The station lock between stations of two accounts on one shared folder:
// the lock's file is made so that every account that may write the database
// may lock it, and a station that cannot take its share, or the lock whole,
// says so and names the file.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"
#include "tests/support/shared_folder.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace store;

namespace {

constexpr gid_t kOtherGroup = 65534;

class TwoAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testdb::otherAccountPossible()) GTEST_SKIP() << "another account needs a test run as the administrator";
    dir_ = testenv::scratch();
    folder_ = dir_->filePath("share");
    ASSERT_TRUE(QDir().mkpath(folder_));
    path_ = folder_ + "/Veltranor.mdb";
    lock_ = StationLock::lockFile(path_);
    createTemplate(path_);
    testdb::letOthersThrough(folder_);
    testdb::setMode(folder_, 0777);
    testdb::setMode(path_, 0666);
  }
  // What the other account's station meets: its share as it opens the
  // database, and the whole lock of a command that replaces the file.
  std::string otherOpens() const {
    return testdb::asOtherAccount([this] {
             const DatabasePtr db = Database::openForStation(path_);
             return db->isReadOnly() ? QStringLiteral("opened read-only") : QStringLiteral("opened");
           })
        .toStdString();
  }
  std::string otherTakesItWhole() const {
    return testdb::asOtherAccount(
               [this] { return StationLock::whole(path_) ? QStringLiteral("whole") : QStringLiteral("no locks"); })
        .toStdString();
  }
  // The start of what was said, as long as the expected start.
  static std::string startOf(const std::string& said, const QString& expected) {
    return said.substr(0, size_t(expected.toStdString().size()));
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString folder_, path_, lock_;
};

// The first station makes the lock's file with the database file's group
// and permissions, whatever its own defaults: a station of another account
// that may write the database takes its share, and the whole lock once no
// other station has the database open.
TEST_F(TwoAccounts, TheLockFileIsMadeSoEveryAccountThatMayWriteTheDatabaseMayLockIt) {
  ASSERT_EQ(::chown(QFile::encodeName(path_).constData(), uid_t(-1), kOtherGroup), 0);
  testdb::setMode(path_, 0660);
  const mode_t mask = ::umask(022);
  DatabasePtr first = Database::openForStation(path_);
  ::umask(mask);
  const struct stat lock = testdb::statOf(lock_);
  EXPECT_EQ(lock.st_mode & 07777, 0660u);
  EXPECT_EQ(lock.st_gid, kOtherGroup);

  EXPECT_EQ(otherOpens(), "opened");
  const QString inUse =
      QStringLiteral("error %1: Could not use '%2': another station has it open.").arg(errFileInUse).arg(path_);
  EXPECT_EQ(startOf(otherTakesItWhole(), inUse), inUse.toStdString());
  first->close();
  EXPECT_EQ(otherTakesItWhole(), "whole");
}

// A lock file an older station left for its own account only (0644) is
// widened to the database file's permissions by its owner's next opening.
TEST_F(TwoAccounts, ALockFileLeftTooNarrowIsWidenedByItsOwner) {
  testenv::writeFile(lock_, QByteArray());
  testdb::setMode(lock_, 0644);
  Database::openForStation(path_);
  EXPECT_EQ(testdb::statOf(lock_).st_mode & 07777, 0666u);
}

// A station of another account that cannot take its share, or the whole
// lock, refuses and names the lock's file and the reason; it never takes a
// failed opening for a folder without locks. The station of the lock file's
// owner holds its share throughout.
TEST_F(TwoAccounts, AStationThatCannotTakeTheLockRefusesAndNamesTheLockFile) {
  DatabasePtr first = Database::openForStation(path_);
  const QString cannotShare = QStringLiteral("error %1: Could not open '%2': this station cannot take its share of "
                                             "the station lock '%3' (Permission denied)")
                                  .arg(errStationLock)
                                  .arg(path_, lock_);
  const QString cannotTakeWhole = QStringLiteral("error %1: Could not use '%2': this station cannot take the station "
                                                 "lock '%3' whole (Permission denied)")
                                      .arg(errStationLock)
                                      .arg(path_, lock_);
  struct Case {
    mode_t lockMode;
    QString opens, takesWhole;
  };
  const Case cases[] = {
      {0644, "opened", cannotTakeWhole},  // readable: a share; not writable: no whole lock
      {0600, cannotShare, cannotTakeWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lockMode);
    testdb::setMode(lock_, c.lockMode);
    EXPECT_EQ(startOf(otherOpens(), c.opens), c.opens.toStdString());
    EXPECT_EQ(startOf(otherTakesItWhole(), c.takesWhole), c.takesWhole.toStdString());
  }
}

// Where the other account cannot even make the lock's file (a folder it may
// not write), it can write nothing there: the database opens for reading
// only, and no command may replace it from there.
TEST_F(TwoAccounts, AFolderWhereTheLockFileCannotBeMadeOpensReadOnly) {
  testdb::setMode(folder_, 0755);
  EXPECT_EQ(otherOpens(), "opened read-only");
  const QString cannot = QStringLiteral("error %1: Could not use '%2': this station cannot take the station lock "
                                       "'%3' whole (Permission denied)")
                            .arg(errStationLock)
                            .arg(path_, lock_);
  EXPECT_EQ(startOf(otherTakesItWhole(), cannot), cannot.toStdString());
  EXPECT_FALSE(QFileInfo::exists(lock_));
}

}  // namespace

namespace {

// How many of this process's open files are the file at the path's name
// (its old file once replaced is named "... (deleted)").
int openedHere(const QString& path) {
  int n = 0;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
    const QString target = fd.symLinkTarget();
    if (target == path || target == path + QStringLiteral(" (deleted)")) ++n;
  }
  return n;
}

}  // namespace

// A station logs on while another replaces the database or its lock's file
// (Compact, Repair and From replace only the database; a clean-up of the
// folder may remove the lock's file; a compaction may do both): its share,
// asked for before the new file was in place, is taken of the files at
// their names. Each file then holds it by itself: the lock's file refuses to
// be locked whole, and so does the database once the lock's file is gone,
// so the next replacement finds the station there and waits for it.
TEST(StationLockSwap, AShareTakenAcrossASwapHoldsTheFilesAtTheirNames) {
  struct Case {
    const char* name;
    bool newDatabase, lockFileRemoved;
  };
  const Case cases[] = {
      {"the database replaced", true, false},
      {"the lock's file removed", false, true},
      {"both", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = testenv::scratch();
    const QString path = QFileInfo(dir->filePath("Veltranor.mdb")).absoluteFilePath();
    const QString lockFile = StationLock::lockFile(path);
    createTemplate(path);
    std::unique_ptr<StationLock> replacing = StationLock::whole(path);
    ASSERT_TRUE(replacing);
    const int before = openedHere(path);
    std::unique_ptr<StationLock> share;
    std::thread station([&share, &path] { share = StationLock::share(path, 600000); });
    // The station has opened the old files (the lock's first) and waits for
    // their locks.
    while (openedHere(path) == before) std::this_thread::yield();
    if (c.newDatabase) {
      createTemplate(path + ".new");
      EXPECT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
    }
    if (c.lockFileRemoved) {
      EXPECT_TRUE(QFile::remove(lockFile));
    }
    replacing.reset();
    station.join();
    ASSERT_TRUE(share);

    // The lock's file at its name: its byte cannot be locked whole.
    {
      const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(fd, 0);
      struct flock whole = {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      whole.l_len = 1;
      EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &whole), 0) << "the lock's file was taken whole under a station's share";
      ::close(fd);
    }
    // The database at its name, with no lock's file to tell.
    ASSERT_TRUE(QFile::remove(lockFile));
    try {
      StationLock::whole(path);
      ADD_FAILURE() << "the database was taken whole under a station's share";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), errFileInUse) << e.description().toStdString();
    }
  }
}
