// The pairing of the rows of two copies of one table: which row of the one
// each row of the other goes over, by key, by being unchanged, by rowid.
#include "app/store/row_pairing.h"
#include "tests/support/test_env.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace store;

namespace {

// A row of a case: its rowid, its key, and what it holds, values parted by
// commas (the digest stands for them: two rows with the same `holds` are
// equal in every value).
struct Row {
  // The rowid the row is stored under on its side; `expected` and `leftOut` name rows by it.
  qint64 rowid;
  // The key as the table gives it, quotes and all, with the key columns parted by commas, as in
  // "'G50',8.0"; "NULL" and "''" are two different keys.
  const char* key;
  // Empty holds are allowed; a row's values are its key's fields followed by these.
  const char* holds;
};

// Each row's whole is its key, a bar, then what it holds. For example, {1, "'A'", "new"} gives key
// "'A'" and whole "'A'|new", so rows that hold the same under different keys still differ.
QList<KeyedRow> rows(std::initializer_list<Row> list) {
  QList<KeyedRow> out;
  for (const Row& r : list) out.push_back({r.rowid, QByteArray(r.key), QByteArray(r.key) + '|' + r.holds});
  return out;
}

// One case for pairRows. `from` is the side whose rows go over rows of `into`.
struct PairingCase {
  const char* name;
  QList<KeyedRow> from, into;
  std::map<qint64, qint64> expected;  // a rowid of `from` not named has no partner: it is added or left out
  std::optional<QList<KeyedRow>> sent = std::nullopt;  // the record of the copy sent, when kept
  // The rowids of `from` that pairRows must report as left out; it is empty unless the case names
  // some.
  std::set<qint64> leftOut = {};
};

// The evidence of a case: every row of each side, the distance counted over
// the values the rows hold (and their keys).
PairingEvidence evidenceOf(const PairingCase& c) {
  // Maps each rowid of a side to its whole. The map is shared so that the lambdas below keep it
  // alive after evidenceOf returns; a rowid named twice in one list keeps its last row.
  auto byRowid = [](const QList<KeyedRow>& list) {
    auto m = std::make_shared<QHash<qint64, QByteArray>>();
    for (const KeyedRow& r : list) m->insert(r.rowid, r.whole);
    return m;
  };
  const auto from = byRowid(c.from), into = byRowid(c.into);
  PairingEvidence ev;
  // Tells whether a side still holds a rowid; a rowid of the other side that is missing here reads
  // as deleted or never stored.
  ev.fromHolds = [from](qint64 id) { return from->contains(id); };
  ev.intoHolds = [into](qint64 id) { return into->contains(id); };
  // Joins the bar into the commas so that key and values form one list of fields, then counts the
  // fields that differ place by place.
  ev.distance = [from, into](qint64 f, qint64 i) {
    const QList<QByteArray> a = from->value(f).split('|').join(',').split(','),
                            b = into->value(i).split('|').join(',').split(',');
    // Each field that one side has and the other lacks counts once.
    int d = int(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
    // For example, "'K'|b,2,x" against "'K'|b,2,y" is 1, and against "'K'|a,1,x" is 2, so rowid 5
    // goes over rowid 2 in the cases that test the closer row.
    for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k) d += a[k] != b[k] ? 1 : 0;
    return d;
  };
  // Only cases that keep the record set `recorded` and `sent`; the others leave both as
  // PairingEvidence has them.
  if (c.sent) {
    const auto sent = byRowid(*c.sent);
    ev.recorded = true;
    // Gives the whole the copy sent held under a rowid, or nullopt when it held no row there.
    ev.sent = [sent](qint64 id) -> std::optional<QByteArray> {
      const auto it = sent->constFind(id);
      if (it == sent->cend()) return std::nullopt;
      return *it;
    };
  }
  return ev;
}

// Each case lists `from`, then `into`, then the pairs from rowid to into rowid. For example, in
// the first case 'A' under rowid 1 goes over 'A' under rowid 6 although what they hold differs.
const PairingCase kCases[] = {
    {"exact keys pair, whatever they hold",
     rows({{1, "'A'", "new"}, {2, "'B'", "new"}}),
     rows({{5, "'B'", "old"}, {6, "'A'", "old"}}),
     {{1, 6}, {2, 5}}},
    {"a key differing only in letter case pairs when no exact key is left",
     rows({{1, "'g03'", "x"}}),
     rows({{5, "'G03'", "y"}}),
     {{1, 5}}},
    {"a number renamed to its twin's other case goes over its own rowid, not over the twin",
     rows({{1, "'G03'", "x"}}),
     rows({{1, "'g03'", "y"}, {2, "'G03'", "z"}}),
     {{1, 1}}},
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
    // The shapes of rows stored again under new rowids, deleted on either
    // side, renamed, each with the record of the copy sent and without it.
    {"a page stored again on the disk's side: the changed entry goes over its own, not the first",
     rows({{3, "'I1',1.0,1.0", "23.0,a"}, {4, "'I1',1.0,1.0", "99.6,b"}}),
     rows({{1, "'I1',1.0,1.0", "23.0,a"}, {2, "'I1',1.0,1.0", "99.5,b"}}),
     {{3, 1}, {4, 2}}},
    {"the same, the record kept",
     rows({{3, "'I1',1.0,1.0", "23.0,a"}, {4, "'I1',1.0,1.0", "99.6,b"}}),
     rows({{1, "'I1',1.0,1.0", "23.0,a"}, {2, "'I1',1.0,1.0", "99.5,b"}}),
     {{3, 1}, {4, 2}},
     rows({{1, "'I1',1.0,1.0", "23.0,a"}, {2, "'I1',1.0,1.0", "99.5,b"}})},
    {"a changed row before an unchanged one takes no row of it",
     rows({{3, "'I1',1.0,1.0", "99.6,b"}, {4, "'I1',1.0,1.0", "23.0,a"}}),
     rows({{1, "'I1',1.0,1.0", "23.0,a"}, {2, "'I1',1.0,1.0", "99.5,b"}}),
     {{3, 2}, {4, 1}}},
    {"one of two deleted there, the other changed under a new rowid: it goes over the closer",
     rows({{5, "'K'", "b,2,x"}}),
     rows({{1, "'K'", "a,1,x"}, {2, "'K'", "b,2,y"}}),
     {{5, 2}}},
    {"the same, the record kept",
     rows({{5, "'K'", "b,2,x"}}),
     rows({{1, "'K'", "a,1,x"}, {2, "'K'", "b,2,y"}}),
     {{5, 2}},
     rows({{1, "'K'", "a,1,x"}, {2, "'K'", "b,2,y"}})},
    {"each side deleted another row of the key: the row deleted here stays deleted",
     rows({{2, "'M10'", "two"}, {3, "'M10'", "three"}}),
     rows({{1, "'M10'", "one"}, {3, "'M10'", "three"}}),
     {},
     rows({{1, "'M10'", "one"}, {2, "'M10'", "two"}, {3, "'M10'", "three"}}),
     {2, 3}},
    {"each side deleted another row, the disk changed the one deleted here: it is added",
     rows({{2, "'M10'", "two changed"}, {3, "'M10'", "three"}}),
     rows({{1, "'M10'", "one"}, {3, "'M10'", "three"}}),
     {},
     rows({{1, "'M10'", "one"}, {2, "'M10'", "two"}, {3, "'M10'", "three"}}),
     {3}},
    {"a row stored anew here under a rowid the copy sent: the disk's unchanged rows write nothing",
     rows({{1, "'I1I',0.0,0.0", "old study"}, {2, "'I1I',0.0,0.0", "old second study"}}),
     rows({{1, "'I1I',0.0,0.0", "new study"}}),
     {},
     rows({{1, "'I1I',0.0,0.0", "old study"}, {2, "'I1I',0.0,0.0", "old second study"}}),
     {1, 2}},
    {"a rowid given again there to an entry stored anew: the entry goes over its own, not that rowid's",
     rows({{1, "'I60',1.0,5.0", "02/05,99.6"}}),
     rows({{1, "'I60',1.0,5.0", "01/05,23.0"}, {2, "'I60',1.0,5.0", "02/05,99.5"}}),
     {{1, 2}},
     rows({{1, "'I60',1.0,5.0", "01/05,23.0"}, {2, "'I60',1.0,5.0", "02/05,99.5"}})},
    {"a row changed in place goes over its rowid's row, a tie with a row deleted there included",
     rows({{1, "'K'", "a,x"}}),
     rows({{1, "'K'", "a,b"}, {2, "'K'", "c,x"}}),
     {{1, 1}},
     rows({{1, "'K'", "a,b"}, {2, "'K'", "c,x"}})},
    {"the disk's change of a row changed here too goes over it",
     rows({{1, "'K'", "there"}}),
     rows({{1, "'K'", "here"}}),
     {{1, 1}},
     rows({{1, "'K'", "before"}})},
    {"two readings of one row, one deleted on each side",
     rows({{8, "'G1',2.0", "1.5"}}),
     rows({{7, "'G1',2.0", "1.4"}}),
     {},
     rows({{7, "'G1',2.0", "1.4"}, {8, "'G1',2.0", "1.5"}}),
     {8}},
    {"a row added on each side under one rowid: two rows",
     rows({{4, "'K'", "there"}}),
     rows({{4, "'K'", "here"}}),
     {},
     rows({{1, "'K'", "old"}})},
    {"a row deleted here and stored again, unchanged there: nothing written over the new one",
     rows({{1, "'K'", "a"}}),
     rows({{6, "'K'", "a changed here"}}),
     {},
     rows({{1, "'K'", "a"}}),
     {1}},
    {"the twin deleted there and its other case renamed over its number: the twin is kept",
     rows({{2, "'G03'", "lower"}}),
     rows({{1, "'G03'", "upper"}, {2, "'g03'", "lower"}}),
     {{2, 2}}},
    {"the same, the record kept",
     rows({{2, "'G03'", "lower"}}),
     rows({{1, "'G03'", "upper"}, {2, "'g03'", "lower"}}),
     {{2, 2}},
     rows({{1, "'G03'", "upper"}, {2, "'g03'", "lower"}})},
    {"a number of other case goes over no row whose exact number the disk holds",
     rows({{1, "'Z-12'", "p"}, {2, "'z-12'", "y"}}),
     rows({{5, "'Z-12'", "p"}, {6, "'Z-12'", "q"}}),
     {{1, 5}}},
    {"the fold's bounds: A and Z pair with a and z, @ and [ with nothing",
     rows({{1, "'A'", "x"}, {2, "'Z'", "x"}, {3, "'@'", "x"}, {4, "'['", "x"}}),
     rows({{5, "'a'", "y"}, {6, "'z'", "y"}, {7, "'`'", "y"}, {8, "'{'", "y"}}),
     {{1, 5}, {2, 6}}},
    {"with the record, a number of other case goes over no row the disk deleted",
     rows({{4, "'g05'", "new"}}),
     rows({{1, "'G05'", "old"}}),
     {},
     rows({{1, "'G05'", "old"}})},
    {"two studies of one item, the second stored again and changed: each over its own",
     rows({{5, "'X1G',0.0,0.0", "s1,1.0,1.1"}, {6, "'X1G',0.0,0.0", "s2,2.0,2.2"}}),
     rows({{1, "'X1G',0.0,0.0", "s1,1.0,1.1"}, {2, "'X1G',0.0,0.0", "s2,2.0,2.1"}}),
     {{5, 1}, {6, 2}}},
    {"the same, changed rows first in stored order",
     rows({{5, "'X1G',0.0,0.0", "s2,2.0,2.2"}, {6, "'X1G',0.0,0.0", "s1,1.0,1.1"}}),
     rows({{1, "'X1G',0.0,0.0", "s1,1.0,1.1"}, {2, "'X1G',0.0,0.0", "s2,2.0,2.1"}}),
     {{5, 2}, {6, 1}},
     rows({{1, "'X1G',0.0,0.0", "s1,1.0,1.1"}, {2, "'X1G',0.0,0.0", "s2,2.0,2.1"}})},
};

// SCOPED_TRACE puts the case's name on any failure, so a broken case can be found among all of
// them.
TEST(RowPairing, EachRowGoesOverItsOwnPartnerOrIsAdded) {
  for (const PairingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The evidence is built from the same case, so distance and the record see exactly the rows
    // handed to pairRows.
    const Pairing got = pairRows(c.from, c.into, evidenceOf(c));
    // Copying into a std::map orders the pairs by rowid of `from`, so the check does not depend on
    // the order of `over`.
    std::map<qint64, qint64> pairs(got.over.keyValueBegin(), got.over.keyValueEnd());
    EXPECT_EQ(pairs, c.expected);
    // Compared as a set, so the order in which rows are left out does not matter.
    EXPECT_EQ(std::set<qint64>(got.leftOut.begin(), got.leftOut.end()), c.leftOut);
    // One to one: no row of `into` takes two rows.
    std::map<qint64, int> times;
    // A count above one means two rows of `from` were given the same row of `into`.
    for (const auto& [from, into] : pairs) EXPECT_EQ(++times[into], 1) << "row " << into << " taken twice";
  }
}

// Only the bytes A to Z are lowered. Their neighbours @ and [ and the lower-case neighbours ` and
// { are left alone, and so is every byte above 127.
TEST(RowPairing, TheFoldTurnsOnlyTheLettersAToZ) {
  EXPECT_EQ(foldedKey("'Z-12'"), QByteArray("'z-12'"));
  EXPECT_EQ(foldedKey("A"), QByteArray("a"));
  EXPECT_EQ(foldedKey("@[`{"), QByteArray("@[`{"));
  // A two-byte UTF-8 letter passes through byte for byte.
  EXPECT_EQ(foldedKey("\xC3\x96"), QByteArray("\xC3\x96"));  // Ö stays Ö
}

// The keys and digests read from a table: a key compares a number as a
// real and tells its kind apart; the digest tells every stored byte apart,
// past a zero byte and a leading byte order mark too.
TEST(RowPairing, KeysAndDigestsAsTheTableStoresThem) {
  // The directory is held until the test ends, so the database file stays in place while it is
  // read.
  auto dir = testenv::scratch();
  DatabasePtr db = Database::create(dir->filePath("p.mdb"));
  // Grid is declared without a type, so 5, 5.0 and '5' are stored in it as bound.
  db->execute("CREATE TABLE T (Num TEXT, Grid, Memo)");
  const QByteArray bom = "\xEF\xBB\xBF";
  // The first three rows differ only in Grid's kind, the next two in a Memo holding a zero byte,
  // and the last two in a Num with and without a leading byte order mark. The CAST makes the bound
  // bytes text.
  const std::vector<std::pair<QVariant, QString>> values = {
      {5, "INSERT INTO T VALUES ('G', ?, 'a')"},
      {5.0, "INSERT INTO T VALUES ('G', ?, 'a')"},
      {"5", "INSERT INTO T VALUES ('G', ?, 'a')"},
      {QByteArray("a\0b", 3), "INSERT INTO T VALUES ('G', 1, CAST(? AS TEXT))"},
      {QByteArray("a\0c", 3), "INSERT INTO T VALUES ('G', 1, CAST(? AS TEXT))"},
      {bom + "G", "INSERT INTO T VALUES (CAST(? AS TEXT), 1, 'a')"},
      {"G", "INSERT INTO T VALUES (?, 1, 'a')"},
  };
  // The checks below read got[k] as the k-th row inserted.
  for (const auto& [value, sql] : values) db->execute(sql, {value});
  // The key is Num and Grid together, with each column name quoted as an identifier.
  const QList<KeyedRow> got = keyedRows(*db, "T", {"\"Num\"", "\"Grid\""});
  // The assert stops the test before the index checks run on too short a list.
  ASSERT_EQ(got.size(), 7);
  EXPECT_EQ(got[0].key, got[1].key);  // 5 and 5.0
  EXPECT_NE(got[0].key, got[2].key);  // 5 and '5'
  EXPECT_NE(got[5].key, got[6].key);  // a byte order mark is part of the number
  QSet<QByteArray> digests;
  for (const KeyedRow& r : got) digests.insert(r.whole);
  // Seven digests for seven rows means no two rows share one, even the first two rows, whose keys
  // are equal.
  EXPECT_EQ(digests.size(), 7);  // 5 and 5.0, 'a\0b' and 'a\0c' too
  // Over the first column only, rows 1 to 5 hold the same.
  const QList<KeyedRow> first = keyedRows(*db, "T", {"\"Num\""}, 1);
  // The first and fifth rows hold the same Num 'G'; their other columns play no part here.
  EXPECT_EQ(first[0].whole, first[4].whole);
  // The sixth row's Num begins with the byte order mark, so its digest differs.
  EXPECT_NE(first[4].whole, first[5].whole);
}

// Two readers of one table, one running while the other starts: both give
// the groups of keys in the order of their folded keys, each group's rows in
// stored order, twins of letter case together.
TEST(RowPairing, AReaderGivesOneGroupOfKeysAtATimeInKeyOrder) {
  // A fresh database, so the rowids run from 1 in the order of the inserts.
  auto dir = testenv::scratch();
  DatabasePtr db = Database::create(dir->filePath("k.mdb"));
  db->execute("CREATE TABLE T (Num TEXT, Memo)");
  // Rowids 1 to 6 hold b, A, B, a, C, b; their folded forms are b, a, b, a, c, b.
  for (const char* num : {"b", "A", "B", "a", "C", "b"}) db->execute("INSERT INTO T VALUES (?, 'x')", {QString(num)});
  // Drains a reader into one string per group: the folded key, a colon, then the group's rowids in
  // stored order.
  auto groups = [&](KeyOrderedRows& r) {
    QStringList out;
    while (r.next()) {
      QStringList ids;
      for (const KeyedRow& row : r.rows()) ids << QString::number(row.rowid);
      out << QString::fromUtf8(r.folded()) + ":" + ids.join(",");
    }
    return out;
  };
  // The first reader is advanced to its first group and kept open while the second reads the whole
  // table.
  KeyOrderedRows first(*db, "T", {"\"Num\""});
  ASSERT_TRUE(first.next());
  KeyOrderedRows second(*db, "T", {"\"Num\""});
  // 'a' gathers A (2) and a (4), 'b' gathers b, B, b (1, 3, 6), and 'c' gathers C (5). The folded
  // key keeps the quotes the table gives a text.
  const QStringList expected = {"'a':2,4", "'b':1,3,6", "'c':5"};
  EXPECT_EQ(groups(second), expected);
  // The first reader is still on group 'a' with its two rows, untouched by the second's run.
  EXPECT_EQ(first.rows().size(), 2);
}

}  // namespace
