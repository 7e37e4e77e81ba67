// Repair beside the engine's own recovery (SQLite's shell and its .recover,
// built from the engine's release source by bash dev.sh, which names it in
// VELTRANOR_ENGINE_SHELL): a customer file of the program's own layout, with
// every table, repeated item numbers, long memos on overflow pages and
// deleted rows, is damaged from fixed seeds in the ways disks and copies
// damage files. Every row that the engine's recovery keeps in a table, and
// that the sound file holds in that table under that row id with the same
// values, Repair keeps in that table with the same values. Neither is taken
// for whole: where the engine loses rows that Repair keeps, nothing is said.
#include "app/store/database.h"
#include "app/store/rebuild.h"
#include "app/store/schema.h"
#include "app/store/tests/rebuild_pages.h"
#include "tests/support/customer_db.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

using namespace store;
using namespace rebuildpages;

namespace {

// A memo of about `length` characters of the words a calibration memo holds.
QString memoText(int seed, int length) {
  static const char* const words[] = {"checked", "against", "ref", "block", "set", "grade", "1;", "jaws", "worn",
                                      "at", "tip,", "re-lapped", "and", "passed.", "Returned", "to", "stores", "by"};
  QString out;
  for (int i = seed; out.size() < length; ++i) out += QLatin1String(words[i % 18]) + QLatin1Char(' ');
  return out.left(length);
}

QString date(int i) {
  return QStringLiteral("%1/%2/20%3")
      .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
      .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
      .arg(10 + i % 15);
}

// Of every 15 items one has a memo that runs onto one or two overflow pages;
// a few memos begin with a byte order mark, as some pasted texts do.
QString itemMemo(int i) {
  const QString text = memoText(i, i % 15 == 4 ? 4500 + 97 * (i % 50) : 20 + i % 90);
  return i % 37 == 5 ? QChar(0xFEFF) + text : text;
}

// The customer file: every table of the program's layout and its indexes,
// filled as a customer's file is (item numbers met more than once, readings
// of each item, long memos), with about one row in twelve deleted again.
void fillCustomerFile(const QString& path) {
  DatabasePtr db = testdb::createEmpty(path);
  createIndexes(*db);
  markLayoutVersion(*db, customerLayoutVersion());
  std::map<QString, QList<QVariantList>> rows;
  const auto add = [&rows](const char* table, const QVariantList& values) {
    rows[QLatin1String(table)].push_back(values);
  };
  constexpr int kItems = 240;
  for (int i = 0; i < kItems; ++i) {
    // Every 40th item shares its number with the one before it.
    const int n = i % 40 == 39 ? i - 1 : i;
    const QString m = QStringLiteral("M-%1").arg(n, 4, 10, QLatin1Char('0'));
    const QString g = QStringLiteral("G-%1").arg(n, 4, 10, QLatin1Char('0'));
    const QString in = QStringLiteral("I-%1").arg(n, 4, 10, QLatin1Char('0'));
    add("Masters", {m, "Slip gauge", "REF-" + QString::number(i % 7), "P" + QString::number(i % 9), "mm", "0", "100",
                    "12", date(i), i % 5 ? "FIT FOR USE" : "OUT FOR REPAIR", itemMemo(i)});
    add("FixedGauges", {g, "Dep " + QString::number(i % 20), "User " + QString::number(i % 9), "Plug gauge",
                        "P" + QString::number(i % 9), "REF-" + QString::number(i % 7), "mm", 6 + i % 7,
                        QString::number(10 + i % 40) + ".000", "10.004", "10.002", "10.012", "10.010", itemMemo(i + 1),
                        date(i + 3), i % 6 ? "FIT FOR USE" : "QUARANTINE"});
    for (int r = 1; r <= 3; ++r)
      add("GaugeSave", {g, r, date(i + r), "10.003", "10.011", "10.003", "10.011", "10.002", "10.010"});
    add("Instruments", {"Micrometer", in, "Format " + QString::number(i % 10), "Make " + QString::number(i % 12),
                        "P" + QString::number(i % 9), "Dep " + QString::number(i % 20),
                        "User " + QString::number(i % 9),
                        "REF-" + QString::number(i % 7), "12", itemMemo(i + 2), date(i + 5),
                        i % 7 ? "FIT FOR USE" : "SCRAPPED"});
    for (int page = 1; page <= 2; ++page)
      for (int r = 1; r <= 3; ++r)
        add("InstrumentSave", {in, page, "Page " + QString::number(page), r, date(i + page), 25.0 + r * 0.001,
                               25.002 - i * 1e-4, 24.999, 25.001, 25.0 + page * 1e-3, 25.0005, 0.003});
  }
  for (int i = 0; i < 160; ++i) {
    const QString in = QStringLiteral("I-%1").arg(i, 4, 10, QLatin1Char('0'));
    add("RRList", {in, 3, 2, "0.05", date(i)});
    for (int op = 1; op <= 2; ++op)
      for (int t = 1; t <= 3; ++t)
        add("RRDetails", {in, op, "Operator " + QString::number(op), t, "1.001", "1.002", "1.000", "0.999", "1.001",
                          "1.003", "1.002", "1.000", "0.998", "1.001"});
    add("Deps", {QStringLiteral("Department %1").arg(i)});
  }
  for (int i = 0; i < 30; ++i) {
    add("DataFormats", {"Format " + QString::number(i), QString::number(i % 4), "0.01", "0.02"});
    add("InstrumentTypes", {"Type " + QString::number(i), "0-25", "mm", "0", "25", "5", "10", "15", "20", "25"});
    add("MeasurementUnits", {"Unit " + QString::number(i)});
    add("Standards", {"Standard " + QString::number(i)});
    add("Users", {"User " + QString::number(i)});
    add("InstrumentMake", {"Make " + QString::number(i)});
    add("Calibration", {"Item " + QString::number(i)});
    if (i < 8) add("Status", {QStringList{"FIT FOR USE", "OUT FOR REPAIR", "QUARANTINE", "SCRAPPED", "LOST",
                                          "ON LOAN", "IN USE", "SPARE"}[i]});
  }
  // Written a few rows of each table at a time, as a file grows in use: the
  // tables' pages lie among one another's.
  Transaction tx(*db);
  for (int from = 0; from < 2000; from += 40)
    for (const auto& [table, values] : rows)
      if (from < values.size()) testdb::addRows(*db, table, values.mid(from, 40));
  for (const TableDef& t : customerTables())
    db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid % 12 = 7").arg(quoteName(QLatin1String(t.name))));
  tx.commit();
}

// The engine's recovery of `damaged` into the new file `recovered`: its SQL
// text, then that text run by the same shell. Empty when it ran; else what
// went wrong.
QString engineRecovery(const QString& shell, const QString& damaged, const QString& recovered) {
  const QString sql = recovered + QStringLiteral(".sql");
  QProcess p;
  p.setProgram(shell);
  p.setArguments({QStringLiteral("-batch"), damaged});
  p.start();
  p.write(QStringLiteral(".output '%1'\n.recover\n.output stdout\n.open '%2'\n.read '%1'\n.quit\n")
              .arg(sql, recovered)
              .toUtf8());
  p.closeWriteChannel();
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return QStringLiteral("the engine's recovery did not finish");
  }
  if (!QFileInfo::exists(recovered))
    return QStringLiteral("the engine's recovery made no file: ") + QString::fromLocal8Bit(p.readAllStandardError());
  return QString();
}

