// The rebuild of a damaged customer database, on a real file with chosen
// sets of pages damaged: every row that did not lie on a damaged page is
// kept byte for byte under its row id, what was lost is counted, and the
// rebuilt file carries the program's own tables, indexes and layout version.
// Which rows each page held is worked out here from the sound file (the
// engine's page list, and each leaf's cells read by their row ids), never by
// asking the rebuild.
#include "app/store/database.h"
#include "app/store/page_walk.h"
#include "app/store/rebuild.h"
#include "app/store/schema.h"
#include "app/store/tests/rebuild_pages.h"
#include "tests/support/customer_db.h"
#include "tests/support/engine_faults.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <set>

using namespace store;
using namespace rebuildpages;

namespace {

constexpr int kHeaderBytes = 100;
const char* const kTables[] = {"Masters", "InstrumentSave", "DataFormats"};

// Random cases from fixed seeds: a fifth of them in the sanitised build,
// slower by a good deal.
constexpr int randomTrials(int n) {
#if defined(__SANITIZE_ADDRESS__)
  return n / 5;
#else
  return n;
#endif
}

// A row's values with its memo (the last column) read as empty.
QString withoutMemo(const QString& row) { return row.left(row.lastIndexOf(QLatin1Char('|')) + 1) + "text:"; }

// Checks one table of a file rebuilt from randomly damaged pages against the
// sound file's page map: every row whose leaf and overflow pages were not
// touched is in it byte for byte under its row id (one whose overflow pages
// were touched keeps every value before its memo); a row id the table never
// had is met only where a page of its own was touched; an index none of
// whose pages was touched counts exactly what is missing. Rows of untouched
// leaves that are missing fail the test, but where mayBeAlike (the table's
// entry of the list lost, and its shape, one column, another's too): those
// are returned, to be counted as fitting two tables alike.
qint64 checkUntouchedRows(const PageMap& m, const RebuildRows& sound, const QString& rebuilt,
                          const RepairOutcome& outcome, const QString& table, const std::set<int>& touched,
                          const QByteArray& damaged, const QByteArray& soundBytes, bool mayBeAlike) {
  const RebuildRows got = exactRows(rebuilt, table);
  const RebuiltTable* n = countedTable(outcome, table);
  if (!n) {
    ADD_FAILURE() << "no count";
    return 0;
  }
  std::set<qint64> movedTo;
  for (const auto& [read, keptAs] : n->moved) movedTo.insert(keptAs);
  std::set<qint64> overflowTouched;
  for (const auto& [page, of] : m.overflowOf)
    if (touched.count(page) && m.tableOf(page) == table) overflowTouched.insert(of);
  bool ownTouched = false;
  for (const int p : m.all.at(table)) ownTouched = ownTouched || touched.count(p);
  // The columns before the memo (all of them in a table without one).
  const TableDef& def = *findTable(table);
  int beforeMemo = int(def.columns.size());
  for (size_t c = 0; c < def.columns.size(); ++c)
    if (def.columns[c].kind == ColumnKind::Memo) beforeMemo = std::min(beforeMemo, int(c));
  std::map<int, int> missingOn;  // untouched leaves whose rows are missing: how many
  for (const auto& [page, ids] : m.rowsOn) {
    if (m.tableOf(page) != table || touched.count(page)) continue;
    for (const qint64 id : ids) {
      const auto row = got.find(id);
      if (row == got.end()) {
        ++missingOn[page];
        continue;
      }
      if (overflowTouched.count(id))
        EXPECT_EQ(row->second.split('|').mid(0, beforeMemo), sound.at(id).split('|').mid(0, beforeMemo)) << id;
      else
        EXPECT_EQ(row->second, sound.at(id)) << id;
    }
  }
  qint64 alike = 0;
  for (const auto& [page, count] : missingOn) {
    if (mayBeAlike && def.columns.size() == 1) alike += count;
    else ADD_FAILURE() << count << " rows of untouched leaf " << page << " missing";
  }
  qint64 foreign = 0;
  for (const auto& [id, row] : got) foreign += !sound.count(id) && !movedTo.count(id) ? 1 : 0;
  if (!ownTouched) {
    EXPECT_EQ(foreign, 0) << "rows under row ids the table never had";
  }
  bool wholeIndex = false;
  for (const auto& [name, indexPages] : m.all) {
    if (!name.startsWith(QLatin1String("ix") + table)) continue;
    bool untouched = true;
    for (const int p : indexPages)
      untouched = untouched && !touched.count(p) &&
                  damaged.mid(qint64(p - 1) * kPage, kPage) == soundBytes.mid(qint64(p - 1) * kPage, kPage);
    wholeIndex = wholeIndex || untouched;
  }
  if (wholeIndex) {
    qint64 missing = 0;
    for (const auto& [id, row] : sound) missing += got.count(id) ? 0 : 1;
    EXPECT_TRUE(n->countKnown);
    EXPECT_EQ(n->unreadable, std::max<qint64>(0, missing - qint64(n->moved.size())));
  }
  return alike;
}

// The sound file, made once: three tables of several leaves each (one with
// no index), a few masters whose memo runs onto overflow pages, and a table
// dropped again, whose pages are on the freelist.
class RebuildTest : public testenv::Fresh {
 protected:
  static void SetUpTestSuite() {
    auto dir = testenv::scratch();
    const QString path = dir->filePath(QStringLiteral("sound.mdb"));
    {
      DatabasePtr db = testdb::createEmpty(path);
      createIndexes(*db);
      markLayoutVersion(*db, customerLayoutVersion());
      Transaction tx(*db);
      db->execute(QStringLiteral("CREATE TABLE Spare (x TEXT)"));
      for (int i = 0; i < 600; ++i) {
        const QString n = QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0'));
        if (i < 400) {
          const int memo = i % 100 == 7 ? 6000 : 60;
          db->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, Status, MasterMemo) VALUES (?, ?, ?)"),
                      {n, QStringLiteral("FIT FOR USE"), QString(memo, QLatin1Char('a' + i % 26))});
          db->execute(QStringLiteral("INSERT INTO DataFormats (FormatDescription, AccuracyClass) VALUES (?, ?)"),
                      {n + QString(40, 'f'), i});
        }
        db->execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, GridNum, One) VALUES (?, 1, ?, ?)"),
                    {QStringLiteral("I%1").arg(i / 10), i, i * 0.1});
        db->execute(QStringLiteral("INSERT INTO Spare VALUES (?)"), {QString(30, QLatin1Char('s'))});
      }
      tx.commit();
      db->execute(QStringLiteral("DROP TABLE Spare"));
    }
    sound_ = new QByteArray(testenv::readFile(path));
    map_ = new PageMap(path, *sound_);
    for (const char* t : kTables) (*rows_)[QLatin1String(t)] = exactRows(path, QLatin1String(t));
  }
  static void TearDownTestSuite() {
    delete sound_;
    delete map_;
    rows_->clear();
  }

  void SetUp() override {
    testenv::Fresh::SetUp();
    dir_ = testenv::scratch();
    path_ = dir_->filePath(QStringLiteral("Veltranor.mdb"));
    rebuilt_ = dir_->filePath(QStringLiteral("Veltranor.mdb.repair"));
    testenv::writeFile(path_, *sound_);
  }

  static QByteArray* sound_;
  static PageMap* map_;
  static std::map<QString, RebuildRows>* rows_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_, rebuilt_;
};
QByteArray* RebuildTest::sound_ = nullptr;
PageMap* RebuildTest::map_ = nullptr;
std::map<QString, RebuildRows>* RebuildTest::rows_ = new std::map<QString, RebuildRows>;

// A set of damage: whole pages overwritten from their start (their headers
// gone), and cells of sound pages overwritten (their row ids).
struct Damage {
  std::set<int> pages;
  std::set<qint64> cellsOf;  // of InstrumentSave: the rows whose cells are overwritten
};

