#include "program/archiving.h"
#include "admin/admin_tools.h"
#include "certificates/masters/master_record.h"
#include "program/item_commands.h"
#include "tests/support/customer_db.h"
#include "tests/support/shared_folder.h"
#include "app/store/schema.h"
#include "app/core/program_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace vel::cmds;
using vel::archivePathIn;
using vel::lists::kMasters;
using vel::lists::kGauges;
using vel::lists::kInstruments;
using testdb::addRow;
using testdb::column;
using testdb::count;

namespace {

// Recycle of the archived item of exactly this number (the first archived,
// when several are).
int recycle(store::Database& db, const QString& arc, int kind, const QString& number) {
  const vel::admintools::RecycleKind& k = vel::admintools::recycleKind(kind);
  const QVariant id = store::Database::open(arc, QString(), true)
                          ->scalar(QStringLiteral("SELECT MIN(rowid) FROM %1 WHERE %2 = ? COLLATE BINARY")
                                       .arg(store::quoteName(QLatin1String(k.table)),
                                            store::quoteName(QLatin1String(k.numberField))),
                                   {number});
  return vel::admintools::restoreItem(db, arc, kind, {id.toLongLong(), number, {}, {}});
}

class Archiving : public testdb::OpenCustomerDb {
 protected:
  QString folder() { return vel::DataFolder(vel::state().customer); }
  QString arcPath() { return archivePathIn(folder()); }
  QString templ() { return vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb); }
  ArchiveOutcome run(vel::lists::Kind kind) { return archiveKind(db(), kind, arcPath(), templ()); }
  store::DatabasePtr archive() { return store::Database::open(arcPath()); }
};

TEST_F(Archiving, GaugesOfFrequency99MoveWithTheirReadingsIntoANewArchive) {
  ASSERT_FALSE(QFileInfo::exists(arcPath()));
  testdb::CustomerDb(folder())
      .gauge(testdb::gauge("G-1", 99), 3)
      .gauge(testdb::gauge("G-2", 12), 3)
      .gauge(testdb::gauge("G-3", 99));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-3", 9, "0.5000"));
  store::createTable(db(), *store::findTable("RRList"));
  addRow(db(), "RRList", {"G-1G", 2, 2, " ", " "});

  const ArchiveOutcome out = run(kGauges);
  EXPECT_TRUE(out.archiveCreated);
  EXPECT_EQ(out.itemsMoved, 2);
  EXPECT_EQ(out.readingsMoved, 4);
  EXPECT_EQ(column(db(), "FixedGauges", "FixedGaugeNum"), QStringList{"G-2"});
  EXPECT_EQ(column(db(), "GaugeSave", "FixedGaugeNum"), QStringList({"G-2", "G-2", "G-2"}));
  EXPECT_EQ(count(db(), "RRList"), 1);

  auto arc = archive();
  EXPECT_EQ(column(*arc, "FixedGauges", "FixedGaugeNum"), QStringList({"G-1", "G-3"}));
  // Whole rows arrive, every column in place.
  auto rs = arc->openQuery("SELECT * FROM GaugeSave WHERE FixedGaugeNum = 'G-3'");
  ASSERT_EQ(rs->recordCount(), 1);
  EXPECT_EQ(rs->value("GridNum").toInt(), 9);
  EXPECT_EQ(rs->text("LeadGo"), "0.5000");
  EXPECT_EQ(rs->text("TrailNoGo"), "0.9000");
  EXPECT_EQ(arc->fieldNames("FixedGauges"), db().fieldNames("FixedGauges"));
  EXPECT_FALSE(db().inTransaction());
  EXPECT_TRUE(db().tableNames("main").contains("Masters"));
}

// Another station is saving as Arc 99 runs: the archiving waits for its
// lock, as every write does, then moves the items; the save is kept.
TEST_F(Archiving, ArchivingWaitsForAnotherStationsSave) {
  testdb::CustomerDb(folder()).gauge(testdb::gauge("G-1", 99), 1);
  const store::DatabasePtr other = store::Database::open(db().path());
  other->beginImmediate();
  other->execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M-OTHER')");
  const testdb::OtherStationCommitsWhenMet commits(*other, db());
  EXPECT_EQ(run(kGauges).itemsMoved, 1);
  EXPECT_EQ(commits.met(), 1);
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-OTHER"});
  EXPECT_EQ(column(*archive(), "FixedGauges", "FixedGaugeNum"), QStringList{"G-1"});
}