// The rows of every table of the program's layout that a file holds.
std::map<QString, RebuildRows> tablesOf(const QString& path) {
  std::map<QString, RebuildRows> out;
  if (!QFileInfo::exists(path)) return out;
  DatabasePtr db = Database::open(path, QString(), true);
  for (const TableDef& t : customerTables()) {
    const QString name = QLatin1String(t.name);
    if (db->tableExists(name)) out[name] = exactRows(path, name);
  }
  return out;
}

// A set of damage as it is drawn: the bytes of the file, the page map of the
// sound one, what was done (said for a failure) and how many pages are cut
// off its end.
struct Damager {
  QByteArray& bytes;
  QRandomGenerator& random;
  const PageMap& map;
  QStringList said;
  int cut = 0;

  int pages() const { return int(bytes.size() / kPage); }
  char* at(int page, int offset) { return bytes.data() + qint64(page - 1) * kPage + offset; }
  int any(const std::vector<int>& from) { return from[size_t(random.bounded(int(from.size())))]; }
  // A child pointer of an interior page: one of its cells' or its right
  // child (page 1's header follows the file's).
  char* childPointer(int page) {
    const int h = page == 1 ? 100 : 0;
    const int cells = qFromBigEndian<quint16>(at(page, h + 3));
    const int cell = int(random.bounded(cells + 1));
    return cell == cells ? at(page, h + 8) : at(page, qFromBigEndian<quint16>(at(page, h + 12 + 2 * cell)));
  }
  void swap(int one, int other) {
    const QByteArray first = bytes.mid(qint64(one - 1) * kPage, kPage);
    std::memcpy(at(one, 0), at(other, 0), kPage);
    std::memcpy(at(other, 0), first.constData(), kPage);
    said << QStringLiteral("pages %1 and %2 swapped").arg(one).arg(other);
  }
  bool swapTwoOf(const std::vector<int>& from) {
    const int one = any(from), other = any(from);
    if (one == other) return false;
    swap(one, other);
    return true;
  }
  // A child pointer of an interior page of a table's tree (or an index's)
  // naming a page of another table's (or index's).
  bool pointIntoAnotherTree(bool indexes) {
    const std::vector<int> interiors = treePages(indexes, false, true);
    if (interiors.empty()) return false;
    const int page = any(interiors), target = any(treePages(indexes));
    if (map.ownerOf.at(target) == map.ownerOf.at(page)) return false;
    qToBigEndian<quint32>(quint32(target), childPointer(page));
    said << QStringLiteral("a child pointer of %1 names %2").arg(page).arg(target);
    return true;
  }
  // One cell pointer of one of the pages made equal to another of its own.
  bool duplicateCellPointer(const std::vector<int>& from) {
    const int page = any(from);
    const int cells = qFromBigEndian<quint16>(at(page, 3));
    const int header = *at(page, 0) == 13 ? 8 : 12;
    if (cells < 2) return false;
    const int one = int(random.bounded(cells)), other = int(random.bounded(cells));
    if (one == other) return false;
    std::memcpy(at(page, header + 2 * one), at(page, header + 2 * other), 2);
    said << QStringLiteral("cell %1 of %2 points at cell %3's").arg(one).arg(page).arg(other);
    return true;
  }
  // Pages of the tables' trees, or of the indexes' (the list of tables is
  // neither).
  std::vector<int> treePages(bool indexes, bool leavesOnly = false, bool interiorsOnly = false) const {
    std::vector<int> out;
    for (const auto& [name, list] : interiorsOnly ? map.internals : leavesOnly ? map.leaves : map.all)
      if (name != QLatin1String("sqlite_schema") && bool(findTable(name)) != indexes)
        out.insert(out.end(), list.begin(), list.end());
    return out;
  }
};