TEST_F(RebuildTest, EveryRowOffTheDamagedPagesIsKeptAndWhatWasLostCounted) {
  const PageMap& m = *map_;
  const auto pick = [](quint32 seed, const PageMap& pm) {
    Damage d;
    QRandomGenerator random(seed);
    const int count = int(sound_->size() / kPage);
    while (d.pages.size() < 4) {
      const int page = 2 + int(random.bounded(count - 1));
      if (!pm.schemaPages.count(page)) d.pages.insert(page);
    }
    return d;
  };
  const std::vector<int>& saveLeaves = m.leaves.at("InstrumentSave");
  const std::vector<std::pair<const char*, Damage>> cases = {
      {"first and last leaf of a table without an index",
       {{m.leaves.at("DataFormats").front(), m.leaves.at("DataFormats").back()}, {}}},
      {"first and last leaf of Masters and a leaf of its index",
       {{m.leaves.at("Masters").front(), m.leaves.at("Masters").back(), m.leaves.at("ixMasters")[1]}, {}}},
      {"cells of two InstrumentSave leaves, their page headers sound",
       {{},
        {m.rowsOn.at(saveLeaves[1])[0], m.rowsOn.at(saveLeaves[1])[5], m.rowsOn.at(saveLeaves[1]).back(),
         m.rowsOn.at(saveLeaves[3])[2]}}},
      {"an overflow page of a master's memo", {{m.overflowOf.begin()->first}, {}}},
      {"the pages above the leaves of InstrumentSave and of DataFormats",
       {{m.internals.at("InstrumentSave").front(), m.internals.at("DataFormats").front()}, {}}},
      {"the page above the leaves of Masters and a leaf of ixInstrumentSave",
       {{m.internals.at("Masters").front(), m.leaves.at("ixInstrumentSave")[0]}, {}}},
      {"random pages, seed 1", pick(1, m)},
      {"random pages, seed 2", pick(2, m)},
      {"random pages, seed 3", pick(3, m)},
      {"random pages, seed 4", pick(4, m)},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    QByteArray bytes = *sound_;
    QRandomGenerator noise(7);
    for (const int page : damage.pages)
      for (int i = 0; i < 64; ++i) bytes[qint64(page - 1) * kPage + i] = char(0xFF);
    for (const int page : saveLeaves) {
      const std::vector<qint64>& ids = m.rowsOn.at(page);
      for (size_t c = 0; c < ids.size(); ++c) {
        if (!damage.cellsOf.count(ids[c])) continue;
        const auto* p = reinterpret_cast<const uchar*>(sound_->constData()) + qint64(page - 1) * kPage;
        const int at = qFromBigEndian<quint16>(p + 8 + 2 * int(c));
        for (int i = 0; i < 6; ++i) bytes[qint64(page - 1) * kPage + at + i] = char(noise.bounded(256));
      }
    }
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);
    const RepairOutcome outcome = repairBesideEngineInserts(path_, rebuilt_);
    ASSERT_FALSE(outcome.sound);
    ASSERT_FALSE(outcome.nothingRead);

    for (const char* t : kTables) {
      SCOPED_TRACE(t);
      const QString table = QLatin1String(t);
      // What each row needs: its leaf and its cell sound; a memo on a
      // damaged overflow page is read as empty.
      RebuildRows expected;
      qint64 memos = 0;
      std::set<qint64> memoLost;
      for (const auto& [page, of] : m.overflowOf)
        if (damage.pages.count(page) && m.tableOf(page) == table) memoLost.insert(of);
      bool uncounted = false;
      for (const int page : damage.pages)
        if (m.tableOf(page) == table && m.rowsOn.count(page) + std::count(m.internals.at(table).begin(),
                                                                           m.internals.at(table).end(), page))
          uncounted = true;
      for (const auto& [page, ids] : m.rowsOn) {
        if (m.tableOf(page) != table || damage.pages.count(page)) continue;
        for (const qint64 id : ids) {
          if (table == QLatin1String("InstrumentSave") && damage.cellsOf.count(id)) continue;
          const QString row = (*rows_)[table].at(id);
          expected[id] = memoLost.count(id) ? withoutMemo(row) : row;
          if (memoLost.count(id)) ++memos;
        }
      }
      const qint64 lost = qint64((*rows_)[table].size() - expected.size());
      EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, table), expected), QString());
      const RebuiltTable* n = countedTable(outcome, table);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->kept, qint64(expected.size()));
      EXPECT_EQ(n->memosLost, memos);
      EXPECT_TRUE(n->moved.empty()) << n->moved.front().first << " " << n->moved.size();
      // An index none of whose pages is damaged counts exactly, and so do
      // pages whose headers could be read.
      bool wholeIndex = false;
      for (const char* ix : {"ixMasters", "ixInstrumentSave", "ixInstrumentSavePage"}) {
        if (!QByteArray(ix).startsWith(QByteArray("ix") + t)) continue;
        bool sound = true;
        for (const int page : m.all.at(QLatin1String(ix))) sound = sound && !damage.pages.count(page);
        wholeIndex = wholeIndex || sound;
      }
      if (wholeIndex || !uncounted) {
        EXPECT_TRUE(n->countKnown);
        EXPECT_EQ(n->unreadable, lost);
      } else {
        EXPECT_FALSE(n->countKnown);
        EXPECT_LE(n->unreadable, lost);
      }
    }
    // The program's own layout: sound, every index it makes, its version.
    DatabasePtr out = Database::open(rebuilt_, QString(), true);
    EXPECT_EQ(out->integrityReport(), QStringLiteral("ok"));
    EXPECT_NO_THROW(checkCustomerDatabase(*out));
    EXPECT_EQ(layoutVersion(*out), customerLayoutVersion());
    EXPECT_EQ(out->scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'").toInt(), 6);
    EXPECT_FALSE(out->tableExists(QStringLiteral("Spare")));
  }
}

// A cell whose row id was changed to that of a row further on its page (118
// read as 123), in a table with indexes and in one without: the row the
// page's order and the indexes place at 123 keeps it, the other is kept
// under a new row id and named; no row is lost.
TEST_F(RebuildTest, ARowIdMetTwiceKeepsBothRows) {
  const struct {
    const char* table;
    qint64 newRowId;
  } cases[] = {{"InstrumentSave", 601}, {"DataFormats", 401}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const QString table = QLatin1String(c.table);
    int page = 0, cell = -1;
    for (const auto& [p, ids] : map_->rowsOn)
      for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == 118 && map_->tableOf(p) == table) {
          page = p;
          cell = int(i);
        }
    ASSERT_GT(page, 0);
    QByteArray bytes = *sound_;
    const auto* p = reinterpret_cast<const uchar*>(sound_->constData()) + qint64(page - 1) * kPage;
    const int at = qFromBigEndian<quint16>(p + 8 + 2 * cell);
    ASSERT_EQ(bytes[qint64(page - 1) * kPage + at + 1], char(118));  // the row id after a one-byte length
    bytes[qint64(page - 1) * kPage + at + 1] = char(123);
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);

    const RepairOutcome outcome = repairBesideEngineInserts(path_, rebuilt_);
    ASSERT_FALSE(outcome.sound);
    const RebuildRows& sound = (*rows_)[table];
    RebuildRows expected = sound;
    expected.erase(118);
    expected[c.newRowId] = sound.at(118);
    EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, table), expected), QString());
    const RebuiltTable* n = countedTable(outcome, table);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->moved, (std::vector<std::pair<qint64, qint64>>{{123, c.newRowId}}));
    EXPECT_EQ(n->unreadable, 0);
    EXPECT_TRUE(n->countKnown);
    EXPECT_TRUE(rebuiltTableLines(outcome.tables)
                    .contains(QStringLiteral("%1: %2 kept (1 under a new row id)").arg(table).arg(sound.size())));
  }
}

// A file a newer version upgraded (a column and an index of its own, its
// layout version), damaged or not: refused before it is opened, and left
// byte for byte as it was; nothing is made.
TEST_F(RebuildTest, ANewerVersionsFileIsRefusedAndLeftAsItWas) {
  {
    DatabasePtr db = Database::open(path_);
    db->execute("ALTER TABLE Masters ADD COLUMN \"Extra\" TEXT");
    db->execute("UPDATE Masters SET \"Extra\" = 'newer'");
    db->execute("CREATE INDEX ixExtra ON Masters (\"Extra\")");
    db->execute(QStringLiteral("PRAGMA user_version = %1").arg(customerLayoutVersion() + 1));
  }
  const QByteArray newer = testenv::readFile(path_);
  QByteArray damaged = newer;
  PageMap pm(path_, newer);
  for (int i = 0; i < 64; ++i) damaged[qint64(pm.leaves.at("Masters")[1] - 1) * kPage + i] = char(0xFF);
  for (const QByteArray& file : {newer, damaged}) {
    testenv::writeFile(path_, file);
    try {
      repairCustomerFile(path_, rebuilt_);
      ADD_FAILURE() << "repaired";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.number(), errUnrecognizedFormat);
      EXPECT_EQ(e.description(), QStringLiteral("'%1' was written by a newer version of the program (its layout %2; "
                                                "this version knows the layouts up to %3). Nothing was written: a "
                                                "station of that version has upgraded the shared files, and this "
                                                "station must be upgraded to it too.")
                                     .arg(path_)
                                     .arg(customerLayoutVersion() + 1)
                                     .arg(customerLayoutVersion()));
    }
    EXPECT_EQ(testenv::readFile(path_), file);
    EXPECT_FALSE(QFileInfo::exists(rebuilt_));
  }
}

// A temporary folder with no room left: a rebuild needs none (the new
// file's indexes are sorted in memory). The masters' numbers are too many
// to sort within the engine's cache.
TEST_F(RebuildTest, ARebuildNeedsNoRoomInTheTemporaryFolder) {
  {
    DatabasePtr db = Database::open(path_);
    Transaction tx(*db);
    Statement add(*db, QStringLiteral("INSERT INTO Masters (InstrumentNumber) VALUES (?)"));
    for (int i = 0; i < 60000; ++i) {
      add.reset();
      add.bind(1, QStringLiteral("%1-%2").arg(i, 8, 10, QLatin1Char('0')).arg(QString(40, QLatin1Char('n'))));
      add.step();
    }
    tx.commit();
  }
  QByteArray damaged = testenv::readFile(path_);
  for (int i = 0; i < 64; ++i) damaged[qint64(map_->leaves.at("DataFormats")[1] - 1) * kPage + i] = char(0xFF);
  testenv::writeFile(path_, damaged);
  testenv::EngineFaults engine;
  engine.failTemporaryWrites(ENOSPC);
  RepairOutcome outcome;
  EXPECT_NO_THROW(outcome = repairCustomerFile(path_, rebuilt_));
  engine.failWrites({}, 0);
  EXPECT_FALSE(outcome.sound);
  EXPECT_EQ(Database::open(rebuilt_, QString(), true)->scalar("SELECT COUNT(*) FROM Masters").toInt(), 60400);
}