// Two stations press masters' Arc 99 together in a folder with no archive
// yet, over and over: each is a process of its own, released at the same
// moment. One makes the archive, the other finds it made and uses it; every
// item ends in exactly one of the two files, and neither station fails.
TEST_F(Archiving, TwoStationsMakingTheArchiveAtOnceLoseNoItem) {
  const QString customerPath = db().path();
  const QString archivePath = arcPath();
  const QString templatePath = templ();
  auto station = [&]() -> QString {
    const store::DatabasePtr own = store::Database::open(customerPath);
    return QString::number(archiveKind(*own, kMasters, archivePath, templatePath).itemsMoved);
  };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(!QFileInfo::exists(archivePath) || QFile::remove(archivePath));
    addRow(db(), "Masters", testdb::master("M01", "99"));
    addRow(db(), "Masters", testdb::master("M02", "99"));
    const QStringList said = testdb::atOnceInTwoProcesses(station, station);
    ASSERT_EQ(said.size(), 2);
    QStringList moved = said;
    moved.sort();
    EXPECT_EQ(moved, QStringList({"0", "2"}));
    EXPECT_EQ(count(db(), "Masters"), 0);
    EXPECT_EQ(column(*archive(), "Masters", "InstrumentNumber"), QStringList({"M01", "M02"}));
  }
  // No station left a copy of its own behind.
  const QStringList left = QDir(folder()).entryList({"*.tmp", "*.empty"}, QDir::Files);
  EXPECT_EQ(left, QStringList());
}