// One kind of damage: its name, and what it does (false when the file has
// nothing it could be done to).
struct DamageKind {
  const char* name;
  std::function<bool(Damager&)> apply;
};

const std::vector<DamageKind>& damageKinds() {
  static const std::vector<DamageKind> kinds = {
      {"two index pages swapped", [](Damager& d) { return d.swapTwoOf(d.treePages(true)); }},
      {"an index's child pointer naming a page of another index",
       [](Damager& d) { return d.pointIntoAnotherTree(true); }},
      {"an overflow page's next-page number naming another record's first overflow page",
       [](Damager& d) {
         std::vector<int> overflows, firsts(d.map.firstOverflow.begin(), d.map.firstOverflow.end());
         for (const auto& [page, row] : d.map.overflowOf) overflows.push_back(page);
         const int page = d.any(overflows), target = d.any(firsts);
         if (d.map.overflowOf.at(target) == d.map.overflowOf.at(page) &&
             d.map.tableOf(target) == d.map.tableOf(page))
           return false;
         qToBigEndian<quint32>(quint32(target), d.at(page, 0));
         d.said << QStringLiteral("overflow %1 continues on %2").arg(page).arg(target);
         return true;
       }},
      {"page 1's type byte",
       [](Damager& d) {
         const char kinds[] = {2, 0, 10, char(251)};
         *d.at(1, 100) = kinds[d.random.bounded(4)];
         d.said << QStringLiteral("page 1's type %1").arg(int(uchar(*d.at(1, 100))));
         return true;
       }},
      {"a child pointer of the list of tables on page 1",
       [](Damager& d) {
         if (*d.at(1, 100) != 5) return false;
         const int target = d.any(d.treePages(false));
         qToBigEndian<quint32>(quint32(target), d.childPointer(1));
         d.said << QStringLiteral("page 1 names %1").arg(target);
         return true;
       }},
      {"the header's schema format number",
       [](Damager& d) {
         qToBigEndian<quint32>(5, d.at(1, 44));
         d.said << QStringLiteral("schema format 5");
         return true;
       }},
      {"the header's page size",
       [](Damager& d) {
         const quint16 sizes[] = {512, 1024, 8192, 0, 0x0101};
         qToBigEndian<quint16>(sizes[d.random.bounded(5)], d.at(1, 16));
         d.said << QStringLiteral("page size %1").arg(qFromBigEndian<quint16>(d.at(1, 16)));
         return true;
       }},
      {"the file's first 100 bytes overwritten",
       [](Damager& d) {
         for (int i = 0; i < 100; ++i) *d.at(1, i) = char(d.random.bounded(256));
         d.said << QStringLiteral("header overwritten");
         return true;
       }},
      {"a byte of a declaration in the list of tables",
       [](Damager& d) {
         // One letter of a column's name or of a collation, where the list
         // of tables holds it.
         std::vector<qint64> at;
         for (const int page : d.map.schemaPages) {
           const QByteArray bytes = d.bytes.mid(qint64(page - 1) * kPage, kPage);
           for (const char* word : {"NOCASE", "Number", "Num\"", "Date"})
             for (qint64 i = bytes.indexOf(word); i >= 0; i = bytes.indexOf(word, i + 1))
               at.push_back(qint64(page - 1) * kPage + i + 1);
         }
         if (at.empty()) return false;
         const qint64 where = at[size_t(d.random.bounded(int(at.size())))];
         d.bytes[where] = char(d.bytes[where] == 'X' ? 'Y' : 'X');
         d.said << QStringLiteral("a declaration's byte at %1").arg(where);
         return true;
       }},
      {"a cell pointer equal to another", [](Damager& d) { return d.duplicateCellPointer(d.treePages(false)); }},
      {"cell pointer bytes",
       [](Damager& d) {
         const int page = d.any(d.treePages(false, true));
         const int cells = qFromBigEndian<quint16>(d.at(page, 3));
         const int from = 8 + 2 * int(d.random.bounded(std::max(1, cells - 2)));
         for (int i = 0; i < 2 + int(d.random.bounded(7)); ++i) *d.at(page, from + i) = char(d.random.bounded(256));
         d.said << QStringLiteral("cell pointers of %1").arg(page);
         return true;
       }},
      {"a table's root type byte",
       [](Damager& d) {
         std::vector<int> roots;
         for (const auto& [name, list] : d.map.all)
           if (findTable(name) && d.map.internals.count(name)) roots.push_back(list.front());
         const int root = d.any(roots);
         const char kinds[] = {2, 5, 10, 13};
         const char kind = kinds[d.random.bounded(4)];
         if (*d.at(root, 0) == kind) return false;
         *d.at(root, 0) = kind;
         d.said << QStringLiteral("root %1's type %2").arg(root).arg(int(kind));
         return true;
       }},
      {"two table leaves swapped", [](Damager& d) { return d.swapTwoOf(d.treePages(false, true)); }},
      {"a table's child pointer naming a page of another table",
       [](Damager& d) { return d.pointIntoAnotherTree(false); }},
      {"the freelist naming a live page",
       [](Damager& d) {
         const int trunk = int(qFromBigEndian<quint32>(d.at(1, 32)));
         if (trunk <= 0) return false;
         const quint32 count = qFromBigEndian<quint32>(d.at(trunk, 4));
         std::vector<int> live = d.treePages(false, true);
         for (const auto& [page, row] : d.map.overflowOf) live.push_back(page);
         const int page = d.any(live);
         qToBigEndian<quint32>(quint32(page), d.at(trunk, 8 + 4 * int(count)));
         qToBigEndian<quint32>(count + 1, d.at(trunk, 4));
         d.said << QStringLiteral("the freelist names %1").arg(page);
         return true;
       }},
      {"the file cut short",
       [](Damager& d) {
         d.cut = std::max(d.cut, 1 + int(d.random.bounded(30)));
         d.said << QStringLiteral("cut by %1").arg(d.cut);
         return true;
       }},
      {"a run of 0xFF",
       [](Damager& d) {
         const int page = 2 + int(d.random.bounded(d.pages() - 1));
         const int from = int(d.random.bounded(kPage - 64)), length = 16 + int(d.random.bounded(49));
         std::memset(d.at(page, from), 0xFF, size_t(length));
         d.said << QStringLiteral("0xFF on %1 at %2").arg(page).arg(from);
         return true;
       }},
      {"a cell pointer of a table's interior page equal to another",
       [](Damager& d) { return d.duplicateCellPointer(d.treePages(false, false, true)); }},
  };
  return kinds;
}

