/*
 * Runs the store layer against a fresh template customer database that each test gets in its own
 * scratch folder. The fixture creates the template at path_ and keeps one connection open in db_.
 * Tests that need the file to themselves close db_ first and then reopen path_ through
 * Database::open. Extra files (an archive, a password database, copies) are made in the same
 * folder. The areas covered are column order, adding missing columns, recordset search and
 * navigation, attachments and transactions, passwords, crash journals, refusing triggers and
 * views, and compact and repair.
 */
#include "app/store/database.h"
#include "app/store/rebuild.h"
#include "app/store/schema.h"
#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace store;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  // The template must exist before the open, since Database::open of a missing file throws
  // (AttachTransactionsAndErrors checks this).
  void SetUp() override {
    dir_ = testenv::scratch();
    path_ = dir_->filePath("c.mdb");
    createTemplate(path_);
    db_ = Database::open(path_);
  }
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
  DatabasePtr db_;
};

// The columns of every table in the order the customer files written so far
// hold them: the disk merge copies their rows by position, so this order is
// fixed; a new column may only follow it.
const std::vector<std::pair<const char*, QStringList>>& fileLayouts() {
  // Built once on first use. Only its size is checked against customerTables(), so the order of
  // its entries need not match the schema's.
  static const std::vector<std::pair<const char*, QStringList>> layouts = {
      {"Masters",
       {"InstrumentNumber", "CalibrationItem", "ReferenceSTD", "Procedure", "MeasurementUnit", "MeasurementWidthMin",
        "MeasurementWidthMax", "CalibrationFrequency", "LastTest", "Status", "MasterMemo"}},
      {"FixedGauges",
       {"FixedGaugeNum", "Department", "User", "CalibrationItem", "Procedure", "ReferenceSTD", "MeasurementUnit",
        "CalibrationFrequency", "NominalMeasurement", "GoDimensionsMax", "GoDimensionsMin", "NoGoDimensionsMax",
        "NoGoDimensionsMin", "GaugeMemo", "GaugeDate", "Status"}},
      {"GaugeSave",
       {"FixedGaugeNum", "GridNum", "Date", "LeadGo", "LeadNoGo", "CentreGo", "CentreNoGo", "TrailGo", "TrailNoGo"}},
      {"Instruments",
       {"InstrumentType", "InstrumentNum", "DataFormat", "InstrumentMake", "Procedure", "Department", "User",
        "Standards", "CalibrationFrequency", "InstrumentMemo", "InstDate", "Status"}},
      {"InstrumentSave",
       {"InstrumentNum", "Page", "PageName", "GridNum", "Date", "One", "Two", "Three", "Four", "Five", "Mean",
        "Range"}},
      {"DataFormats", {"FormatDescription", "AccuracyClass", "GraphRangeMean", "GraphRangeRange"}},
      {"InstrumentTypes",
       {"InstrumentName", "Dimensions", "UnitType", "MeasurementWidthMin", "MeasurementWidthMax", "1stNomSTD",
        "2ndNomSTD", "3rdNomSTD", "4thNomSTD", "5thNomSTD"}},
      {"MeasurementUnits", {"Unit"}},
      {"Standards", {"Standards"}},
      {"Status", {"Status"}},
      {"Deps", {"Departments"}},
      {"Users", {"Users"}},
      {"InstrumentMake", {"Make"}},
      {"Calibration", {"CalItem"}},
      {"RRList", {"Instrument", "Trials", "Operators", "Sig", "RRDate"}},
      {"RRDetails",
       {"Instrument", "Operator", "OName", "Trial", "Value1", "Value2", "Value3", "Value4", "Value5", "Value6",
        "Value7", "Value8", "Value9", "Value10"}},
  };
  return layouts;
}

TEST_F(StoreTest, TemplateKeepsColumnOrderOfEveryTable) {
  // These four tables are not in the template. They are made from their schema definitions so that
  // all sixteen layouts can be checked.
  for (const char* own : {"Calibration", "InstrumentMake", "RRList", "RRDetails"})
    EXPECT_FALSE(db_->tableExists(own)) << own;
  // The four the program makes itself are made as it makes them.
  for (const char* own : {"Calibration", "InstrumentMake", "RRList", "RRDetails"}) createTable(*db_, *findTable(own));
  ASSERT_EQ(fileLayouts().size(), customerTables().size());
  for (const auto& [table, layout] : fileLayouts()) {
    const QStringList columns = db_->fieldNames(table);
    // Only the leading columns are compared, so columns appended after the layout still pass. A
    // table with fewer columns yields a shorter list and fails.
    EXPECT_EQ(columns.mid(0, layout.size()), layout) << table;
  }
}