// The box's lines: one for each table that held rows or lost some (one
// that kept none and lost some too), what was kept and lost, the rows kept
// under new row ids as one number; the rows that fit no table last.
// A customer database that took in a copy from the disk holds the copies'
// marks: one-column rows of 16 random bytes, of the shape of the one-column
// lists. Their pages are theirs alone: never rows of a list, never counted
// as rows that fit no table, and not kept (the rebuilt file's row ids need
// not be those the marks stand for); their own page lost, the pages of a
// list no tree reaches still go to the list.
TEST(RebuildMarks, TheCopiesMarksAreNeitherRowsOfAListNorCountedAsLost) {
  auto dir = testenv::scratch();
  const QString path = dir->filePath(QStringLiteral("Veltranor.mdb"));
  const QString rebuilt = dir->filePath(QStringLiteral("Veltranor.mdb.repair"));
  {
    DatabasePtr db = testdb::createEmpty(path);
    createIndexes(*db);
    markLayoutVersion(*db, customerLayoutVersion());
    Transaction tx(*db);
    for (int i = 0; i < 300; ++i)
      db->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, Status) VALUES (?, 'FIT FOR USE')"),
                  {QStringLiteral("M%1").arg(i)});
    for (int i = 0; i < 1500; ++i)
      db->execute(QStringLiteral("INSERT INTO Deps VALUES (?)"), {QStringLiteral("Department %1").arg(i, 20, 10, QLatin1Char('0'))});
    db->execute(QStringLiteral("CREATE TABLE %1 (Token BLOB)").arg(QLatin1String(kCopyMarksTable)));
    QRandomGenerator random(5);
    for (int i = 0; i < 3; ++i) {
      QByteArray mark(16, '\0');
      for (char& c : mark) c = char(random.bounded(256));
      db->execute(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(QLatin1String(kCopyMarksTable)), {mark});
    }
    tx.commit();
  }
  const QByteArray sound = testenv::readFile(path);
  const PageMap m(path, sound);
  const RebuildRows deps = exactRows(path, QStringLiteral("Deps"));
  ASSERT_FALSE(m.internals.at("Deps").empty());
  const struct {
    const char* name;
    std::vector<int> pages;
  } cases[] = {
      {"a leaf of Masters", {m.leaves.at("Masters")[1]}},
      {"the page above the departments' leaves, and the marks' own page",
       {m.internals.at("Deps").front(), m.all.at(QLatin1String(kCopyMarksTable)).front()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = sound;
    for (const int page : c.pages) std::memset(bytes.data() + qint64(page - 1) * kPage, 0xFF, 64);
    testenv::writeFile(path, bytes);
    QFile::remove(rebuilt);
    const RepairOutcome outcome = repairBesideEngineInserts(path, rebuilt);
    ASSERT_FALSE(outcome.sound);
    EXPECT_EQ(outcome.unplacedRows, 0);
    EXPECT_EQ(rowsDiffer(exactRows(rebuilt, QStringLiteral("Deps")), deps), QString());
    for (const RebuiltTable& t : outcome.tables) EXPECT_NE(t.name, QLatin1String(kCopyMarksTable));
    DatabasePtr db = Database::open(rebuilt);
    EXPECT_FALSE(db->tableExists(QLatin1String(kCopyMarksTable)));
  }
}

TEST(RebuildLines, SayWhatEachTableKeptAndLost) {
  const auto table = [](const char* name, qint64 kept, qint64 lost, bool known, qint64 memos = 0) {
    RebuiltTable t;
    t.name = QLatin1String(name);
    t.kept = kept;
    t.unreadable = lost;
    t.countKnown = known;
    t.memosLost = memos;
    return t;
  };
  std::vector<RebuiltTable> tables = {table("Masters", 2972, 28, true, 2), table("Status", 0, 0, true),
                                      table("Calibration", 0, 2, true), table("FixedGauges", 0, 0, false),
                                      table("DataFormats", 1200, 0, false), table("GaugeSave", 10, 3, false),
                                      table("InstrumentSave", 149823, 0, true, 1)};
  tables.back().moved = {{123, 150001}, {124, 150002}};
  EXPECT_EQ(rebuiltTableLines(tables, 12),
            (QStringList{"Masters: 2,972 kept, 28 could not be read", "Masters: 2 memos could not be read",
                         "Calibration: 0 kept, 2 could not be read",
                         "FixedGauges: 0 kept, some could not be read (how many is not known)",
                         "DataFormats: 1,200 kept, some could not be read (how many is not known)",
                         "GaugeSave: 10 kept, at least 3 could not be read",
                         "InstrumentSave: 149,823 kept (2 under new row ids)",
                         "InstrumentSave: 1 memo could not be read",
                         "12 rows read fit no table, or more than one, and are not kept"}));
  EXPECT_EQ(rebuiltTableLines({table("Status", 0, 0, true)}, 1),
            QStringList{"1 row read fits no table, or more than one, and is not kept"});
}

// A file the engine will not open, cut short by one to thirty pages, or
// whose header gives a wrong page count, is read from its bytes: every row
// whose leaf lies in what is left is kept byte for byte (a memo whose
// overflow pages were cut off is empty, and counted).
TEST_F(RebuildTest, AFileCutShortOrWithAWrongPageCountIsReadFromItsBytes) {
  const PageMap& m = *map_;
  const int pages = int(sound_->size() / kPage);
  for (const int cut : {0, 1, 7, 30}) {
    SCOPED_TRACE(cut);
    QByteArray bytes = sound_->left(qint64(pages - cut) * kPage);
    if (cut == 0) qToBigEndian<quint32>(quint32(pages + 5), bytes.data() + 28);  // the header's page count
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);
    const RepairOutcome outcome = repairBesideEngineInserts(path_, rebuilt_);
    ASSERT_FALSE(outcome.sound);
    ASSERT_FALSE(outcome.nothingRead);
    for (const char* t : kTables) {
      SCOPED_TRACE(t);
      const QString table = QLatin1String(t);
      std::set<qint64> memoLost;
      for (const auto& [page, of] : m.overflowOf)
        if (page > pages - cut && m.tableOf(page) == table) memoLost.insert(of);
      RebuildRows expected;
      qint64 memos = 0;
      for (const auto& [page, ids] : m.rowsOn) {
        if (m.tableOf(page) != table || page > pages - cut) continue;
        for (const qint64 id : ids) {
          const QString row = (*rows_)[table].at(id);
          expected[id] = memoLost.count(id) ? withoutMemo(row) : row;
          memos += qint64(memoLost.count(id));
        }
      }
      EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, table), expected), QString());
      const RebuiltTable* n = countedTable(outcome, table);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->memosLost, memos);
      // An index left whole counts exactly what was lost; else no more is counted than was.
      bool wholeIndex = false;
      for (const auto& [name, indexPages] : m.all)
        if (name.startsWith(QLatin1String("ix") + table))
          wholeIndex = wholeIndex || *std::max_element(indexPages.begin(), indexPages.end()) <= pages - cut;
      if (wholeIndex) EXPECT_EQ(n->unreadable + n->kept, qint64((*rows_)[table].size()));
      else EXPECT_LE(n->unreadable + n->kept, qint64((*rows_)[table].size()));
    }
  }
}

// Every shape of damage that leaves each leaf sound, each by the bytes a
// disk or a copy changes: a table's root read as a leaf, a pointer of one
// table's tree naming another table's page, a cell pointer of a root equal
// to another cell's (later or earlier, far or next to it, in a table with
// no index and in one with an index), two tables' leaves swapped, the
// freelist naming a live leaf and a memo's overflow page. Every row
// stays in its own table, byte for byte, and only the swapped pages' rows
// are read anew from where they now lie.
TEST_F(RebuildTest, EveryRowOnASoundLeafGoesToItsOwnTable) {
  const PageMap& m = *map_;
  const auto at = [](QByteArray& b, int page, int offset) { return b.data() + qint64(page - 1) * kPage + offset; };
  const auto swap = [&at](QByteArray& b, int one, int other) {
    const QByteArray first = b.mid(qint64(one - 1) * kPage, kPage);
    std::memcpy(at(b, one, 0), at(b, other, 0), kPage);
    std::memcpy(at(b, other, 0), first.constData(), kPage);
  };
  const int saveRoot = m.internals.at("InstrumentSave").front();
  const int mastersRoot = m.internals.at("Masters").front();
  // A child pointer of an interior page: the first cell's.
  const auto firstChild = [&at](QByteArray& b, int page) {
    return at(b, page, qFromBigEndian<quint16>(at(b, page, 12)));
  };
  // One cell pointer of a root made equal to another's: only the damaged
  // cell's leaf is in doubt (found again by the scan, no cell naming it);
  // the others are read by their own cells.
  const auto pointAt = [&at, &m](const char* table, int cell, int other) {
    return [=, &m](QByteArray& b) {
      const int root = m.internals.at(QLatin1String(table)).front();
      ASSERT_GT(qFromBigEndian<quint16>(at(b, root, 3)), std::max(cell, other));
      std::memcpy(at(b, root, 12 + 2 * cell), at(b, root, 12 + 2 * other), 2);
    };
  };
  const std::vector<std::pair<const char*, std::function<void(QByteArray&)>>> cases = {
      {"InstrumentSave's root with a leaf's type byte", [&](QByteArray& b) { *at(b, saveRoot, 0) = 13; }},
      {"cell 0 of DataFormats' root pointing at cell 3's", pointAt("DataFormats", 0, 3)},
      {"cell 1 of DataFormats' root pointing at cell 2's", pointAt("DataFormats", 1, 2)},
      {"cell 3 of DataFormats' root pointing at cell 2's", pointAt("DataFormats", 3, 2)},
      {"cell 4 of DataFormats' root pointing at cell 0's", pointAt("DataFormats", 4, 0)},
      {"cell 1 of Masters' root pointing at cell 9's", pointAt("Masters", 1, 9)},
      {"a child pointer of InstrumentSave naming a DataFormats leaf",
       [&](QByteArray& b) { qToBigEndian<quint32>(quint32(m.leaves.at("DataFormats")[2]), firstChild(b, saveRoot)); }},
      {"the right child of Masters' root naming an InstrumentSave leaf",
       [&](QByteArray& b) {
         qToBigEndian<quint32>(quint32(m.leaves.at("InstrumentSave")[3]), at(b, mastersRoot, 8));
       }},
      {"a Masters leaf and a DataFormats leaf swapped",
       [&](QByteArray& b) { swap(b, m.leaves.at("Masters")[1], m.leaves.at("DataFormats")[1]); }},
      {"the freelist naming a Masters leaf and a memo's overflow page",
       [&](QByteArray& b) {
         const int trunk = int(qFromBigEndian<quint32>(b.constData() + 32));
         ASSERT_GT(trunk, 0);
         const quint32 count = qFromBigEndian<quint32>(at(b, trunk, 4));
         qToBigEndian<quint32>(quint32(m.leaves.at("Masters")[2]), at(b, trunk, 8 + 4 * int(count)));
         qToBigEndian<quint32>(quint32(m.overflowOf.begin()->first), at(b, trunk, 12 + 4 * int(count)));
         qToBigEndian<quint32>(count + 2, at(b, trunk, 4));
       }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    QByteArray bytes = *sound_;
    damage(bytes);
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);
    const RepairOutcome outcome = repairBesideEngineInserts(path_, rebuilt_);
    ASSERT_FALSE(outcome.sound);
    EXPECT_EQ(outcome.unplacedRows, 0);
    for (const char* t : kTables) {
      SCOPED_TRACE(t);
      EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, QLatin1String(t)), (*rows_)[QLatin1String(t)]), QString());
      const RebuiltTable* n = countedTable(outcome, QLatin1String(t));
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->memosLost, 0);
      EXPECT_TRUE(n->moved.empty());
    }
  }
}

