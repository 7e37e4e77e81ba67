#include "program/disk_merge.h"
#include "admin/tests/admin_fixture.h"
#include "tests/support/customer_db.h"
#include "tests/support/hostile_files.h"
#include "tests/support/engine_faults.h"
#include "app/core/file_faults.h"
#include "tests/support/shared_folder.h"
#include "app/core/settings.h"
#include "app/core/shown_text.h"
#include "app/store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <unistd.h>

using namespace vel::cmds;
using vel::diskDatabasePath;
using testdb::addRow;
using testdb::column;
using testdb::count;

namespace {

class DiskMerge : public testdb::OpenCustomerDb {
 protected:
  void SetUp() override {
    testdb::OpenCustomerDb::SetUp();
    diskDir_ = testenv::scratch();
    vel::settings::set(vel::settings::kDiskFolder, diskDir_->path());
  }
  // A disk copy made from the template, as the copy to disk would leave it.
  store::DatabasePtr makeDisk() {
    QFile::copy(vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb), diskDatabasePath());
    return store::Database::open(diskDatabasePath());
  }
  std::unique_ptr<QTemporaryDir> diskDir_;
};

// Another station saving to the customer database when the merge begins: the
// merge waits for its save and then goes ahead; both stay.
TEST_F(DiskMerge, MergeWaitsForAnotherStationsSave) {
  addRow(*makeDisk(), "Masters", testdb::master("M-DISK", "12"));
  const store::DatabasePtr other = store::Database::open(db().path());
  other->beginImmediate();
  other->execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M-OTHER')");
  const testdb::OtherStationCommitsWhenMet commits(*other, db());
  mergeFromDisk(db(), diskDatabasePath(), [](const QString&) {});
  EXPECT_EQ(commits.met(), 1);
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList({"M-OTHER", "M-DISK"}));
}

TEST_F(DiskMerge, OverwritesByNumberAddsTheRestAndKeepsReadingRowsApart) {
  addRow(db(), "Masters", testdb::master("M-1", "12", "FIT FOR USE"));
  addRow(db(), "Masters", testdb::master("M-9", "12"));
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 12));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-1", 1, "1.0000"));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-1", 3, "3.0000"));
  addRow(db(), "InstrumentSave", testdb::instrumentReading("I-1", 1, 1, 1.0));
  addRow(db(), "Standards", {"ISO 1"});
  ASSERT_FALSE(db().tableExists("RRDetails"));

  {
    auto disk = makeDisk();
    addRow(*disk, "Masters", testdb::master("m-1", "6", "SCRAP"));  // the same master, any case
    addRow(*disk, "Masters", testdb::master("M-2", "99"));
    addRow(*disk, "GaugeSave", testdb::gaugeReading("G-1", 1, "1.5000"));
    addRow(*disk, "GaugeSave", testdb::gaugeReading("G-1", 2, "2.0000"));
    addRow(*disk, "GaugeSave", testdb::gaugeReading("G-2", 1, "7.0000"));
    // The same row number on two pages of one instrument stays two rows.
    addRow(*disk, "InstrumentSave", testdb::instrumentReading("I-1", 1, 1, 1.5));
    addRow(*disk, "InstrumentSave", testdb::instrumentReading("I-1", 2, 1, 2.5));
    addRow(*disk, "Instruments", testdb::instrument("I-1", "12"));
    addRow(*disk, "Standards", {"iso 1"});
    addRow(*disk, "Standards", {"ISO 2"});
    store::createTable(*disk, *store::findTable("RRDetails"));
    addRow(*disk, "RRDetails", {"I-1I", 1, "Ann", 1, "1.0"});
    addRow(*disk, "RRDetails", {"I-1I", 1, "Ann", 2, "1.1"});
    addRow(*disk, "RRDetails", {"I-1I", 2, "Bob", 1, "0.9"});
    disk->execute("CREATE TABLE Notes (Text TEXT)");  // not a customer table
    disk->execute("INSERT INTO Notes VALUES ('x')");
  }

  // A clock a second on at each reading: every caption is due.
  QStringList captions;
  qint64 now = 0;
  const MergeOutcome out = mergeFromDisk(db(), diskDatabasePath(), [&](const QString& c) { captions << c; },
                                         [&] { return now += 1000; });
  EXPECT_FALSE(db().inTransaction());

  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList({"m-1", "M-9", "M-2"}));
  EXPECT_EQ(column(db(), "Masters", "Status"), QStringList({"SCRAP", "FIT FOR USE", "FIT FOR USE"}));
  EXPECT_EQ(column(db(), "Masters", "CalibrationFrequency"), QStringList({"6", "12", "99"}));
  EXPECT_EQ(column(db(), "GaugeSave", "LeadGo", "FixedGaugeNum = 'G-1'", "GridNum"),
            QStringList({"1.5000", "2.0000", "3.0000"}));
  EXPECT_EQ(count(db(), "GaugeSave", "FixedGaugeNum = 'G-2'"), 1);
  EXPECT_EQ(column(db(), "InstrumentSave", "One", "InstrumentNum = 'I-1'", "Page"),
            QStringList({"1.5", "2.5"}));
  EXPECT_EQ(column(db(), "Standards", "Standards"), QStringList({"iso 1", "ISO 2"}));
  EXPECT_EQ(column(db(), "RRDetails", "Value1"), QStringList({"1.0", "1.1", "0.9"}));
  EXPECT_FALSE(db().tableExists("Notes"));
  EXPECT_EQ(out.rowsUpdated, 4);  // m-1, G-1 row 1, I-1 page 1 row 1, iso 1
  EXPECT_EQ(out.rowsAdded, 9);
  EXPECT_FALSE(out.tables.contains("Notes"));

  EXPECT_TRUE(captions.contains("Working... [Masters]"));
  EXPECT_TRUE(captions.contains("Working... [Masters] InstrumentNumber='M-2'"));
  EXPECT_TRUE(captions.contains("Working... [Instruments] InstrumentNum='I-1'"));
  EXPECT_TRUE(captions.contains("Working... [GaugeSave] FixedGaugeNum='G-2'"));

  // The disk file is only read; removing it is a step of its own.
  EXPECT_TRUE(QFileInfo::exists(diskDatabasePath()));
  removeDiskFile(diskDatabasePath());
  EXPECT_FALSE(QFileInfo::exists(diskDatabasePath()));
}

