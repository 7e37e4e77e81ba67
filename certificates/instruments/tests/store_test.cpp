/*
 * Tests page storage for the instrument window. PageStore saves, loads, counts and finds the last
 * of the reading rows in InstrumentSave, keyed by instrument number and page. InstrumentSession
 * puts it behind the window's rules for editing, adding, viewing only and cancelling. Each test
 * works on the customer database that InstrumentDb opens. It builds grids with the dated helper,
 * writes through a PageStore or a session, and then checks the stored rows with rows() or with
 * direct SQL. Sessions that edit call openRow before they load or save.
 */
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "certificates/instruments/instrument_session.h"
#include "certificates/instruments/page_store.h"
#include "certificates/instruments/tests/instrument_db.h"
#include "tests/support/customer_db.h"

#include <limits>

namespace {

using namespace vel;
using namespace vel::inst;

// Fixture that adds two helpers: one to insert bare instrument rows and one to build grids filled
// only on chosen rows.
class PageStorage : public insttest::InstrumentDb {
 protected:
  // Inserts an instrument with type 'T' and a blank date and returns its rowid. The same number
  // may be added twice, as CancelMemoGoesToTheOpenedRowOnly does.
  qint64 addInstrument(const QString& number) {
    db->execute(QStringLiteral("INSERT INTO Instruments (InstrumentType, InstrumentNum, InstDate) VALUES ('T', ?, ' ')"),
                {number});
    // last_insert_rowid() is read on the same connection, so it names the insert just made.
    return db->scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
  }
  // Each listed grid row r gets day r of March 2024 as its date and the reading in its first
  // reading cell; every other cell stays empty.
  static PageGrid dated(std::initializer_list<int> rowsWithDates, const QString& reading = QStringLiteral("1.5")) {
    PageGrid g;
    for (int r : rowsWithDates) {
      // Pads the day to two digits: r = 1 gives "01/03/2024" and r = 30 gives "30/03/2024".
      g.at(r, cDate) = QStringLiteral("%1/03/2024").arg(r, 2, 10, QLatin1Char('0'));
      g.at(r, cOne) = reading;
    }
    return g;
  }
};

TEST_F(PageStorage, SaveReplacesThePageAndLoadsItBack) {
  PageStore pages(*db);
  PageGrid g = dated({1, 2, 30});
  // "12/34" is no date, so row 2 is not stored and page 2 keeps only rows 1 and 30.
  g.at(2, cDate) = QStringLiteral("12/34");  // no date: left out
  // A blank mean is stored as 0 and comes back as "0.0000".
  g.at(30, cMean) = QStringLiteral("  ");    // blank: 0
  pages.save(QStringLiteral("A1"), 2, QStringLiteral(" Morning "), g);
  // An empty page name is stored as NULL, which the next check reads.
  pages.save(QStringLiteral("A1"), 3, QString(), dated({5}));
  EXPECT_EQ(rows(QStringLiteral("A1"), 2), 2);
  EXPECT_TRUE(db->scalar(QStringLiteral("SELECT PageName FROM InstrumentSave WHERE Page=3")).isNull());

  // The stored page name " Morning " comes back trimmed. Readings come back with four decimals:
  // 1.5 shows as "1.5000", and the unfilled second reading shows as "0.0000".
  const StoredPage p = pages.load(QStringLiteral("a1"), 2);  // letter case ignored, as the store does
  EXPECT_EQ(p.pageName, QStringLiteral("Morning"));
  EXPECT_EQ(p.grid.at(1, cDate), QStringLiteral("01/03/2024"));
  EXPECT_EQ(p.grid.at(1, cOne), QStringLiteral("1.5000"));
  EXPECT_EQ(p.grid.at(1, cOne + 1), QStringLiteral("0.0000"));
  EXPECT_EQ(p.grid.at(30, cMean), QStringLiteral("0.0000"));
  EXPECT_TRUE(p.grid.at(2, cDate).isEmpty());
  EXPECT_TRUE(p.grid.at(1, cLabel).isEmpty());

  // Saving the page again with fewer rows leaves only those; other pages stay.
  pages.save(QStringLiteral("A1"), 2, QString(), dated({7}));
  // Saving page 2 with only row 7 replaced its two rows with one.
  EXPECT_EQ(rows(QStringLiteral("A1"), 2), 1);
  EXPECT_EQ(rows(QStringLiteral("A1"), 3), 1);
  EXPECT_EQ(pages.maxPage(QStringLiteral("A1")), 3);
  // Saving an empty grid removes page 3's rows, so maxPage drops to 2. A number with no rows gives
  // 0.
  pages.save(QStringLiteral("A1"), 3, QString(), PageGrid());
  EXPECT_EQ(pages.maxPage(QStringLiteral("A1")), 2);
  EXPECT_EQ(pages.maxPage(QStringLiteral("none")), 0);
}

// Values at the ends of the range: shown with their sign, or saying that
// they are no finite number; a page saved as it was shown keeps them.
TEST_F(PageStorage, ValuesAtTheEndsOfTheRangeShowAsTheyAreAndAreKept) {
  // SQLite reads 1e999 and -1e999 as infinities, which the assertion below confirms for Two.
  db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date, One, Two, Three, Four, "
                             "Five) VALUES ('A1', 1, 1, '01/01/2020', -1e308, 1e999, -1e999, 1.7976931348623157e308, "
                             "2.5)"));
  // Reads the five readings of the only row as doubles, so the values before and after a resave
  // can be compared exactly.
  const auto values = [&] {
    QList<double> out;
    auto rs = db->openQuery(QStringLiteral("SELECT One, Two, Three, Four, Five FROM InstrumentSave"));
    for (int c = 0; c < 5; ++c) out << rs->value(c).toDouble();
    return out;
  };
  const QList<double> before = values();
  ASSERT_EQ(before[1], std::numeric_limits<double>::infinity());
  PageStore pages(*db);
  const StoredPage p = pages.load(QStringLiteral("A1"), 1);
  // -1e308 is shown as full digits rather than with an exponent, so only the leading digits are
  // compared.
  EXPECT_TRUE(p.grid.at(1, cOne).startsWith(QStringLiteral("-10000000000000000109790636")));
  EXPECT_EQ(p.grid.at(1, cOne + 1), QStringLiteral("Infinity"));
  EXPECT_EQ(p.grid.at(1, cOne + 2), QStringLiteral("-Infinity"));
  EXPECT_TRUE(p.grid.at(1, cOne + 3).startsWith(QStringLiteral("17976931348623157081452742")));
  EXPECT_EQ(p.grid.at(1, cOne + 4), QStringLiteral("2.5000"));
  // Saving the grid exactly as loaded must give back the same doubles, including both infinities
  // and the largest finite value.
  pages.save(QStringLiteral("A1"), 1, QString(), p.grid);
  EXPECT_EQ(values(), before);
}