// Random damage from fixed seeds, against the sound file's page map: pages
// swapped, pointers of a tree naming another table's page, type bytes,
// freelist entries naming live pages, overflow next-page numbers, the file
// cut short, runs of 0xFF, cell pointer arrays. Every row whose leaf and
// overflow pages were not touched is in its own table byte for byte under
// its row id (one whose overflow pages were touched keeps every value but
// its memo); a row id a table never had is met only where a page of its
// own was touched; what an untouched index counts is what was lost.
TEST_F(RebuildTest, RandomDamageKeepsEveryRowOfTheUntouchedPagesInItsOwnTable) {
  constexpr int kTrials = randomTrials(200);
  const PageMap& m = *map_;
  const int pages = int(sound_->size() / kPage);
  std::vector<int> tablePages, leaves, interiors, overflows;
  for (const char* t : kTables) {
    for (const int p : m.leaves.at(t)) leaves.push_back(p);
    for (const int p : m.internals.at(t)) interiors.push_back(p);
    for (const int p : m.all.at(t)) tablePages.push_back(p);
  }
  for (const auto& [page, of] : m.overflowOf) overflows.push_back(page);
  const int trunk = int(qFromBigEndian<quint32>(sound_->constData() + 32));
  ASSERT_GT(trunk, 0);
  for (quint32 seed = 1; seed <= quint32(kTrials); ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    QByteArray bytes = *sound_;
    std::set<int> touched;
    QStringList said;
    const auto any = [&random](const std::vector<int>& from) { return from[random.bounded(int(from.size()))]; };
    const auto at = [&bytes](int page, int offset) { return bytes.data() + qint64(page - 1) * kPage + offset; };
    const int kinds = 1 + int(random.bounded(3));
    int cut = 0;
    for (int k = 0; k < kinds; ++k) {
      switch (random.bounded(8)) {
        case 0: {
          const int one = any(tablePages), other = any(tablePages);
          const QByteArray first = bytes.mid(qint64(one - 1) * kPage, kPage);
          std::memcpy(at(one, 0), at(other, 0), kPage);
          std::memcpy(at(other, 0), first.constData(), kPage);
          touched.insert({one, other});
          said << QStringLiteral("swap %1 %2").arg(one).arg(other);
          break;
        }
        case 1: {
          const int page = any(interiors);
          const int cells = qFromBigEndian<quint16>(at(page, 3));
          const int cell = int(random.bounded(cells + 1));
          char* pointer = cell == cells ? at(page, 8) : at(page, qFromBigEndian<quint16>(at(page, 12 + 2 * cell)));
          const int target = any(tablePages);
          qToBigEndian<quint32>(quint32(target), pointer);
          touched.insert(page);
          said << QStringLiteral("pointer of %1 cell %2 to %3").arg(page).arg(cell).arg(target);
          break;
        }
        case 2: {
          const int page = any(tablePages);
          const char kinds[] = {2, 5, 10, 13};
          *at(page, 0) = kinds[random.bounded(4)];
          touched.insert(page);
          said << QStringLiteral("type of %1").arg(page);
          break;
        }
        case 3: {
          const quint32 count = qFromBigEndian<quint32>(at(trunk, 4));
          const int live = random.bounded(2) ? any(leaves) : any(overflows);
          qToBigEndian<quint32>(quint32(live), at(trunk, 8 + 4 * int(count)));
          qToBigEndian<quint32>(count + 1, at(trunk, 4));
          touched.insert(trunk);
          said << QStringLiteral("freelist names %1").arg(live);
          break;
        }
        case 4: {
          const int page = any(overflows);
          qToBigEndian<quint32>(quint32(random.bounded(pages + 3)), at(page, 0));
          touched.insert(page);
          said << QStringLiteral("next of overflow %1").arg(page);
          break;
        }
        case 5:
          cut = std::max(cut, 1 + int(random.bounded(30)));
          said << QStringLiteral("cut %1").arg(cut);
          break;
        case 6: {
          const int page = 2 + int(random.bounded(pages - 1));
          const int from = int(random.bounded(kPage - 64)), length = 16 + int(random.bounded(49));
          std::memset(at(page, from), 0xFF, size_t(length));
          touched.insert(page);
          said << QStringLiteral("0xFF on %1 at %2").arg(page).arg(from);
          break;
        }
        default: {
          const int page = any(leaves);
          const int cells = qFromBigEndian<quint16>(at(page, 3));
          const int from = 8 + 2 * int(random.bounded(std::max(1, cells - 2)));
          for (int i = 0; i < 2 + int(random.bounded(7)); ++i) *at(page, from + i) = char(random.bounded(256));
          touched.insert(page);
          said << QStringLiteral("cell pointers of %1").arg(page);
          break;
        }
      }
    }
    for (int p = pages - cut + 1; p <= pages; ++p) touched.insert(p);
    SCOPED_TRACE(said.join(QStringLiteral("; ")).toStdString());
    testenv::writeFile(path_, bytes.left(qint64(pages - cut) * kPage));
    QFile::remove(rebuilt_);
    RepairOutcome outcome;
    ASSERT_NO_THROW(outcome = repairBesideEngineInserts(path_, rebuilt_));
    if (outcome.sound) continue;  // a change the file does not notice (a freelist entry of a page already free)
    ASSERT_FALSE(outcome.nothingRead);
    for (const char* t : kTables) {
      SCOPED_TRACE(t);
      checkUntouchedRows(m, (*rows_)[QLatin1String(t)], rebuilt_, outcome, QLatin1String(t), touched, bytes, *sound_,
                         false);
    }
  }
}

// A value whose bytes lay on an overflow page that cannot be read is kept
// empty and counted, whatever its column: a gauge's memo is not its last
// column, and the Null and empty values after it are read as they were, as
// are a date and status after it on the overflow page past its overwritten
// bytes (the memo alone is counted). Only a row whose item number cannot be
// read is lost.
TEST_F(RebuildTest, AValueThatCannotBeReadIsKeptEmptyUnlessItIsTheItemNumber) {
  const QString path = dir_->filePath(QStringLiteral("gauges.mdb"));
  {
    DatabasePtr db = testdb::createEmpty(path);
    createIndexes(*db);
    db->execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum, Department, GaugeMemo, GaugeDate, Status) "
                               "VALUES (?, ?, ?, NULL, '')"),
                {QStringLiteral("G-001"), QStringLiteral("Tools"), QString(6000, QLatin1Char('g'))});
    db->execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum, Department) VALUES (?, ?)"),
                {QStringLiteral("G-002-") + QString(6000, QLatin1Char('n')), QStringLiteral("Tools")});
    db->execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum, Department) VALUES ('G-003', 'Tools')"));
    // A memo followed by a date and a status: they lie on the memo's overflow page too, past its start.
    db->execute(QStringLiteral("INSERT INTO FixedGauges (FixedGaugeNum, Department, GaugeMemo, GaugeDate, Status) "
                               "VALUES ('G-004', 'Tools', ?, '05/06/2024', 'FIT FOR USE')"),
                {QString(6000, QLatin1Char('h'))});
  }
  QByteArray bytes = testenv::readFile(path);
  {
    // Every overflow page of the table's rows overwritten from its start.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name = 'FixedGauges' AND pagetype = 'overflow'", -1, &st,
                       nullptr);
    int damaged = 0;
    for (; sqlite3_step(st) == SQLITE_ROW; ++damaged)
      for (int i = 0; i < 64; ++i) bytes[qint64(sqlite3_column_int(st, 0) - 1) * kPage + i] = char(0xFF);
    sqlite3_finalize(st);
    sqlite3_close_v2(raw);
    ASSERT_EQ(damaged, 3);
  }
  testenv::writeFile(path_, bytes);
  const RepairOutcome outcome = repairBesideEngineInserts(path_, rebuilt_);
  ASSERT_FALSE(outcome.sound);
  DatabasePtr out = Database::open(rebuilt_, QString(), true);
  Statement st(*out, QStringLiteral("SELECT rowid, FixedGaugeNum, Department, GaugeMemo, typeof(GaugeDate), Status "
                                    "FROM FixedGauges ORDER BY rowid"));
  QStringList rows;
  while (st.step())
    rows << QStringLiteral("%1 %2 %3 [%4] %5 [%6]")
                .arg(st.integer(0))
                .arg(st.text(1), st.text(2), st.text(3), st.text(4), st.text(5));
  EXPECT_EQ(rows, (QStringList{"1 G-001 Tools [] null []", "3 G-003 Tools [] null []", "4 G-004 Tools [] text [FIT FOR USE]"}));
  const RebuiltTable* n = countedTable(outcome, QStringLiteral("FixedGauges"));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kept, 3);
  EXPECT_EQ(n->memosLost, 2);
  EXPECT_EQ(n->valuesLost, 0);  // G-004's date and status lie past the overwritten bytes: read
  EXPECT_EQ(n->unreadable, 1);
  EXPECT_TRUE(n->countKnown);
  EXPECT_EQ(rebuiltTableLines(outcome.tables),
            (QStringList{"FixedGauges: 3 kept, 1 could not be read", "FixedGauges: 2 memos could not be read"}));
}

