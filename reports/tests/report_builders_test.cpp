/*
 * Checks the report builders against a test customer database. reportSpec turns a kind and report
 * name into a type, a pick list, a field and a tool-tip prefix. readDue and readByValue turn
 * stored items into report bodies, pickListValues merges pick-list entries, and sortBody orders a
 * block of rows. Each body row has six columns: number, three kind-specific fields, due date and a
 * due-date key. The due-date tests pass a fixed today, so they never read the clock.
 */
#include "reports/report_builders.h"
#include "reports/report_dialogs.h"
#include "reports/tests/reports_fixture.h"

#include <QStringList>

using namespace vel::reports;
using namespace reportstest;
using vel::lists::Kind;

namespace {

// A fixed today for readDue; the items below are dated one, six or twelve months back from their
// due day relative to it.
const QDate kToday(2026, 12, 14);

// Collects one column of a body from top to bottom, so a whole report's order can be compared in
// one expectation; an empty body gives an empty list.
QStringList column(const ReportBody& body, int col) {
  QStringList out;
  for (int r = 0; r < body.rows(); ++r) out << body.text(r, col);
  return out;
}

// A name is matched whole, with its case as written, and only among the reports of the given kind:
// another kind's name or another case gives Unknown with empty select, field and tool tip.
TEST(ReportSpecs, NamesOfEachKind) {
  struct Case {
    Kind kind;
    const char* name;
    ReportType type;
    const char* selectWhat;
    const char* field;
    const char* toolTip;
  };
  // For instruments, the date-range report is the one named "Istruments to be Tested", and the
  // other spelling is Unknown. Each ByValue row names the pick list offered, the item field
  // matched and the tool-tip text that the picked value follows.
  const Case cases[] = {
      {vel::lists::kMasters, "All Masters", ReportType::All, "", "", ""},
      {vel::lists::kMasters, "Overdue Test Dates", ReportType::Overdue, "", "", ""},
      {vel::lists::kGauges, "Overdue Test Dates", ReportType::Overdue, "", "", ""},
      {vel::lists::kInstruments, "Overdue Test Dates", ReportType::Overdue, "", "", ""},
      {vel::lists::kMasters, "Masters to be Tested", ReportType::DateRange, "", "", ""},
      {vel::lists::kGauges, "Gauges to be Tested", ReportType::DateRange, "", "", ""},
      {vel::lists::kInstruments, "Istruments to be Tested", ReportType::DateRange, "", "", ""},
      {vel::lists::kInstruments, "Instruments to be Tested", ReportType::Unknown, "", "", ""},
      {vel::lists::kGauges, "Gauges by Department", ReportType::ByValue, "Dep", "Department", "Dep : "},
      {vel::lists::kGauges, "Gauges by Users", ReportType::ByValue, "User", "User", "User : "},
      {vel::lists::kInstruments, "Instruments by Type", ReportType::ByValue, "InstType", "InstrumentType", "Type : "},
      {vel::lists::kInstruments, "Instruments by Department", ReportType::ByValue, "Dep", "Department", "Dep : "},
      {vel::lists::kInstruments, "Instruments by Users", ReportType::ByValue, "User", "User", "User : "},
      {vel::lists::kInstruments, "Instruments by Status", ReportType::ByValue, "Status", "Status", "Status : "},
      {vel::lists::kMasters, "Gauges by Department", ReportType::Unknown, "", "", ""},
      {vel::lists::kMasters, "all masters", ReportType::Unknown, "", "", ""},
  };
  // The name is streamed into each failure, so a mismatch names its case.
  for (const Case& c : cases) {
    const ReportSpec s = reportSpec(c.kind, c.name);
    EXPECT_EQ(s.type, c.type) << c.name;
    EXPECT_EQ(s.selectWhat, c.selectWhat) << c.name;
    EXPECT_EQ(s.field, c.field) << c.name;
    EXPECT_EQ(s.toolTip, c.toolTip) << c.name;
  }
}

class ReportRows : public CustomerDb {};

// Each kind: an item due yesterday, today and tomorrow, and one whose due
// date cannot be worked out.
TEST_F(ReportRows, OverdueIncludesTodayForEveryKind) {
  // The second argument is the frequency in months and the third the last date, and last date plus
  // frequency gives the due date: these three fall due the day after kToday, on it and the day
  // before.
  master("M-TOMORROW", "1", "15/11/2026");
  master("M-TODAY", "6", "14/06/2026");
  master("M-YESTERDAY", "12", "13/12/2025");
  master("M-NODATE", "12", QVariant());
  gauge("G-TOMORROW", 1, "15/11/2026");
  gauge("G-TODAY", 6, "14/06/2026");
  gauge("G-YESTERDAY", 12, "13/12/2025");
  gauge("G-BADDATE", 12, "00/00/0000");
  instrument("I-TOMORROW", "1", "15/11/2026");
  instrument("I-TODAY", "6", "14/06/2026");
  instrument("I-YESTERDAY", "12", "13/12/2025");
  instrument("I-NOFREQ", QVariant(), "01/01/2020");
  // The kinds index this table as 0, 1 and 2: masters, gauges, instruments.
  const char* prefix[3] = {"M-", "G-", "I-"};
  for (Kind kind : {vel::lists::kMasters, vel::lists::kGauges, vel::lists::kInstruments}) {
    const ReportBody body = readDue(db(), kind, std::nullopt, kToday);
    // Only items due on or before kToday are listed; the one due tomorrow and the one with no
    // date, a bad date or no frequency are left out.
    ASSERT_EQ(body.rows(), 2) << kind;
    EXPECT_EQ(column(body, 0), QStringList({QString(prefix[kind]) + "TODAY", QString(prefix[kind]) + "YESTERDAY"}));
    EXPECT_EQ(column(body, 4), QStringList({"14/12/2026", "13/12/2026"}));
    // The key is the due day's count from a fixed start, negated (the sort test below shows 0 and
    // -1 for two days in a row), so the item due a day earlier has the key one larger.
    EXPECT_EQ(column(body, 5), QStringList({"-13496", "-13495"}));
  }
  // The row's fields by kind: number, three fields, due date, key.
  const ReportBody masters = readDue(db(), vel::lists::kMasters, std::nullopt, kToday);
  EXPECT_EQ(masters.text(0, 1), "Gauge block");
  EXPECT_EQ(masters.text(0, 2), "ISO 3650");
  EXPECT_EQ(masters.text(0, 3), "C-1");
  const ReportBody gauges = readDue(db(), vel::lists::kGauges, std::nullopt, kToday);
  EXPECT_EQ(QStringList({gauges.text(0, 1), gauges.text(0, 2), gauges.text(0, 3)}),
            QStringList({"Plug", "ISO 1938", "10.000"}));
  const ReportBody instruments = readDue(db(), vel::lists::kInstruments, std::nullopt, kToday);
  EXPECT_EQ(QStringList({instruments.text(0, 1), instruments.text(0, 2), instruments.text(0, 3)}),
            QStringList({"Caliper", "Ann", "Press shop"}));
}

// A frequency that is blank (as the imports store it) or no number gives no
// due date: never overdue, never due in a range, an empty due date when
// listed. A last date typed with a two-digit year is a date like any other.
TEST_F(ReportRows, AnItemWithoutAFrequencyIsNeverDueAndATwoDigitYearIsRead) {
  // The frequency "abc" and the blank one give no due date; a last date with a two-digit year,
  // plus twelve months, gives the due date the four-digit form would.
  master("M-ABC", "abc", "01/01/2020");
  master("M-BLANK", "", "01/01/2020");
  master("M-SHORT", "12", "13/12/25");
  gauge("G-ABC", "abc", "01/01/2020");
  gauge("G-BLANK", "", "01/01/2020");
  gauge("G-SHORT", 12, "13/12/25");
  instrument("I-ABC", "abc", "01/01/2020");
  instrument("I-BLANK", "", "01/01/2020");
  instrument("I-SHORT", "12", "13/12/25");
  const char* prefix[3] = {"M-", "G-", "I-"};
  for (Kind kind : {vel::lists::kMasters, vel::lists::kGauges, vel::lists::kInstruments}) {
    const ReportBody overdue = readDue(db(), kind, std::nullopt, kToday);
    // Only the two-digit-year item is overdue, since the others have no due date to compare.
    EXPECT_EQ(column(overdue, 0), QStringList({QString(prefix[kind]) + "SHORT"})) << kind;
    EXPECT_EQ(column(overdue, 4), QStringList({"13/12/2026"})) << kind;
    // Even a range wide enough for any due date lists only the item that has one.
    EXPECT_EQ(column(readDue(db(), kind, QDate(1900, 1, 1), QDate(2100, 1, 1)), 0),
              QStringList({QString(prefix[kind]) + "SHORT"}))
        << kind;
  }
  // A picked-value report lists items with or without a due date; those without get empty due-date
  // and key cells.
  const ReportBody shop = readByValue(db(), vel::lists::kInstruments, "Department", "Press shop");
  EXPECT_EQ(column(shop, 0), QStringList({"I-ABC", "I-BLANK", "I-SHORT"}));
  EXPECT_EQ(column(shop, 4), QStringList({"", "", "13/12/2026"}));
  EXPECT_EQ(column(shop, 5), QStringList({"", "", "-13495"}));
}

TEST_F(ReportRows, DateRangeIsInclusiveAtBothEnds) {
  instrument("I-BEFORE", "1", "14/11/2026");   // due 14/12/2026
  instrument("I-FROM", "1", "15/11/2026");     // due 15/12/2026
  instrument("I-INSIDE", "3", "01/10/2026");   // due 01/01/2027
  instrument("I-TO", "12", "20/03/2026");      // due 20/03/2027
  instrument("I-AFTER", "12", "21/03/2026");   // due 21/03/2027
  auto numbers = [&](QDate from, QDate to) {
    return column(readDue(db(), vel::lists::kInstruments, from, to), 0);
  };
  EXPECT_EQ(numbers({2026, 12, 15}, {2027, 3, 20}), QStringList({"I-FROM", "I-INSIDE", "I-TO"}));
  EXPECT_EQ(numbers({2026, 12, 15}, {2026, 12, 15}), QStringList({"I-FROM"}));
  EXPECT_EQ(numbers({2027, 3, 20}, {2026, 12, 15}), QStringList());  // From after To lists nothing
}

// Matching ignores case but not blanks, and a value with an apostrophe is matched as plain text.
TEST_F(ReportRows, ByValueMatchesIgnoringCaseAndTakesAnyText) {
  instrument("I-2", "12", "01/01/2026", "FIT FOR USE", "Press shop");
  instrument("I-1", "12", QVariant(), "FIT FOR USE", "PRESS SHOP");
  instrument("I-3", "12", "01/01/2026", "FIT FOR USE", "O'Brien's lab");
  instrument("I-4", "12", "01/01/2026", "FIT FOR USE", " ");
  instrument("I-5", "12", "01/01/2026", "FIT FOR USE", QVariant());
  const ReportBody shop = readByValue(db(), vel::lists::kInstruments, "Department", "press shop");
  EXPECT_EQ(column(shop, 0), QStringList({"I-1", "I-2"}));  // ordered by number
  // Each row shows its department as stored, not as picked.
  EXPECT_EQ(column(shop, 3), QStringList({"PRESS SHOP", "Press shop"}));
  EXPECT_EQ(column(shop, 4), QStringList({"", "01/01/2027"}));  // no due date: empty cells
  // I-2's key belongs to its due date twelve months after its last date; I-1 has no last date, so
  // its key cell is empty like its date.
  EXPECT_EQ(column(shop, 5), QStringList({"", "-13514"}));
  EXPECT_EQ(column(readByValue(db(), vel::lists::kInstruments, "Department", "O'Brien's lab"), 0),
            QStringList({"I-3"}));
  // A pick dismissed without a value matches no stored item (a blank is
  // stored as one space).
  EXPECT_EQ(readByValue(db(), vel::lists::kInstruments, "Department", "").rows(), 0);
  EXPECT_EQ(column(readByValue(db(), vel::lists::kInstruments, "Department", " "), 0), QStringList({"I-4"}));

  // User matching ignores case just as department matching does.
  gauge("G-1", 12, "01/01/2026", "FIT FOR USE", "Tool room", "Bob");
  gauge("G-2", 12, "01/01/2026", "FIT FOR USE", "Tool room", "Ann");
  EXPECT_EQ(column(readByValue(db(), vel::lists::kGauges, "User", "bob"), 0), QStringList({"G-1"}));
}

// Every picked-value report through the field its name gives, each row its
// own item's values in every column.
TEST_F(ReportRows, EveryPickedValueReport) {
  instrument("I-1", "12", "01/01/2026", "SCRAP", "Press shop", "Ann", "Caliper");
  instrument("I-2", "12", "01/01/2026", "FIT FOR USE", "Tool room", "Bob", "Micrometer");
  instrument("I-3", "12", "01/01/2026", "SCRAP", "Tool room", "Ann", "Micrometer");
  gauge("G-1", 12, "01/01/2026", "FIT FOR USE", "Press shop", "Bob");
  gauge("G-2", 12, "01/01/2026", "FIT FOR USE", "Tool room", "Ann");
  struct Case {
    Kind kind;
    const char* report;
    const char* value;
    QStringList numbers;
  };
  const Case cases[] = {
      {vel::lists::kInstruments, "Instruments by Type", "Micrometer", {"I-2", "I-3"}},
      {vel::lists::kInstruments, "Instruments by Department", "Press shop", {"I-1"}},
      {vel::lists::kInstruments, "Instruments by Users", "Ann", {"I-1", "I-3"}},
      {vel::lists::kInstruments, "Instruments by Status", "SCRAP", {"I-1", "I-3"}},
      {vel::lists::kGauges, "Gauges by Department", "Tool room", {"G-2"}},
      {vel::lists::kGauges, "Gauges by Users", "Bob", {"G-1"}},
  };
  for (const Case& c : cases) {
    // The field comes from reportSpec itself, so the name-to-field mapping and the read are
    // checked together.
    const ReportBody body = readByValue(db(), c.kind, reportSpec(c.kind, c.report).field, c.value);
    EXPECT_EQ(column(body, 0), c.numbers) << c.report;
  }
  // Columns 1 to 3 of an instrument row are its type, user and department, each taken from that
  // row's own item.
  const ReportBody types = readByValue(db(), vel::lists::kInstruments, "InstrumentType", "Micrometer");
  EXPECT_EQ(column(types, 1), QStringList({"Micrometer", "Micrometer"}));
  EXPECT_EQ(column(types, 2), QStringList({"Bob", "Ann"}));
  EXPECT_EQ(column(types, 3), QStringList({"Tool room", "Tool room"}));
}

// A picked value finds the items whose field the window shows so: stored
// with blanks at its ends, or in another case; the pick lists offer each
// such value once, as shown.
TEST_F(ReportRows, PickedValuesMatchTheFieldAsShown) {
  // Statuses and departments are stored with blanks, a tab or a no-break space at their ends, and
  // in other cases. The pick must still find them, while "MISSING IN ACTION" and "Tool room 2"
  // must not match by their start.
  instrument("I-1", "12", "01/01/2026", "MISSING", "Tool room");
  instrument("I-2", "12", "01/01/2026", "MISSING ", " Tool room ");
  instrument("I-3", "12", "01/01/2026", " missing\t", QString("TOOL ROOM") + QChar(0x00A0));
  instrument("I-4", "12", "01/01/2026", "FIT FOR USE ", "Press shop");
  instrument("I-5", "12", "01/01/2026", "FIT FOR USE", "  ");
  instrument("I-6", "12", "01/01/2026", "MISSING IN ACTION", "Tool room 2");
  EXPECT_EQ(column(readByValue(db(), vel::lists::kInstruments, "Status", "MISSING"), 0),
            QStringList({"I-1", "I-2", "I-3"}));
  EXPECT_EQ(column(readByValue(db(), vel::lists::kInstruments, "Status", "FIT FOR USE"), 0),
            QStringList({"I-4", "I-5"}));
  EXPECT_EQ(column(readByValue(db(), vel::lists::kInstruments, "Department", "Tool room"), 0),
            QStringList({"I-1", "I-2", "I-3"}));
  // A department of two blanks is shown as blank, so it matches the picked single blank.
  EXPECT_EQ(column(readByValue(db(), vel::lists::kInstruments, "Department", " "), 0), QStringList({"I-5"}));
  EXPECT_EQ(readByValue(db(), vel::lists::kInstruments, "Department", "").rows(), 0);

  // The status pick list offers each value once, as shown and in ascending order; the three stored
  // forms of MISSING fold into one entry.
  EXPECT_EQ(pickListValues(db(), "Status"), QStringList({"FIT FOR USE", "MISSING", "MISSING IN ACTION"}));
  // The two matches are the folded MISSING entry and MISSING IN ACTION.
  EXPECT_EQ(pickListValues(db(), "Status").join('|').count("MISSING"), 2);
  addRow("Deps", {"Tool room "});
  addRow("Deps", {"Tool room"});
  addRow("Deps", {" tool ROOM"});
  addRow("Deps", {"Assembly"});
  // Deps rows that differ only in end blanks or case become one "Tool room" entry, listed after
  // "Assembly".
  EXPECT_EQ(pickListValues(db(), "Dep"), QStringList({"Assembly", "Tool room"}));
}

// A body of rows from their cells, the due-date key worked out.
ReportBody bodyOf(const QList<QStringList>& rows) {
  ReportBody body;
  for (const QStringList& r : rows) {
    // Each row puts six text ids into the flat ids list: its five cells, interned in texts, and
    // then its key. QStringList::value gives an empty text for any cell the row lacks.
    for (int c = 0; c < 5; ++c) body.ids.push_back(body.texts->add(r.value(c)));
    const auto due = vel::lists::readDate(r.value(4));
    // A due-date cell that readDate cannot read, such as an empty one, gets an empty key.
    body.ids.push_back(body.texts->add(due ? vel::lists::sortKey(*due) : QString()));
  }
  return body;
}

// sortBody takes the first and last row and the first and last key column, as showReps passes
// them.
TEST(ReportSort, KeyColumnsIgnoringCaseAndDueDatesInDateOrder) {
  ReportBody body = bodyOf({{"b", "w", "", "", "18/05/2017"},
                            {"A", "y", "", "", "19/05/2017"},
                            {"a", "x", "", "", "01/01/1990"},
                            {"c", "z", "", "", ""},
                            {"Ä", "x", "", "", "02/01/1990"}});
  // Sorting on columns 0 to 4: "a" and "A" tie on column 0 and are ordered by column 1, "x" before
  // "y"; "Ä" comes after "c", so an accented letter is not folded to its plain one.
  sortBody(body, 0, 4, 0, 4);
  EXPECT_EQ(column(body, 0), QStringList({"a", "A", "b", "c", "Ä"}));
  // By the due date alone: in date order (its key texts would put
  // 19/05/2017, key -10000, before 18/05/2017, key -9999); no date first.
  sortBody(body, 0, 4, 4, 4);
  EXPECT_EQ(column(body, 4), QStringList({"", "01/01/1990", "02/01/1990", "18/05/2017", "19/05/2017"}));
  // The key grows by one for each earlier day and is 0 for the earliest date here; the empty date
  // has an empty key and sorts first.
  EXPECT_EQ(column(body, 5), QStringList({"", "0", "-1", "-9999", "-10000"}));
  // A block of rows by column 1: the others stay; equal keys keep their order.
  sortBody(body, 1, 3, 1, 1);
  // Before this sort, rows 1 to 3 held a/x, Ä/x and b/w; by column 1 alone b/w moves up and a
  // stays before Ä, while rows 0 and 4 are untouched.
  EXPECT_EQ(column(body, 0), QStringList({"c", "b", "a", "Ä", "A"}));
}

}  // namespace
