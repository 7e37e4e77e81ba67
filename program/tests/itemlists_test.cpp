// The item lists without the window: the cells and their errors, the sorts
// and the search.
#include "program/itemlists.h"

#include <gtest/gtest.h>

using namespace vel;
using namespace vel::lists;

namespace {

RawField text(const char* t) { return RawField{false, false, 0, t}; }
const RawField null{};
RawField raw(const char* t) { return RawField{false, false, 0, t}; }
const RawField rawNull{};

// Parses the text with readDate and dereferences the result unchecked, so it may only be given
// dates readDate accepts.
QDate d(const char* text) { return *readDate(QString::fromLatin1(text)); }

}  // namespace

// Each case gives an item's six raw fields and the texts its list and report rows must show. The
// report keeps the third field, while the list drops it and shows the due date in column 3.
// Worked: a last date of 31/01/2024 with frequency 1 gives 29/02/2024, one month on and held to
// February's last day.
TEST(ItemListsCells, EachKindFillsItsColumnsAndReportsFailedCells) {
  struct Case {
    const char* name;
    Kind kind;
    ItemFields fields;
    QStringList list, report;
    // The CellError numbers expected, in the order the builder reports them; an empty list means
    // no cell failed.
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
      // An item without a frequency has no due date, and no error.
      {"gauge with a Null frequency", kGauges,
       {text("G-1"), text("Plug"), text("Std"), text("10.000"), raw("01/01/2024"), rawNull},
       {"G-1", "Plug", "10.000", "", "", ""},
       {"G-1", "Plug", "Std", "10.000", "", ""},
       {}},
      {"master with a blank frequency", kMasters,
       {text("M-5"), text("Ring"), text("Std"), text("C"), raw("01/01/2024"), raw("")},
       {"M-5", "Ring", "C", "", "", ""},
       {"M-5", "Ring", "Std", "C", "", ""},
       {}},
      {"gauge with a blank frequency and no last date", kGauges,
       {text("G-2"), text("Plug"), text("Std"), text("10.000"), raw(" "), raw(" ")},
       {"G-2", "Plug", "10.000", "", "", ""},
       {"G-2", "Plug", "Std", "10.000", "", ""},
       {}},
      {"instrument with a blank frequency", kInstruments,
       {text("I-1"), text("Caliper"), text("Ann"), null, raw("15/03/2024"), raw(" ")},
       {"I-1", "Caliper", "Ann", "", "", ""},
       {"I-1", "Caliper", "Ann", "", "", ""},
       {}},
      {"instrument with a frequency that is no number", kInstruments,
       {text("I-3"), text("Caliper"), text("Ann"), null, raw("15/03/2024"), raw("abc")},
       {"I-3", "Caliper", "Ann", "", "", ""},
       {"I-3", "Caliper", "Ann", "", "", ""},
       {}},
      {"instrument with a Null frequency", kInstruments,
       {text("I-2"), text("Caliper"), text("Ann"), text("QA"), raw("15/03/2024"), rawNull},
       {"I-2", "Caliper", "Ann", "QA", "", ""},
       {"I-2", "Caliper", "Ann", "QA", "", ""},
       {}},
      {"master with a two-digit year", kMasters,
       {text("M-6"), text("Ring"), text("Std"), text("C"), raw("31/1/24"), raw("1")},
       {"M-6", "Ring", "C", "29/02/2024", "", "-12477"},
       {"M-6", "Ring", "Std", "C", "29/02/2024", "-12477"},
       {}},
  };
  for (const Case& c : cases) {
    vel::CellTexts texts;
    TextIds list, report;
    std::vector<CellError> errors;
    // A fresh CellTexts per case keeps text ids from carrying between cases; build appends ids to
    // list and report, and failures to errors.
    RowBuilder(c.kind, texts).build(c.fields, list, report, errors);
    // Turns ids back into strings through the same CellTexts the builder filled.
    auto strings = [&texts](const TextIds& ids) {
      QStringList out;
      for (TextId id : ids) out << texts.text(id);
      return out;
    };
    EXPECT_EQ(strings(list), c.list) << c.name;
    EXPECT_EQ(strings(report), c.report) << c.name;
    QList<int> numbers;
    // Only the error numbers are compared, not the cells they name.
    for (const CellError& e : errors) numbers << e.number;
    EXPECT_EQ(numbers, c.errors) << c.name;
  }
}