// An empty file where the archive belongs holds nothing: it is replaced by
// a copy of the template, which takes the customer database's permissions.
TEST_F(Archiving, AnEmptyArchiveIsReplacedByTheTemplate) {
  testdb::CustomerDb(folder()).master(testdb::master("M01", "99"));
  {
    QFile empty(arcPath());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  EXPECT_TRUE(run(kMasters).archiveCreated);
  EXPECT_EQ(column(*archive(), "Masters", "InstrumentNumber"), QStringList{"M01"});
  EXPECT_EQ(QDir(folder()).entryList({"*.tmp", "*.empty"}, QDir::Files), QStringList());
}

// A station of a newer version logs on while this one works: its first
// log-on upgrades the customer database (a column of its own, filled in) or
// the archive. This station's Arc 99, Recycle and Save then refuse, naming
// the newer file, and move or write nothing.
TEST_F(Archiving, AFileANewerVersionUpgradedTakesNoArcRecycleOrSave) {
  testdb::CustomerDb(folder()).master(testdb::master("M-1", "99")).master(testdb::master("M-2", "12"));
  ASSERT_EQ(run(kMasters).itemsMoved, 1);
  addRow(db(), "Masters", testdb::master("M-3", "99"));
  const qint64 m2 = db().scalar("SELECT rowid FROM Masters WHERE InstrumentNumber = 'M-2'").toLongLong();
  const auto read = vel::masters::readMaster(db(), m2);
  ASSERT_TRUE(read);
  vel::masters::MasterSaveRequest save{true, m2, "M-2", read->fields, read->memo, read->row, read->fields, false};
  save.fields.status = "SCRAPPED";

  const QString customerPath = db().path();
  for (const QString& upgraded : {customerPath, arcPath()}) {
    SCOPED_TRACE(upgraded.toStdString());
    {
      const store::DatabasePtr newer = store::Database::open(upgraded);
      newer->execute("ALTER TABLE Masters ADD COLUMN \"Extra\" TEXT COLLATE NOCASE");
      newer->execute("UPDATE Masters SET \"Extra\" = 'kept'");
      newer->execute(QStringLiteral("PRAGMA user_version = %1").arg(store::customerLayoutVersion() + 1));
    }
    const QString said = QStringLiteral("'%1' was written by a newer version of the program").arg(upgraded);
    struct Step {
      const char* name;
      std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {"Arc 99", [&] { run(kMasters); }},
        {"Recycle", [&] { recycle(db(), arcPath(), 0, "M-1"); }},
        {"Save", [&] { vel::masters::saveMaster(db(), save); }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      if (upgraded != customerPath && QByteArray(step.name) == "Save") continue;  // Save writes no archive
      try {
        step.run();
        ADD_FAILURE() << "done";
      } catch (const store::StoreError& e) {
        EXPECT_EQ(e.number(), store::errUnrecognizedFormat);
        EXPECT_TRUE(e.description().startsWith(said)) << e.description().toStdString();
      }
      EXPECT_FALSE(db().inTransaction());
      EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList({"M-2", "M-3"}));
      EXPECT_EQ(db().scalar("SELECT Status FROM Masters WHERE InstrumentNumber = 'M-2'").toString(), "FIT FOR USE");
      EXPECT_EQ(column(*archive(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
    }
    EXPECT_EQ(store::Database::open(upgraded)->scalar("SELECT COUNT(*) FROM Masters WHERE \"Extra\" = 'kept'").toInt(),
              upgraded == customerPath ? 2 : 1);
    // The next pass is the other file's alone.
    store::Database::open(upgraded)->execute(QStringLiteral("PRAGMA user_version = %1").arg(store::customerLayoutVersion()));
  }
}

// A customer database a newer version upgraded, and no archive yet: the
// refused Arc 99 makes none.
TEST_F(Archiving, ARefusedArc99MakesNoArchive) {
  testdb::CustomerDb(folder()).master(testdb::master("M-1", "99"));
  store::Database::open(db().path())
      ->execute(QStringLiteral("PRAGMA user_version = %1").arg(store::customerLayoutVersion() + 1));
  ASSERT_FALSE(QFileInfo::exists(arcPath()));
  try {
    run(kMasters);
    ADD_FAILURE() << "archived";
  } catch (const store::StoreError& e) {
    EXPECT_TRUE(e.description().startsWith(
        QStringLiteral("'%1' was written by a newer version of the program").arg(db().path())))
        << e.description().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(arcPath()));
  EXPECT_EQ(QDir(folder()).entryList({"VelArc*"}, QDir::Files), QStringList());
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
}

TEST_F(Archiving, MastersAndInstrumentsCompareTheFrequencyAsText) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  addRow(db(), "Masters", testdb::master("M-2", "099"));
  addRow(db(), "Masters", testdb::master("M-3", " 99"));
  addRow(db(), "Masters", testdb::master("M-4", "12"));
  addRow(db(), "Instruments", testdb::instrument("I-1", "99"));
  addRow(db(), "Instruments", testdb::instrument("I-2", " 99"));
  addRow(db(), "Instruments", testdb::instrument("I-3", "099"));
  addRow(db(), "InstrumentSave", testdb::instrumentReading("I-1", 1, 1));
  addRow(db(), "InstrumentSave", testdb::instrumentReading("I-1", 4, 30));
  addRow(db(), "InstrumentSave", testdb::instrumentReading("I-2", 1, 1));

  EXPECT_EQ(run(kMasters).itemsMoved, 1);
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList({"M-2", "M-3", "M-4"}));
  const ArchiveOutcome out = run(kInstruments);
  EXPECT_FALSE(out.archiveCreated);
  EXPECT_EQ(out.itemsMoved, 1);
  EXPECT_EQ(out.readingsMoved, 2);
  EXPECT_EQ(column(db(), "Instruments", "InstrumentNum"), QStringList({"I-2", "I-3"}));
  EXPECT_EQ(column(db(), "InstrumentSave", "InstrumentNum"), QStringList{"I-2"});
  auto arc = archive();
  EXPECT_EQ(column(*arc, "Masters", "InstrumentNumber"), QStringList{"M-1"});
  EXPECT_EQ(column(*arc, "Instruments", "InstrumentNum"), QStringList{"I-1"});
  EXPECT_EQ(column(*arc, "InstrumentSave", "Page"), QStringList({"1", "4"}));
}

TEST_F(Archiving, NothingToArchiveStillMakesTheArchiveAndRowsAccumulate) {
  addRow(db(), "Masters", testdb::master("M-4", "12"));
  EXPECT_EQ(run(kMasters).itemsMoved, 0);
  EXPECT_TRUE(QFileInfo::exists(arcPath()));
  EXPECT_EQ(count(db(), "Masters"), 1);
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  run(kMasters);
  addRow(db(), "Masters", testdb::master("M-1", "99", "SCRAP"));
  run(kMasters);
  // Archiving only adds: both rows of M-1 stand in the archive.
  EXPECT_EQ(column(*archive(), "Masters", "Status"), QStringList({"FIT FOR USE", "SCRAP"}));
}

TEST_F(Archiving, ReadingsStayWhileAnItemOfTheirNumberStays) {
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 99));
  addRow(db(), "FixedGauges", testdb::gauge("g-1", 12));
  addRow(db(), "FixedGauges", testdb::gauge("G-2", 99));
  addRow(db(), "FixedGauges", testdb::gauge("G-2", 99));
  addRow(db(), "FixedGauges", testdb::gauge("G-3", 99));
  QVariantList noFrequency = testdb::gauge("G-3", 0), noNumber = testdb::gauge("", 12);
  noFrequency[7] = QVariant();
  noNumber[0] = QVariant();
  addRow(db(), "FixedGauges", noFrequency);
  addRow(db(), "FixedGauges", noNumber);
  for (const char* number : {"G-1", "G-2", "G-3"}) addRow(db(), "GaugeSave", testdb::gaugeReading(number, 1));
  const ArchiveOutcome out = run(kGauges);
  EXPECT_EQ(out.itemsMoved, 4);
  // G-1's reading is its own, not its letter-case twin g-1's: it goes along.
  EXPECT_EQ(out.readingsMoved, 2);
  EXPECT_EQ(column(db(), "GaugeSave", "FixedGaugeNum"), QStringList({"G-3"}));
  EXPECT_EQ(column(*archive(), "GaugeSave", "FixedGaugeNum"), QStringList({"G-1", "G-2"}));
}