class RepairBesideEngineRecovery : public testenv::Fresh {
 protected:
  static void SetUpTestSuite() {
    auto dir = testenv::scratch();
    const QString path = dir->filePath(QStringLiteral("sound.mdb"));
    fillCustomerFile(path);
    sound_ = new QByteArray(testenv::readFile(path));
    map_ = new PageMap(path, *sound_);
    rows_ = new std::map<QString, RebuildRows>(tablesOf(path));
  }
  static void TearDownTestSuite() {
    delete sound_;
    delete map_;
    delete rows_;
  }

  void SetUp() override {
    testenv::Fresh::SetUp();
    dir_ = testenv::scratch();
  }

  // Damages a copy of the sound file as `damage` says, runs the engine's
  // recovery and Repair over it, and returns every row the engine kept true
  // that Repair did not keep as it was ("" when none); nothing when the
  // damage found nothing to do under this seed.
  std::optional<QString> compare(const std::function<bool(Damager&)>& damage, quint32 seed, QString* said) {
    QRandomGenerator random(seed);
    QByteArray bytes = *sound_;
    Damager d{bytes, random, *map_, {}, 0};
    if (!damage(d)) return std::nullopt;
    *said = d.said.join(QStringLiteral("; "));
    const QString path = dir_->filePath(QStringLiteral("Veltranor%1.mdb").arg(seed));
    const QString rebuilt = path + QStringLiteral(".repair"), recovered = path + QStringLiteral(".recovered");
    testenv::writeFile(path, bytes.left(qint64(d.pages() - d.cut) * kPage));
    const QString engine = engineRecovery(shell_, path, recovered);
    if (!engine.isEmpty()) return engine;
    // A Repair that refuses the file keeps nothing: that fails only where the
    // engine kept rows.
    QString refused;
    try {
      repairCustomerFile(path, rebuilt);
    } catch (const StoreError& e) {
      refused = QStringLiteral("Repair refused the file: ") + e.description();
      QFile::remove(rebuilt);
    }
    const std::map<QString, RebuildRows> kept = tablesOf(recovered), got = tablesOf(rebuilt);
    QStringList lost;
    for (const auto& [table, rows] : kept) {
      const RebuildRows& sound = rows_->at(table);
      const auto mine = got.find(table);
      QStringList ids;
      int count = 0;
      for (const auto& [id, row] : rows) {
        const auto s = sound.find(id);
        if (s == sound.end() || s->second != row) continue;  // not this table's row as the sound file holds it
        const bool same = mine != got.end() && mine->second.count(id) && mine->second.at(id) == row;
        if (!same && ++count <= 6)
          ids << QString::number(id) + (mine != got.end() && mine->second.count(id) ? QStringLiteral(" (changed)")
                                                                                   : QString());
      }
      if (count > 0)
        lost << QStringLiteral("%1: %2 rows [%3]").arg(table).arg(count).arg(ids.join(QStringLiteral(", ")));
    }
    for (const QString& f : {path, rebuilt, recovered, recovered + QStringLiteral(".sql")}) QFile::remove(f);
    if (!lost.isEmpty() && !refused.isEmpty()) lost.prepend(refused);
    return lost.join(QStringLiteral("; "));
  }