// A file written before the newest two columns of Masters were added (its
// records hold two values fewer), damaged: every master is kept, its values
// in the program's columns by their place, the two newest Null.
TEST_F(RebuildTest, RowsOfAnOlderLayoutAreKeptInTheProgramsColumns) {
  const QString path = dir_->filePath(QStringLiteral("older.mdb"));
  const std::vector<ColumnDef>& columns = findTable("Masters")->columns;
  {
    DatabasePtr db = testdb::createEmpty(path);
    createIndexes(*db);
    for (size_t c = columns.size() - 2; c < columns.size(); ++c)
      db->execute(QStringLiteral("ALTER TABLE Masters DROP COLUMN %1").arg(quoteName(QLatin1String(columns[c].name))));
    Transaction tx(*db);
    for (int i = 0; i < 300; ++i)
      db->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, CalibrationItem) VALUES (?, 'Caliper')"),
                  {QStringLiteral("O-%1").arg(i, 4, 10, QLatin1Char('0')) + QString(40, QLatin1Char('o'))});
    tx.commit();
  }
  QByteArray bytes = testenv::readFile(path);
  const PageMap m(path, bytes);
  std::memset(bytes.data() + qint64(m.leaves.at("ixMasters").front() - 1) * kPage, 0xFF, 64);
  testenv::writeFile(path_, bytes);
  const RepairOutcome outcome = repairBesideEngineInserts(path_, rebuilt_);
  ASSERT_FALSE(outcome.sound);
  DatabasePtr out = Database::open(rebuilt_, QString(), true);
  EXPECT_EQ(out->scalar(QStringLiteral("SELECT COUNT(*) FROM Masters WHERE InstrumentNumber LIKE 'O-%' AND "
                                       "CalibrationItem = 'Caliper' AND %1 IS NULL AND %2 IS NULL")
                            .arg(quoteName(QLatin1String(columns[columns.size() - 2].name)),
                                 quoteName(QLatin1String(columns.back().name))))
                .toInt(),
            300);
  const RebuiltTable* n = countedTable(outcome, QStringLiteral("Masters"));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->kept, 300);
  EXPECT_FALSE(n->lostRows());
  EXPECT_EQ(outcome.unplacedRows, 0);
}

// A file whose first page cannot be read after its header: its list of
// tables is lost, and every table is found by its pages' shape (the
// program's own columns and their kinds), every row kept in its own table.
// A file none of whose pages holds a row of the program's gives nothing to
// rebuild from: no empty database is made in its place.
TEST_F(RebuildTest, AFileWhoseListOfTablesIsLostIsReadByItsPagesShape) {
  ASSERT_GT(map_->schemaPages.size(), 1u);  // the list spans pages: page 1 leads to its leaves
  QByteArray bytes = *sound_;
  RepairOutcome outcome;
  // Page 1 alone (its leaves found by the scan), then every page of the list.
  for (const bool wholeList : {false, true}) {
    SCOPED_TRACE(wholeList);
    for (const int page : map_->schemaPages)
      if (page == 1 || wholeList)
        for (int i = page == 1 ? 100 : 0; i < kPage; ++i) bytes[qint64(page - 1) * kPage + i] = char(0xFF);
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);
    outcome = repairBesideEngineInserts(path_, rebuilt_);
    EXPECT_FALSE(outcome.sound);
    ASSERT_FALSE(outcome.nothingRead);
    for (const char* t : kTables) {
      SCOPED_TRACE(t);
      EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, QLatin1String(t)), (*rows_)[QLatin1String(t)]), QString());
    }
    EXPECT_EQ(outcome.unplacedRows, 0);
  }

  for (int i = 100; i < bytes.size(); ++i) bytes[i] = char(0xFF);
  testenv::writeFile(path_, bytes);
  QFile::remove(rebuilt_);
  outcome = repairBesideEngineInserts(path_, rebuilt_);
  EXPECT_FALSE(outcome.sound);
  EXPECT_TRUE(outcome.nothingRead);
  EXPECT_FALSE(QFileInfo::exists(rebuilt_));
}

// A file of every table of the program's layout, as a customer's holds
// them: items of each kind with long item numbers (their indexes of several
// pages), memos in Masters, FixedGauges and Instruments running onto
// overflow pages (the gauges' and instruments' memo is not their last
// column), one master's memo beginning with U+FEFF, rows deleted, and a
// list of tables spanning two pages.
class RepairShapes : public testenv::Fresh {
 protected:
  static constexpr const char* kShapeTables[] = {"Masters", "FixedGauges", "Instruments", "Deps", "RRList",
                                                 "GaugeSave", "InstrumentSave", "DataFormats"};
  static void SetUpTestSuite() {
    auto dir = testenv::scratch();
    const QString path = dir->filePath(QStringLiteral("shapes.mdb"));
    {
      DatabasePtr db = testdb::createEmpty(path);
      createIndexes(*db);
      markLayoutVersion(*db, customerLayoutVersion());
      Transaction tx(*db);
      const auto memo = [](int i, int every, QChar c) {
        return i % 10 == every ? QString(9000 + i, c) : QStringLiteral("memo %1").arg(i);
      };
      for (int i = 1; i <= 300; ++i) {
        const QString pad(40, QLatin1Char('0' + i % 10));
        QString masterMemo = memo(i, 3, QLatin1Char('m'));
        if (i == 17) masterMemo = QChar(0xFEFF) + QString(5000, QLatin1Char('b'));
        db->execute(QStringLiteral("INSERT INTO Masters VALUES (?, 'Caliper', 'STD-1', 'P-1', 'mm', '0', '150', '12', "
                                   "'01/02/2024', 'FIT FOR USE', ?)"),
                    {QStringLiteral("M-%1-").arg(i, 4, 10, QLatin1Char('0')) + pad, masterMemo});
        db->execute(QStringLiteral("INSERT INTO FixedGauges VALUES (?, 'Tools', 'Ann', 'Plug', 'P-2', 'STD-2', 'mm', 12, "
                                   "'10', '10.01', '10.00', '10.03', '10.02', ?, '05/06/2024', 'FIT FOR USE')"),
                    {QStringLiteral("G-%1-").arg(i, 4, 10, QLatin1Char('0')) + pad, memo(i, 5, QLatin1Char('g'))});
        db->execute(QStringLiteral("INSERT INTO Instruments VALUES ('Micrometer', ?, 'F1', 'Make', 'P-3', 'Tools', "
                                   "'Bob', 'STD-3', '12', ?, '07/08/2024', 'IN USE')"),
                    {QStringLiteral("I-%1-").arg(i, 4, 10, QLatin1Char('0')) + pad, memo(i, 7, QLatin1Char('i'))});
      }
      for (int i = 1; i <= 400; ++i) {
        db->execute(QStringLiteral("INSERT INTO Deps VALUES (?)"), {QStringLiteral("Department %1").arg(i)});
        db->execute(QStringLiteral("INSERT INTO RRList VALUES (?, 3, 2, 'Sig', '01/01/2024')"),
                    {QStringLiteral("R-%1").arg(i)});
      }
      for (int i = 1; i <= 20; ++i) {
        db->execute(QStringLiteral("INSERT INTO GaugeSave VALUES ('G-0001', ?, '01/01/2024', '1', '2', '3', '4', "
                                   "'5', '6')"),
                    {i});
        db->execute(QStringLiteral("INSERT INTO InstrumentSave VALUES ('I-0001', 1, 'Page', ?, '01/01/2024', 1.5, 2, "
                                   "3, 4, 5, 3.1, 3.5)"),
                    {i});
        db->execute(QStringLiteral("INSERT INTO DataFormats VALUES (?, 'A', '1', '2')"), {QStringLiteral("F%1").arg(i)});
      }
      for (const char* t : {"Masters", "FixedGauges", "Instruments"})
        db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid % 12 = 0 AND rowid <> 17").arg(QLatin1String(t)));
      tx.commit();
    }
    shapesSound_ = new QByteArray(testenv::readFile(path));
    shapesMap_ = new PageMap(path, *shapesSound_);
    for (const char* t : kShapeTables) (*shapesRows_)[QLatin1String(t)] = exactRows(path, QLatin1String(t));
  }
  static void TearDownTestSuite() {
    delete shapesSound_;
    delete shapesMap_;
    shapesRows_->clear();
  }

  void SetUp() override {
    testenv::Fresh::SetUp();
    dir_ = testenv::scratch();
    path_ = dir_->filePath(QStringLiteral("Veltranor.mdb"));
    rebuilt_ = dir_->filePath(QStringLiteral("Veltranor.mdb.repair"));
  }

  static char* at(QByteArray& b, int page, int offset) { return b.data() + qint64(page - 1) * kPage + offset; }
  static void swapPages(QByteArray& b, int one, int other) {
    const QByteArray first = b.mid(qint64(one - 1) * kPage, kPage);
    std::memcpy(at(b, one, 0), at(b, other, 0), kPage);
    std::memcpy(at(b, other, 0), first.constData(), kPage);
  }
  // The overflow pages of a table's row, in the order of its chain.
  static std::vector<int> chainOf(const QString& table, qint64 rowid) {
    std::set<int> pages;
    for (const auto& [page, of] : shapesMap_->overflowOf)
      if (of == rowid && shapesMap_->tableOf(page) == table) pages.insert(page);
    std::set<int> named;
    for (const int p : pages) named.insert(int(qFromBigEndian<quint32>(shapesSound_->constData() + qint64(p - 1) * kPage)));
    std::vector<int> chain;
    for (const int p : pages)
      if (!named.count(p)) chain.push_back(p);
    while (!chain.empty()) {
      const int next = int(qFromBigEndian<quint32>(shapesSound_->constData() + qint64(chain.back() - 1) * kPage));
      if (!pages.count(next)) break;
      chain.push_back(next);
    }
    return chain;
  }