// A file written before the last columns of a table were added takes them at
// the end, Null in its rows, in the main file or an attached one; a file that
// has them is not written.
// A file written before the newest two columns of Masters (whichever they
// are now) takes them at the end, in the schema's order.
TEST_F(StoreTest, AFileWithoutTheLastColumnsTakesThemAtTheEnd) {
  const std::vector<ColumnDef>& columns = findTable("Masters")->columns;
  ASSERT_GE(columns.size(), 3u);
  // A copy of the last two definitions. The size check guarantees at least one older column is
  // left after both are dropped.
  const std::vector<ColumnDef> newest(columns.end() - 2, columns.end());
  auto writtenBefore = [&newest](Database& db) {
    // Dropping the two columns imitates an older file. The inserted row must then read Null in
    // both columns once they are added back.
    for (const ColumnDef& c : newest) db.execute("ALTER TABLE Masters DROP COLUMN " + quoteName(c.name));
    db.execute("INSERT INTO Masters (InstrumentNumber) VALUES ('M-1')");
  };
  QStringList masters;
  for (const ColumnDef& c : columns) masters << c.name;
  writtenBefore(*db_);
  // Returns how many columns it added: 2 here, and 0 on the repeat call further down, so a file
  // that already has them is left alone.
  EXPECT_EQ(addMissingColumns(*db_), 2);
  EXPECT_EQ(db_->fieldNames("Masters"), masters);
  EXPECT_EQ(db_->scalar("SELECT InstrumentNumber FROM Masters WHERE " + quoteName(newest[0].name) + " IS NULL AND " +
                        quoteName(newest[1].name) + " IS NULL")
                .toString(),
            "M-1");
  // The new columns read as the schema's: text compares without regard to case.
  for (const ColumnDef& c : newest) {
    // Only text and memo columns are checked for comparison without regard to case; other kinds
    // are skipped.
    if (c.kind != ColumnKind::Text && c.kind != ColumnKind::Memo) continue;
    SCOPED_TRACE(c.name);
    // Masters holds only the M-1 row, so updating every row and then counting the upper-case match
    // should give exactly 1.
    db_->execute("UPDATE Masters SET " + quoteName(c.name) + " = 'Fit For Use'");
    EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM Masters WHERE " + quoteName(c.name) + " = 'FIT FOR USE'").toInt(), 1);
  }
  EXPECT_EQ(addMissingColumns(*db_), 0);

  const QString other = dir_->filePath("arc.mdb");
  createTemplate(other);
  writtenBefore(*Database::open(other));
  // Attaches the archive as VelArc. The three-argument form adds the missing columns to one table
  // inside that schema.
  Attachment arc(*db_, other, "VelArc");
  EXPECT_EQ(addMissingColumns(*db_, *findTable("Masters"), "VelArc"), 2);
  EXPECT_EQ(db_->fieldNames("Masters", "VelArc"), masters);
}