TEST_F(PageStorage, RowsOutsideOneToThirtyStayAndNeverShow) {
  // GridNum 31 and 0 lie outside the grid's rows 1 to kRows.
  db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date) VALUES ('A1', 1, 31, "
                             "'01/01/2020'), ('A1', 1, 0, '01/01/2020')"));
  PageStore pages(*db);
  // Saving an empty page 1 leaves both out-of-range rows stored (two rows remain), and loading
  // shows neither.
  pages.save(QStringLiteral("A1"), 1, QString(), PageGrid());
  EXPECT_EQ(rows(QStringLiteral("A1")), 2);
  const StoredPage p = pages.load(QStringLiteral("A1"), 1);
  for (int r = 1; r <= kRows; ++r) EXPECT_TRUE(p.grid.at(r, cDate).isEmpty());
}

// An older file holds two rows numbered 5 on one page. The window shows the
// later one whole and its saves write only that one: the row it never
// showed stays byte for byte, whatever is done to row 5.
TEST_F(PageStorage, ASecondRowOfOneNumberThatIsNotShownIsNeverWrittenOver) {
  // What is done to the shown row 5 after loading, one case per pass.
  enum class Then { Untouched, ReadingTyped, DateCleared, ReplacedElsewhere };
  for (const Then then : {Then::Untouched, Then::ReadingTyped, Then::DateCleared, Then::ReplacedElsewhere}) {
    SCOPED_TRACE(int(then));
    db->execute(QStringLiteral("DELETE FROM InstrumentSave"));
    const qint64 id = addInstrument(QStringLiteral("D5"));
    db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two) "
                               "VALUES ('D5', 1, 'Old', 5, '01/02/2020', 1.25, 2.5)"));
    // The earlier row is the one the window never shows. The next insert, the shown row, gets
    // rowid hidden + 1, which ReplacedElsewhere relies on.
    const qint64 hidden = db->scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
    db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two) "
                               "VALUES ('D5', 1, 'Old', 5, '03/04/2021', 7, NULL)"));
    // Quoting every column catches any change to the hidden row in value or in storage type, NULL
    // included.
    const QString rowSql = QStringLiteral(
        "SELECT quote(InstrumentNum)||quote(Page)||quote(PageName)||quote(GridNum)||quote(Date)||quote(One)||"
        "quote(Two)||quote(Three)||quote(Four)||quote(Five)||quote(Mean)||quote(Range) FROM InstrumentSave "
        "WHERE rowid=?");
    const QString hiddenBefore = db->scalar(rowSql, {hidden}).toString();

    // Sessions that open an existing row pass true as the second argument; the adding tests pass
    // false.
    InstrumentSession s(db, true, false, QStringLiteral("Administrator"));
    s.openRow(id, QStringLiteral("D5"));
    PageGrid g = s.loadPage(1).grid;
    EXPECT_EQ(g.at(5, cDate), QStringLiteral("03/04/2021"));
    EXPECT_EQ(g.at(5, cOne), QStringLiteral("7.0000"));
    // The shown row's NULL Two shows as empty. It is not filled from the earlier row's 2.5, so the
    // two rows are never mixed.
    EXPECT_EQ(g.at(5, cOne + 1), QString());  // not the earlier row's 2.5
    if (then == Then::ReadingTyped) g.at(5, cOne) = QStringLiteral("8");
    if (then == Then::DateCleared) g.at(5, cDate).clear();
    if (then == Then::ReplacedElsewhere) {
      // Another station stored a row alike and deleted the row shown.
      const qint64 shownId = hidden + 1;
      db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One) "
                                 "VALUES ('D5', 1, 'Old', 5, '03/04/2021', 7)"));
      db->execute(QStringLiteral("DELETE FROM InstrumentSave WHERE rowid=?"), {shownId});
      // The row the window showed is gone, so the save throws StoreError. The look-alike row does
      // not count as the shown row.
      EXPECT_THROW(s.savePage(QStringLiteral("D5"), 1, QStringLiteral("Old"), g), store::StoreError);
    } else {
      ASSERT_EQ(s.savePage(QStringLiteral("D5"), 1, QStringLiteral("Old"), g), InstrumentSession::Outcome::Done);
    }
    EXPECT_EQ(db->scalar(rowSql, {hidden}).toString(), hiddenBefore);
    // The row other than the hidden one: the edited row, or in ReplacedElsewhere the other
    // station's row with 7.
    const QVariant shownOne = db->scalar(QStringLiteral("SELECT One FROM InstrumentSave WHERE rowid<>?"), {hidden});
    // Clearing the date deletes the shown row and leaves only the hidden one.
    const int expectedRows = then == Then::DateCleared ? 1 : 2;
    EXPECT_EQ(rows(QStringLiteral("D5"), 1), expectedRows);
    if (then != Then::DateCleared) {
      EXPECT_EQ(shownOne.toDouble(), then == Then::ReadingTyped ? 8.0 : 7.0);
    }
    // Clears the instruments so that the next pass's addInstrument starts fresh; its reading rows
    // are cleared at the top of the loop.
    db->execute(QStringLiteral("DELETE FROM Instruments"));
  }
}

