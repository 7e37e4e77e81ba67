// The pairing of the rows of two copies of one table: which row of the one
// each row of the other goes over, by key, by being unchanged, by rowid.
#include "app/store/row_pairing.h"
#include "tests/support/test_env.h"

#include <map>

using namespace store;

namespace {

// A row of a case: its rowid, its key, and what it holds (the digest stands
// for it: two rows with the same `holds` are equal in every value).
struct Row {
  qint64 rowid;
  const char* key;
  const char* holds;
};

QList<KeyedRow> rows(std::initializer_list<Row> list) {
  QList<KeyedRow> out;
  for (const Row& r : list) out.push_back({r.rowid, QByteArray(r.key), QByteArray(r.key) + '|' + r.holds});
  return out;
}

struct PairingCase {
  const char* name;
  QList<KeyedRow> from, into;
  std::map<qint64, qint64> expected;  // a rowid of `from` not named has no partner: it is added
};

const PairingCase kCases[] = {
    {"exact keys pair, whatever they hold",
     rows({{1, "'A'", "new"}, {2, "'B'", "new"}}),
     rows({{5, "'B'", "old"}, {6, "'A'", "old"}}),
     {{1, 6}, {2, 5}}},
    {"a key differing only in letter case pairs when no exact key is left",
     rows({{1, "'g03'", "x"}}),
     rows({{5, "'G03'", "y"}}),
     {{1, 5}}},
    {"an exact key beats a letter-case twin under the same rowid",
     rows({{1, "'G03'", "x"}}),
     rows({{1, "'g03'", "y"}, {2, "'G03'", "z"}}),
     {{1, 2}}},
    {"a key of the other case under the same rowid beats the first such row",
     rows({{2, "'std-B'", "x"}}),
     rows({{1, "'STD-B'", "y"}, {2, "'std-b'", "z"}}),
     {{2, 2}}},
    {"repeated keys, all changed, with new rowids, pair in stored order",
     rows({{10, "'K'", "a"}, {11, "'K'", "b"}}),
     rows({{1, "'K'", "c"}, {2, "'K'", "d"}}),
     {{10, 1}, {11, 2}}},
    {"a repeated key held more often on the one side: the last is added",
     rows({{10, "'K'", "a"}, {11, "'K'", "b"}, {12, "'K'", "c"}}),
     rows({{1, "'K'", "d"}, {2, "'K'", "e"}}),
     {{10, 1}, {11, 2}}},
    {"no key in common: every row is added",
     rows({{1, "'A'", "a"}, {2, "NULL", "b"}}),
     rows({{1, "''", "a"}, {2, "'B'", "b"}}),
     {}},
    {"the first of two deleted: the second pairs with its unchanged self",
     rows({{2, "'G50',8.0", "B8"}}),
     rows({{1, "'G50',8.0", "A8"}, {2, "'G50',8.0", "B8"}}),
     {{2, 2}}},
    {"the first of two deleted, rowids not kept: the unchanged row is found by what it holds",
     rows({{7, "'M50'", "second"}}),
     rows({{1, "'M50'", "first"}, {2, "'M50'", "second"}}),
     {{7, 2}}},
    {"the middle of three deleted",
     rows({{1, "'M10'", "one"}, {3, "'M10'", "three"}}),
     rows({{1, "'M10'", "one"}, {2, "'M10'", "two"}, {3, "'M10'", "three"}}),
     {{1, 1}, {3, 3}}},
    {"the last of three deleted",
     rows({{1, "'G04'", "a"}, {2, "'G04'", "b"}}),
     rows({{1, "'G04'", "a"}, {2, "'G04'", "b"}, {3, "'G04'", "c"}}),
     {{1, 1}, {2, 2}}},
    {"the first of three deleted, the others changed: each goes over its own rowid",
     rows({{2, "'G04'", "b2"}, {3, "'G04'", "c2"}}),
     rows({{1, "'G04'", "a"}, {2, "'G04'", "b"}, {3, "'G04'", "c"}}),
     {{2, 2}, {3, 3}}},
    {"rows equal in every value: each keeps its own rowid",
     rows({{1, "'K'", "same"}, {3, "'K'", "same"}}),
     rows({{1, "'K'", "same"}, {2, "'K'", "same"}, {3, "'K'", "same"}}),
     {{1, 1}, {3, 3}}},
    {"an unchanged row pairs first; a changed one then takes the row left",
     rows({{1, "'K'", "b"}, {2, "'K'", "x"}}),
     rows({{1, "'K'", "a"}, {2, "'K'", "b"}}),
     {{1, 2}, {2, 1}}},
    {"a row under the same rowid but of another key is no partner",
     rows({{4, "'G01',6.0", "new on site"}}),
     rows({{4, "'G01',7.0", "new here"}}),
     {}},
};

TEST(RowPairing, EachRowGoesOverItsOwnPartnerOrIsAdded) {
  for (const PairingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const QHash<qint64, qint64> got = pairRows(c.from, c.into);
    std::map<qint64, qint64> pairs(got.keyValueBegin(), got.keyValueEnd());
    EXPECT_EQ(pairs, c.expected);
    // One to one: no row of `into` takes two rows.
    std::map<qint64, int> times;
    for (const auto& [from, into] : pairs) EXPECT_EQ(++times[into], 1) << "row " << into << " taken twice";
  }
}

// The keys and digests read from a table: a key compares a number as a
// real and tells its kind apart; the digest tells every stored byte apart,
// past a zero byte and a leading byte order mark too.
TEST(RowPairing, KeysAndDigestsAsTheTableStoresThem) {
  auto dir = testenv::scratch();
  DatabasePtr db = Database::create(dir->filePath("p.mdb"));
  db->execute("CREATE TABLE T (Num TEXT, Grid, Memo)");
  const QByteArray bom = "\xEF\xBB\xBF";
  const std::vector<std::pair<QVariant, QString>> values = {
      {5, "INSERT INTO T VALUES ('G', ?, 'a')"},
      {5.0, "INSERT INTO T VALUES ('G', ?, 'a')"},
      {"5", "INSERT INTO T VALUES ('G', ?, 'a')"},
      {QByteArray("a\0b", 3), "INSERT INTO T VALUES ('G', 1, CAST(? AS TEXT))"},
      {QByteArray("a\0c", 3), "INSERT INTO T VALUES ('G', 1, CAST(? AS TEXT))"},
      {bom + "G", "INSERT INTO T VALUES (CAST(? AS TEXT), 1, 'a')"},
      {"G", "INSERT INTO T VALUES (?, 1, 'a')"},
  };
  for (const auto& [value, sql] : values) db->execute(sql, {value});
  const QList<KeyedRow> got = keyedRows(*db, "T", {"\"Num\"", "\"Grid\""});
  ASSERT_EQ(got.size(), 7);
  EXPECT_EQ(got[0].key, got[1].key);  // 5 and 5.0
  EXPECT_NE(got[0].key, got[2].key);  // 5 and '5'
  EXPECT_NE(got[5].key, got[6].key);  // a byte order mark is part of the number
  QSet<QByteArray> digests;
  for (const KeyedRow& r : got) digests.insert(r.whole);
  EXPECT_EQ(digests.size(), 7);  // 5 and 5.0, 'a\0b' and 'a\0c' too
  // Over the first column only, rows 1 to 5 hold the same.
  const QList<KeyedRow> first = keyedRows(*db, "T", {"\"Num\""}, 1);
  EXPECT_EQ(first[0].whole, first[4].whole);
  EXPECT_NE(first[4].whole, first[5].whole);
}

}  // namespace
