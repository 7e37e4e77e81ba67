// The item rules: due dates and their keys, dates and frequencies as stored,
// and the kind a heading names.
#include "app/core/items.h"
#include "app/core/clock.h"
#include "app/store/database.h"

#include <gtest/gtest.h>

using namespace vel;
using namespace vel::lists;

namespace {

RawField raw(const char* t) { return RawField{false, false, 0, t}; }
RawField rawNumber(double v) { return RawField{false, true, v, {}}; }
const RawField rawNull{};

QDate d(const char* text) { return *readDate(QString::fromLatin1(text)); }

}  // namespace

TEST(ItemListsDates, DueDatesKeepTheDayOrTakeTheLastDayOfAShorterMonth) {
  struct Case {
    const char* last;
    double months;
    const char* due;
  } cases[] = {
      {"31/01/2024", 1, "29/02/2024"},  {"31/01/2024", 13, "28/02/2025"}, {"31/01/2023", 1, "28/02/2023"},
      {"30/11/2024", 3, "28/02/2025"},  {"15/03/2024", 0, "15/03/2024"},  {"31/03/2024", -1, "29/02/2024"},
      {"31/12/2024", 12, "31/12/2025"}, {"10/01/2024", 2.5, "10/03/2024"}, {"10/01/2024", 3.5, "10/05/2024"},
  };
  for (const Case& c : cases) {
    const auto due = dueDate(d(c.last), c.months);
    ASSERT_TRUE(due.has_value()) << c.last;
    EXPECT_EQ(due->toString("dd/MM/yyyy"), QString::fromLatin1(c.due)) << c.last << " + " << c.months;
  }
  CellError e{};
  EXPECT_FALSE(dueDate(d("01/01/2024"), 12 * 8000, &e).has_value());
  EXPECT_EQ(e.number, kErrInvalidArgument);
}

TEST(ItemListsDates, KeysCountDaysBeforeTheFirstOfJanuary1990) {
  EXPECT_EQ(sortKey(d("01/01/2024")), "-12418");
  EXPECT_EQ(sortKey(d("01/03/2025")), "-12843");
  EXPECT_EQ(sortKey(d("10/05/2017")), "-9991");
  EXPECT_EQ(sortKey(d("01/01/1990")), "0");
  EXPECT_EQ(sortKey(d("31/12/1989")), "1");
  EXPECT_EQ(sortKeyOfCell("01/01/2024"), QString("-12418"));
  EXPECT_FALSE(sortKeyOfCell("").has_value());
}