TEST_F(PageStorage, APageSaveIsOneTransaction) {
  PageStore pages(*db);
  pages.save(QStringLiteral("A1"), 1, QString(), dated({1, 2}));
  // The trigger aborts any insert of grid row 3, which makes the second save fail partway through.
  testdb::addOwnTrigger(*db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON InstrumentSave WHEN "
                                            "NEW.GridNum = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  EXPECT_THROW(pages.save(QStringLiteral("A1"), 1, QString(), dated({1, 3})), store::StoreError);
  // The page's deletes and inserts were rolled back together, so rows 1 and 2 of the first save
  // remain.
  EXPECT_EQ(rows(QStringLiteral("A1"), 1), 2);  // the old page is still whole
}

// Rows are compared first: row 30 on pages 1 and 4 beats row 12 on page 2. The tie goes to page 4,
// giving 09/09/2025. Once page 4 is emptied, row 30 on page 1 beats row 12 on page 2 even though
// page 2 is higher, giving 30/03/2024.
TEST_F(PageStorage, LastRowTakesTheHighestRowThenTheHighestPage) {
  PageStore pages(*db);
  EXPECT_FALSE(pages.lastRow(QStringLiteral("A1")).found);
  PageGrid p1 = dated({30});
  PageGrid p2 = dated({12});
  PageGrid p4 = dated({30});
  p4.at(30, cDate) = QStringLiteral("09/09/2025");
  pages.save(QStringLiteral("A1"), 4, QString(), p4);
  pages.save(QStringLiteral("A1"), 1, QString(), p1);
  pages.save(QStringLiteral("A1"), 2, QString(), p2);
  EXPECT_EQ(pages.lastRow(QStringLiteral("A1")).date.toString(), QStringLiteral("09/09/2025"));
  pages.save(QStringLiteral("A1"), 4, QString(), PageGrid());
  EXPECT_EQ(pages.lastRow(QStringLiteral("A1")).date.toString(), QStringLiteral("30/03/2024"));
}

TEST_F(PageStorage, RenumberingSaveKeepsEveryPage) {
  const qint64 id = addInstrument(QStringLiteral("[X]-12"));
  InstrumentSession s(db, true, false, QStringLiteral("Administrator"));
  s.openRow(id, QStringLiteral("[X]-12"));
  // Ten pages of two rows give 20 reading rows under the old number.
  for (int page = 1; page <= 10; ++page)
    ASSERT_EQ(s.savePage(QStringLiteral("[X]-12"), page, QString(), dated({1, 2})), InstrumentSession::Outcome::Done);
  Header h;
  h.number = QStringLiteral("[X]-12");
  h.type = QStringLiteral("Caliper");
  // The record is saved with the number "[X]-12", yet it is stored as "12", and all 20 rows follow
  // it.
  ASSERT_EQ(s.saveRecord(h.number, h, QString(), QStringLiteral("01/01/2024")), InstrumentSession::Outcome::Done);
  EXPECT_EQ(rows(QStringLiteral("[X]-12")), 0);
  EXPECT_EQ(rows(QStringLiteral("12")), 20);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentNum FROM Instruments WHERE rowid=?"), {id}).toString(),
            QStringLiteral("12"));
}

