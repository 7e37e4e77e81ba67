// Storing, replacing and reading back R&R studies in the customer database.
#include "rr/study_store.h"

#include "app/store/schema.h"
#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"
#include "tests/support/customer_db.h"

using namespace rr;
using store::StoreError;

namespace {

class StudyStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::scratch();
    const QString path = dir_->filePath("Veltranor.mdb");
    store::createTemplate(path);  // without the R&R tables
    db_ = store::Database::open(path);
  }
  int count(const QString& sql, const store::Params& params = {}) { return db_->scalar(sql, params).toInt(); }

  // A filled study: every reading names its operator, trial and part.
  static Study sample() {
    Study s;
    s.header = {"3", "2", "0.25", "14/12/2026"};
    clearRRData(s.data);
    for (int o = 0; o < kOperators; ++o) {
      s.data[size_t(o)].Name = QStringLiteral("Op%1").arg(o);
      for (int t = 0; t < kTrials; ++t)
        for (int p = 0; p < kParts; ++p)
          s.data[size_t(o)].Values[size_t(t)][size_t(p)] = QStringLiteral("%1.%2%3").arg(o).arg(t).arg(p);
    }
    s.data[1].Values[0][3] = " 1.50 ";  // texts come back exactly as stored
    s.data[2].Values[4][9] = "";
    return s;
  }

  std::unique_ptr<QTemporaryDir> dir_;
  store::DatabasePtr db_;
};

}  // namespace

TEST_F(StudyStorage, CreatesOnlyTheMissingTable) {
  StudyStore studies(*db_);
  EXPECT_FALSE(studies.tablesExist());
  store::createTable(*db_, *store::findTable("RRList"));
  db_->execute("INSERT INTO RRList (Instrument, Trials, Operators) VALUES ('K1G', 3, 2)");
  EXPECT_FALSE(studies.tablesExist());

  QStringList steps;
  studies.createMissingTables([&steps](const QString& step) { steps << step; });
  EXPECT_EQ(steps, QStringList({"RRDetails"}));
  EXPECT_TRUE(studies.tablesExist());
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRList"), 1);
  EXPECT_EQ(db_->fieldNames("RRDetails"),
            QStringList({"Instrument", "Operator", "OName", "Trial", "Value1", "Value2", "Value3", "Value4", "Value5",
                         "Value6", "Value7", "Value8", "Value9", "Value10"}));
  EXPECT_EQ(db_->fieldNames("RRList"), QStringList({"Instrument", "Trials", "Operators", "Sig", "RRDate"}));
  studies.createMissingTables();  // both there: nothing to do
}

// A file another station holds locked is not a file without the tables: the
// lock is met as the failure it is, and nothing is made in its place.
TEST_F(StudyStorage, ALockedFileIsNotReadAsOneWithoutTheTables) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  store::DatabasePtr other = store::Database::open(db_->path());
  other->execute("BEGIN EXCLUSIVE");
  testdb::shortBusyWait(*db_);
  try {
    studies.tablesExist();
    ADD_FAILURE() << "a locked file was read as one without the tables";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.number(), store::errLocked) << e.description().toStdString();
  }
  other->execute("ROLLBACK");
  EXPECT_TRUE(studies.tablesExist());
}

TEST_F(StudyStorage, FirstOpeningStoresABlankStudy) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  Study s;  // the window's own values: nothing chosen, "0.5", "00/00/0000"
  openStudy(studies, "G-7G", s);

  auto head = db_->openQuery("SELECT Instrument, Trials, Operators, Sig, RRDate FROM RRList");
  EXPECT_EQ(head->text("Instrument"), "G-7G");
  EXPECT_EQ(head->value("Operators").toInt(), 2);
  EXPECT_EQ(head->value("Trials").toInt(), 3);
  EXPECT_EQ(head->text("Sig"), "0.5");
  EXPECT_EQ(head->text("RRDate"), "00/00/0000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRList"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails WHERE Instrument = 'G-7G'"), 15);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails WHERE OName = '' AND Value1 = '0' AND Value10 = '0'"), 15);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT Operator * 10 + Trial) FROM RRDetails"), 15);

  EXPECT_EQ(s.header.operators, "2");
  EXPECT_EQ(s.header.trials, "3");
  EXPECT_EQ(s.data[2].Values[4][9], "0");
  EXPECT_EQ(s.data[0].Name, "");
}