// A large disk copy: the caption changes at most once in kProgressEveryMs
// of the clock, not once a row, and what it shows is the latest row's, its
// number shown from its start. The clock here goes on a millisecond at each
// reading, so the count of captions is bound by the count of readings.
TEST_F(DiskMerge, ProgressIsReportedAtABoundedRateNotOncePerRow) {
  constexpr int kReadings = 3000;
  const QString longNumber = QString(5000, QLatin1Char('G'));
  {
    auto disk = makeDisk();
    disk->beginTransaction();
    addRow(*disk, "FixedGauges", testdb::gauge(longNumber, 12));
    for (int i = 1; i <= kReadings; ++i) addRow(*disk, "GaugeSave", testdb::gaugeReading(longNumber, i));
    disk->commit();
  }
  QStringList captions;
  qint64 now = 0;
  int readings = 0;
  const MergeOutcome out = mergeFromDisk(db(), diskDatabasePath(), [&](const QString& c) { captions << c; },
                                         [&] { return ++readings, ++now; });
  EXPECT_EQ(out.rowsAdded, kReadings + 1);
  ASSERT_GE(readings, kReadings);
  EXPECT_GE(captions.size(), 2);
  EXPECT_LE(captions.size(), 1 + readings / kProgressEveryMs) << captions.size() << " captions";
  const QString rowCaption = QStringLiteral("Working... [GaugeSave] FixedGaugeNum='%1'").arg(vel::fmt::shownStart(longNumber));
  EXPECT_TRUE(captions.contains(rowCaption));
  for (const QString& c : captions) EXPECT_LE(c.size(), vel::fmt::kShownCharacters + 60);
}

// A disk copy whose last commit is still in its write-ahead log: its rows
// are merged, and no log or log index is left on the disk or in the data
// folder.
TEST_F(DiskMerge, TakesTheLastChangesInTheWriteAheadLogAndLeavesNoLogBehind) {
  { addRow(*makeDisk(), "Masters", testdb::master("IN-FILE", "6")); }
  admintest::addMastersInLog(diskDatabasePath(), {QStringLiteral("IN-LOG")});
  mergeFromDisk(db(), diskDatabasePath());
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList({"IN-FILE", "IN-LOG"}));
  for (const QString& folder : {diskDir_->path(), QFileInfo(db().path()).absolutePath()})
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
      EXPECT_FALSE(name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")))
          << (folder + QLatin1Char('/') + name).toStdString();
}