TEST_F(PageStorage, AddModeKeysPagesByTheNumberSaveWillStore) {
  addInstrument(QStringLiteral("OLD"));
  db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date) VALUES ('OLD', 1, 1, "
                             "'01/01/2020')"));
  InstrumentSession s(db, false, false, QStringLiteral("Administrator"));
  // An adding session starts with no pages, so rows of other instruments never show in it.
  EXPECT_EQ(s.totalPages(), 0);  // nothing of another instrument
  EXPECT_EQ(s.loadPage(1).grid.at(1, cDate), QString());
  // A number another instrument carries is refused; its rows stay untouched.
  EXPECT_EQ(s.savePage(QStringLiteral("old"), 1, QString(), PageGrid()), InstrumentSession::Outcome::Duplicate);
  EXPECT_EQ(rows(QStringLiteral("OLD")), 1);

  // With this third argument, a "User" session that adds is not view-only.
  s = InstrumentSession(db, false, true, QStringLiteral("User"));
  EXPECT_FALSE(s.viewOnly());
  ASSERT_EQ(s.savePage(QStringLiteral("7"), 1, QString(), dated({1})), InstrumentSession::Outcome::Done);
  ASSERT_EQ(s.savePage(QStringLiteral("8"), 2, QString(), dated({1})), InstrumentSession::Outcome::Done);
  // In adding mode, pages are stored under "[X]-" and the typed number. Storing page 2 under "8"
  // also moved page 1 from "[X]-7".
  EXPECT_EQ(rows(QStringLiteral("[X]-8")), 2);  // the first page went along
  EXPECT_EQ(s.totalPages(), 2);
  Header h;
  h.number = QStringLiteral("9");
  ASSERT_EQ(s.saveRecord(h.number, h, QString(), QStringLiteral("01/03/2024")), InstrumentSession::Outcome::Done);
  EXPECT_EQ(rows(QStringLiteral("[X]-9")), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments WHERE InstrumentNum='[X]-9'")).toInt(), 1);
}