TEST(ItemListsDates, OnlyRealDatesAreRead) {
  EXPECT_EQ(readDate(QString("15/03/2024")), QDate(2024, 3, 15));
  EXPECT_EQ(readDateUtf8("15/03/2024"), QDate(2024, 3, 15));
  EXPECT_EQ(readDate(QString(" 5/3/2024 ")), QDate(2024, 3, 5));
  EXPECT_EQ(readDateUtf8(" 5/3/2024 "), QDate(2024, 3, 5));
  for (const char* bad : {" ", "", "00/00/0000", "31/02/2024", "2024-03-15", "15/13/2024", "ab/cd/efgh", "01/01/0050"}) {
    EXPECT_FALSE(readDate(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_FALSE(readDateUtf8(bad).has_value()) << bad;
  }
}

TEST(ItemListsDates, FrequencyIsANumberForMastersAndGaugesAndALeadingNumberForInstruments) {
  EXPECT_EQ(frequencyMonths(kMasters, raw("12")), 12.0);
  EXPECT_EQ(frequencyMonths(kMasters, raw(" 6 ")), 6.0);
  EXPECT_EQ(frequencyMonths(kMasters, raw("1.5")), 1.5);
  EXPECT_EQ(frequencyMonths(kGauges, rawNumber(24)), 24.0);
  EXPECT_EQ(frequencyMonths(kGauges, raw("0")), 0.0);
  EXPECT_EQ(frequencyMonths(kInstruments, raw("12 months")), 12.0);
  EXPECT_EQ(frequencyMonths(kInstruments, raw("0")), 0.0);
  // Blank, Null or no number: no frequency, so no due date (and no error).
  for (Kind kind : {kMasters, kGauges, kInstruments}) {
    for (const char* none : {"", " ", "abc", "-"})
      EXPECT_EQ(frequencyMonths(kind, raw(none)), std::nullopt) << kind << " '" << none << "'";
    EXPECT_EQ(frequencyMonths(kind, rawNull), std::nullopt) << kind;
  }
  EXPECT_EQ(frequencyMonths(kMasters, raw("12 months")), std::nullopt);
}

// What Save and the old-data import refuse: a frequency or a last date that
// the lists would report in boxes at every load. A blank frequency, or one
// that is no number, gives no due date and is no fault.
TEST(ItemListsDates, AFrequencyOrDateThatGiveNoDueDateAreFaults) {
  const vel::clock::Fixed today(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
  const struct {
    Kind kind;
    const char* frequency;
    const char* last;
    DueFault fault;
  } cases[] = {
      {kMasters, "12", "31/12/2025", DueFault::None},
      {kMasters, "", "31/12/9999", DueFault::None},
      {kMasters, "abc", "31/12/9999", DueFault::None},
      {kMasters, "1e999", "", DueFault::Frequency},
      {kMasters, "99999", "31/12/2025", DueFault::Frequency},
      {kMasters, "-1e999", "31/12/2025", DueFault::Frequency},
      {kMasters, "12", "31/12/9999", DueFault::LastDate},
      {kMasters, "12", "01/01/0030", DueFault::LastDate},
      {kMasters, "12", "31/12/9998", DueFault::None},
      {kMasters, "12", "not a date", DueFault::None},
      {kInstruments, "1e999", "", DueFault::Frequency},
      {kInstruments, "12 months", "31/12/2025", DueFault::None},
      {kInstruments, "99999 months", "", DueFault::Frequency},
      {kGauges, "999999999", "31/12/2025", DueFault::Frequency},
      {kGauges, "1200", "31/12/2025", DueFault::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dueFault(c.kind, QString::fromLatin1(c.frequency), QString::fromLatin1(c.last)), c.fault)
        << c.kind << " " << c.frequency << " " << c.last;
}

TEST(ItemListsHeadings, TheKindIsTheTextBeforeTheFirstDash) {
  EXPECT_EQ(kindFromListHeading(" List of Masters - 12"), kMasters);
  EXPECT_EQ(kindFromListHeading(" List of Gauges - 0"), kGauges);
  EXPECT_EQ(kindFromListHeading("List of Instruments-3"), kInstruments);
  EXPECT_EQ(kindFromListHeading(" List of Masters"), kNoKind);
  EXPECT_EQ(kindFromListHeading(" Loading ..."), kNoKind);
  EXPECT_EQ(kindFromListHeading(" List of masters - 1"), kNoKind);
  EXPECT_EQ(kindFromReportHeading(" Report on Gauges - 4"), kGauges);
  EXPECT_EQ(kindFromReportHeading(" List of Gauges - 4"), kNoKind);
  EXPECT_EQ(listHeading(kInstruments, 0), " List of Instruments - 0");
  EXPECT_EQ(reportHeading(kMasters, 1234), " Report on Masters - 1234");
}


// The rows an item owns (ownRowsSql()): rows under its number in any letter
// case, except where an item of the number in other case stands beside it;
// then only the rows of the exact number. Each case fails with either half
// of the condition taken out.
TEST(ItemListsOwnRows, RowsOfTheNumberInAnyCaseUnlessATwinStandsBeside) {
  store::DatabasePtr db = store::Database::create(":memory:");
  db->execute("CREATE TABLE Items (Num TEXT COLLATE NOCASE)");
  db->execute("CREATE TABLE Rows (Num TEXT COLLATE NOCASE)");
  db->execute("INSERT INTO Rows VALUES ('G12'), ('g12'), ('G13'), ('Z-12'), ('z-12'), ('A')");
  const QString own = ownRowsSql("Rows.Num", "?1", "?1", "Items", "Num");
  auto owned = [&](const QString& number) {
    QStringList out;
    store::Statement st(*db, QStringLiteral("SELECT Num FROM Rows WHERE %1 ORDER BY rowid").arg(own), {number});
    while (st.step()) out << st.text(0);
    return out;
  };
  db->execute("INSERT INTO Items VALUES ('G12'), ('Z-12'), ('a')");
  EXPECT_EQ(owned("G12"), QStringList({"G12", "g12"}));
  EXPECT_EQ(owned("Z-12"), QStringList({"Z-12", "z-12"}));
  EXPECT_EQ(owned("a"), QStringList({"A"}));
  db->execute("INSERT INTO Items VALUES ('g12'), ('z-12')");
  EXPECT_EQ(owned("G12"), QStringList({"G12"}));
  EXPECT_EQ(owned("g12"), QStringList({"g12"}));
  EXPECT_EQ(owned("z-12"), QStringList({"z-12"}));
  EXPECT_EQ(owned("G13"), QStringList({"G13"}));  // no item: the number's rows
}