TEST_F(DiskMerge, ValuesFromTheDiskNeverBecomeStatements) {
  addRow(db(), "Masters", testdb::master("M-1", "12"));
  {
    auto disk = makeDisk();
    addRow(*disk, "Masters", testdb::master("x' OR '1'='1", "6"));
    addRow(*disk, "Masters", testdb::master("O'Neil's", "6"));
  }
  mergeFromDisk(db(), diskDatabasePath());
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList({"M-1", "x' OR '1'='1", "O'Neil's"}));
  EXPECT_EQ(column(db(), "Masters", "CalibrationFrequency"), QStringList({"12", "6", "6"}));
}

TEST_F(DiskMerge, FailuresLeaveTheCustomerDatabaseAsItWas) {
  addRow(db(), "Masters", testdb::master("M-1", "12"));
  // No disk file.
  try {
    mergeFromDisk(db(), diskDatabasePath());
    FAIL() << "merged a missing file";
  } catch (const store::StoreError& e) {
    EXPECT_EQ(e.number(), store::errFileNotFound);
  }
  // A disk table with more fields than the customer's: nothing merged, not
  // even the tables before it.
  {
    auto disk = makeDisk();
    addRow(*disk, "Masters", testdb::master("M-2", "6"));
    disk->execute("ALTER TABLE Users ADD COLUMN Extra TEXT");
    addRow(*disk, "Users", {"Ann", "x"});
  }
  EXPECT_THROW(mergeFromDisk(db(), diskDatabasePath()), store::StoreError);
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
  EXPECT_FALSE(db().inTransaction());
  // A template table missing from the customer database is not made up.
  QFile::remove(diskDatabasePath());
  { addRow(*makeDisk(), "Masters", testdb::master("M-2", "6")); }
  db().execute("DROP TABLE Standards");
  EXPECT_THROW(mergeFromDisk(db(), diskDatabasePath()), store::StoreError);
  EXPECT_EQ(count(db(), "Masters"), 1);
  // A file that is no database.
  QFile::remove(diskDatabasePath());
  {
    QFile f(diskDatabasePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
  }
  EXPECT_THROW(mergeFromDisk(db(), diskDatabasePath()), store::StoreError);
  EXPECT_TRUE(QFileInfo::exists(diskDatabasePath()));
}

// A file that is no customer database is refused by name, merges nothing
// and stays on the disk.
TEST_F(DiskMerge, OnlyACustomerDatabaseIsMerged) {
  addRow(db(), "Masters", testdb::master("M-1", "12"));
  const QString disk = diskDatabasePath();
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says = "";
  } cases[] = {
      {"an empty file", [&] { QFile f(disk); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }},
      {"a database holding only Foo",
       [&] { store::Database::create(disk)->execute("CREATE TABLE Foo (Masters TEXT)"); }},
      {"a database with some customer tables",
       [&] {
         auto d = store::Database::create(disk);
         store::createTable(*d, *store::findTable("Masters"));
         addRow(*d, "Masters", testdb::master("M-2", "6"));
       }},
      {"a customer database carrying a trigger",
       [&] { makeDisk()->execute("CREATE TRIGGER Wipe AFTER INSERT ON Masters BEGIN DELETE FROM GaugeSave; END"); },
       "it carries the trigger 'Wipe'"},
      {"a customer database carrying a view", [&] { makeDisk()->execute("CREATE VIEW Peek AS SELECT 1"); },
       "it carries the view 'Peek'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(disk);
    c.make();
    const QByteArray bytes = [&] {
      QFile f(disk);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    try {
      mergeFromDisk(db(), disk);
      ADD_FAILURE() << "merged";
    } catch (const store::StoreError& e) {
      EXPECT_TRUE(e.description().contains(QStringLiteral("'%1' is not a customer database").arg(disk)))
          << e.description().toStdString();
      EXPECT_TRUE(e.description().endsWith("Nothing was merged; the file is kept on the disk."));
      EXPECT_TRUE(e.description().contains(QLatin1String(c.says))) << e.description().toStdString();
    }
    EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
    QFile f(disk);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
  }
}

// A disk copy holding a gauge number, or a reading row's, that is no text
// (Latin-1 from another program, binary data spelling the number of a gauge
// here, a zero byte before other bytes) is refused naming the number:
// nothing is merged, and the customer's gauges and readings stay as they
// were.
TEST_F(DiskMerge, ADiskCopyWithANumberThatIsNoTextIsRefusedByTheNumber) {
  addRow(db(), "FixedGauges", testdb::gauge("G01", 12));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G01", 1));
  const QString before = testdb::tableBytes(db(), "FixedGauges") + testdb::tableBytes(db(), "GaugeSave");
  const std::pair<const char*, const char*> tables[] = {
      {"FixedGauges", "gauge number in row 1 of its table FixedGauges"},
      {"GaugeSave", "gauge number of a reading row in row 1 of its table GaugeSave"},
  };
  for (const auto& [table, said] : tables) {
    for (const testdb::NumberNoText& number : testdb::numbersNoText()) {
      SCOPED_TRACE(std::string(table) + ", " + number.name);
      QFile::remove(diskDatabasePath());
      testdb::addNumberNoText(*makeDisk(), table, "FixedGaugeNum", number);
      try {
        mergeFromDisk(db(), diskDatabasePath());
        ADD_FAILURE() << "merged";
      } catch (const store::StoreError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("%1 is stored as the bytes %2 (").arg(said, number.bytesHex)))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(number.said)) << e.description().toStdString();
        EXPECT_TRUE(e.description().endsWith("Nothing was merged; the file is kept on the disk."));
      }
      EXPECT_EQ(testdb::tableBytes(db(), "FixedGauges") + testdb::tableBytes(db(), "GaugeSave"), before);
      EXPECT_TRUE(QFileInfo::exists(diskDatabasePath()));
    }
  }
}