  static QByteArray* sound_;
  static PageMap* map_;
  static std::map<QString, RebuildRows>* rows_;
  QString shell_;
  std::unique_ptr<QTemporaryDir> dir_;
};
QByteArray* RepairBesideEngineRecovery::sound_ = nullptr;
PageMap* RepairBesideEngineRecovery::map_ = nullptr;
std::map<QString, RebuildRows>* RepairBesideEngineRecovery::rows_ = nullptr;

// The fixture is what the comparison needs: every table holds rows, memos
// of gauges and instruments (not their last column) run onto overflow
// pages, an index has pages above its leaves, and rows were deleted.
TEST_F(RepairBesideEngineRecovery, TheSoundFileIsACustomersFile) {
  for (const TableDef& t : customerTables()) EXPECT_GT(rows_->at(QLatin1String(t.name)).size(), 0u) << t.name;
  std::set<QString> spilling;
  for (const auto& [page, row] : map_->overflowOf) spilling.insert(map_->tableOf(page));
  EXPECT_EQ(spilling, (std::set<QString>{"Masters", "FixedGauges", "Instruments"}));
  EXPECT_TRUE(map_->internals.count(QStringLiteral("ixInstrumentSave")));
  EXPECT_GT(qFromBigEndian<quint32>(sound_->constData() + 36), 0u);  // free pages
  EXPECT_GE(map_->schemaPages.size(), 3u) << "the list of tables: page 1 above two leaves";
  EXPECT_EQ(uchar(sound_->at(100)), 5);
}