TEST_F(StoreTest, SearchesIgnoreCaseAndQuotesRoundTrip) {
  auto rs = db_->openTable("MeasurementUnits");
  // The last value carries both kinds of quote, so the round trip shows that values are bound
  // rather than spliced into SQL.
  for (const QString& v : {QString("MM"), QString("in"), QString("O'Brien's \"gauge\"")}) {
    rs->addNew();
    rs->setValue("Unit", v);
    rs->update();
  }
  EXPECT_EQ(rs->recordCount(), 3);
  // findFirst compares without regard to case: "mm" lands on the stored "MM".
  EXPECT_TRUE(rs->findFirst({{"Unit", "mm"}}));
  EXPECT_EQ(rs->text(0), "MM");
  ASSERT_TRUE(rs->findFirst({{"Unit", "o'brien's \"GAUGE\""}}));
  EXPECT_EQ(rs->text("Unit"), "O'Brien's \"gauge\"");
  rs->edit();
  rs->setValue(0, "it's");
  rs->update();
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM MeasurementUnits WHERE Unit = ?", {"IT'S"}).toInt(), 1);
  auto q = db_->openQuery("SELECT Unit FROM MeasurementUnits WHERE Unit LIKE ? ORDER BY Unit", {"%'%"});
  EXPECT_EQ(q->recordCount(), 1);
  EXPECT_EQ(q->text(0), "it's");
  ASSERT_TRUE(rs->findFirst({{"Unit", "it's"}}));
  rs->deleteCurrent();
  // After deleteCurrent there is no current row, so reading a value throws.
  EXPECT_THROW(rs->value(0), StoreError);
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM MeasurementUnits").toInt(), 2);
  // The SQL-looking text is only compared as a value: nothing matches, noMatch is set, and Masters
  // is still there.
  EXPECT_FALSE(rs->findFirst({{"Unit", "x'); DROP TABLE Masters; --"}}));
  EXPECT_TRUE(rs->noMatch());
  EXPECT_TRUE(db_->tableExists("Masters"));
}

TEST_F(StoreTest, BlankTextIsOneSpaceAndBlankPageNameIsNull) {
  auto rs = db_->openTable("InstrumentSave");
  rs->addNew();
  // blankAsSpace turns the two spaces into one space; nullIfBlank turns the single space into
  // Null.
  rs->setValue("InstrumentNum", blankAsSpace("  "));
  rs->setValue("PageName", nullIfBlank(" "));
  rs->setValue("Page", 1);
  rs->update();
  rs->moveFirst();
  EXPECT_EQ(rs->text("InstrumentNum"), " ");
  EXPECT_TRUE(rs->value("PageName").isNull());
}

TEST_F(StoreTest, NavigationDeleteAndMovesFollowDaoRules) {
  for (int i = 1; i <= 5; ++i)
    db_->execute("INSERT INTO GaugeSave (FixedGaugeNum, GridNum) VALUES (?, ?)", {QString("G%1").arg(i % 2), i});
  auto rs = db_->openTable("GaugeSave", RecordsetType::Dynaset, "FixedGaugeNum = ?", {"g1"}, "GridNum DESC");
  ASSERT_EQ(rs->recordCount(), 3);
  EXPECT_EQ(rs->value("GridNum").toInt(), 5);
  rs->moveNext();
  // Deletes GridNum 3. The following moveNext lands on 1, so the deleted row is not visited.
  rs->deleteCurrent();  // GridNum 3
  rs->moveNext();
  EXPECT_EQ(rs->value("GridNum").toInt(), 1);
  rs->moveNext();
  EXPECT_TRUE(rs->eof());
  // Moving past the end throws rather than staying at eof.
  EXPECT_THROW(rs->moveNext(), StoreError);
  rs->moveLast();
  // moveLast lands on 1, and movePrevious skips the deleted 3 to reach 5. Column 1 is GridNum; one
  // more movePrevious sets bof.
  rs->movePrevious();
  EXPECT_EQ(rs->value(1).toInt(), 5);
  rs->movePrevious();
  EXPECT_TRUE(rs->bof());
  auto snap = db_->openTable("GaugeSave", RecordsetType::Snapshot);
  // A Snapshot cannot add rows. Its count is 4, the five inserted rows less the one deleted
  // through the dynaset.
  EXPECT_THROW(snap->addNew(), StoreError);
  EXPECT_EQ(snap->recordCount(), 4);
}

TEST_F(StoreTest, QueryRecordsetsFindAndStep) {
  for (int i = 0; i < 10; ++i)
    db_->execute("INSERT INTO Masters (InstrumentNumber, CalibrationFrequency) VALUES (?, ?)",
                 {QString("M%1").arg(i), i % 3 == 0 ? "99" : "12"});
  auto q = db_->openQuery("SELECT InstrumentNumber FROM Masters WHERE CalibrationFrequency = ? ORDER BY InstrumentNumber DESC",
                          {"99"});
  EXPECT_EQ(q->recordCount(), 4);
  EXPECT_EQ(q->text(0), "M9");
  q->moveLast();
  EXPECT_EQ(q->text(0), "M0");
  q->moveFirst();
  EXPECT_TRUE(q->findNext({{"InstrumentNumber", "m3"}}));
  // From the first row, the order is M9, M6, M3, so the zero-based position of M3 is 2.
  EXPECT_EQ(q->absolutePosition(), 2);
  EXPECT_EQ(q->text(0), "M3");
}

