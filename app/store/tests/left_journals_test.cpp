// What a write cut off leaves beside a customer database and no transaction
// needs (a journal that is not hot, a super-journal that lists no journal
// still there) goes at the next opening; nothing else does, and nothing goes
// while another station writes.
#include "app/store/companion_files.h"
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/shared_folder.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

using namespace store;

namespace {

class LeftJournals : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    dir_ = testenv::scratch();
    path_ = dir_->filePath(QStringLiteral("Veltranor.mdb"));
    createTemplate(path_);
    // A journal left empty (not hot), a super-journal that lists only
    // journals gone, one that lists the journal of another file still
    // there, and files of other names.
    testenv::writeFile(path_ + "-journal", QByteArray());
    testenv::writeFile(path_ + "-mj0A1B2C93D", QFile::encodeName(dir_->filePath("Veltranor.mdb-journal")) + '\0' +
                                                   QFile::encodeName(dir_->filePath("Arc99.mdb-journal")) + '\0');
    testenv::writeFile(dir_->filePath("Other.mdb-journal"), "a transaction not yet rolled back");
    testenv::writeFile(path_ + "-mjFFFFFF900", QFile::encodeName(dir_->filePath("Other.mdb-journal")) + '\0');
    testenv::writeFile(path_ + "-mj-notes", "the user's");
  }
  QStringList files() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden); }
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

}  // namespace

TEST_F(LeftJournals, WhatNoTransactionNeedsGoesAtTheNextOpening) {
  const QStringList all = files();
  {
    // Another station writing: nothing is touched, and nothing waits.
    const testdb::ShortLockWait wait(60000);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    DatabasePtr db = Database::open(path_);
    removeLeftJournals(*db);
    EXPECT_EQ(files(), all);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(writer);
  }
  DatabasePtr db = Database::open(path_);
  removeLeftJournals(*db);
  EXPECT_EQ(files(), (QStringList{"Other.mdb-journal", "Veltranor.mdb", "Veltranor.mdb-mj-notes",
                                  "Veltranor.mdb-mjFFFFFF900"}));
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters")).toInt(), 0);
  EXPECT_FALSE(db->inTransaction());
}
