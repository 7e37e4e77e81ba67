// The layout version a customer file is marked with: what the schema
// declares, a newer file named as newer by its own words, a mark no version
// writes refused, and the writes of a connection refused as soon as another
// station's newer version has upgraded a file it writes.
#include "app/store/database.h"
#include "app/store/schema.h"
#include "tests/support/test_env.h"

#include <QCryptographicHash>
#include <QFile>

#include <functional>
#include <map>

using namespace store;

namespace {

class LayoutVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    path_ = dir_->filePath("Veltranor.mdb");
    archive_ = dir_->filePath("VelArc.mdb");
    createTemplate(path_);
    createTemplate(archive_);
  }
  // What a check of the file refuses it with ("" when it passes).
  QString refusal(const QString& path) {
    try {
      checkCustomerFile(path);
      return {};
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), errUnrecognizedFormat);
      return e.description();
    }
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_, archive_;
};

QString newerWords(const QString& path) {
  return QStringLiteral("'%1' was written by a newer version of the program (its layout %2; this version knows the "
                        "layouts up to %3).")
      .arg(path)
      .arg(customerLayoutVersion() + 1)
      .arg(customerLayoutVersion());
}

// Each change of the tables or indexes raises the declared version: the text
// each version stands for is pinned here. A change that fails this test
// raises kCustomerLayoutVersion by one and adds its line with the digest it
// prints.
TEST(LayoutVersionDeclared, TheVersionStandsForOneLayoutOfTablesAndIndexes) {
  static const std::map<int, QByteArray> pinned = {
      {99, "9ad0e2664a439e382b8cd01b1ac99d3fa1e2a2d99d08327a3c3eb0d8367e85b6"},
  };
  const QByteArray digest =
      QCryptographicHash::hash(customerLayoutText().toUtf8(), QCryptographicHash::Sha256).toHex();
  ASSERT_TRUE(pinned.count(customerLayoutVersion()))
      << "no layout pinned for " << customerLayoutVersion() << ": pin " << digest.toStdString();
  EXPECT_EQ(pinned.at(customerLayoutVersion()), digest)
      << "the tables or indexes changed: raise kCustomerLayoutVersion and pin " << digest.toStdString();
}

// A newer version marks its files with a higher number, whatever it changed:
// its file is named as newer by that check's own words, not by a
// declaration it does not know. A mark no version writes is refused as such.
TEST_F(LayoutVersion, AFileMarkedNewerOrImpossiblyIsRefusedByItsOwnWords) {
  const int newer = customerLayoutVersion() + 1;
  struct Case {
    const char* name;
    QString sql;
    QString said;
  };
  const std::vector<Case> cases = {
      {"only the mark is higher", {}, newerWords(path_)},
      {"an index only", "CREATE INDEX \"ixMastersStatus\" ON \"Masters\" (\"Status\")", newerWords(path_)},
      {"a column only", "ALTER TABLE \"Masters\" ADD COLUMN \"Extra\" TEXT COLLATE NOCASE", newerWords(path_)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QFile::remove(path_));
    createTemplate(path_);
    {
      const DatabasePtr db = Database::open(path_);
      if (!c.sql.isEmpty()) db->execute(c.sql);
      db->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer));
    }
    EXPECT_TRUE(refusal(path_).startsWith(c.said)) << refusal(path_).toStdString();
  }
  Database::open(path_)->execute("PRAGMA user_version = -1");
  EXPECT_TRUE(refusal(path_).startsWith(
      QStringLiteral("'%1' is not a file of the program: it is marked with the layout -1, which no version of the "
                     "program writes.")
          .arg(path_)))
      << refusal(path_).toStdString();
}

// Rows moved between two files of an older version (Arc 99, Recycle) mark
// both with this version's layout, which they now hold.
TEST_F(LayoutVersion, MovedRowsMarkBothFiles) {
  for (const QString& file : {path_, archive_}) Database::open(file)->execute("PRAGMA user_version = 0");
  const DatabasePtr db = Database::open(path_);
  db->execute("INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES ('M-1', '99')");
  Attachment arc(*db, archive_, "VelArc");
  Transaction tx(*db, Transaction::Lock::Write);
  EXPECT_EQ(moveRows(*db, "main", "VelArc", "Masters", "\"CalibrationFrequency\" = ?", {"99"}, "archive"), 1);
  tx.commit();
  EXPECT_EQ(layoutVersion(*db), customerLayoutVersion());
  EXPECT_EQ(layoutVersion(*db, "VelArc"), customerLayoutVersion());
}

// Another station of a newer version upgrades the customer database, or the
// archive, while this one has it open: no write of this station reaches a
// file of the newer layout, and each says so; once the file is of a layout
// it knows again, it writes.
TEST_F(LayoutVersion, AConnectionWritesNothingIntoAFileANewerVersionUpgraded) {
  const DatabasePtr db = Database::open(path_);
  checkCustomerDatabase(*db);  // guards the connection from here on
  Attachment arc(*db, archive_, "VelArc");
  const QString insertMain = "INSERT INTO Masters (InstrumentNumber) VALUES ('M-1')";
  const QString insertArchive = "INSERT INTO VelArc.Masters (InstrumentNumber) VALUES ('M-1')";
  struct Write {
    const char* name;
    bool main, archive;  // the files it writes
    std::function<void()> run;
  };
  const std::vector<Write> writes = {
      {"a transaction that takes the write lock", true, true,
       [&] {
         Transaction tx(*db, Transaction::Lock::Write);
         // Refused as it begins, before anything it would check (a row as read) is read.
         if (layoutVersion(*Database::open(path_)) > customerLayoutVersion() ||
             layoutVersion(*Database::open(archive_)) > customerLayoutVersion())
           ADD_FAILURE() << "begun";
         db->execute(insertMain);
         db->execute(insertArchive);
         tx.commit();
       }},
      {"a transaction that writes as it goes", true, true,
       [&] {
         Transaction tx(*db);
         db->execute(insertMain);
         db->execute(insertArchive);
         tx.commit();
       }},
      {"one statement", true, false, [&] { db->execute(insertMain); }},
      {"one statement into the archive", false, true, [&] { db->execute(insertArchive); }},
  };
  const int newer = customerLayoutVersion() + 1;
  for (const QString& upgraded : {path_, archive_}) {
    for (const Write& w : writes) {
      SCOPED_TRACE(upgraded.toStdString() + ": " + w.name);
      if (!(upgraded == path_ ? w.main : w.archive)) continue;
      Database::open(upgraded)->execute(QStringLiteral("PRAGMA user_version = %1").arg(newer));
      try {
        w.run();
        ADD_FAILURE() << "written";
      } catch (const StoreError& e) {
        EXPECT_EQ(e.number(), errUnrecognizedFormat);
        EXPECT_TRUE(e.description().startsWith(newerWords(upgraded))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains("Nothing was written")) << e.description().toStdString();
      }
      EXPECT_FALSE(db->inTransaction());
      EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM main.Masters").toInt(), 0);
      EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM VelArc.Masters").toInt(), 0);
      Database::open(upgraded)->execute(QStringLiteral("PRAGMA user_version = %1").arg(customerLayoutVersion()));
    }
  }
  for (const Write& w : writes) w.run();
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM main.Masters").toInt(), 3);
}

}  // namespace