  RepairOutcome repair(const QByteArray& bytes) {
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);
    return repairBesideEngineInserts(path_, rebuilt_);
  }
  // The same, the program's repair alone (nothing else runs in the engine meanwhile).
  RepairOutcome repairAlone(const QByteArray& bytes) {
    testenv::writeFile(path_, bytes);
    QFile::remove(rebuilt_);
    return repairCustomerFile(path_, rebuilt_);
  }
  // Every row of the tables but those given is in its own table byte for
  // byte, under its row id.
  void everyRowKept(const std::set<QString>& except = {}) {
    for (const char* t : kShapeTables) {
      if (except.count(QLatin1String(t))) continue;
      SCOPED_TRACE(t);
      EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, QLatin1String(t)), (*shapesRows_)[QLatin1String(t)]), QString());
    }
  }

  using Shapes = std::vector<std::pair<const char*, std::function<void(QByteArray&)>>>;
  // Each damage in turn on the sound file: every row is in its own table
  // under its own row id, none counted as fitting no table; then what more
  // the case asks.
  void eachKeepsEveryRow(const Shapes& cases, const std::function<void(const RepairOutcome&)>& more = {}) {
    for (const auto& [name, damage] : cases) {
      SCOPED_TRACE(name);
      QByteArray bytes = *shapesSound_;
      damage(bytes);
      const RepairOutcome outcome = repair(bytes);
      if (outcome.sound) {
        ADD_FAILURE() << "the damage went unnoticed";
        continue;
      }
      everyRowKept();
      EXPECT_EQ(outcome.unplacedRows, 0);
      for (const RebuiltTable& t : outcome.tables) EXPECT_TRUE(t.moved.empty()) << t.name.toStdString();
      if (more) more(outcome);
    }
  }

  static QByteArray* shapesSound_;
  static PageMap* shapesMap_;
  static std::map<QString, RebuildRows>* shapesRows_;
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_, rebuilt_;
};
QByteArray* RepairShapes::shapesSound_ = nullptr;
PageMap* RepairShapes::shapesMap_ = nullptr;
std::map<QString, RebuildRows>* RepairShapes::shapesRows_ = new std::map<QString, RebuildRows>;

// Damage confined to index pages: the tables' own trees are sound, and
// every row stays in its own table, none counted as lost.
TEST_F(RepairShapes, DamageConfinedToIndexPagesKeepsEveryRowInItsOwnTable) {
  const PageMap& m = *shapesMap_;
  ASSERT_FALSE(m.internals.at("ixMasters").empty());
  ASSERT_FALSE(m.internals.at("ixFixedGauges").empty());
  const auto firstChild = [](QByteArray& b, int page) { return at(b, page, qFromBigEndian<quint16>(at(b, page, 12))); };
  const Shapes cases = {
      {"the root of ixMasters and a leaf of ixFixedGauges swapped",
       [&](QByteArray& b) { swapPages(b, m.internals.at("ixMasters").front(), m.leaves.at("ixFixedGauges")[1]); }},
      {"a leaf of ixMasters and a leaf of ixInstruments swapped",
       [&](QByteArray& b) { swapPages(b, m.leaves.at("ixMasters")[1], m.leaves.at("ixInstruments")[2]); }},
      {"a child pointer of ixFixedGauges' root naming a leaf of ixMasters",
       [&](QByteArray& b) {
         qToBigEndian<quint32>(quint32(m.leaves.at("ixMasters")[0]), firstChild(b, m.internals.at("ixFixedGauges").front()));
       }},
      {"a child pointer of ixMasters' root naming a leaf of ixInstruments",
       [&](QByteArray& b) {
         qToBigEndian<quint32>(quint32(m.leaves.at("ixInstruments")[1]), firstChild(b, m.internals.at("ixMasters").front()));
       }},
      {"a leaf of ixMasters overwritten", [&](QByteArray& b) { std::memset(at(b, m.leaves.at("ixMasters")[0], 0), 0xFF, 64); }},
  };
  eachKeepsEveryRow(cases, [this](const RepairOutcome& outcome) {
    for (const RebuiltTable& t : outcome.tables) {
      SCOPED_TRACE(t.name.toStdString());
      EXPECT_FALSE(t.lostRows()) << t.unreadable;
      EXPECT_EQ(t.memosLost + t.valuesLost, 0);
    }
    // A master's memo beginning with U+FEFF beside the damaged index is text.
    EXPECT_EQ(Database::open(rebuilt_, QString(), true)
                  ->scalar(QStringLiteral("SELECT unicode(MasterMemo) FROM Masters WHERE rowid = 17"))
                  .toInt(),
              0xFEFF);
  });
}

// One next-page number in the middle of a memo's chain naming the first
// overflow page of another item's memo (an instrument's into a master's,
// and a master's into an instrument's, whichever is read first): the other
// memo is whole; the broken chain's memo, and any value after it, could not
// be read: kept empty and counted against its own row, the values after the
// memo as values.
TEST_F(RepairShapes, AChainRunningIntoAnotherRecordsFirstOverflowPageStopsThere) {
  const struct {
    const char* broken;
    qint64 brokenRow;
    const char* other;
    qint64 otherRow;
    std::vector<int> emptied;  // the broken row's columns read as empty
    qint64 values;             // of those, values other than the memo
  } cases[] = {{"Instruments", 7, "Masters", 3, {9, 10, 11}, 2}, {"Masters", 13, "Instruments", 17, {10}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken);
    const QString broken = QLatin1String(c.broken), other = QLatin1String(c.other);
    const std::vector<int> chain = chainOf(broken, c.brokenRow);
    const std::vector<int> otherChain = chainOf(other, c.otherRow);
    ASSERT_GE(chain.size(), 2u);
    ASSERT_GE(otherChain.size(), 2u);
    QByteArray bytes = *shapesSound_;
    qToBigEndian<quint32>(quint32(otherChain.front()), at(bytes, chain.front(), 0));
    const RepairOutcome outcome = repair(bytes);
    ASSERT_FALSE(outcome.sound);
    everyRowKept({broken});
    RebuildRows expected = (*shapesRows_)[broken];
    QStringList fields = expected.at(c.brokenRow).split(QLatin1Char('|'));
    for (const int col : c.emptied) fields[col] = QStringLiteral("text:");
    expected[c.brokenRow] = fields.join(QLatin1Char('|'));
    EXPECT_EQ(rowsDiffer(exactRows(rebuilt_, broken), expected), QString());
    const RebuiltTable* brokenTable = countedTable(outcome, broken);
    const RebuiltTable* otherTable = countedTable(outcome, other);
    ASSERT_TRUE(brokenTable && otherTable);
    EXPECT_EQ(otherTable->memosLost + otherTable->valuesLost, 0);
    EXPECT_EQ(brokenTable->memosLost, 1);
    EXPECT_EQ(brokenTable->valuesLost, c.values);
    EXPECT_FALSE(brokenTable->lostRows());
    EXPECT_FALSE(otherTable->lostRows());
    const QStringList lines = rebuiltTableLines(outcome.tables, outcome.unplacedRows);
    EXPECT_TRUE(lines.contains(broken + QStringLiteral(": 1 memo could not be read"))) << lines.join('\n').toStdString();
    if (c.values > 0) {
      EXPECT_TRUE(lines.contains(broken + QStringLiteral(": %1 other values could not be read").arg(c.values)))
          << lines.join('\n').toStdString();
    }
  }
}

// Rows go only into a table of their shape (as many values as its columns,
// or as an older layout's, each of a kind its column holds): one cell
// pointer of Deps' root equal to another and RRList's root with another
// type byte puts no department into RRList (one value where a study has
// five); a master leaf and a gauge leaf swapped puts no master into
// FixedGauges (eleven values where a gauge has sixteen), nor a department
// into RRList when their leaves are swapped. Every row keeps
// its own table and row id.
TEST_F(RepairShapes, ARowGoesOnlyIntoATableOfItsShape) {
  const PageMap& m = *shapesMap_;
  ASSERT_TRUE(m.internals.count("Deps") && m.internals.count("RRList"));
  eachKeepsEveryRow({
      {"a cell pointer of Deps' root equal to another, RRList's root's type byte",
       [&](QByteArray& b) {
         const int depsRoot = m.internals.at("Deps").front();
         std::memcpy(at(b, depsRoot, 12 + 2), at(b, depsRoot, 12), 2);
         *at(b, m.internals.at("RRList").front(), 0) = 2;
       }},
      {"a Deps leaf and an RRList leaf swapped",
       [&](QByteArray& b) { swapPages(b, m.leaves.at("Deps")[0], m.leaves.at("RRList")[0]); }},
      {"a Masters leaf and a FixedGauges leaf swapped",
       [&](QByteArray& b) { swapPages(b, m.leaves.at("Masters")[2], m.leaves.at("FixedGauges")[2]); }},
  }, [](const RepairOutcome& outcome) {
    // Each leaf found again whole: no table, with an index or without (Deps, RRList), says it lost rows.
    for (const RebuiltTable& t : outcome.tables) EXPECT_FALSE(t.lostRows()) << t.name.toStdString();
  });
}