TEST_F(StudyStorage, SaveAndReloadGiveTheSameStudyEvenForAKeyWithAQuote) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  const Study saved = sample();
  for (const QString key : {"A-1I", "O'Neil's 2G"}) {
    studies.save(key, saved.header, saved.data);
    studies.save(key, saved.header, saved.data);  // a second save replaces the first
    Study back;
    ASSERT_TRUE(studies.load(key, back)) << key.toStdString();
    EXPECT_EQ(back.headerRows, 1);
    EXPECT_EQ(back.header.operators, "3");
    EXPECT_EQ(back.header.trials, "2");
    EXPECT_EQ(back.header.sig, "0.25");
    EXPECT_EQ(back.header.date, "14/12/2026");
    for (int o = 0; o < kOperators; ++o) {
      EXPECT_EQ(back.data[size_t(o)].Name, saved.data[size_t(o)].Name);
      for (int t = 0; t < kTrials; ++t)
        for (int p = 0; p < kParts; ++p)
          EXPECT_EQ(back.data[size_t(o)].Values[size_t(t)][size_t(p)], saved.data[size_t(o)].Values[size_t(t)][size_t(p)]);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails WHERE Instrument = ?", {key}), 15);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRList"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails WHERE Value10 IS NULL"), 0);
}

// Two stations on one study: the later save, checked against what its window
// read, is refused and leaves the other's study; a first opening on both
// stores one blank study, not two.
TEST_F(StudyStorage, AStudySavedByAnotherStationSinceItWasReadIsNotReplaced) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  Study mine;
  openStudy(studies, "AI-3I", mine);
  const store::DatabasePtr other = store::Database::open(db_->path());
  StudyStore theirs(*other);
  Study seen;
  ASSERT_TRUE(theirs.load("AI-3I", seen));
  EXPECT_EQ(seen.asRead, mine.asRead);
  seen.data[0].Name = "BOB";
  seen.data[0].Values[0][0] = "7.7";
  theirs.save("AI-3I", seen.header, seen.data, {}, &seen.asRead);

  mine.data[0].Name = "ANNA";
  mine.data[0].Values[0][0] = "5.5";
  try {
    studies.save("AI-3I", mine.header, mine.data, {}, &mine.asRead);
    ADD_FAILURE() << "the other station's study was replaced";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.number(), store::errChangedElsewhere);
    EXPECT_EQ(e.description(), studyChangedText());
  }
  Study back;
  ASSERT_TRUE(studies.load("AI-3I", back));
  EXPECT_EQ(back.data[0].Name, "BOB");
  EXPECT_EQ(back.data[0].Values[0][0], "7.7");
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails"), 15);
  // Read again, the save goes through.
  studies.save("AI-3I", mine.header, mine.data, {}, &back.asRead);
  ASSERT_TRUE(studies.load("AI-3I", back));
  EXPECT_EQ(back.data[0].Name, "ANNA");

  // The other station stores its blank study between this one's load and its blank save.
  Study late;
  ASSERT_FALSE(studies.load("NEW-I", late));
  Study early;
  openStudy(theirs, "NEW-I", early);
  theirs.save("NEW-I", early.header, sample().data, {}, &early.asRead);
  clearRRData(late.data);
  EXPECT_THROW(studies.save("NEW-I", late.header, late.data, {}, &late.asRead), StoreError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRList WHERE Instrument = 'NEW-I'"), 1);
  Study opened;
  openStudy(studies, "NEW-I", opened);
  EXPECT_EQ(opened.data[0].Name, "Op0");
}