TEST_F(StoreTest, AttachTransactionsAndErrors) {
  const QString other = dir_->filePath("arc.mdb");
  createTemplate(other);
  db_->execute("INSERT INTO Masters (InstrumentNumber) VALUES (?)", {"A'1"});
  db_->attach(other, "arc");
  {
    // Never committed, so leaving the scope rolls back both the insert into the attached file and
    // the delete in the main one.
    Transaction tx(*db_);
    db_->execute("INSERT INTO arc.Masters SELECT * FROM Masters");
    db_->execute("DELETE FROM Masters");
  }  // rolled back
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM Masters").toInt(), 1);
  EXPECT_EQ(db_->scalar("SELECT COUNT(*) FROM arc.Masters").toInt(), 0);
  db_->detach("arc");
  try {
    // Calibration is not in the template, so even a snapshot of it fails with errNoSuchTable.
    db_->openTable("Calibration", RecordsetType::Snapshot);
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_EQ(e.number(), errNoSuchTable);
  }
  EXPECT_THROW(Database::open(dir_->filePath("missing.mdb")), StoreError);
}

TEST_F(StoreTest, EveryConnectionCommitsToTheDiskInFull) {
  const QString made = dir_->filePath("new.mdb");
  // Three kinds of connection: the fixture's, a read-only open and a fresh create. Each reports
  // synchronous as 2.
  for (const DatabasePtr& db : {db_, Database::open(path_, QString(), true), Database::create(made)})
    EXPECT_EQ(db->scalar("PRAGMA synchronous").toInt(), 2) << db->path().toStdString();  // FULL
}

TEST_F(StoreTest, PasswordDatabaseNeedsItsPassword) {
  const QString p = dir_->filePath("pw.dat");
  createPasswordDatabase(p, "secret");
  EXPECT_NO_THROW(Database::open(p, "secret"));
  // An empty password, one differing only in case, and an unrelated one each fail with
  // errNotValidPassword.
  for (const QString& wrong : {QString(), QString("Secret"), QString("x")}) {
    try {
      Database::open(p, wrong);
      FAIL() << wrong.toStdString();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), errNotValidPassword);
    }
  }
  EXPECT_EQ(Database::open(p, "secret")->fieldNames("Passwords"), QStringList({"User", "Password", "Level"}));

  // Another database in the password file's place is named as such; a
  // password table that carries no protection still wants its password.
  const struct {
    const char* table;
    int number;
    const char* says;
  } others[] = {{"Foo", errUnrecognizedFormat, "is not a password database"},
                {"Passwords", errNotValidPassword, "Not a valid password."}};
  for (const auto& o : others) {
    const QString other = dir_->filePath(QString("other-%1.dat").arg(o.table));
    // A plain database with no protection and one table. Foo makes it a foreign file; Passwords
    // imitates the password table.
    Database::create(other)->execute(QString("CREATE TABLE %1 (User TEXT)").arg(o.table));
    try {
      Database::open(other, "secret");
      FAIL() << o.table;
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), o.number) << o.table;
      EXPECT_TRUE(e.description().contains(o.says)) << e.description().toStdString();
      // Only the unrecognized-format message is required to name the file's path.
      if (o.number == errUnrecognizedFormat) { EXPECT_TRUE(e.description().contains(other)); }
    }
  }
}

// A commit cut off by a crash leaves the journal beside the file. Every
// opening, the read-only ones first among them, rolls it back and finds the
// rows as they were before that commit.
TEST_F(StoreTest, AWriteCutOffByACrashIsRolledBackAtTheNextOpening) {
  db_->execute("INSERT INTO Standards VALUES (?)", {"ISO 1"});
  db_->close();
  const QString journal = path_ + "-journal";
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "read-write");
    // A fresh journal is left on each pass because the previous opening rolled the last one back;
    // the read-only opening comes first.
    testdb::leaveHotJournal(path_);
    ASSERT_GT(QFileInfo(journal).size(), 0);
    DatabasePtr db;
    ASSERT_NO_THROW(db = Database::open(path_, QString(), readOnly));
    EXPECT_EQ(db->scalar("SELECT Standards FROM Standards").toString(), "ISO 1");
    // After the rollback the row committed before the cut-off is present and TornSpill is absent.
    // The file passes quick_check and the journal is gone.
    EXPECT_FALSE(db->tableExists("TornSpill"));
    EXPECT_EQ(db->scalar("PRAGMA quick_check").toString(), "ok");
    EXPECT_FALSE(QFileInfo::exists(journal));
  }
  testdb::leaveHotJournal(path_);
  // checkCustomerFile also rolls the journal back before it checks the file.
  EXPECT_NO_THROW(checkCustomerFile(path_));
  EXPECT_FALSE(QFileInfo::exists(journal));
}