// Each kind of damage alone, a few times from fixed seeds, then two or three
// kinds at once.
TEST_F(RepairBesideEngineRecovery, RepairKeepsEveryTrueRowTheEngineKeeps) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kEach = 1, kMixed = 4;  // the sanitised build is slower by a good deal
#else
  constexpr int kEach = 4, kMixed = 60;
#endif
  shell_ = qEnvironmentVariable("VELTRANOR_ENGINE_SHELL");
  if (shell_.isEmpty() || !QFileInfo(shell_).isExecutable()) {
    const QString why = QStringLiteral("the engine's shell with its recovery is not at hand (VELTRANOR_ENGINE_SHELL "
                                       "is '%1'; bash dev.sh test builds it)")
                            .arg(shell_);
    if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << why.toStdString();
    GTEST_SKIP() << why.toStdString();
  }
  int ran = 0;
  for (size_t k = 0; k < damageKinds().size(); ++k) {
    const DamageKind& kind = damageKinds()[k];
    for (int r = 0; r < kEach; ++r) {
      // A kind that finds nothing to do under one seed is drawn again.
      const quint32 first = quint32(1000 * (k + 1) + 10 * r);
      for (quint32 seed = first; seed < first + 10; ++seed) {
        QString said;
        const std::optional<QString> lost = compare(kind.apply, seed, &said);
        if (!lost) continue;
        ++ran;
        EXPECT_EQ(*lost, QString()) << kind.name << ", seed " << seed << ": " << said.toStdString();
        break;
      }
    }
  }
  EXPECT_GE(ran, int(damageKinds().size()) * kEach);
  for (quint32 seed = 1; seed <= quint32(kMixed); ++seed) {
    QStringList names;
    const auto mix = [&names](Damager& d) {
      const int count = 2 + int(d.random.bounded(2));
      names.clear();
      while (names.size() < count) {
        const DamageKind& kind = damageKinds()[size_t(d.random.bounded(int(damageKinds().size())))];
        if (kind.apply(d)) names << QLatin1String(kind.name);
      }
      return true;
    };
    QString said;
    const std::optional<QString> lost = compare(mix, seed, &said);
    EXPECT_EQ(lost.value_or(QString()), QString())
        << names.join(" + ").toStdString() << ", seed " << seed << ": " << said.toStdString();
  }
}

}  // namespace