TEST_F(StudyStorage, AFailedSaveKeepsTheStoredStudy) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  Study old = sample();
  studies.save("K9G", old.header, old.data);
  // The engine refuses the third operator's rows half-way through the save.
  testdb::addOwnTrigger(*db_,
                        "CREATE TRIGGER refuse BEFORE INSERT ON RRDetails WHEN NEW.Operator = 2 "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  Study changed = sample();
  changed.header.sig = "9";
  changed.data[0].Name = "Someone else";
  EXPECT_THROW(studies.save("K9G", changed.header, changed.data), StoreError);

  Study back;
  ASSERT_TRUE(studies.load("K9G", back));
  EXPECT_EQ(back.header.sig, "0.25");
  EXPECT_EQ(back.data[0].Name, "Op0");
  EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails WHERE Instrument = 'K9G'"), 15);
  EXPECT_FALSE(db_->inTransaction());
}

TEST_F(StudyStorage, ReadingRowsGoByTheirPlaceAndMustBeFifteen) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  db_->execute("INSERT INTO RRList (Instrument, Trials, Operators, Sig, RRDate) VALUES ('P1I', 2, 2, '1', NULL)");
  Study s;
  try {
    studies.load("P1I", s);
    FAIL() << "a study without reading rows loads";
  } catch (const StoreError& e) {
    EXPECT_EQ(errorMessage(e), "Error: -2\r\nUnable to append records to the database - RRDetails.");
  }
  // Nine rows: A's five trials and B's first four are read, then the load fails.
  const auto addRows = [&](int from, int to) {
    for (int r = from; r < to; ++r)
      db_->execute("INSERT INTO RRDetails (Instrument, Operator, OName, Trial, Value1, Value2, Value3, Value4, "
                   "Value5, Value6, Value7, Value8, Value9, Value10) "
                   "VALUES ('P1I', ?, ?, ?, ?, '', '', '', '', '', '', '', '', '')",
                   {r / 5, QStringLiteral("N%1").arg(r), r % 5, QStringLiteral("v%1").arg(r)});
  };
  addRows(0, 9);
  EXPECT_THROW(studies.load("P1I", s), StoreError);
  EXPECT_EQ(s.header.date, "");  // a null date is an empty box
  EXPECT_EQ(s.data[1].Name, "N5");
  EXPECT_EQ(s.data[1].Values[3][0], "v8");
  EXPECT_EQ(s.data[1].Values[4][0], "");

  addRows(9, 15);
  EXPECT_TRUE(studies.load("P1I", s));
  EXPECT_EQ(s.data[2].Values[4][0], "v14");
  // A count that the choice lists do not offer ends the load.
  db_->execute("UPDATE RRList SET Operators = 4");
  EXPECT_THROW(studies.load("P1I", s), StoreError);
}

TEST_F(StudyStorage, DuplicateHeaderRowsAreCountedAndTheFirstIsUsed) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  Study s = sample();
  studies.save("D1G", s.header, s.data);
  db_->execute("INSERT INTO RRList (Instrument, Trials, Operators, Sig, RRDate) VALUES ('D1G', 3, 3, '7', '')");
  Study back;
  ASSERT_TRUE(studies.load("D1G", back));
  EXPECT_EQ(back.headerRows, 2);
  EXPECT_EQ(back.header.sig, "0.25");
}