// A file from outside (a customer's disk) may carry triggers and views: no
// connection runs them, none writes the schema around the engine, and a
// customer database carrying either is refused by its name.
TEST_F(StoreTest, AFilesTriggersAndViewsRunNowhereAndTheFileIsRefusedByName) {
  db_->execute("INSERT INTO Standards VALUES (?)", {"ISO 1"});
  db_->execute("INSERT INTO Masters (InstrumentNumber) VALUES (?)", {"M-1"});
  db_->close();
  const struct {
    const char* name;
    const char* sql;
  } code[] = {{"Wipe", "CREATE TRIGGER Wipe AFTER UPDATE ON Masters BEGIN DELETE FROM Standards; END"},
              {"Peek", "CREATE VIEW Peek AS SELECT * FROM Standards"}};
  for (const auto& c : code) {
    SCOPED_TRACE(c.name);
    const QString path = dir_->filePath(QString("%1.mdb").arg(c.name));
    ASSERT_TRUE(QFile::copy(path_, path));
    // The trigger or view is added to a copy through an ordinary connection, so path_ stays free
    // of it.
    Database::open(path)->execute(c.sql);
    for (const bool readOnly : {false, true}) {
      DatabasePtr db = Database::open(path, QString(), readOnly);
      if (!readOnly) {
        // This update would fire Wipe. Standards still holding its row afterwards shows the
        // trigger did not run, and the schema table cannot be written even with writable_schema
        // on.
        db->execute("UPDATE Masters SET InstrumentNumber = ?", {"M-2"});
        db->execute("PRAGMA writable_schema = ON");
        EXPECT_THROW(db->execute("DELETE FROM sqlite_master WHERE type IN ('trigger', 'view')"), StoreError);
      }
      EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM Standards").toInt(), 1);
      // Every connection, read-only or not, reports trusted_schema off.
      EXPECT_EQ(db->scalar("PRAGMA trusted_schema").toInt(), 0);
    }
    // Reading through the view fails rather than returning the Standards rows.
    if (QString(c.sql).contains("VIEW")) { EXPECT_THROW(Database::open(path)->scalar("SELECT * FROM Peek"), StoreError); }
    try {
      // The check refuses the copy with errUnrecognizedFormat, naming both the file and the
      // trigger or view in quotes.
      checkCustomerFile(path);
      ADD_FAILURE() << "taken";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), errUnrecognizedFormat);
      EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
      EXPECT_TRUE(e.description().contains(QString("'%1'").arg(c.name))) << e.description().toStdString();
    }
  }
}

TEST_F(StoreTest, CompactAndRepairKeepRows) {
  db_->execute("INSERT INTO Standards VALUES (?)", {"ISO 1"});
  const QString out = dir_->filePath("Lenk.mdb");
  // Compacts into a separate file while db_ stays open; the rows must survive in the new file.
  db_->compactTo(out);
  EXPECT_EQ(Database::open(out)->scalar("SELECT Standards FROM Standards").toString(), "ISO 1");
  // db_ is closed before repairCustomerFile reads path_ and writes the repaired copy to fixed.
  db_->close();
  const QString fixed = dir_->filePath("fixed.mdb");
  const RepairOutcome repaired = repairCustomerFile(path_, fixed);
  // For a healthy file the outcome is sound, with the report "ok", and the copy keeps its row.
  EXPECT_TRUE(repaired.sound);
  EXPECT_EQ(repaired.report, "ok");
  EXPECT_EQ(Database::open(fixed)->scalar("SELECT COUNT(*) FROM Standards").toInt(), 1);
}

}  // namespace
