// A round trip through the disk (Admin > To, then Update Data from Disk)
// with the shapes old files hold: two entries under one row number, two
// items sharing a number, numbers differing only in letter case, a study
// stored twice, reference rows sharing a key, memos and blanks at the ends
// of values. Every table is compared row by row.
#include "program/disk_merge.h"
#include "admin/disk_copy.h"
#include "certificates/instruments/page_store.h"
#include "program/item_commands.h"
#include "admin/sent_record.h"
#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"
#include "app/core/datafiles.h"
#include "app/core/file_faults.h"
#include "app/core/settings.h"
#include "app/store/schema.h"

#include <QFileInfo>
#include <QMap>

#include <cerrno>

#include <functional>

using namespace vel::cmds;
using testdb::addRows;

namespace {

// Every row of a table in stored order: its rowid, then each field as the
// engine quotes it, so that 5 and '5', 'G03' and 'g03', 'mm' and 'mm ', ''
// and NULL all differ.
QStringList storedRows(store::Database& db, const QString& table) {
  QStringList fields;
  for (const QString& f : db.fieldNames(table)) fields << QStringLiteral("quote(%1)").arg(store::quoteName(f));
  store::Statement st(db, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                              .arg(fields.join(QStringLiteral(", ")), store::quoteName(table)));
  QStringList rows;
  while (st.step()) {
    QStringList row;
    for (int i = 0; i < st.columnCount(); ++i) row << st.text(i);
    rows << row.join(QLatin1Char(' '));
  }
  return rows;
}

// Every customer table of the database with its rows.
QMap<QString, QStringList> storedTables(store::Database& db) {
  QMap<QString, QStringList> out;
  for (const store::TableDef& t : store::customerTables()) {
    const QString name = QLatin1String(t.name);
    if (db.tableExists(name)) out.insert(name, storedRows(db, name));
  }
  return out;
}

void expectSameTables(const QMap<QString, QStringList>& actual, const QMap<QString, QStringList>& expected,
                      const char* what) {
  EXPECT_EQ(actual.keys(), expected.keys()) << what;
  for (auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(actual.value(it.key()), it.value()) << what << ": table " << it.key().toStdString();
}

QVariantList gaugeWithMemo(const QString& num, const QString& memo, const QString& item = QStringLiteral("Plug")) {
  QVariantList row = testdb::gauge(num, 12, "01/01/2025", "FIT FOR USE", item);
  row[13] = memo;
  return row;
}
QVariantList masterWithMemo(const QString& num, const QString& memo, const QString& status = "FIT FOR USE") {
  QVariantList row = testdb::master(num, "12", status);
  row[10] = memo;
  return row;
}
QVariantList instrumentWithMemo(const QString& num, const QString& memo, const QString& dept = "Dep") {
  QVariantList row = testdb::instrument(num, dept, "12", "01/01/2025");
  row[9] = memo;
  return row;
}
QVariantList reading(const QString& num, int row, const QString& date, const QString& lead) {
  return {num, row, date, lead, "0.9000", "1.0000", "0.9000", "1.0000", "0.9000"};
}
QVariantList pageReading(const QString& num, int page, int row, const QString& date, double one) {
  return {num, page, QStringLiteral("Page %1").arg(page), row, date, one, 1.0, 1.0, 1.0, 1.0, 1.0, 0.25};
}

// An R+R study of three operators of five trials each: 15 detail rows.
void addStudy(store::Database& db, const QString& instrument, const QString& date, double base) {
  addRows(db, "RRList", {{instrument, 5, 3, "0.05", date}});
  QList<QVariantList> details;
  for (int op = 1; op <= 3; ++op)
    for (int trial = 1; trial <= 5; ++trial)
      details << QVariantList{instrument, op, QStringList{"Ann", "Bob", "Cy"}[op - 1], trial,
                              QString::number(base + op + trial / 100.0), QString::number(base - trial / 100.0)};
  addRows(db, "RRDetails", details);
}

struct OldShape {
  const char* name;
  std::function<void(store::Database&)> add;
};

const OldShape kOldShapes[] = {
    {"two entries under one row number of a gauge",
     [](store::Database& db) {
       addRows(db, "FixedGauges", {gaugeWithMemo("G01", "Row 5 read twice")});
       addRows(db, "GaugeSave",
               {reading("G01", 1, "01/01/2025", "1.0010"), reading("G01", 5, "05/05/2025", "5.0010"),
                reading("G01", 5, "09/09/2025", "5.0020"), reading("G01", 6, "09/09/2025", "6.0010")});
     }},
    {"two entries under one row number of an instrument page",
     [](store::Database& db) {
       addRows(db, "Instruments", {instrumentWithMemo("I01", "")});
       addRows(db, "InstrumentSave",
               {pageReading("I01", 1, 5, "05/05/2025", 5.1), pageReading("I01", 1, 5, "09/09/2025", 5.2),
                pageReading("I01", 2, 5, "05/05/2025", 5.3), pageReading("I01", 1, 6, "05/05/2025", 6.1)});
     }},
    {"two items sharing a number, with their fields, memos and readings",
     [](store::Database& db) {
       addRows(db, "Masters",
               {masterWithMemo("M05", "first master", "FIT FOR USE"), masterWithMemo("M05", "second master", "SCRAP")});
       addRows(db, "FixedGauges", {gaugeWithMemo("G02", "first gauge", "Plug"), gaugeWithMemo("G02", "second gauge", "Ring")});
       addRows(db, "GaugeSave",
               {reading("G02", 1, "01/01/2025", "2.0010"), reading("G02", 2, "01/01/2025", "2.0020"),
                reading("G02", 1, "02/02/2025", "2.5010"), reading("G02", 2, "02/02/2025", "2.5020")});
       addRows(db, "Instruments", {instrumentWithMemo("I02", "first instrument", "Stores"),
                                   instrumentWithMemo("I02", "second instrument", "Press shop")});
       addRows(db, "InstrumentSave",
               {pageReading("I02", 1, 1, "01/01/2025", 1.1), pageReading("I02", 1, 1, "02/02/2025", 1.2)});
     }},
    {"numbers and readings differing only in letter case",
     [](store::Database& db) {
       addRows(db, "Masters", {masterWithMemo("m07", "lower"), masterWithMemo("M07", "upper")});
       addRows(db, "FixedGauges", {gaugeWithMemo("G03", "upper"), gaugeWithMemo("g03", "lower")});
       addRows(db, "GaugeSave", {reading("g03", 1, "01/01/2025", "3.0010"), reading("G03", 1, "01/01/2025", "3.0020")});
       addRows(db, "Instruments", {instrumentWithMemo("I04", "upper"), instrumentWithMemo("i04", "lower")});
       addRows(db, "InstrumentSave",
               {pageReading("I04", 1, 1, "01/01/2025", 4.1), pageReading("i04", 1, 1, "01/01/2025", 4.2)});
     }},
    {"an R+R study stored twice",
     [](store::Database& db) {
       addStudy(db, "I05", "01/02/2025", 10.0);
       addStudy(db, "I05", "03/02/2025", 20.0);
     }},
    {"reference rows differing only in letter case or sharing a key",
     [](store::Database& db) {
       addRows(db, "Standards", {{"STD-B"}, {"std-b"}, {"STD-B"}});
       addRows(db, "MeasurementUnits", {{"mm"}, {"MM"}});
       addRows(db, "DataFormats", {{"0.000", "A", "0.01", "0.02"}, {"0.000", "B", "0.03", "0.04"}});
       addRows(db, "Deps", {{"Stores"}, {"STORES"}});
     }},
    {"memos and blanks at the ends of values",
     [](store::Database& db) {
       addRows(db, "Masters", {masterWithMemo("M11", "Sent away.\r\nBack on 02/02/2025, seal 4411.  "),
                               masterWithMemo("M11 ", " leading and trailing "), masterWithMemo(" M11", "")});
       addRows(db, "FixedGauges", {gaugeWithMemo("G12", "line one\nline two\n", " Plug ")});
       addRows(db, "GaugeSave", {reading("G12", 1, "01/01/2025", "1.0000 "), reading("G12 ", 1, "01/01/2025", " 1.0000")});
       addRows(db, "MeasurementUnits", {{"mm "}, {"mm"}});
     }},
    {"a byte order mark at the start of a memo, an item number and a reference entry",
     [](store::Database& db) {
       addRows(db, "Masters", {masterWithMemo("M21", QStringLiteral("\uFEFFSent away."))});
       addRows(db, "FixedGauges", {gaugeWithMemo(QStringLiteral("\uFEFFG20"), "marked"), gaugeWithMemo("G20", "plain")});
       addRows(db, "GaugeSave",
               {reading("G20", 1, "01/01/2025", "1.0000"), reading(QStringLiteral("\uFEFFG20"), 1, "01/01/2025", "2.0000")});
       addRows(db, "Standards", {{QStringLiteral("\uFEFF")}, {QStringLiteral("\uFEFFSTD")}});
     }},
};

// Rows sharing one key, n of them, told apart by what else they hold.
struct SharedKeyRows {
  const char* name;
  const char* table;                                 // the table whose rows share the key
  std::function<void(store::Database&, int n)> add;  // the item and its n entries
};

const SharedKeyRows kSharedKeyRows[] = {
    {"entries under one row number of a gauge", "GaugeSave",
     [](store::Database& db, int n) {
       addRows(db, "FixedGauges", {gaugeWithMemo("G50", "")});
       for (int i = 1; i <= n; ++i)
         addRows(db, "GaugeSave", {reading("G50", 8, QStringLiteral("0%1/08/2025").arg(i), QStringLiteral("8.00%1").arg(i))});
     }},
    {"entries under one row number of an instrument page", "InstrumentSave",
     [](store::Database& db, int n) {
       addRows(db, "Instruments", {instrumentWithMemo("I50", "")});
       for (int i = 1; i <= n; ++i)
         addRows(db, "InstrumentSave", {pageReading("I50", 1, 5, QStringLiteral("0%1/05/2025").arg(i), 5.0 + i)});
     }},
    {"masters sharing a number", "Masters",
     [](store::Database& db, int n) {
       for (int i = 1; i <= n; ++i) addRows(db, "Masters", {masterWithMemo("M50", QStringLiteral("master %1").arg(i))});
     }},
    {"gauges sharing a number", "FixedGauges",
     [](store::Database& db, int n) {
       for (int i = 1; i <= n; ++i)
         addRows(db, "FixedGauges", {gaugeWithMemo("G04", QStringLiteral("gauge %1").arg(i), QStringLiteral("Item %1").arg(i))});
     }},
    {"an R+R study stored more than once", "RRList",
     [](store::Database& db, int n) {
       for (int i = 1; i <= n; ++i) addStudy(db, "I51", QStringLiteral("0%1/02/2025").arg(i), 10.0 * i);
     }},
};

class DiskRoundTrip : public testdb::OpenCustomerDb {
 protected:
  void SetUp() override {
    testdb::OpenCustomerDb::SetUp();
    diskDir_ = testenv::scratch();
    vel::settings::set(vel::settings::kDiskFolder, diskDir_->path());
    // The tables the program makes when first needed, the R+R study's among them.
    for (const char* table : {"RRList", "RRDetails", "Calibration", "InstrumentMake"})
      if (!db().tableExists(table)) store::createTable(db(), *store::findTable(table));
  }
  // Admin > To: the plain copy onto the disk.
  void copyToDisk() {
    const vel::admin::CopyOutcome out = vel::admin::copyToDisk(QFileInfo(db().path()).absolutePath(),
                                                               diskDir_->path(), false, QString(), {});
    ASSERT_TRUE(out.ok()) << out.description.toStdString();
  }
  QMap<QString, QStringList> diskTables() {
    return storedTables(*store::Database::open(vel::diskDatabasePath(), QString(), /*readOnly=*/true));
  }
  void emptyEveryTable() {
    for (const store::TableDef& t : store::customerTables())
      if (db().tableExists(t.name)) db().execute(QStringLiteral("DELETE FROM %1").arg(store::quoteName(t.name)));
  }
  // A row as storedRows() gives it, from its rowid and values.
  QString quotedRow(qint64 rowid, const QVariantList& values) {
    QStringList row{QString::number(rowid)};
    for (const QVariant& v : values) row << db().scalar(QStringLiteral("SELECT quote(?)"), {v}).toString();
    return row.join(QLatin1Char(' '));
  }
  std::unique_ptr<QTemporaryDir> diskDir_;
};

// To, then the update from disk, with nothing changed on either side: every
// table of the customer database is as it was, row for row (the same rowids,
// every field of the same value and kind), and as the disk held it. Each
// shape by itself, then all of them in one file.
TEST_F(DiskRoundTrip, ARoundTripWithNoChangeChangesNoRow) {
  std::vector<const OldShape*> all;
  for (const OldShape& s : kOldShapes) all.push_back(&s);
  std::vector<std::pair<std::string, std::vector<const OldShape*>>> runs;
  for (const OldShape* s : all) runs.push_back({s->name, {s}});
  runs.push_back({"every shape in one file", all});

  // With the record of the copy sent, every row is known unchanged and
  // none is written; without it, each row goes over its own.
  for (const bool recorded : {true, false})
    for (const auto& [name, shapes] : runs) {
      SCOPED_TRACE(name + (recorded ? ", the record kept" : ", no record"));
      emptyEveryTable();
      for (const OldShape* s : shapes) s->add(db());
      const QMap<QString, QStringList> before = storedTables(db());
      copyToDisk();
      const QMap<QString, QStringList> onDisk = diskTables();
      expectSameTables(onDisk, before, "the disk copy");
      if (!recorded) vel::admin::removeSentRecord(QFileInfo(db().path()).absolutePath());

      int diskRows = 0;
      for (const QStringList& rows : onDisk) diskRows += int(rows.size());
      const MergeOutcome out = mergeFromDisk(db(), vel::diskDatabasePath());
      expectSameTables(storedTables(db()), before, "after the update from disk");
      EXPECT_EQ(out.rowsAdded, 0);
      EXPECT_EQ(out.rowsUpdated, recorded ? 0 : diskRows);
      EXPECT_EQ(out.rowsLeftOut, recorded ? diskRows : 0);
      removeDiskFile(vel::diskDatabasePath());
    }
}

// The other site's clean-up of rows sharing a key (its Duplicates window,
// the deletion of one of two items of one number): the first, a middle or
// the last of two and three rows deleted there. A deletion on the disk's
// copy does not carry over, and no row is written over another's: this
// station's tables are as they were, row for row.
TEST_F(DiskRoundTrip, TheOtherSitesDeletionOfOneOfTheRowsOfAKeyChangesNoRowHere) {
  for (const SharedKeyRows& shape : kSharedKeyRows)
    for (int n : {2, 3})
      for (int gone = 1; gone <= n; ++gone) {
        SCOPED_TRACE(QStringLiteral("%1: entry %2 of %3 deleted on the disk").arg(shape.name).arg(gone).arg(n).toStdString());
        emptyEveryTable();
        shape.add(db(), n);
        const QMap<QString, QStringList> before = storedTables(db());
        copyToDisk();
        {
          auto disk = store::Database::open(vel::diskDatabasePath());
          disk->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(shape.table), {gone});
          if (QLatin1String(shape.table) == QLatin1String("RRList"))  // the study's 15 detail rows go with it
            disk->execute("DELETE FROM RRDetails WHERE rowid > ? AND rowid <= ?", {15 * (gone - 1), 15 * gone});
        }
        mergeFromDisk(db(), vel::diskDatabasePath());
        expectSameTables(storedTables(db()), before, "after the update from disk");
        removeDiskFile(vel::diskDatabasePath());
      }
}

// Changes on both sides after To. The disk's changes come in: its changed
// rows over the rows they were copied from, its new rows added, each disk
// reading row a row of its own. Local rows the disk does not hold (a row
// added here, an item added here) stay as they are; a local row the disk
// holds unchanged since To keeps its local change. No disk row is written
// over another's, none is dropped.
TEST_F(DiskRoundTrip, ChangesOnBothSidesComeTogetherRowByRow) {
  addRows(db(), "Masters", {masterWithMemo("M05", "first"), masterWithMemo("M05", "second")});
  addRows(db(), "FixedGauges", {gaugeWithMemo("G01", "")});
  addRows(db(), "GaugeSave",
          {reading("G01", 1, "01/01/2025", "1.0010"), reading("G01", 5, "05/05/2025", "5.0010"),
           reading("G01", 5, "09/09/2025", "5.0020")});
  addRows(db(), "FixedGauges", {gaugeWithMemo("G02", "")});
  addRows(db(), "GaugeSave",
          {reading("G02", 5, "05/05/2025", "2.0010"), reading("G02", 5, "09/09/2025", "2.0020")});
  addRows(db(), "Standards", {{"STD-B"}, {"std-b"}});
  addRows(db(), "MeasurementUnits", {{"mm"}, {"MM"}});
  copyToDisk();

  {  // Work done on site, on the disk's copy.
    auto disk = store::Database::open(vel::diskDatabasePath());
    disk->execute("UPDATE GaugeSave SET LeadGo = '5.0025' WHERE FixedGaugeNum = 'G01' AND Date = '09/09/2025'");
    addRows(*disk, "GaugeSave", {reading("G01", 6, "10/10/2025", "6.0010"), reading("G01", 6, "11/10/2025", "6.0020")});
    disk->execute("UPDATE Masters SET MasterMemo = 'second, seen on site' WHERE MasterMemo = 'second'");
    addRows(*disk, "Masters", {masterWithMemo("M05", "third, found on site")});
    disk->execute("UPDATE Standards SET Standards = 'std-B' WHERE Standards = 'std-b' COLLATE BINARY");
    disk->execute("DELETE FROM MeasurementUnits WHERE Unit = 'mm' COLLATE BINARY");
  }
  // Work done here meanwhile.
  addRows(db(), "GaugeSave", {reading("G01", 7, "12/12/2025", "7.0010")});
  addRows(db(), "Masters", {masterWithMemo("M20", "local only")});
  db().execute("UPDATE Masters SET Status = 'SCRAP' WHERE MasterMemo = 'first'");
  // One of G02's two row-5 entries removed here (the Duplicates window).
  db().execute("DELETE FROM GaugeSave WHERE FixedGaugeNum = 'G02' AND Date = '05/05/2025'");

  int diskRows = 0;
  for (const QStringList& rows : diskTables()) diskRows += int(rows.size());
  const MergeOutcome out = mergeFromDisk(db(), vel::diskDatabasePath());

  EXPECT_EQ(storedRows(db(), "Masters"),
            QStringList({quotedRow(1, masterWithMemo("M05", "first", "SCRAP")),  // unchanged there: the local change stays
                         quotedRow(2, masterWithMemo("M05", "second, seen on site")),
                         quotedRow(3, masterWithMemo("M20", "local only")),
                         quotedRow(4, masterWithMemo("M05", "third, found on site"))}));
  EXPECT_EQ(storedRows(db(), "GaugeSave"),
            QStringList({
                quotedRow(1, reading("G01", 1, "01/01/2025", "1.0010")),
                quotedRow(2, reading("G01", 5, "05/05/2025", "5.0010")),
                quotedRow(3, reading("G01", 5, "09/09/2025", "5.0025")),
                // G02's entry left here is the disk's second, unchanged: it
                // stays; the disk's first, deleted here and unchanged there
                // since To (its record says so), stays deleted.
                quotedRow(5, reading("G02", 5, "09/09/2025", "2.0020")),
                quotedRow(6, reading("G01", 7, "12/12/2025", "7.0010")),
                quotedRow(7, reading("G01", 6, "10/10/2025", "6.0010")),
                quotedRow(8, reading("G01", 6, "11/10/2025", "6.0020")),
            }));
  // A disk row whose key differs only in letter case goes over the row it
  // came from, once no row of its exact key is left; one that has its own
  // exact partner never goes over a row of another case.
  EXPECT_EQ(storedRows(db(), "Standards"), QStringList({"1 'STD-B'", "2 'std-B'"}));
  EXPECT_EQ(storedRows(db(), "MeasurementUnits"), QStringList({"1 'mm'", "2 'MM'"}));
  // Every disk row written once (over a row of its own, or added), or
  // left out.
  EXPECT_EQ(out.rowsUpdated + out.rowsAdded + out.rowsLeftOut, diskRows);
  EXPECT_EQ(out.rowsAdded, 3);
  EXPECT_EQ(out.rowsUpdated, 3);  // G01's changed entry, M05 "second", std-B
  EXPECT_EQ(out.rowsLeftOut, 9);  // every row unchanged there, G02's entry deleted here among them
}

// A later To whose record could be neither written nor removed (the data
// folder refusing both) leaves the record of the To before it. The update
// from disk does not judge the later copy by it: the other site set the memo
// back to what the earlier copy held, which that record would take for "not
// changed there since", and the other site's change would be lost.
TEST_F(DiskRoundTrip, ARecordLeftByAnEarlierToDoesNotJudgeALaterCopy) {
  addRows(db(), "Masters", {masterWithMemo("M01", "as sent first")});
  copyToDisk();
  db().execute("UPDATE Masters SET MasterMemo = 'changed here'");
  const QString record = vel::admin::sentRecordPath(QFileInfo(db().path()).absolutePath());
  {
    testenv::FileFaults faults([&](vel::FileStep step, const QString& file) {
      return (step == vel::FileStep::Rename || step == vel::FileStep::Remove) && file == record ? EIO : 0;
    });
    copyToDisk();
  }
  ASSERT_TRUE(QFileInfo::exists(record));
  store::Database::open(vel::diskDatabasePath())->execute("UPDATE Masters SET MasterMemo = 'as sent first'");
  mergeFromDisk(db(), vel::diskDatabasePath());
  EXPECT_EQ(storedRows(db(), "Masters"), QStringList({quotedRow(1, masterWithMemo("M01", "as sent first"))}));
}

// The shapes of the issue, each through the program's own writes at the
// other site (on the disk's copy) and here, after a real To.
TEST_F(DiskRoundTrip, EachDiskRowGoesOverItsOwnRowThroughTheProgramsWrites) {
  auto values = [&](const QString& sql) {
    QStringList out;
    store::Statement st(db(), sql);
    while (st.step()) out << st.text(0);
    return out;
  };
  // 1. The other site saves an instrument page holding two entries under
  // one row number: its correction of the entry shown (99.5 to 99.6) goes
  // over that entry; the other entry, which that Save dropped, stays here.
  addRows(db(), "Instruments", {instrumentWithMemo("I60", "")});
  addRows(db(), "InstrumentSave",
          {pageReading("I60", 1, 5, "01/05/2025", 23.0), pageReading("I60", 1, 5, "02/05/2025", 99.5)});
  // 2. Three masters M10; the other site deletes "one", this station "two"
  // (the main window's Delete, by its row); two readings of one row of a
  // gauge, one deleted at each site (the Duplicates window, by rowid).
  addRows(db(), "Masters", {masterWithMemo("M10", "one"), masterWithMemo("M10", "two"), masterWithMemo("M10", "three")});
  addRows(db(), "FixedGauges", {gaugeWithMemo("G61", "")});
  addRows(db(), "GaugeSave", {reading("G61", 2, "01/01/2025", "2.0010"), reading("G61", 2, "02/01/2025", "2.0020")});
  // 3. Gauges G03 and g03, each with a reading; the other site deletes G03
  // and renames g03 to G03.
  addRows(db(), "FixedGauges", {gaugeWithMemo("G03", "upper G03"), gaugeWithMemo("g03", "lower g03")});
  addRows(db(), "GaugeSave", {reading("G03", 1, "01/01/2025", "3.0010"), reading("g03", 1, "01/01/2025", "3.0020")});
  // 4. An instrument's R+R study stored twice; the other site stores the
  // second again under new rowids, one reading changed.
  addStudy(db(), "I62I", "01/02/2025", 10.0);
  addStudy(db(), "I62I", "03/02/2025", 20.0);
  const QMap<QString, QStringList> before = storedTables(db());
  copyToDisk();

  auto rowidOf = [](store::Database& db, const QString& sql) { return db.scalar(sql).toLongLong(); };
  {
    store::DatabasePtr disk = store::Database::open(vel::diskDatabasePath());
    vel::inst::PageStore pages(*disk);
    const vel::inst::StoredPage shown = pages.load("I60", 1);
    ASSERT_EQ(shown.grid.at(5, vel::inst::cOne), "99.5000");  // the later entry is shown
    vel::inst::PageGrid grid = shown.grid;
    grid.at(5, vel::inst::cOne) = "99.6000";
    pages.save("I60", 1, shown.pageName, grid, &shown);

    ASSERT_EQ(vel::cmds::deleteItem(*disk, vel::lists::kMasters, "M10",
                                    rowidOf(*disk, "SELECT rowid FROM Masters WHERE MasterMemo = 'one'")),
              vel::cmds::DeleteOutcome::Deleted);
    disk->execute("DELETE FROM GaugeSave WHERE rowid = ?",
                  {rowidOf(*disk, "SELECT rowid FROM GaugeSave WHERE LeadGo = '2.0010'")});

    ASSERT_EQ(vel::cmds::deleteItem(*disk, vel::lists::kGauges, "G03",
                                    rowidOf(*disk, "SELECT rowid FROM FixedGauges WHERE GaugeMemo = 'upper G03'")),
              vel::cmds::DeleteOutcome::Deleted);
    disk->execute("UPDATE FixedGauges SET FixedGaugeNum = 'G03' WHERE FixedGaugeNum = 'g03' COLLATE BINARY");
    disk->execute("UPDATE GaugeSave SET FixedGaugeNum = 'G03' WHERE FixedGaugeNum = 'g03' COLLATE BINARY");

    store::Transaction tx(*disk);
    disk->execute("CREATE TEMP TABLE again AS SELECT * FROM RRDetails WHERE rowid > 15");
    disk->execute("DELETE FROM RRDetails WHERE rowid > 15");
    disk->execute("UPDATE again SET Value2 = 'changed there' WHERE Operator = 2 AND Trial = 3");
    disk->execute("INSERT INTO RRDetails SELECT * FROM again");
    disk->execute("DROP TABLE again");
    tx.commit();
  }
  ASSERT_EQ(vel::cmds::deleteItem(db(), vel::lists::kMasters, "M10",
                                  rowidOf(db(), "SELECT rowid FROM Masters WHERE MasterMemo = 'two'")),
            vel::cmds::DeleteOutcome::Deleted);
  db().execute("DELETE FROM GaugeSave WHERE LeadGo = '2.0020'");

  mergeFromDisk(db(), vel::diskDatabasePath());

  EXPECT_EQ(values("SELECT One FROM InstrumentSave WHERE InstrumentNum = 'I60' ORDER BY rowid"),
            QStringList({"23.0", "99.6"}));
  EXPECT_EQ(values("SELECT MasterMemo FROM Masters WHERE InstrumentNumber = 'M10' ORDER BY rowid"),
            QStringList({"one", "three"}));
  // Of the two readings, the one deleted here stays deleted; the one deleted
  // there stays here (a deletion on the disk's copy does not carry over).
  EXPECT_EQ(values("SELECT LeadGo FROM GaugeSave WHERE FixedGaugeNum = 'G61'"), QStringList({"2.0010"}));
  // upper G03 and its reading stay; the gauge renamed there is G03 here too.
  EXPECT_EQ(values("SELECT FixedGaugeNum || ' ' || GaugeMemo FROM FixedGauges WHERE FixedGaugeNum = 'G03' "
                   "ORDER BY rowid"),
            QStringList({"G03 upper G03", "G03 lower g03"}));
  EXPECT_EQ(values("SELECT FixedGaugeNum || ' ' || LeadGo FROM GaugeSave WHERE FixedGaugeNum = 'G03' ORDER BY rowid"),
            QStringList({"G03 3.0010", "G03 3.0020"}));
  // Study 1 as it was; study 2 with the change, each row over its own.
  EXPECT_EQ(storedRows(db(), "RRDetails").mid(0, 15), before.value("RRDetails").mid(0, 15));
  EXPECT_EQ(values("SELECT Value2 FROM RRDetails WHERE rowid > 15").count("changed there"), 1);
  EXPECT_EQ(values("SELECT Value2 FROM RRDetails WHERE rowid > 15").size(), 15);
  EXPECT_EQ(testdb::count(db(), "RRDetails"), 30);
}

}  // namespace