// Two stations add I09 at once: the first to store a page claims the number;
// the other's page change and Save get Duplicate with nothing of either
// written over, and Cancel removes only the rows its own window stored.
TEST_F(PageStorage, ANewNumberIsClaimedByTheFirstStationToStoreUnderIt) {
  // A second connection to the same file stands for another station.
  const store::DatabasePtr other = store::Database::open(db->path());
  InstrumentSession a(db, false, false, QStringLiteral("Administrator"));
  InstrumentSession b(other, false, false, QStringLiteral("Administrator"));
  ASSERT_EQ(a.savePage(QStringLiteral("I09"), 1, QString(), dated({1, 2})), InstrumentSession::Outcome::Done);
  // A's rows already hold I09, and the number matches whatever the letter case.
  EXPECT_EQ(b.savePage(QStringLiteral("i09"), 1, QString(), dated({1}, QStringLiteral("9"))),
            InstrumentSession::Outcome::Duplicate);
  Header h;
  h.number = QStringLiteral("I09");
  h.type = QStringLiteral("Caliper");
  QString dateBox = QStringLiteral("01/03/2024");
  bool nullDate = false;
  // A full save of page and header is refused the same way, and no Instruments row is written.
  EXPECT_EQ(b.save(h.number, 1, QString(), dated({1}, QStringLiteral("9")), h, QString(), dateBox, nullDate),
            InstrumentSession::Outcome::Duplicate);
  EXPECT_EQ(rows(QStringLiteral("I09")), 2);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM InstrumentSave WHERE One = 9")).toInt(), 0);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments")).toInt(), 0);
  b.discardAddedPages();  // B stored nothing: its Cancel removes nothing
  EXPECT_EQ(rows(QStringLiteral("I09")), 2);

  // A row stored under A's number by another station since (an older
  // program): A's next page store is refused, and A's Cancel takes only A's rows.
  other->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date, One) VALUES "
                                "('I09', 3, 1, '05/03/2024', 7)"));
  // A row that is not A's now holds I09, so A's second page is refused, leaving three rows.
  EXPECT_EQ(a.savePage(QStringLiteral("I09"), 2, QString(), dated({1})), InstrumentSession::Outcome::Duplicate);
  EXPECT_EQ(rows(QStringLiteral("I09")), 3);
  a.discardAddedPages();
  // Only A's two rows go; the other station's row with One = 7 stays.
  EXPECT_EQ(rows(QStringLiteral("I09")), 1);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT One FROM InstrumentSave WHERE InstrumentNum='I09'")).toDouble(), 7.0);
}

// A window's own rows follow the number it types; a page change onto a
// number another window's rows hold is refused and moves nothing.
TEST_F(PageStorage, AddModeMovesOnlyItsOwnRowsToANewNumber) {
  InstrumentSession a(db, false, false, QStringLiteral("Administrator"));
  ASSERT_EQ(a.savePage(QStringLiteral("N1"), 1, QString(), dated({1, 2})), InstrumentSession::Outcome::Done);
  db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, Date) VALUES ('N3', 1, 1, "
                             "'01/01/2020')"));
  // N3 is held by rows this session did not store, so nothing moves and N1 keeps its two rows.
  EXPECT_EQ(a.savePage(QStringLiteral("N3"), 2, QString(), dated({1})), InstrumentSession::Outcome::Duplicate);
  EXPECT_EQ(rows(QStringLiteral("N1")), 2);
  EXPECT_EQ(rows(QStringLiteral("N3")), 1);
  // N1's two rows move to N2 and the new page adds one, making three.
  ASSERT_EQ(a.savePage(QStringLiteral("N2"), 2, QString(), dated({1})), InstrumentSession::Outcome::Done);
  EXPECT_EQ(rows(QStringLiteral("N1")), 0);
  EXPECT_EQ(rows(QStringLiteral("N2")), 3);
  Header h;
  h.number = QStringLiteral("N2");
  QString dateBox = QStringLiteral("01/03/2024");
  bool nullDate = false;
  // Page 2 is rewritten with one row again, so N2 still has three rows, and one record is written.
  EXPECT_EQ(a.save(h.number, 2, QString(), dated({1}), h, QString(), dateBox, nullDate), InstrumentSession::Outcome::Done);
  EXPECT_EQ(rows(QStringLiteral("N2")), 3);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments WHERE InstrumentNum='N2'")).toInt(), 1);
}