// Every row of a table as stored, each value's kind and bytes, without its
// rowid, sorted: the rows a file holds, wherever a move put them.
QStringList rowBytes(store::Database& db, const QString& table) {
  QStringList fields;
  for (const QString& f : db.fieldNames(table))
    fields << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(store::quoteName(f));
  QStringList rows;
  store::Statement st(db, QStringLiteral("SELECT %1 FROM %2").arg(fields.join(" || ' ' || "), store::quoteName(table)));
  while (st.step()) rows << st.text(0);
  rows.sort();
  return rows;
}

// An item of frequency 99 beside its letter-case twin of another frequency
// (an Administrator's "[x]-G12" beside a User's "[X]-G12", and the mirror):
// Arc 99 takes the archived item's own reading rows and no other; the twin's
// Delete then deletes only its own; Recycle brings the archived item back
// with its rows, byte for byte. Gauges and instruments.
TEST_F(Archiving, Arc99AndRecycleMoveExactlyTheItemsOwnRowsBesideALetterCaseTwin) {
  struct Pair {
    vel::lists::Kind kind;
    const char* archived;
    const char* twin;
  };
  for (const Pair& p : {Pair{kGauges, "[x]-G12", "[X]-G12"}, Pair{kGauges, "[X]-G12", "[x]-G12"},
                        Pair{kInstruments, "[x]-I12", "[X]-I12"}, Pair{kInstruments, "[X]-I12", "[x]-I12"}}) {
    SCOPED_TRACE(p.archived);
    const bool gauge = p.kind == kGauges;
    const QString items = gauge ? "FixedGauges" : "Instruments", readings = gauge ? "GaugeSave" : "InstrumentSave";
    for (const QString& t : {items, readings}) db().execute(QStringLiteral("DELETE FROM %1").arg(t));
    if (QFileInfo::exists(arcPath())) QFile::remove(arcPath());
    auto addItem = [&](const QString& number, const char* frequency, double first) {
      addRow(db(), items, gauge ? testdb::gauge(number, QString(frequency).toInt()) : testdb::instrument(number, frequency));
      for (int row : {1, 2})
        addRow(db(), readings, gauge ? testdb::gaugeReading(number, row, QString::number(first + row, 'f', 4))
                                     : testdb::instrumentReading(number, 1, row, first + row));
    };
    addItem(p.archived, "99", 10.0);
    const QStringList archivedItem = rowBytes(db(), items), archivedRows = rowBytes(db(), readings);
    addItem(p.twin, "12", 20.0);
    const QStringList bothRows = rowBytes(db(), readings);

    const ArchiveOutcome out = run(p.kind);
    EXPECT_EQ(out.itemsMoved, 1);
    EXPECT_EQ(rowBytes(*archive(), items), archivedItem);
    EXPECT_EQ(rowBytes(*archive(), readings), archivedRows);
    QStringList twinRows = bothRows;
    for (const QString& r : archivedRows) twinRows.removeOne(r);
    EXPECT_EQ(rowBytes(db(), readings), twinRows);

    deleteItem(db(), p.kind, p.twin, 0);
    EXPECT_EQ(rowBytes(db(), items), QStringList());
    EXPECT_EQ(rowBytes(db(), readings), QStringList());

    EXPECT_EQ(recycle(db(), arcPath(), gauge ? 1 : 2, p.archived), 1);
    EXPECT_EQ(rowBytes(db(), items), archivedItem);
    EXPECT_EQ(rowBytes(db(), readings), archivedRows);
    EXPECT_EQ(rowBytes(*archive(), readings), QStringList());
  }
}