// A User's instrument "[X]-I12" beside an Administrator's "[x]-I12", whose
// study is stored: the User's window reads no study of its own (a blank
// one), and its Save and the replacement leave the Administrator's study as
// stored, row for row. Where no twin stands beside it, a study stored under
// another letter case of the number stays the item's.
TEST_F(StudyStorage, AUsersStudyBesideAnAdministratorsOfTheOtherCaseKeepsEachStudyApart) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  for (const char* kind : {"I", "G"}) {
    SCOPED_TRACE(kind);
    const bool gauge = QLatin1String(kind) == QLatin1String("G");
    const QString table = gauge ? "FixedGauges" : "Instruments", field = gauge ? "FixedGaugeNum" : "InstrumentNum";
    const QString admin = QStringLiteral("[x]-%1").arg(gauge ? "G12" : "I12"), user = QString(admin).replace("[x]", "[X]");
    db_->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?), (?)").arg(table, field), {admin, user});
    Study theirs = sample();
    studies.save(admin + kind, theirs.header, theirs.data);
    const StudyRows stored = studies.storedRows(admin + kind);
    ASSERT_EQ(stored.size(), 16u);

    EXPECT_TRUE(studies.storedRows(user + kind).empty());
    Study mine;
    mine.header = {"2", "3", "0.5", "14/12/2026"};
    openStudy(studies, user + kind, mine);
    EXPECT_NE(mine.data[0].Name, "Op0");  // not the Administrator's operators
    mine.data[0].Name = "ANNA";
    studies.save(user + kind, mine.header, mine.data, {}, &mine.asRead);
    EXPECT_EQ(studies.storedRows(admin + kind), stored);
    Study back;
    ASSERT_TRUE(studies.load(user + kind, back));
    EXPECT_EQ(back.data[0].Name, "ANNA");
    ASSERT_TRUE(studies.load(admin + kind, back));
    EXPECT_EQ(back.data[0].Name, "Op0");

    // The Administrator's item gone, with no twin beside it the study under
    // the other case is the User's item's.
    db_->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ? COLLATE BINARY").arg(table, field), {admin});
    db_->execute("DELETE FROM RRList WHERE Instrument = ? COLLATE BINARY", {user + kind});
    db_->execute("DELETE FROM RRDetails WHERE Instrument = ? COLLATE BINARY", {user + kind});
    EXPECT_EQ(studies.storedRows(user + kind), stored);
    db_->execute(QStringLiteral("DELETE FROM %1").arg(table));
  }
}

// Studies X1G and x1G, each of its own gauge; the gauge X1 renamed or
// deleted (at another station) while x1's study is open. The load, the check
// and the save of x1's study touch x1G's rows only: nothing is refused as
// changed, X1G's rows stay as stored, row for row. The other case counts
// only where no row of the exact key is stored.
TEST_F(StudyStorage, AStudyOfTheExactKeyIsTheItemsWhateverItsTwinBecomes) {
  StudyStore studies(*db_);
  studies.createMissingTables();
  for (const bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "X1 renamed" : "X1 deleted");
    for (const char* table : {"FixedGauges", "RRList", "RRDetails"}) db_->execute(QStringLiteral("DELETE FROM %1").arg(table));
    db_->execute("INSERT INTO FixedGauges (FixedGaugeNum) VALUES ('X1'), ('x1')");
    Study upper = sample(), lower = sample();
    lower.data[0].Name = "lower";
    studies.save("X1G", upper.header, upper.data);
    studies.save("x1G", lower.header, lower.data);
    const StudyRows upperRows = studies.storedRows("X1G"), lowerRows = studies.storedRows("x1G");
    ASSERT_EQ(upperRows.size(), 16u);
    ASSERT_EQ(lowerRows.size(), 16u);

    Study open;
    ASSERT_TRUE(studies.load("x1G", open));
    EXPECT_EQ(open.headerRows, 1);
    EXPECT_EQ(open.data[0].Name, "lower");
    if (renamed) db_->execute("UPDATE FixedGauges SET FixedGaugeNum = 'X9' WHERE FixedGaugeNum = 'X1' COLLATE BINARY");
    else db_->execute("DELETE FROM FixedGauges WHERE FixedGaugeNum = 'X1' COLLATE BINARY");
    EXPECT_EQ(studies.storedRows("x1G"), lowerRows);
    Study again;
    ASSERT_TRUE(studies.load("x1G", again));
    EXPECT_EQ(again.headerRows, 1);
    EXPECT_EQ(again.data[0].Name, "lower");
    open.data[0].Name = "saved";
    EXPECT_NO_THROW(studies.save("x1G", open.header, open.data, {}, &open.asRead));
    EXPECT_EQ(studies.storedRows("X1G"), upperRows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails WHERE Instrument = 'x1G' COLLATE BINARY AND OName = 'saved'"), 5);  // operator 1's five trials
    EXPECT_EQ(count("SELECT COUNT(*) FROM RRDetails"), 30);

    // x1's rows gone, X1G's study (the twin gone) is the item's by the
    // case-blind look-up.
    db_->execute("DELETE FROM RRList WHERE Instrument = 'x1G' COLLATE BINARY");
    db_->execute("DELETE FROM RRDetails WHERE Instrument = 'x1G' COLLATE BINARY");
    EXPECT_EQ(studies.storedRows("x1G"), upperRows);
  }
}