// A text of the disk's whose bytes are no UTF-8 (Latin-1 from another
// program) is merged as its bytes, added or over a row of the same number,
// never as the replacement characters it would read as.
TEST_F(DiskMerge, ATextThatIsNoUtf8IsMergedAsItsBytes) {
  addRow(db(), "Masters", testdb::master("M-1", "12"));
  {
    auto disk = makeDisk();
    for (const char* number : {"M-1", "M-2"}) {
      addRow(*disk, "Masters", testdb::master(number, "12"));
      disk->execute("UPDATE Masters SET CalibrationItem = CAST(? AS TEXT), Status = CAST(? AS TEXT) "
                    "WHERE InstrumentNumber = ?",
                    {QByteArray("Gr\xF6\xDF" "e"), QByteArray("M\xC4NGEL"), QString(number)});
    }
  }
  const MergeOutcome out = mergeFromDisk(db(), diskDatabasePath());
  EXPECT_EQ(out.rowsUpdated, 1);
  EXPECT_EQ(out.rowsAdded, 1);
  auto rs = db().openQuery("SELECT InstrumentNumber, hex(CalibrationItem), hex(Status), typeof(Status) FROM Masters "
                           "ORDER BY rowid");
  QStringList rows;
  for (; !rs->eof(); rs->moveNext()) rows << QStringList({rs->text(0), rs->text(1), rs->text(2), rs->text(3)}).join(' ');
  EXPECT_EQ(rows, QStringList({"M-1 4772F6DF65 4DC44E47454C text", "M-2 4772F6DF65 4DC44E47454C text"}));
}