TEST_F(Archiving, AFailingStepDeletesNothing) {
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 99));
  addRow(db(), "GaugeSave", testdb::gaugeReading("G-1", 1));
  // The archive refuses gauges (a rule every copied gauge breaks): the
  // readings copy, the items fail.
  QFile::copy(templ(), arcPath());
  archive()->execute("ALTER TABLE FixedGauges ADD COLUMN Refused INTEGER NOT NULL DEFAULT 1 CHECK (Refused = 0)");
  EXPECT_THROW(run(kGauges), store::StoreError);
  EXPECT_EQ(count(db(), "FixedGauges"), 1);
  EXPECT_EQ(count(db(), "GaugeSave"), 1);
  EXPECT_EQ(count(*archive(), "GaugeSave"), 0);
  EXPECT_FALSE(db().inTransaction());
  EXPECT_FALSE(db().tableNames("main").isEmpty());
  // The archive was detached again: a second run can attach it.
  QFile::remove(arcPath());
  EXPECT_EQ(run(kGauges).itemsMoved, 1);
}

// An archive is a file of the data folder that anyone may have put there: one
// carrying a trigger or a view (the program makes none) is refused by name,
// nothing moves, and the file stays as it was.
TEST_F(Archiving, AnArchiveCarryingCodeIsRefusedByNameAndKept) {
  addRow(db(), "FixedGauges", testdb::gauge("G-1", 99));
  const struct {
    const char* name;
    const char* sql;
  } code[] = {{"Wipe", "CREATE TRIGGER Wipe AFTER INSERT ON FixedGauges BEGIN DELETE FROM GaugeSave; END"},
              {"Peek", "CREATE VIEW Peek AS SELECT * FROM FixedGauges"}};
  for (const auto& c : code) {
    SCOPED_TRACE(c.name);
    QFile::remove(arcPath());
    QFile::copy(templ(), arcPath());
    archive()->execute(c.sql);
    const qint64 size = QFileInfo(arcPath()).size();
    try {
      run(kGauges);
      ADD_FAILURE() << "taken";
    } catch (const store::StoreError& e) {
      EXPECT_TRUE(e.description().contains(arcPath())) << e.description().toStdString();
      EXPECT_TRUE(e.description().contains(QStringLiteral("'%1'").arg(c.name))) << e.description().toStdString();
    }
    EXPECT_EQ(count(db(), "FixedGauges"), 1);
    EXPECT_EQ(QFileInfo(arcPath()).size(), size);
  }
}

TEST_F(Archiving, MissingTemplateOrFolderStopsBeforeAnyRowMoves) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  QFile::remove(templ());
  EXPECT_THROW(run(kMasters), store::StoreError);
  EXPECT_FALSE(QFileInfo::exists(arcPath()));
  EXPECT_THROW(archiveKind(db(), kMasters, archivePathIn(""), templ()), store::StoreError);
  EXPECT_THROW(archiveKind(db(), kMasters, "/no/such/folder/VelArc.mdb", templ()), store::StoreError);
  EXPECT_EQ(count(db(), "Masters"), 1);
}