// The list of tables and the header, damaged while every page of the
// tables is sound: a page number on page 1 (the list spans two pages), page
// 1's type byte, the header's schema format, page size (one that page 1
// does not fit, and larger ones that it fits as well as its own) and first
// 100 bytes, one byte of a collation or of a column's name in a
// declaration. Every row is read by the program's own layout, in its own
// table and column.
TEST_F(RepairShapes, TheListOfTablesAndTheHeaderDamagedLoseNoRow) {
  const PageMap& m = *shapesMap_;
  ASSERT_GT(m.schemaPages.size(), 1u);
  // Where a text of the list stands in the file: the first place after page 1's header.
  const auto textAt = [](const QByteArray& b, const char* text) { return b.indexOf(QByteArray(text), kHeaderBytes); };
  Shapes cases = {
      {"the page number of the list's first leaf on page 1",
       [](QByteArray& b) {
         const int cell = qFromBigEndian<quint16>(b.constData() + 100 + 12);
         qToBigEndian<quint32>(7777, b.data() + cell);
       }},
      {"the right child on page 1", [](QByteArray& b) { qToBigEndian<quint32>(0, b.data() + 100 + 8); }},
      {"the header's schema format 5", [](QByteArray& b) { qToBigEndian<quint32>(5, b.data() + 44); }},
      {"the header's page size 3000", [](QByteArray& b) { qToBigEndian<quint16>(3000, b.data() + 16); }},
      {"the header's page size 1024", [](QByteArray& b) { qToBigEndian<quint16>(1024, b.data() + 16); }},
      // Page 1 fits these sizes too, and 8192 divides the file.
      {"the header's page size 8192", [](QByteArray& b) { qToBigEndian<quint16>(8192, b.data() + 16); }},
      {"the header's page size 16384", [](QByteArray& b) { qToBigEndian<quint16>(16384, b.data() + 16); }},
      {"the header's page size 65536", [](QByteArray& b) { qToBigEndian<quint16>(1, b.data() + 16); }},
      // The page count agrees, but the last write did not keep it (its
      // valid-for number is not the change counter): the size is not taken on it.
      {"the header's page size 8192 and a page count to match, the count left stale",
       [](QByteArray& b) {
         qToBigEndian<quint16>(8192, b.data() + 16);
         qToBigEndian<quint32>(quint32(b.size() / 8192), b.data() + 28);
         qToBigEndian<quint32>(qFromBigEndian<quint32>(b.constData() + 24) + 1, b.data() + 92);
       }},
      {"the header's 100 bytes overwritten", [](QByteArray& b) { std::memset(b.data(), 0xA5, 100); }},
      {"NOCASE read as NOXASE in a declaration",
       [&textAt](QByteArray& b) { b[textAt(b, "COLLATE NOCASE") + 10] = 'X'; }},
      {"InstrumentNumber read as InstrumentNumbar in Masters' declaration",
       [&textAt](QByteArray& b) { b[textAt(b, "\"InstrumentNumber\"") + 15] = 'a'; }},
  };
  for (const char type : {char(2), char(0), char(10), char(251)})
    cases.push_back({"page 1's type byte", [type](QByteArray& b) { b[100] = type; }});
  eachKeepsEveryRow(cases, [](const RepairOutcome& outcome) {
    EXPECT_FALSE(outcome.nothingRead);
    for (const RebuiltTable& t : outcome.tables) EXPECT_FALSE(t.lostRows()) << t.name.toStdString();
  });
}

// The sum of the calls of the SQL functions the declarations below call, in
// any connection of the program: none may run.
std::atomic<int> declarationCalls{0};

void countCall(sqlite3_context* ctx, int, sqlite3_value**) {
  ++declarationCalls;
  sqlite3_result_null(ctx);
}

// Put in place of the engine's own in every connection opened, and usable
// in a file's declarations (as the engine's own are).
int countingFunctions(sqlite3* db, const char**, const sqlite3_api_routines*) {
  for (const char* name : {"zeroblob", "randomblob", "printf", "fts3_tokenizer", "hostile_mark"})
    sqlite3_create_function_v2(db, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &countCall, nullptr, nullptr, nullptr);
  return SQLITE_OK;
}

// Declarations in the file's list of tables that would allocate gigabytes,
// write into the engine's temporary folder or call the engine's library
// with a made-up address if they were made, or that the engine's check of
// the file would work out for every row: Repair makes and checks none of
// them (the functions they call count every call, in every connection),
// keeps every row by the program's own layout, and takes little time and
// memory.
TEST_F(RepairShapes, NothingTheFileDeclaresIsRun) {
  const std::pair<const char*, const char*> cases[] = {
      {"tables made from queries, in the file and in temp, and indexes on expressions",
       "UPDATE sqlite_master SET sql = 'CREATE TABLE Masters AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
       "x + 1 FROM c WHERE x < 100) SELECT zeroblob(250000000), hostile_mark() FROM c' WHERE name = 'Masters';"
       "UPDATE sqlite_master SET sql = 'CREATE TABLE temp.Deps AS SELECT randomblob(250000000) AS a, "
       "printf(''%.*c'', 250000000, ''x'') AS b, hostile_mark()' WHERE name = 'Deps';"
       "UPDATE sqlite_master SET sql = 'CREATE INDEX ixFixedGauges ON FixedGauges (length(zeroblob(250000000)), "
       "hostile_mark())' WHERE name = 'ixFixedGauges';"
       "UPDATE sqlite_master SET sql = 'CREATE INDEX ixInstruments ON Instruments (fts3_tokenizer(''simple'', "
       "x''4141414141414141''), hostile_mark())' WHERE name = 'ixInstruments';"},
      // Every table the program's: the engine would open the file and, checking it, work out the index's
      // expression for every row.
      {"one index on an expression, every table the program's",
       "UPDATE sqlite_master SET sql = 'CREATE INDEX ixFixedGauges ON FixedGauges (hostile_mark(FixedGaugeNum), "
       "length(zeroblob(250000000)))' WHERE name = 'ixFixedGauges';"},
  };
  for (const auto& [name, declarations] : cases) {
    SCOPED_TRACE(name);
    const QString hostile = dir_->filePath(QStringLiteral("hostile.mdb"));
    testenv::writeFile(hostile, *shapesSound_);
    {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(QFile::encodeName(hostile).constData(), &db), SQLITE_OK);
      const QByteArray sql = QByteArray("PRAGMA writable_schema = ON;") + declarations;
      ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    }
    const QByteArray bytes = testenv::readFile(hostile);
    ASSERT_NE(bytes.indexOf("zeroblob(250000000)"), -1);
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&countingFunctions)), SQLITE_OK);
    {
      // The counting is in force: a connection that made a declaration would call it.
      sqlite3* probe = nullptr;
      sqlite3_open(":memory:", &probe);
      sqlite3_exec(probe, "SELECT hostile_mark()", nullptr, nullptr, nullptr);
      sqlite3_close(probe);
      ASSERT_EQ(declarationCalls.exchange(0), 1);
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    RepairOutcome outcome;
    EXPECT_NO_THROW(outcome = repairAlone(bytes));
    const qint64 ms = timer.elapsed();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&countingFunctions));
    EXPECT_EQ(declarationCalls.exchange(0), 0);
    EXPECT_LT(ms, 20000);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200L * 1024);  // kilobytes
    EXPECT_FALSE(outcome.sound);
    everyRowKept();
    EXPECT_EQ(outcome.unplacedRows, 0);
    // The rebuilt file declares the program's own tables and indexes.
    DatabasePtr out = Database::open(rebuilt_, QString(), true);
    EXPECT_NO_THROW(checkCustomerDatabase(*out));
  }
}