// One builder for many items: a date and frequency seen before give the same
// texts, another frequency another date, and failures are reported each time.
TEST(ItemListsCells, RepeatedDatesAndFrequenciesGiveTheirOwnDueDates) {
  vel::CellTexts texts;
  // One builder and one CellTexts serve every item, so repeated date and frequency pairs pass
  // through the same builder.
  RowBuilder builder(kMasters, texts);
  TextIds list, report;
  std::vector<CellError> errors;
  const struct {
    RawField last, freq;
  } items[] = {
      {raw("31/01/2024"), raw("1")},  {raw("31/01/2024"), raw("1")}, {raw("31/01/2024"), raw("13")},
      {raw("31/01/2024"), rawNull},   {raw("31/01/2024"), raw("1")}, {raw("31/01/2024"), rawNull},
      {raw("31/01/202"), raw("41")},  {raw("31/01/2024"), raw(" 1")},
  };
  // Each call appends one row of kGridCols ids to list; only the last date and the frequency vary
  // between items.
  for (const auto& it : items) builder.build({text("M"), text("I"), text("R"), text("P"), it.last, it.freq}, list, report, errors);
  QStringList due;
  // Column 3 of each list row holds the due date. With 31/01/2024, frequency 13 gives 28/02/2025,
  // and " 1" with a leading space is read as 1.
  for (size_t r = 0; r < list.size() / kGridCols; ++r) due << texts.text(list[r * kGridCols + 3]);
  EXPECT_EQ(due, QStringList({"29/02/2024", "29/02/2024", "28/02/2025", "", "29/02/2024", "", "", "29/02/2024"}));
  // One bad date accounts for all four, as the blank last date in the cells test also gives four.
  EXPECT_EQ(errors.size(), 4u);  // only the date 31/01/202; a Null frequency is no error
}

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
  // Ids follow the rows in the order they were added, so after sorting they show where each row
  // went.
  l.listIds = l.reportIds = {1, 2, 3, 4};  // the rows' items go with them
  // List and report sort on their own texts. a1 comes before A10 because it is a prefix of it. The
  // tie between b2 and B2 is settled by column 1: in the list x<z puts B2 (id 3) first, and in the
  // report a<c puts b2 (id 1) first.
  sortLoaded(l);
  EXPECT_EQ(l.listIds, (std::vector<qint64>{4, 2, 3, 1}));
  EXPECT_EQ(l.reportIds, (std::vector<qint64>{4, 2, 1, 3}));
  QStringList list, report;
  for (int r = 0; r < l.rows(); ++r) list << l.listText(r, 0) + l.listText(r, 1);
  for (int r = 0; r < l.rows(); ++r) report << l.reportText(r, 0) + l.reportText(r, 1);
  EXPECT_EQ(list, QStringList({"a1w", "A10y", "B2x", "b2z"}));
  EXPECT_EQ(report, QStringList({"a1d", "A10b", "b2a", "B2c"}));
}

TEST(ItemListsSort, HeadingSortIgnoresCaseAndOrdersDueDatesByTime) {
  Rows rows;
  auto add = [&rows](const QString& number, const QString& dept, const QString& due) {
    // The last entry is the sort key of the due date, empty when there is none.
    rows.append(Row{number, dept, "", due, "", due.isEmpty() ? QString() : sortKey(d(due.toLatin1().constData()))});
  };
  add("1", "qa", "01/01/2024");
  add("2", "", "");
  add("3", "QA", "01/03/2025");
  add("4", "Lab", "10/05/2017");
  add("5", "lab", "01/01/2024");
  Rows byKey = rows;
  // The empty key comes first, then 10/05/2017, 01/01/2024 and 01/03/2025 by time, not by text.
  // Rows 1 and 5 share a date and keep the order they were added in.
  sortByColumn(byKey, kKeyCol);
  QStringList numbers;
  for (const Row& r : byKey) numbers << r[0];
  EXPECT_EQ(numbers, QStringList({"2", "4", "1", "5", "3"}));

  Rows byDept = rows;
  // Departments compare ignoring case: "" first, then Lab and lab (rows 4 and 5), then qa and QA
  // (rows 1 and 3), each tie in the order added.
  sortByColumn(byDept, 1);
  numbers.clear();
  for (const Row& r : byDept) numbers << r[0];
  EXPECT_EQ(numbers, QStringList({"2", "4", "5", "1", "3"}));

  // Column 3 sorts by the key only for masters and gauges, whose list shows the due date there;
  // report column 4 (its due date) maps to the key, and other columns map to themselves.
  EXPECT_EQ(listSortColumn(kMasters, 3), kKeyCol);
  EXPECT_EQ(listSortColumn(kGauges, 3), kKeyCol);
  EXPECT_EQ(listSortColumn(kInstruments, 3), 3);
  EXPECT_EQ(listSortColumn(kNoKind, 3), 3);
  EXPECT_EQ(reportSortColumn(4), kKeyCol);
  EXPECT_EQ(reportSortColumn(1), 1);
}

// Returns the index of the first number that begins with the text, ignoring case, or -1. Empty
// text matches the first number, but an empty list gives -1. A trailing space is not trimmed, so
// "ab12 " finds nothing.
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