TEST_F(Archiving, AnArchiveMadeFromAReadOnlyTemplateTakesRows) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  ASSERT_TRUE(QFile::setPermissions(templ(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
  EXPECT_EQ(run(kMasters).itemsMoved, 1);
  EXPECT_TRUE(QFileInfo(arcPath()).permissions() & QFileDevice::WriteOwner);
}

TEST_F(Archiving, ABadTemplateMakesNoArchiveAndAnEmptyArchiveIsMadeAgainOnceItIsMended) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  const QByteArray good = [this] {
    QFile f(templ());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  auto writeTemplate = [this](const QByteArray& bytes) {
    QFile f(templ());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  for (const QByteArray& bad : {QByteArray(), QByteArray(4096, 'x'), good.left(good.size() / 2)}) {
    writeTemplate(bad);
    EXPECT_THROW(run(kMasters), store::StoreError);
    EXPECT_FALSE(QFileInfo::exists(arcPath()));
    EXPECT_EQ(count(db(), "Masters"), 1);
  }
  // An empty archive, as a bad template used to leave, holds nothing: it is
  // made again from the mended template.
  QFile(arcPath()).open(QIODevice::WriteOnly);
  writeTemplate(good);
  EXPECT_TRUE(run(kMasters).archiveCreated);
  EXPECT_EQ(count(*archive(), "Masters"), 1);
}

TEST_F(Archiving, AnArchiveThatIsNoCustomerDatabaseIsNeverWrittenInto) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  {
    auto other = store::Database::create(arcPath());
    other->execute("CREATE TABLE Notes (Body TEXT)");
  }
  const QByteArray before = [this] {
    QFile f(arcPath());
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  try {
    run(kMasters);
    FAIL();
  } catch (const store::StoreError& e) {
    EXPECT_TRUE(e.description().contains(arcPath())) << e.description().toStdString();
  }
  QFile f(arcPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  EXPECT_EQ(count(db(), "Masters"), 1);
}

TEST(ArchivingTexts, FinishedMessages) {
  EXPECT_EQ(finishedArchivingText(kMasters), "Finished archiving all Masters with calibration of 99.");
  EXPECT_EQ(finishedArchivingText(kGauges), "Finished archiving all Gauges with calibration of 99.");
  EXPECT_EQ(finishedArchivingText(kInstruments), "Finished archiving all Instruments with calibration of 99.");
}

// An archive whose last commit was cut off by a crash: Arc 99 rolls the
// journal back, finds the items archived before, and adds the new ones.
TEST_F(Archiving, AnArchiveLeftByACutOffCommitIsRolledBackAndTakesTheItems) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  ASSERT_EQ(run(kMasters).itemsMoved, 1);
  testdb::leaveHotJournal(arcPath());
  addRow(db(), "Masters", testdb::master("M-2", "99"));
  ArchiveOutcome out;
  ASSERT_NO_THROW(out = run(kMasters));
  EXPECT_FALSE(out.archiveCreated);
  EXPECT_EQ(out.itemsMoved, 1);
  EXPECT_EQ(column(*archive(), "Masters", "InstrumentNumber"), QStringList({"M-1", "M-2"}));
  EXPECT_FALSE(QFileInfo::exists(arcPath() + "-journal"));
}

// The archive is worked on by every station of the folder: Arc 99 makes it
// with the customer database's group and permissions, whatever the
// template's mode and the account's umask, as the station lock's file.
TEST_F(Archiving, TheArchiveTakesTheGroupAndPermissionsOfTheCustomerDatabase) {
  // The administrator can give the database a group of another account, as
  // a lab's group; any other account gives it its own.
  const gid_t group = testdb::otherAccountPossible() ? 65534 : ::getegid();
  ASSERT_EQ(::chown(QFile::encodeName(db().path()).constData(), uid_t(-1), group), 0);
  const struct {
    unsigned dbMode;
    mode_t umask;
  } cases[] = {{0664, 022}, {0666, 077}, {0660, 022}, {0600, 002}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::number(c.dbMode, 8).toStdString());
    QFile::remove(arcPath());
    testdb::setMode(db().path(), c.dbMode);
    addRow(db(), "Masters", testdb::master("M-99", "99"));
    const mode_t before = ::umask(c.umask);
    ArchiveOutcome out;
    EXPECT_NO_THROW(out = run(kMasters));
    ::umask(before);
    EXPECT_TRUE(out.archiveCreated);
    const struct stat arc = testdb::statOf(arcPath());
    EXPECT_EQ(arc.st_mode & 07777, c.dbMode);
    EXPECT_EQ(arc.st_gid, group);
  }
}

// Two accounts of one lab group on a folder set up as README says (the
// folder 2775, the files 0664, all in the lab's group): after one has
// archived, the other archives and moves items back (Recycle) in the same
// archive. An archive the other account may not write (a file an older
// version made for its own account) is refused with its name and why.
class ArchivingTwoAccounts : public Archiving {
 protected:
  void SetUp() override {
    Archiving::SetUp();
    if (!testdb::otherAccountPossible()) GTEST_SKIP() << "another account needs a test run as the administrator";
    testdb::letOthersThrough(folder());
    for (const QString& path : {folder(), db().path()})
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), kLabGroup), 0);
    testdb::setMode(folder(), 02775);
    testdb::setMode(db().path(), 0664);
  }
  // Arc 99 of the masters, then Recycle of `back`, by the other account on
  // a connection of its own.
  QString otherArchivesAndRecycles(const QString& back) {
    const QString dbPath = db().path();
    return testdb::asOtherAccount([=, this] {
      auto own = store::Database::open(dbPath);
      const ArchiveOutcome out = archiveKind(*own, kMasters, arcPath(), templ());
      const int restored = recycle(*own, arcPath(), kMasters, back);
      return QStringLiteral("archived %1, restored %2").arg(out.itemsMoved).arg(restored);
    });
  }
  static constexpr gid_t kLabGroup = 65534;
};