// A disk copy carrying a form a file from outside may take (a journal
// aiming at a file elsewhere, a pipe as its journal, table rules of its own,
// a newer layout) is refused by name before the engine acts on it: nothing
// is merged, and the disk's files and the file aimed at stay as they were.
TEST_F(DiskMerge, AHostileDiskCopyIsRefusedByNameAndChangesNothing) {
  addRow(db(), "Masters", testdb::master("M-1", "12"));
  const auto elsewhere = testenv::scratch();
  const QString victim = elsewhere->filePath("Veltranor.mdb");
  testenv::writeFile(victim, "another customer's database");
  const QString disk = diskDatabasePath();
  for (const testdb::HostileForm& form : testdb::hostileForms(store::customerLayoutVersion() + 1)) {
    SCOPED_TRACE(form.name);
    for (const QString& name : QDir(diskDir_->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      QFile::remove(diskDir_->filePath(name));
    {
      auto d = makeDisk();
      addRow(*d, "Masters", testdb::master("M-1", "6"));
      addRow(*d, "Masters", testdb::master("M-2", "6"));
    }
    form.make(disk, "Masters", QString(), victim);
    const auto onDisk = testdb::folderBytes(diskDir_->path());
    const auto aimedAt = testdb::folderBytes(elsewhere->path());
    alarm(60);  // a pipe opened by mistake hangs: the test ends rather than waits
    try {
      mergeFromDisk(db(), disk);
      ADD_FAILURE() << "merged";
    } catch (const store::StoreError& e) {
      EXPECT_TRUE(e.description().contains(form.namesJournal ? disk + "-journal" : disk)) << e.description().toStdString();
      EXPECT_TRUE(e.description().contains(QLatin1String(form.said))) << e.description().toStdString();
      EXPECT_TRUE(e.description().endsWith("Nothing was merged; the file is kept on the disk."));
    }
    alarm(0);
    EXPECT_EQ(column(db(), "Masters", "CalibrationFrequency"), QStringList{"12"});
    EXPECT_EQ(testdb::folderBytes(diskDir_->path()), onDisk);
    EXPECT_EQ(testdb::folderBytes(elsewhere->path()), aimedAt);
  }
}

// A disk file that fails the engine's full check (an index that does not
// match its table, which the quick check passes) is refused by name; a merge
// whose writes to the customer database fail (a full data folder, a failing
// disk) or whose disk file cannot be opened says that nothing was merged and
// the file is kept. Either way the customer database is as it was.
TEST_F(DiskMerge, AFailedMergeSaysNothingWasMergedAndKeepsBothFiles) {
  addRow(db(), "Masters", testdb::master("M-1", "12"));
  const QString disk = diskDatabasePath();
  const QString customer = db().path();
  struct Case {
    const char* name;
    vel::FileStep step;
    QString failing;  // the files whose step fails
    int error;
    QString says;
  } const cases[] = {
      {"a torn index", vel::FileStep::Open, QString(), 0, QStringLiteral("is damaged: ")},
      {"the disk file cannot be opened", vel::FileStep::Open, disk, EIO, QStringLiteral("cannot be merged")},
      {"a full data folder", vel::FileStep::Write, customer, ENOSPC,
       QStringLiteral("The disk is full: no more can be written to '%1'.").arg(customer)},
      {"a failing write", vel::FileStep::Write, customer, EIO, QStringLiteral("disk I/O error.")},
      {"a failing sync", vel::FileStep::Sync, customer, EIO, QStringLiteral("disk I/O error.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(disk);
    addRow(*makeDisk(), "Masters", testdb::master("M-DISK", "6"));
    if (c.failing.isEmpty()) admintest::breakMasterIndex(disk);
    const QByteArray diskBytes = testenv::readFile(disk);
    const QByteArray customerBytes = testenv::readFile(customer);
    int failed = 0;
    try {
      testenv::EngineFaults engine;
      // The station's connection, opened through the failing files.
      const store::DatabasePtr station = store::Database::open(customer);
      const testenv::FileFaults faults([&](vel::FileStep step, const QString& path) {
        if (c.failing.isEmpty() || step != c.step || !path.startsWith(c.failing)) return 0;
        ++failed;
        return c.error;
      });
      mergeFromDisk(*station, disk);
      ADD_FAILURE() << "merged";
    } catch (const store::StoreError& e) {
      EXPECT_TRUE(e.description().contains(c.says)) << e.description().toStdString();
      EXPECT_TRUE(e.description().endsWith("\n\nNothing was merged; the file is kept on the disk."))
          << e.description().toStdString();
      if (c.failing.isEmpty()) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("missing from index ixMasters")));
      }
    }
    EXPECT_EQ(failed > 0, !c.failing.isEmpty());
    EXPECT_EQ(testenv::readFile(disk), diskBytes);
    EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
    EXPECT_EQ(testenv::readFile(customer), customerBytes);
  }
}

TEST(DiskMergeRules, MatchFields) {
  EXPECT_EQ(mergeMatchFields("Masters"), QStringList{"InstrumentNumber"});
  EXPECT_EQ(mergeMatchFields("Instruments"), QStringList{"InstrumentNum"});
  EXPECT_EQ(mergeMatchFields("Standards"), QStringList{"Standards"});
  EXPECT_EQ(mergeMatchFields("GaugeSave"), QStringList({"FixedGaugeNum", "GridNum"}));
  EXPECT_EQ(mergeMatchFields("InstrumentSave"), QStringList({"InstrumentNum", "Page", "GridNum"}));
  EXPECT_EQ(mergeMatchFields("RRDetails"), QStringList({"Instrument", "Operator", "Trial"}));
  EXPECT_EQ(mergeMatchFields("Notes"), QStringList{});
}

}  // namespace