// Random damage from fixed seeds on the file of every table, against the
// sound file's page map: index pages swapped (two leaves, or any two pages
// of the index trees), a pointer of an index tree naming another page, page
// 1's bytes (its type byte, a child pointer), a page of the list of tables
// overwritten, an overflow next-page number naming another record's first
// overflow page, the header's fields (schema format, page size, page count,
// its first 100 bytes), and, as before, table pages swapped and type bytes.
// Every row whose leaf and overflow pages were not touched is in its own
// table byte for byte under its row id (one whose overflow pages were
// touched keeps every value before its memo); a row id a table never had is
// met only where a page of its own was touched; an index none of whose pages
// was touched counts exactly what is missing.
TEST_F(RepairShapes, RandomDamageOfEveryKindKeepsEveryRowOfTheUntouchedPages) {
  constexpr int kTrials = randomTrials(60);
  const PageMap& m = *shapesMap_;
  std::vector<int> indexPages, indexLeaves, indexInteriors, tablePages, overflows, schemaLeaves;
  for (const auto& [name, pages] : m.all) {
    const bool index = name.startsWith(QLatin1String("ix"));
    for (const int p : pages) (index ? indexPages : tablePages).push_back(p);
    if (index && m.leaves.count(name)) indexLeaves.insert(indexLeaves.end(), m.leaves.at(name).begin(), m.leaves.at(name).end());
    if (index && m.internals.count(name))
      indexInteriors.insert(indexInteriors.end(), m.internals.at(name).begin(), m.internals.at(name).end());
  }
  for (const int p : m.schemaPages)
    if (p != 1) schemaLeaves.push_back(p);
  // The first overflow page of each record that has one.
  std::vector<int> firsts;
  for (const auto& [page, of] : m.overflowOf) {
    overflows.push_back(page);
    const std::vector<int> chain = chainOf(m.tableOf(page), of);
    if (!chain.empty() && chain.front() == page) firsts.push_back(page);
  }
  ASSERT_FALSE(indexInteriors.empty());
  ASSERT_FALSE(schemaLeaves.empty());
  ASSERT_GT(firsts.size(), 10u);
  const int pages = int(shapesSound_->size() / kPage);
  for (quint32 seed = 1; seed <= quint32(kTrials); ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    QByteArray bytes = *shapesSound_;
    std::set<int> touched;
    QStringList said;
    bool listLost = false;  // the tables a lost page of the list named are found by their shape
    const auto any = [&random](const std::vector<int>& from) { return from[random.bounded(int(from.size()))]; };
    const int kinds = 1 + int(random.bounded(3));
    for (int k = 0; k < kinds; ++k) {
      switch (random.bounded(9)) {
        case 0: {
          const int one = any(indexLeaves), other = any(indexLeaves);
          swapPages(bytes, one, other);
          said << QStringLiteral("index leaves %1 %2 swapped").arg(one).arg(other);
          break;
        }
        case 1: {
          const int one = any(indexPages), other = any(indexPages);
          swapPages(bytes, one, other);
          said << QStringLiteral("index pages %1 %2 swapped").arg(one).arg(other);
          break;
        }
        case 2: {
          const int page = any(indexInteriors);
          const int cells = qFromBigEndian<quint16>(at(bytes, page, 3));
          const int cell = int(random.bounded(cells + 1));
          char* pointer = cell == cells ? at(bytes, page, 8) : at(bytes, page, qFromBigEndian<quint16>(at(bytes, page, 12 + 2 * cell)));
          const int target = 2 + int(random.bounded(pages - 1));
          qToBigEndian<quint32>(quint32(target), pointer);
          said << QStringLiteral("index pointer of %1 cell %2 to %3").arg(page).arg(cell).arg(target);
          break;
        }
        case 3: {
          if (random.bounded(2)) {
            const char types[] = {0, 2, 10, 13, char(251)};
            bytes[kHeaderBytes] = types[random.bounded(5)];
            said << QStringLiteral("page 1's type byte");
          } else {
            const int cells = qFromBigEndian<quint16>(bytes.constData() + kHeaderBytes + 3);
            const int cell = int(random.bounded(cells + 1));
            char* pointer = cell == cells ? bytes.data() + kHeaderBytes + 8
                                          : bytes.data() + qFromBigEndian<quint16>(bytes.constData() + kHeaderBytes + 12 + 2 * cell);
            qToBigEndian<quint32>(quint32(random.bounded(pages + 50)), pointer);
            said << QStringLiteral("page 1's pointer %1").arg(cell);
          }
          touched.insert(1);
          break;
        }
        case 4: {
          const int page = any(schemaLeaves);
          std::memset(at(bytes, page, 0), 0xFF, 64);
          touched.insert(page);
          listLost = true;
          said << QStringLiteral("list page %1 overwritten").arg(page);
          break;
        }
        case 5: {
          const int page = any(overflows), first = any(firsts);
          if (page == first) break;
          qToBigEndian<quint32>(quint32(first), at(bytes, page, 0));
          touched.insert(page);
          said << QStringLiteral("next of overflow %1 to first overflow %2").arg(page).arg(first);
          break;
        }
        case 6: {
          switch (random.bounded(4)) {
            case 0: qToBigEndian<quint32>(1 + random.bounded(9), bytes.data() + 44); break;
            case 1: qToBigEndian<quint16>(quint16(random.bounded(65536)), bytes.data() + 16); break;
            case 2: qToBigEndian<quint32>(random.bounded(100000), bytes.data() + 28); break;
            default: std::memset(bytes.data(), int(random.bounded(256)), kHeaderBytes); break;
          }
          said << QStringLiteral("header fields");
          break;
        }
        case 7: {
          const int one = any(tablePages), other = any(tablePages);
          swapPages(bytes, one, other);
          touched.insert({one, other});
          said << QStringLiteral("table pages %1 %2 swapped").arg(one).arg(other);
          break;
        }
        default: {
          const int page = any(tablePages);
          const char types[] = {2, 5, 10, 13};
          *at(bytes, page, 0) = types[random.bounded(4)];
          touched.insert(page);
          said << QStringLiteral("type of %1").arg(page);
          break;
        }
      }
    }
    SCOPED_TRACE(said.join(QStringLiteral("; ")).toStdString());
    RepairOutcome outcome;
    ASSERT_NO_THROW(outcome = repair(bytes));
    if (outcome.sound) continue;  // a change the engine does not notice (an index page swapped with itself)
    ASSERT_FALSE(outcome.nothingRead);
    qint64 alikeMissing = 0;  // rows of tables of one column, alike, whose entries of the list were lost
    for (const char* t : kShapeTables) {
      SCOPED_TRACE(t);
      alikeMissing += checkUntouchedRows(m, (*shapesRows_)[QLatin1String(t)], rebuilt_, outcome, QLatin1String(t),
                                         touched, bytes, *shapesSound_, listLost);
    }
    EXPECT_GE(outcome.unplacedRows, alikeMissing) << "rows missing and not counted as fitting two tables alike";
  }
}

// Everything a read of the file gives (each table's rows with their values,
// what it lost, each index's keys, the rows placed nowhere), as text, with
// every table and index of the file's list given by its root.
QStringList everythingRead(const std::function<std::unique_ptr<pages::FileRead>(
                               const std::vector<pages::TableRoot>&, const std::vector<pages::IndexRoot>&)>& read,
                           const std::optional<std::vector<pages::Listed>>& listed) {
  std::vector<pages::TableRoot> tables;
  std::vector<pages::IndexRoot> indexes;
  for (const pages::Listed& l : listed.value_or(std::vector<pages::Listed>{})) {
    if (l.type == QLatin1String("table") && l.root > 1) tables.push_back({l.name, l.root, 16, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {}});
    if (l.type == QLatin1String("index") && l.root > 1) indexes.push_back({l.table, l.root, {0}});
  }
  const std::unique_ptr<pages::FileRead> r = read(tables, indexes);
  QStringList out{QStringLiteral("valid %1 unplaced %2").arg(r->valid()).arg(r->unplacedRows())};
  for (const pages::TableRoot& t : tables) {
    const pages::TableRead& rows = r->table(t.name);
    out << QStringLiteral("%1: %2 lost, uncounted %3").arg(t.name).arg(rows.cellsLost).arg(rows.uncountedPages);
    for (const pages::Row& row : rows.rows) {
      QStringList values;
      for (const pages::Value& v : row.values)
        values << QStringLiteral("%1 %2 %3 %4").arg(v.kind).arg(v.integer).arg(v.real).arg(QLatin1String(v.bytes.toHex()));
      out << QStringLiteral("%1%2 %3").arg(row.rowid).arg(row.inOrder ? "" : "?", values.join(QLatin1Char('|')));
    }
    for (const pages::IndexRead* ix : r->indexesOf(t.name)) {
      out << QStringLiteral("index of %1, whole %2").arg(t.name).arg(ix->whole);
      for (const auto& [rowid, key] : ix->keys) out << QStringLiteral("%1 %2").arg(rowid).arg(key);
    }
  }
  return out;
}

// The file read a block of pages at a time from where it lies, keeping one
// block, so that each read of another block evicts the pages read before
// (a cell's overflow pages, an index's pages all over the file), gives
// exactly what the file held in memory gives, on damage of every kind; a
// block that cannot be read is read as empty pages.
TEST_F(RepairShapes, AFileReadABlockAtATimeGivesWhatTheWholeFileGives) {
  const qint64 kBlock = 64 * 1024;
  ASSERT_GT(shapesSound_->size(), 8 * kBlock) << "the file must span more blocks than are kept";
  const int pages = int(shapesSound_->size() / kPage);
  qsizetype compared = 0;
  for (quint32 seed = 1; seed <= quint32(randomTrials(40)); ++seed) {
    SCOPED_TRACE(seed);
    QRandomGenerator random(seed);
    QByteArray bytes = *shapesSound_;
    const int changes = int(random.bounded(4));
    for (int c = 0; c < changes; ++c) {
      const int page = 1 + int(random.bounded(pages));
      switch (random.bounded(3)) {
        case 0: swapPages(bytes, page, 1 + int(random.bounded(pages))); break;
        case 1: qToBigEndian<quint32>(quint32(random.bounded(pages + 9)), at(bytes, page, int(random.bounded(kPage / 4)) * 4)); break;
        default: std::memset(at(bytes, page, int(random.bounded(kPage - 64))), int(random.bounded(256)), 64); break;
      }
    }
    // One block, at times, cannot be read: the same as its pages emptied in memory.
    const qint64 unreadable = random.bounded(2) ? qint64(random.bounded(int(bytes.size() / kBlock))) : -1;
    QByteArray asRead = bytes;
    if (unreadable >= 0) std::memset(asRead.data() + unreadable * kBlock, 0, size_t(kBlock));
    pages::FileSource source;
    source.size = bytes.size();
    source.blocksKept = 1;
    source.read = [&bytes, unreadable, kBlock](qint64 offset, qint64 length, char* to) {
      if (offset < 0 || length < 0 || offset + length > bytes.size()) return false;
      if (unreadable >= 0 && offset < (unreadable + 1) * kBlock && offset + length > unreadable * kBlock) return false;
      std::memcpy(to, bytes.constData() + offset, size_t(length));
      return true;
    };
    const auto listedInMemory = pages::listedObjects(asRead);
    const auto listedFromSource = pages::listedObjects(source);
    ASSERT_EQ(listedInMemory.has_value(), listedFromSource.has_value());
    const auto inMemory = everythingRead(
        [&asRead](const auto& tables, const auto& indexes) {
          return std::make_unique<pages::FileRead>(asRead, tables, indexes);
        },
        listedInMemory);
    const auto fromSource = everythingRead(
        [&source](const auto& tables, const auto& indexes) {
          return std::make_unique<pages::FileRead>(source, tables, indexes);
        },
        listedFromSource);
    compared += inMemory.size();
    EXPECT_EQ(inMemory, fromSource);
  }
  EXPECT_GT(compared, 1000 * randomTrials(40) / 2) << "the rows of the files are compared";
}

}  // namespace
