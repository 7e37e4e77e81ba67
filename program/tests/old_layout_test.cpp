// Files written before the last field of each item table was added: every
// opening gives them the columns they lack, and they save, archive, move back
// and merge as files of the current layout do.
#include "admin/admin_tools.h"
#include "admin/customer_db.h"
#include "admin/maintenance.h"
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/core/settings.h"
#include "app/store/schema.h"
#include "certificates/masters/master_record.h"
#include "program/archiving.h"
#include "program/disk_merge.h"
#include "tests/support/customer_db.h"

#include <QDir>
#include <QFile>

using testdb::addRow;
using testdb::column;

namespace {

// The tables whose last field is missing from an old file, and that field.
// The newest column of each item table, whichever it is now: a file written
// before it was added lacks it.
QString newestColumn(const char* table) { return QLatin1String(store::findTable(table)->columns.back().name); }
const QList<std::pair<QString, QString>> kLastFields = [] {
  QList<std::pair<QString, QString>> out;
  for (const char* table : {"Masters", "FixedGauges", "GaugeSave", "Instruments", "InstrumentSave"})
    out.append({QLatin1String(table), newestColumn(table)});
  return out;
}();
// The newest columns of masters and gauges, as SQL names.
const QString kMasterNewest = store::quoteName(newestColumn("Masters"));
const QString kGaugeNewest = store::quoteName(newestColumn("FixedGauges"));

QStringList schemaColumns(const QString& table) {
  QStringList out;
  for (const store::ColumnDef& c : store::findTable(table)->columns) out << QLatin1String(c.name);
  return out;
}

// Leaves the file as a version before those fields wrote it.
void writtenBeforeTheLastFields(const QString& path) {
  store::DatabasePtr db = store::Database::open(path);
  for (const auto& [table, field] : kLastFields) {
    if (!db->fieldNames(table).contains(field)) continue;
    db->execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(store::quoteName(table), store::quoteName(field)));
    ASSERT_FALSE(db->fieldNames(table).contains(field));
  }
}

// Every item table of the file has the schema's columns, in its order.
void expectCurrentLayout(store::Database& db, const QString& schema = QStringLiteral("main")) {
  for (const auto& [table, field] : kLastFields) EXPECT_EQ(db.fieldNames(table, schema), schemaColumns(table)) << table.toStdString();
}
void expectCurrentLayout(const QString& path) {
  store::DatabasePtr db = store::Database::open(path, QString(), /*readOnly=*/true);
  expectCurrentLayout(*db);
}

QString programFile(const char* name) { return vel::pathIn(vel::ProgramFolder(), QLatin1String(name)); }

class OldLayoutFiles : public testenv::Fresh {
 protected:
  store::Database& open() {
    EXPECT_FALSE(vel::OpenCustomerDatabase());
    return vel::state().OpenDb();
  }
};

TEST_F(OldLayoutFiles, ACustomerFileOpensWithEveryColumnAndSavesAMaster) {
  const QString path = testdb::customerDbPath();
  testdb::CustomerDb().master(testdb::master("M-1", "12"));
  writtenBeforeTheLastFields(path);

  store::Database& db = open();
  expectCurrentLayout(db);
  ASSERT_EQ(column(db, "Masters", "InstrumentNumber"), QStringList{"M-1"});
  EXPECT_EQ(db.scalar("SELECT " + kMasterNewest + " IS NULL FROM Masters").toInt(), 1);

  // Edit and Add both write the field the old file lacked.
  const auto m = vel::masters::readMaster(db, db.scalar("SELECT rowid FROM Masters").toLongLong());
  ASSERT_TRUE(m);
  vel::masters::MasterSaveRequest edit{true, m->id, "M-1", m->fields, "kept in the drawer", m->row};
  EXPECT_TRUE(vel::masters::saveMaster(db, edit));
  vel::masters::MasterSaveRequest add{false, 0, "M-2", m->fields, "new", std::nullopt};
  EXPECT_TRUE(vel::masters::saveMaster(db, add));
  EXPECT_EQ(column(db, "Masters", "MasterMemo"), QStringList({"kept in the drawer", "new"}));

  // Admin's opening of a customer takes the same step.
  vel::admin::closeCustomerDatabase();
  writtenBeforeTheLastFields(path);
  vel::admin::openCustomerDatabaseIn(vel::ProgramFolder());
  expectCurrentLayout(vel::state().OpenDb());
  // The values of the fields the file had stay where they were.
  EXPECT_EQ(column(vel::state().OpenDb(), "Masters", "InstrumentNumber"), QStringList({"M-1", "M-2"}));
}

