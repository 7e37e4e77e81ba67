// A copy of a database taken page by page, onto a disk that refuses its
// writes: the copy says what failed and leaves nothing behind.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/engine_faults.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

using namespace store;

namespace {

class BackupOntoAFailingDisk : public ::testing::Test {};

TEST_F(BackupOntoAFailingDisk, AFullOrFailingDiskIsSaidAndNoCopyIsLeft) {
  // Each case pairs the errno that writes to the copy fail with, the error number the copy must
  // throw, and the start of its description.
  const struct {
    int error;
    int number;
    const char* words;  // %1 is the copy
  } cases[] = {
      {ENOSPC, errGeneric + 13, "The disk is full: '%1' could not be written."},
      {EIO, errGeneric + 10, "'%1' could not be written: disk I/O error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // A fresh folder for each case, so the listing below sees only this case's files.
    const auto dir = testenv::scratch();
    const QString source = dir->filePath("Veltranor.mdb");
    const QString copy = dir->filePath("snapshot.mdb");
    createTemplate(source);
    DatabasePtr db = Database::open(source);
    db->execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M-1')");
    testenv::EngineFaults engine;
    // Only writes to the copy's path fail; the source stays writable.
    engine.failWrites(copy, c.error);
    try {
      db->backupTo(copy);
      ADD_FAILURE() << "copied";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), c.number);
      // Compared by its start only, with %1 filled in as the copy's full path.
      EXPECT_TRUE(e.description().startsWith(QString::fromLatin1(c.words).arg(copy))) << e.description().toStdString();
    }
    // Writes are let through again before the checks.
    engine.failWrites({}, 0);
    // The failed copy left no file of any kind beside the source.
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files), QStringList{"Veltranor.mdb"});
    // The source still holds its one row: the failed copy did not change it.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Masters").toInt(), 1);
  }
}

}  // namespace
