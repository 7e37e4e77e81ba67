// The item lists without the window: due dates and their keys, the cells and
// their errors, the kind rule, the sorts and the search.
#include "app/main/itemlists.h"

#include <gtest/gtest.h>

using namespace vel::lists;

namespace {

// Checks the item list rules through their public functions, mostly with tables of cases: due
// dates and keys, date reading, frequencies, the cells and errors RowBuilder writes for each kind,
// heading kinds, both sorts and the prefix search. The helpers build non-null RawFields over
// string literals, whose storage outlives every build, while null and rawNull are default
// RawFields and so Null. d dereferences readDate, so it is given only real date texts.
RawField text(const char* t) { return RawField{false, false, 0, t}; }
const RawField null{};
RawField raw(const char* t) { return RawField{false, false, 0, t}; }
// A stored number with no text, the way a numeric column reaches frequencyMonths.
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
  // 12 * 8000 months is within the count bound but lands in year 10024, past 9999, so the call
  // fails with Invalid procedure call.
  CellError e{};
  EXPECT_FALSE(dueDate(d("01/01/2024"), 12 * 8000, &e).has_value());
  EXPECT_EQ(e.number, kErrInvalidArgument);
}

// Each day after the base lowers the key by one: 01/03/2025 is 425 days after 01/01/2024, so
// -12418 - 425 gives -12843.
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
  // The bad texts are blank, empty, a zero date, an impossible day, ISO order, month 13, letters
  // and a year under 100. The UTF-8 reader must refuse each of them too.
  for (const char* bad : {" ", "", "00/00/0000", "31/02/2024", "2024-03-15", "15/13/2024", "ab/cd/efgh", "01/01/0050"}) {
    EXPECT_FALSE(readDate(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_FALSE(readDateUtf8(bad).has_value()) << bad;
  }
}

TEST(ItemListsDates, FrequencyIsANumberForMastersAndGaugesAndALeadingNumberForInstruments) {
  // e is reused, so each error check follows directly after the failing call it belongs to.
  CellError e{};
  EXPECT_EQ(frequencyMonths(kMasters, raw("12"), &e), 12.0);
  EXPECT_EQ(frequencyMonths(kMasters, raw(" 6 "), &e), 6.0);
  EXPECT_EQ(frequencyMonths(kMasters, raw("1.5"), &e), 1.5);
  EXPECT_FALSE(frequencyMonths(kMasters, raw(" "), &e).has_value());
  EXPECT_EQ(e.number, kErrTypeMismatch);
  EXPECT_FALSE(frequencyMonths(kMasters, raw("12 months"), &e).has_value());
  EXPECT_FALSE(frequencyMonths(kGauges, rawNull, &e).has_value());
  EXPECT_EQ(e.number, kErrInvalidNull);
  EXPECT_EQ(frequencyMonths(kGauges, rawNumber(24), &e), 24.0);
  // The same texts that fail for masters give a leading number for instruments: " " gives 0 and
  // "12 months" gives 12.
  EXPECT_EQ(frequencyMonths(kInstruments, raw(" "), &e), 0.0);
  EXPECT_EQ(frequencyMonths(kInstruments, raw("12 months"), &e), 12.0);
  EXPECT_FALSE(frequencyMonths(kInstruments, rawNull, &e).has_value());
}

// Expected list rows for masters have the due date at 3 and the key at 5, with 4 empty. Example:
// 31/01/2024 + 1 month is 29/02/2024, 59 days after 01/01/2024, so the key is -12418 - 59 =
// -12477. A failed due date adds two errors per grid that shows one; instruments show it only in
// the report, so a Null frequency gives just two.
TEST(ItemListsCells, EachKindFillsItsColumnsAndReportsFailedCells) {
  struct Case {
    const char* name;
    Kind kind;
    ItemFields fields;
    QStringList list, report;
    QList<int> errors;
  } cases[] = {
      {"master", kMasters,
       {text("M-1"), text("Ring"), text("Std A"), text("C-9"), raw("31/01/2024"), raw("1")},
       {"M-1", "Ring", "C-9", "29/02/2024", "", "-12477"},
       {"M-1", "Ring", "Std A", "C-9", "29/02/2024", "-12477"},
       {}},
      {"master without procedure", kMasters,
       {text("M-2"), text("Ring"), text("Std"), null, raw("01/01/2024"), raw("0")},
       {"M-2", "Ring", "", "01/01/2024", "", "-12418"},
       {"M-2", "Ring", "Std", "", "01/01/2024", "-12418"},
       {}},
      {"master without calibration item", kMasters,
       {text("M-3"), null, text("Std"), text("C"), raw("01/01/2024"), raw("0")},
       {"M-3", "", "C", "01/01/2024", "", "-12418"},
       {"M-3", "", "Std", "C", "01/01/2024", "-12418"},
       {kErrInvalidNull, kErrInvalidNull}},
      {"master with a blank last test", kMasters,
       {text("M-4"), text("Ring"), text("Std"), text("C"), raw(" "), raw("12")},
       {"M-4", "Ring", "C", "", "", ""},
       {"M-4", "Ring", "Std", "C", "", ""},
       {kErrTypeMismatch, kErrTypeMismatch, kErrTypeMismatch, kErrTypeMismatch}},
      {"gauge with a Null frequency", kGauges,
       {text("G-1"), text("Plug"), text("Std"), text("10.000"), raw("01/01/2024"), rawNull},
       {"G-1", "Plug", "10.000", "", "", ""},
       {"G-1", "Plug", "Std", "10.000", "", ""},
       {kErrInvalidNull, kErrTypeMismatch, kErrInvalidNull, kErrTypeMismatch}},
      {"instrument with a blank frequency", kInstruments,
       {text("I-1"), text("Caliper"), text("Ann"), null, raw("15/03/2024"), raw(" ")},
       {"I-1", "Caliper", "Ann", "", "", ""},
       {"I-1", "Caliper", "Ann", "", "15/03/2024", "-12492"},
       {}},
      {"instrument with a Null frequency", kInstruments,
       {text("I-2"), text("Caliper"), text("Ann"), text("QA"), raw("15/03/2024"), rawNull},
       {"I-2", "Caliper", "Ann", "QA", "", ""},
       {"I-2", "Caliper", "Ann", "QA", "", ""},
       {kErrInvalidNull, kErrTypeMismatch}},
  };
  // A fresh pool and builder for each case keep the texts and errors of one case out of the next.
  for (const Case& c : cases) {
    vel::CellTexts texts;
    TextIds list, report;
    std::vector<CellError> errors;
    RowBuilder(c.kind, texts).build(c.fields, list, report, errors);
    auto strings = [&texts](const TextIds& ids) {
      QStringList out;
      for (TextId id : ids) out << texts.text(id);
      return out;
    };
    EXPECT_EQ(strings(list), c.list) << c.name;
    EXPECT_EQ(strings(report), c.report) << c.name;
    QList<int> numbers;
    for (const CellError& e : errors) numbers << e.number;
    EXPECT_EQ(numbers, c.errors) << c.name;
  }
}

// One builder for many items: a date and frequency seen before give the same
// texts, another frequency another date, and failures are reported each time.
TEST(ItemListsCells, RepeatedDatesAndFrequenciesGiveTheirOwnDueDates) {
  // One builder serves all eight items, so repeated last dates and frequencies go through its
  // cached texts.
  vel::CellTexts texts;
  RowBuilder builder(kMasters, texts);
  TextIds list, report;
  std::vector<CellError> errors;
  // The three failing items (two Null frequencies and the short date text) each add two errors per
  // grid, giving 12 in all. " 1" must still give the same date as "1".
  const struct {
    RawField last, freq;
  } items[] = {
      {raw("31/01/2024"), raw("1")},  {raw("31/01/2024"), raw("1")}, {raw("31/01/2024"), raw("13")},
      {raw("31/01/2024"), rawNull},   {raw("31/01/2024"), raw("1")}, {raw("31/01/2024"), rawNull},
      {raw("31/01/202"), raw("41")},  {raw("31/01/2024"), raw(" 1")},
  };
  for (const auto& it : items) builder.build({text("M"), text("I"), text("R"), text("P"), it.last, it.freq}, list, report, errors);
  QStringList due;
  // Column 3 is the masters' list due date.
  for (size_t r = 0; r < list.size() / kGridCols; ++r) due << texts.text(list[r * kGridCols + 3]);
  EXPECT_EQ(due, QStringList({"29/02/2024", "29/02/2024", "28/02/2025", "", "29/02/2024", "", "", "29/02/2024"}));
  EXPECT_EQ(errors.size(), 12u);
}

// The kind text must match exactly: wrong case, a missing dash, or a list heading read as a report
// heading all give kNoKind.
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

// Rows are added as six list cells then six report cells, matching the flat kGridCols layout that
// listText and reportText index.
TEST(ItemListsSort, LoadOrdersByNumberIgnoringCaseThenByTheFollowingColumns) {
  LoadedKind l;
  auto add = [&l](QStringList list, QStringList report) {
    for (const QString& t : list) l.list.push_back(l.texts->add(t));
    for (const QString& t : report) l.report.push_back(l.texts->add(t));
  };
  add({"b2", "z", "", "", "", ""}, {"b2", "a", "", "", "", ""});
  add({"A10", "y", "", "", "", ""}, {"A10", "b", "", "", "", ""});
  add({"B2", "x", "", "", "", ""}, {"B2", "c", "", "", "", ""});
  add({"a1", "w", "", "", "", ""}, {"a1", "d", "", "", "", ""});
  sortLoaded(l);
  QStringList list, report;
  for (int r = 0; r < l.rows(); ++r) list << l.listText(r, 0) + l.listText(r, 1);
  for (int r = 0; r < l.rows(); ++r) report << l.reportText(r, 0) + l.reportText(r, 1);
  EXPECT_EQ(list, QStringList({"a1w", "A10y", "B2x", "b2z"}));
  EXPECT_EQ(report, QStringList({"a1d", "A10b", "b2a", "B2c"}));
}

// Each row carries its due date at 3 and the key derived from it at 5; the row without a date has
// no key.
TEST(ItemListsSort, HeadingSortIgnoresCaseAndOrdersDueDatesByTime) {
  Rows rows;
  auto add = [&rows](const QString& number, const QString& dept, const QString& due) {
    rows.append(Row{number, dept, "", due, "", due.isEmpty() ? QString() : sortKey(d(due.toLatin1().constData()))});
  };
  add("1", "qa", "01/01/2024");
  add("2", "", "");
  add("3", "QA", "01/03/2025");
  add("4", "Lab", "10/05/2017");
  add("5", "lab", "01/01/2024");
  Rows byKey = rows;
  // Row 2 has no key and comes first. Then come 2017, the two 2024 rows in load order (1 before
  // 5), and 2025.
  sortByColumn(byKey, kKeyCol);
  QStringList numbers;
  for (const Row& r : byKey) numbers << r[0];
  EXPECT_EQ(numbers, QStringList({"2", "4", "1", "5", "3"}));

  Rows byDept = rows;
  // The empty department sorts first, then "Lab"/"lab" and "qa"/"QA", each tied pair keeping its
  // load order.
  sortByColumn(byDept, 1);
  numbers.clear();
  for (const Row& r : byDept) numbers << r[0];
  EXPECT_EQ(numbers, QStringList({"2", "4", "5", "1", "3"}));

  // kNoKind has no due column, so its click stays on column 3.
  EXPECT_EQ(listSortColumn(kMasters, 3), kKeyCol);
  EXPECT_EQ(listSortColumn(kGauges, 3), kKeyCol);
  EXPECT_EQ(listSortColumn(kInstruments, 3), 3);
  EXPECT_EQ(listSortColumn(kNoKind, 3), 3);
  EXPECT_EQ(reportSortColumn(4), kKeyCol);
  EXPECT_EQ(reportSortColumn(1), 1);
}

// "ab12 " is longer than every cell, so each one is skipped. The empty search matches row 0, but
// finds nothing in an empty list.
TEST(ItemListsSearch, FirstNumberBeginningWithTheTextIgnoringCase) {
  const QStringList numbers = {"AB-7", "ab12", "C1"};
  EXPECT_EQ(findPrefix(numbers, "a"), 0);
  EXPECT_EQ(findPrefix(numbers, "ab1"), 1);
  EXPECT_EQ(findPrefix(numbers, "AB-"), 0);
  EXPECT_EQ(findPrefix(numbers, "c"), 2);
  EXPECT_EQ(findPrefix(numbers, "x"), -1);
  EXPECT_EQ(findPrefix(numbers, "ab12 "), -1);
  EXPECT_EQ(findPrefix(numbers, ""), 0);
  EXPECT_EQ(findPrefix({}, ""), -1);
}