TEST_F(OldLayoutFiles, AnOldArchiveTakesItemsAndGivesThemBack) {
  testdb::CustomerDb().master(testdb::master("M-1", "99")).gauge(testdb::gauge("G-1", 99), 2);
  writtenBeforeTheLastFields(testdb::customerDbPath());
  const QString arc = vel::archivePathIn(vel::ProgramFolder());
  ASSERT_TRUE(QFile::copy(programFile(vel::kTemplateDb), arc));
  writtenBeforeTheLastFields(arc);

  store::Database& db = open();
  db.execute("UPDATE Masters SET " + kMasterNewest + " = 'memo'");
  db.execute("UPDATE FixedGauges SET " + kGaugeNewest + " = 'SCRAP'");
  EXPECT_EQ(vel::cmds::archiveKind(db, vel::lists::kMasters, arc, programFile(vel::kTemplateDb)).itemsMoved, 1);
  const vel::cmds::ArchiveOutcome gauges =
      vel::cmds::archiveKind(db, vel::lists::kGauges, arc, programFile(vel::kTemplateDb));
  EXPECT_EQ(gauges.itemsMoved, 1);
  EXPECT_EQ(gauges.readingsMoved, 2);
  {
    store::DatabasePtr archive = store::Database::open(arc, QString(), true);
    EXPECT_EQ(column(*archive, "Masters", newestColumn("Masters")), QStringList{"memo"});
    EXPECT_EQ(column(*archive, "FixedGauges", newestColumn("FixedGauges")), QStringList{"SCRAP"});
    // The tables rows moved into have every column.
    for (const char* table : {"Masters", "FixedGauges", "GaugeSave"})
      EXPECT_EQ(archive->fieldNames(table), schemaColumns(table)) << table;
  }

  // Listed and moved back from an archive that an older version wrote.
  writtenBeforeTheLastFields(arc);
  const std::vector<vel::admintools::ArchivedItem> archived = vel::admintools::archivedItems(arc, 1);
  ASSERT_EQ(archived.size(), 1u);
  EXPECT_EQ(archived[0].number, "G-1");
  EXPECT_EQ(archived[0].status, "");  // the column the older version had not
  EXPECT_EQ(vel::admintools::restoreItem(db, arc, 1, archived[0]), 1);
  EXPECT_EQ(column(db, "FixedGauges", "FixedGaugeNum"), QStringList{"G-1"});
  EXPECT_EQ(testdb::count(db, "GaugeSave"), 2);
}

TEST_F(OldLayoutFiles, AnOldTemplateGivesNewFilesEveryColumn) {
  writtenBeforeTheLastFields(programFile(vel::kTemplateDb));
  // A new customer, a new archive and the program folder's own database.
  vel::admin::addCustomer(vel::ProgramFolder(), "Acme");
  expectCurrentLayout(testdb::customerDbPath(vel::pathIn(vel::ProgramFolder(), "Acme")));
  const QString arc = vel::archivePathIn(vel::ProgramFolder());
  EXPECT_TRUE(vel::cmds::ensureArchive(arc, programFile(vel::kTemplateDb)));
  expectCurrentLayout(arc);
  ASSERT_TRUE(QFile::remove(testdb::customerDbPath()));
  vel::EnsureDeliveredFiles();
  expectCurrentLayout(testdb::customerDbPath());
}

TEST_F(OldLayoutFiles, DiskCopiesOfEitherLayoutMerge) {
  auto diskDir = testenv::scratch();
  vel::settings::set(vel::settings::kDiskFolder, diskDir->path());
  const QString disk = vel::diskDatabasePath();
  testdb::CustomerDb().master(testdb::master("M-1", "12"));
  {
    store::DatabasePtr db = store::Database::open(testdb::customerDbPath());
    db->execute("UPDATE Masters SET " + kMasterNewest + " = 'the customer''s memo'");
  }

  // A disk written before the fields: the customer's memo of the row it
  // updates is kept, the row it adds has none.
  ASSERT_TRUE(QFile::copy(programFile(vel::kTemplateDb), disk));
  testdb::addRows(disk, "Masters", {testdb::master("M-1", "6"), testdb::master("M-2", "12")});
  writtenBeforeTheLastFields(disk);
  store::Database& db = open();
  const vel::cmds::MergeOutcome out = vel::cmds::mergeFromDisk(db, disk);
  EXPECT_EQ(out.rowsUpdated, 1);
  EXPECT_EQ(out.rowsAdded, 1);
  EXPECT_EQ(column(db, "Masters", "CalibrationFrequency"), QStringList({"6", "12"}));
  EXPECT_EQ(db.scalar("SELECT " + kMasterNewest + " FROM Masters WHERE InstrumentNumber = 'M-1'").toString(),
            "the customer's memo");

  // A disk of the current layout merged into a file not yet opened by this
  // version: the merge gives the file the columns first.
  ASSERT_TRUE(QFile::remove(disk));
  ASSERT_TRUE(QFile::copy(programFile(vel::kTemplateDb), disk));
  testdb::addRows(disk, "Masters", {testdb::master("M-3", "12")});
  store::Database::open(disk)->execute("UPDATE Masters SET " + kMasterNewest + " = 'from the disk'");
  vel::state().dbData.reset();
  writtenBeforeTheLastFields(testdb::customerDbPath());
  store::DatabasePtr old = store::Database::open(testdb::customerDbPath());
  EXPECT_EQ(vel::cmds::mergeFromDisk(*old, disk).rowsAdded, 1);
  expectCurrentLayout(*old);
  EXPECT_EQ(old->scalar("SELECT " + kMasterNewest + " FROM Masters WHERE InstrumentNumber = 'M-3'").toString(),
            "from the disk");
}

}  // namespace