TEST_F(PageStorage, FailedRecordWriteKeepsPagesUnderTheirNumber) {
  const qint64 id = addInstrument(QStringLiteral("[X]-5"));
  InstrumentSession s(db, true, false, QStringLiteral("Administrator"));
  s.openRow(id, QStringLiteral("[X]-5"));
  s.savePage(QStringLiteral("[X]-5"), 1, QString(), dated({1}));
  // With the record row gone, saveRecord throws, and the pages are not moved to another number.
  db->execute(QStringLiteral("DELETE FROM Instruments"));  // the row went away beneath the window
  Header h;
  h.number = QStringLiteral("[X]-5");
  EXPECT_THROW(s.saveRecord(h.number, h, QString(), QStringLiteral("01/01/2024")), store::StoreError);
  EXPECT_EQ(rows(QStringLiteral("[X]-5")), 1);
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM Instruments")).toInt(), 0);
}

TEST_F(PageStorage, ViewOnlyWritesNothing) {
  const qint64 id = addInstrument(QStringLiteral("A1"));
  InstrumentSession s(db, true, false, QStringLiteral("User"));
  s.openRow(id, QStringLiteral("A1"));
  EXPECT_TRUE(s.viewOnly());
  // View-only refuses a page store, the memo and list-field writes, and leaves the database
  // untouched.
  EXPECT_EQ(s.savePage(QStringLiteral("A1"), 1, QString(), dated({1})), InstrumentSession::Outcome::ViewOnly);
  EXPECT_FALSE(s.keepMemo(QStringLiteral("memo")));
  EXPECT_FALSE(s.writeListField(fDep, QStringLiteral("Lab")));
  EXPECT_EQ(rows(QStringLiteral("A1")), 0);
  EXPECT_TRUE(db->scalar(QStringLiteral("SELECT InstrumentMemo FROM Instruments")).isNull());
}

TEST_F(PageStorage, CancelMemoGoesToTheOpenedRowOnly) {
  const qint64 first = addInstrument(QStringLiteral("A1"));
  const qint64 second = addInstrument(QStringLiteral("A1"));
  InstrumentSession s(db, true, false, QStringLiteral("Administrator"));
  s.openRow(second, QStringLiteral("A1"));
  // A memo of only spaces is not kept. The kept memo is trimmed and goes to the opened rowid only,
  // not to the other row with the same number.
  EXPECT_FALSE(s.keepMemo(QStringLiteral("   ")));
  EXPECT_TRUE(s.keepMemo(QStringLiteral(" new memo ")));
  EXPECT_TRUE(db->scalar(QStringLiteral("SELECT InstrumentMemo FROM Instruments WHERE rowid=?"), {first}).isNull());
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT InstrumentMemo FROM Instruments WHERE rowid=?"), {second}).toString(),
            QStringLiteral("new memo"));
}

TEST_F(PageStorage, IndexIsMadeWhenMissing) {
  db->execute(QStringLiteral("DROP INDEX ixInstrumentSavePage"));
  // Closing and reopening through OpenCustomerDatabase replaces state().dbData, so db is fetched
  // again below.
  db->close();
  OpenCustomerDatabase();  // an older file gains it on open
  db = vel::state().dbData;
  EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND "
                                      "name='ixInstrumentSavePage'"))
                .toInt(),
            1);
}

}  // namespace