TEST_F(ArchivingTwoAccounts, TheOtherAccountArchivesAndRecyclesInTheArchiveTheFirstMade) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  ASSERT_EQ(run(kMasters).itemsMoved, 1);
  addRow(db(), "Masters", testdb::master("M-2", "99"));
  EXPECT_EQ(otherArchivesAndRecycles("M-1").toStdString(), "archived 1, restored 1");
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
  EXPECT_EQ(column(*archive(), "Masters", "InstrumentNumber"), QStringList{"M-2"});
}

TEST_F(ArchivingTwoAccounts, AnArchiveTheOtherAccountMayNotWriteIsRefusedByName) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  ASSERT_EQ(run(kMasters).itemsMoved, 1);
  // As an older version left it: the first account's own, its own group.
  ASSERT_EQ(::chown(QFile::encodeName(arcPath()).constData(), uid_t(-1), 0), 0);
  testdb::setMode(arcPath(), 0644);
  addRow(db(), "Masters", testdb::master("M-2", "99"));
  const QString said = otherArchivesAndRecycles("M-1");
  EXPECT_TRUE(said.startsWith("error 3008: ")) << said.toStdString();
  EXPECT_TRUE(said.contains("'" + arcPath() + "' cannot be written by this account (Permission denied; owner root, "
                            "group root, permissions 0644)"))
      << said.toStdString();
  EXPECT_EQ(column(db(), "Masters", "InstrumentNumber"), QStringList{"M-2"});
  // Run by the account whose file it is, Arc 99 gives it the database's
  // group and permissions, and the other account's archiving then works.
  ASSERT_EQ(run(kMasters).itemsMoved, 1);
  EXPECT_EQ(testdb::statOf(arcPath()).st_mode & 07777, 0664u);
  addRow(db(), "Masters", testdb::master("M-3", "99"));
  EXPECT_EQ(otherArchivesAndRecycles("M-1").toStdString(), "archived 1, restored 1");
}

// Recycle from an archive this account may not write: the refusal names
// the archive and why, and nothing moves.
TEST_F(Archiving, RecycleFromAnArchiveThisAccountMayNotWriteNamesTheArchive) {
  addRow(db(), "Masters", testdb::master("M-1", "99"));
  ASSERT_EQ(run(kMasters).itemsMoved, 1);
  testdb::setMode(arcPath(), 0444);
  const QString dbPath = db().path();
  auto recycleM1 = [=, this] {
    auto own = store::Database::open(dbPath);
    return QString::number(recycle(*own, arcPath(), kMasters, "M-1"));
  };
  QString said;
  if (testdb::otherAccountPossible()) {
    testdb::letOthersThrough(folder());
    testdb::setMode(folder(), 0777);
    testdb::setMode(dbPath, 0666);
    said = testdb::asOtherAccount(recycleM1);
  } else {
    try {
      said = recycleM1();
    } catch (const store::StoreError& e) {
      said = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
    }
  }
  EXPECT_TRUE(said.startsWith("error 3008: ")) << said.toStdString();
  EXPECT_TRUE(said.contains("'" + arcPath() + "' cannot be written by this account (Permission denied;"))
      << said.toStdString();
  EXPECT_EQ(column(*archive(), "Masters", "InstrumentNumber"), QStringList{"M-1"});
}

}  // namespace
