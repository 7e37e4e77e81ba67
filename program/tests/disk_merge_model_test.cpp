// The update from disk against its rule, on random work at two sites. A
// file with repeated keys (three masters of one number, twins differing in
// letter case, two entries under one row number, an R+R study stored twice)
// is copied to the disk by To; then, from fixed seeds, each site does a
// random sequence of the program's writes (an instrument page Save, a gauge
// Save, an R+R Save, the main window's Delete, the Duplicates window's
// Delete, an item renumbered, Arc 99, a master's memo edited, an entry
// added), and the disk's copy is merged here. Every value a write stores is
// new, so each stored row tells which row it is (its identity, known to the
// test only) and which version of it. The outcome is held to the rule, row
// for row:
//   - a row the disk changed or added comes in, once;
//   - a row deleted on either side stays deleted here or comes back as
//     itself, once; a row the disk deleted is never taken by another, unless
//     the disk deleted it (then it may go);
//   - a row added or kept here is never lost, unless the disk holds it too
//     (its own version then goes over it) or deleted it;
//   - no row appears twice, and nothing else is stored.
#include "program/archiving.h"
#include "program/disk_merge.h"
#include "program/item_commands.h"
#include "admin/disk_copy.h"
#include "admin/sent_record.h"
#include "app/core/datafiles.h"
#include "app/core/items.h"
#include "app/core/settings.h"
#include "app/store/schema.h"
#include "certificates/instruments/page_store.h"
#include "rr/study_store.h"
#include "tests/support/customer_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <random>
#include <set>

using testdb::addRows;

namespace {

const QStringList kTables = {"Masters", "FixedGauges", "GaugeSave", "Instruments", "InstrumentSave", "RRList",
                             "RRDetails"};

// A row's content: its table and every value as the engine quotes it.
using Content = QString;
// rowid to content, per table.
using Snapshot = std::map<QString, std::map<qint64, Content>>;

Snapshot snapshot(store::Database& db) {
  Snapshot out;
  for (const QString& table : kTables) {
    QStringList fields;
    for (const QString& f : db.fieldNames(table)) fields << QStringLiteral("quote(%1)").arg(store::quoteName(f));
    store::Statement st(db, QStringLiteral("SELECT rowid, %1 FROM %2").arg(fields.join(", "), store::quoteName(table)));
    auto& rows = out[table];
    while (st.step()) {
      QStringList row{table};
      for (int i = 1; i < st.columnCount(); ++i) row << st.text(i);
      rows[st.integer(0)] = row.join(QLatin1Char(' '));
    }
  }
  return out;
}

// What the test knows of the rows' identities.
struct Identities {
  std::map<Content, int> versionOf;  // every content ever stored: whose it is
  int next = 1;
  int identityOf(const Content& c) {
    auto it = versionOf.find(c);
    if (it != versionOf.end()) return it->second;
    return versionOf[c] = next++;
  }
};

// One site's rows: per table, rowid to identity, and each identity's content.
struct Site {
  store::Database* db;
  QString archive;
  std::map<QString, std::map<qint64, int>> ids;
  std::map<int, Content> content;
};

// Follows a write at a site: a row under the same rowid keeps its identity
// (a write in place) unless `newRows` says the write stored its rows anew;
// a content stored before is that row again; `hint` names the identity of a
// content a write made from a row it stored anew; the rest are new rows.
void follow(Site& site, Identities& known, const Snapshot& before, bool newRows,
            const std::map<Content, int>& hint = {}) {
  const Snapshot after = snapshot(*site.db);
  site.content.clear();
  for (const auto& [table, rows] : after) {
    std::map<qint64, int> ids;
    for (const auto& [rowid, c] : rows) {
      int id = 0;
      if (auto h = hint.find(c); h != hint.end()) id = h->second;
      else if (auto v = known.versionOf.find(c); v != known.versionOf.end()) id = v->second;
      else if (auto old = site.ids[table].find(rowid);
               !newRows && old != site.ids[table].end() && before.at(table).count(rowid))
        id = old->second;
      else id = known.next++;
      known.versionOf[c] = id;
      ids[rowid] = id;
      site.content[id] = c;
    }
    site.ids[table] = ids;
  }
}

QVariantList withMemo(QVariantList row, int at, const QString& memo) {
  row[at] = memo;
  return row;
}

// The file both sites start from.
void fill(store::Database& db) {
  for (const char* table : {"RRList", "RRDetails"})
    if (!db.tableExists(table)) store::createTable(db, *store::findTable(table));
  addRows(db, "Masters",
          {withMemo(testdb::master("M10", "12"), 10, "one"), withMemo(testdb::master("M10", "12"), 10, "two"),
           withMemo(testdb::master("M10", "12"), 10, "three"), withMemo(testdb::master("m12", "12"), 10, "lower"),
           withMemo(testdb::master("M12", "12"), 10, "upper"), withMemo(testdb::master("M99", "99"), 10, "old")});
  addRows(db, "FixedGauges",
          {withMemo(testdb::gauge("G01", 12), 13, "g01"), withMemo(testdb::gauge("G03", 12), 13, "upper G03"),
           withMemo(testdb::gauge("g03", 12), 13, "lower g03"), withMemo(testdb::gauge("G04", 99), 13, "archived")});
  auto reading = [](const char* num, int grid, int n) {
    return testdb::gaugeReading(num, grid, QStringLiteral("%1.%2").arg(num).arg(n));
  };
  addRows(db, "GaugeSave",
          {reading("G01", 1, 1), reading("G01", 2, 2), reading("G01", 2, 3), reading("G01", 3, 4),
           reading("G03", 1, 5), reading("G03", 2, 6), reading("g03", 1, 7), reading("g03", 2, 8),
           reading("G04", 1, 9)});
  addRows(db, "Instruments",
          {withMemo(testdb::instrument("I01", "12"), 9, "i01"), withMemo(testdb::instrument("I02", "12"), 9, "i02")});
  auto entry = [](const char* num, int page, int grid, double one, const char* date) {
    QVariantList row = testdb::instrumentReading(num, page, grid, one);
    row[4] = date;
    return row;
  };
  addRows(db, "InstrumentSave",
          {entry("I01", 1, 1, 23.0, "01/05/2025"), entry("I01", 1, 2, 99.5, "02/05/2025"),
           entry("I01", 1, 2, 99.7, "03/05/2025"), entry("I01", 1, 3, 3.0, "04/05/2025"),
           entry("I02", 1, 1, 1.5, "05/05/2025"), entry("I02", 2, 1, 2.5, "06/05/2025")});
  for (int study = 1; study <= 2; ++study) {
    addRows(db, "RRList", {{"I01I", 5, 3, "0.05", QStringLiteral("0%1/02/2025").arg(study)}});
    QList<QVariantList> details;
    for (int op = 0; op < 3; ++op)
      for (int trial = 0; trial < 5; ++trial)
        details << QVariantList{"I01I", op, QStringList{"Ann", "Bob", "Cy"}[op], trial,
                                QStringLiteral("s%1o%2t%3").arg(study).arg(op).arg(trial)};
    addRows(db, "RRDetails", details);
  }
}

// The writes, each as the program makes it.
class Writes {
 public:
  Writes(Site& site, Identities& known, std::mt19937& rng, int& fresh, const QString& templatePath)
      : s_(site), known_(known), rng_(rng), fresh_(fresh), template_(templatePath) {}

  void any() {
    switch (pick(9)) {
      case 0: pageSave(); break;
      case 1: gaugeSave(); break;
      case 2: studySave(); break;
      case 3: mainDelete(); break;
      case 4: duplicatesDelete(); break;
      case 5: renumber(); break;
      case 6: arc99(); break;
      case 7: memoEdit(); break;
      default: addEntry(); break;
    }
  }

 private:
  int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }
  QString fresh() { return QStringLiteral("v%1").arg(++fresh_); }
  store::Database& db() { return *s_.db; }
  // A random rowid of the table (0 when empty).
  qint64 anyRow(const QString& table, const QString& where = "1") {
    const QVariant v = db().scalar(
        QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1 OFFSET ?").arg(table, where),
        {pick(std::max(1, db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt()))});
    return v.isValid() ? v.toLongLong() : 0;
  }

  // An instrument page's Save (the page as its window shows it, one entry's
  // first reading changed): the page's rows deleted and stored again under
  // new rowids, the entries of a row number not shown dropped.
  void pageSave() {
    const qint64 any = anyRow("InstrumentSave");
    if (!any) return;
    const Snapshot before = snapshot(db());
    const QString key = db().scalar("SELECT InstrumentNum FROM InstrumentSave WHERE rowid = ?", {any}).toString();
    const int page = db().scalar("SELECT Page FROM InstrumentSave WHERE rowid = ?", {any}).toInt();
    vel::inst::PageStore pages(db());
    const vel::inst::StoredPage shown = pages.load(key, page);
    std::vector<int> dated;
    for (int r = 1; r <= vel::inst::kRows; ++r)
      if (shown.stored[size_t(r)]) dated.push_back(r);
    if (dated.empty()) return;
    const int changed = dated[size_t(pick(int(dated.size())))];
    vel::inst::PageGrid grid = shown.grid;
    grid.at(changed, vel::inst::cOne) = QStringLiteral("%1.2500").arg(++fresh_);
    // The rows of the row number before the Save, each with its content
    // but for the reading changed.
    auto withoutOne = [](const Content& c) {
      QStringList parts = c.split(QLatin1Char(' '));
      parts[6] = QString();  // the table's name, then InstrumentNum, Page, PageName, GridNum, Date, One
      return parts.join(QLatin1Char(' '));
    };
    std::map<Content, int> wasAt;
    for (const auto& [rowid, c] : before.at("InstrumentSave")) {
      store::Statement st(db(), "SELECT InstrumentNum = ? COLLATE BINARY AND Page = ? AND GridNum = ? FROM "
                                "InstrumentSave WHERE rowid = ?",
                          {key, page, changed, rowid});
      if (st.step() && st.integer(0)) wasAt[withoutOne(c)] = s_.ids["InstrumentSave"][rowid];
    }
    pages.save(key, page, shown.pageName, grid, &shown);
    // The changed entry is the one shown at its row number.
    std::map<Content, int> hint;
    const Snapshot after = snapshot(db());
    for (const auto& [rowid, c] : after.at("InstrumentSave"))
      if (!known_.versionOf.count(c) && wasAt.count(withoutOne(c))) hint[c] = wasAt.at(withoutOne(c));
    follow(s_, known_, before, true, hint);
  }
  // A gauge's Save: the reading row shown written in place.
  void gaugeSave() {
    const qint64 row = anyRow("GaugeSave");
    if (!row) return;
    const Snapshot before = snapshot(db());
    db().execute("UPDATE GaugeSave SET LeadGo = ? WHERE rowid = ?", {fresh(), row});
    follow(s_, known_, before, false);
  }
  // The R+R window's Save of the study of I01 (stored twice at first): its
  // rows replaced by the one study on screen.
  void studySave() {
    const Snapshot before = snapshot(db());
    rr::OperatorData data;
    for (int o = 0; o < rr::kOperators; ++o) {
      data[size_t(o)].Name = QStringLiteral("Op%1").arg(o);
      for (int t = 0; t < rr::kTrials; ++t)
        for (int p = 0; p < rr::kParts; ++p) data[size_t(o)].Values[size_t(t)][size_t(p)] = fresh();
    }
    rr::StudyHeader header;
    header.date = fresh();
    // Each row of the study saved is the first one stored before in its
    // place (the header; an operator's trial).
    auto places = [&](const QString& table, const QString& place) {
      std::map<QString, qint64> first;
      store::Statement st(db(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE Instrument = 'I01I' ORDER BY rowid DESC")
                                    .arg(place, table));
      while (st.step()) first[st.text(1)] = st.integer(0);
      return first;
    };
    const auto headerBefore = places("RRList", "''"), detailsBefore = places("RRDetails", "Operator || ',' || Trial");
    rr::StudyStore(db()).save("I01I", header, data);
    const Snapshot after = snapshot(db());
    std::map<Content, int> hint;
    for (const auto& [table, was] : {std::pair{QStringLiteral("RRList"), headerBefore},
                                     std::pair{QStringLiteral("RRDetails"), detailsBefore}})
      for (const auto& [place, rowid] : places(table, table == "RRList" ? "''" : "Operator || ',' || Trial"))
        if (was.count(place)) hint[after.at(table).at(rowid)] = s_.ids[table][was.at(place)];
    follow(s_, known_, before, true, hint);
  }
  // The main window's Delete of an item, with its reading rows.
  void mainDelete() {
    static const std::pair<lists::Kind, const char*> kinds[] = {
        {lists::kMasters, "Masters"}, {lists::kGauges, "FixedGauges"}, {lists::kInstruments, "Instruments"}};
    const auto& [kind, table] = kinds[pick(3)];
    const qint64 row = anyRow(table);
    if (!row) return;
    const Snapshot before = snapshot(db());
    const QString number =
        db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                        .arg(store::quoteName(QLatin1String(lists::info(kind).numberField)), table),
                    {row})
            .toString();
    vel::cmds::deleteItem(db(), kind, number, row);
    follow(s_, known_, before, false);
  }
  // The Duplicates window's Delete: one reading row by its rowid.
  void duplicatesDelete() {
    const QString table = pick(2) ? "GaugeSave" : "InstrumentSave";
    const qint64 row = anyRow(table);
    if (!row) return;
    const Snapshot before = snapshot(db());
    db().execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table), {row});
    follow(s_, known_, before, false);
  }
  // A gauge renumbered by its window's Save: the item and its rows move to
  // the new number, in place (at times the same number in other letter
  // case, once its twin is gone).
  void renumber() {
    const qint64 row = anyRow("FixedGauges");
    if (!row) return;
    const Snapshot before = snapshot(db());
    const QString old = db().scalar("SELECT FixedGaugeNum FROM FixedGauges WHERE rowid = ?", {row}).toString();
    // A new number, or the number in the other letter case where no other
    // gauge carries it (the window refuses a number another gauge has).
    QString now = QStringLiteral("GN%1").arg(++fresh_);
    const QString flipped = old == old.toUpper() ? old.toLower() : old.toUpper();
    if (pick(2) && flipped != old &&
        db().scalar("SELECT COUNT(*) FROM FixedGauges WHERE FixedGaugeNum = ? AND rowid <> ?", {flipped, row}).toInt() == 0)
      now = flipped;
    store::Transaction tx(db());
    db().execute(QStringLiteral("UPDATE GaugeSave SET FixedGaugeNum = ?2 WHERE %1")
                     .arg(lists::ownReadingRows(lists::kGauges, 1)),
                 {old, now});
    db().execute("UPDATE FixedGauges SET FixedGaugeNum = ? WHERE rowid = ?", {now, row});
    tx.commit();
    follow(s_, known_, before, false);
  }
  // Arc 99 of the masters and of the gauges.
  void arc99() {
    const Snapshot before = snapshot(db());
    vel::cmds::archiveKind(db(), pick(2) ? lists::kMasters : lists::kGauges, s_.archive, template_);
    follow(s_, known_, before, false);
  }
  // A master's Save with its memo changed.
  void memoEdit() {
    const qint64 row = anyRow("Masters");
    if (!row) return;
    const Snapshot before = snapshot(db());
    db().execute("UPDATE Masters SET MasterMemo = ? WHERE rowid = ?", {fresh(), row});
    follow(s_, known_, before, false);
  }
  // A reading entered on a gauge's page (a second entry under a row number
  // at times).
  void addEntry() {
    const qint64 row = anyRow("FixedGauges");
    if (!row) return;
    const Snapshot before = snapshot(db());
    const QString num = db().scalar("SELECT FixedGaugeNum FROM FixedGauges WHERE rowid = ?", {row}).toString();
    addRows(db(), "GaugeSave", {testdb::gaugeReading(num, 1 + pick(3), fresh())});
    follow(s_, known_, before, false);
  }

  Site& s_;
  Identities& known_;
  std::mt19937& rng_;
  int& fresh_;
  QString template_;
};

class DiskMergeModel : public testdb::OpenCustomerDb {};

TEST_F(DiskMergeModel, RandomWorkAtTwoSitesMergesByTheRule) {
  // The file and its copy by To, once; each sequence starts from copies of
  // them (the customer file, the record of the copy sent, the disk's file).
  const auto scratch = testenv::scratch();
  const QString baseFolder = scratch->filePath("base"), baseDisk = scratch->filePath("basedisk");
  QDir().mkpath(baseFolder);
  QDir().mkpath(baseDisk);
  {
    store::DatabasePtr base = testdb::createEmpty(testdb::customerDbPath(baseFolder));
    fill(*base);
  }
  ASSERT_TRUE(vel::admin::copyToDisk(baseFolder, baseDisk, false, QString(), {}).ok());
  ASSERT_TRUE(QFileInfo::exists(QDir(baseFolder).filePath(vel::admin::kSentRecord)));
  const QString templatePath = vel::pathIn(vel::ProgramFolder(), vel::kTemplateDb);

  // Fewer under the sanitizers, which run each sequence several times slower.
#if defined(__SANITIZE_ADDRESS__)
  const int kSequences = 40;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  const int kSequences = 40;
#else
  const int kSequences = 200;
#endif
#else
  const int kSequences = 200;
#endif
  for (int seed = 1; seed <= kSequences; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng{unsigned(seed)};
    const QString folder = scratch->filePath(QStringLiteral("run%1").arg(seed));
    QDir().mkpath(folder + "/here");
    QDir().mkpath(folder + "/there");
    for (const char* name : {vel::kCustomerDb, vel::admin::kSentRecord})
      ASSERT_TRUE(QFile::copy(QDir(baseFolder).filePath(name), folder + "/here/" + name));
    const QString diskPath = folder + "/disk.mdb";
    ASSERT_TRUE(QFile::copy(QDir(baseDisk).filePath(vel::kCustomerDb), diskPath));

    store::DatabasePtr hereDb = store::Database::open(folder + "/here/" + vel::kCustomerDb);
    Identities known;
    Site here{hereDb.get(), folder + "/here/" + vel::kArchiveDb, {}, {}};
    follow(here, known, snapshot(*hereDb), false);
    const std::map<int, Content> base = here.content;
    int fresh = 0;
    {
      store::DatabasePtr thereDb = store::Database::open(diskPath);
      Site there{thereDb.get(), folder + "/there/" + vel::kArchiveDb, here.ids, here.content};
      Writes atHere(here, known, rng, fresh, templatePath), atThere(there, known, rng, fresh, templatePath);
      const int steps = 1 + int(rng() % 6);
      for (int i = 0; i < steps; ++i) {
        if (rng() % 2) atHere.any();
        else atThere.any();
      }
      thereDb->close();
      const std::map<int, Content> h = here.content, d = there.content;

      vel::cmds::mergeFromDisk(*hereDb, diskPath);
      // Each row now, by its identity and version.
      std::map<int, std::multiset<Content>> result;
      for (const auto& [table, rows] : snapshot(*hereDb))
        for (const auto& [rowid, c] : rows) {
          const auto v = known.versionOf.find(c);
          ASSERT_NE(v, known.versionOf.end()) << "a row no site stored: " << c.toStdString();
          result[v->second].insert(c);
        }
      std::set<int> all;
      for (const auto* m : {&base, &h, &d})
        for (const auto& [id, c] : *m) all.insert(id);
      for (const auto& [id, rows] : result) all.insert(id);
      for (int id : all) {
        const auto in = [](const std::map<int, Content>& m, int k) -> std::optional<Content> {
          const auto it = m.find(k);
          return it == m.end() ? std::nullopt : std::optional<Content>(it->second);
        };
        const std::optional<Content> b = in(base, id), hv = in(h, id), dv = in(d, id);
        const std::multiset<Content>& r = result[id];
        const std::string what = QStringLiteral("row %1: base %2, here %3, disk %4")
                                     .arg(id)
                                     .arg(b.value_or("-"), hv.value_or("-"), dv.value_or("-"))
                                     .toStdString();
        // Nothing else is stored, and no row twice.
        for (const Content& c : r) {
          EXPECT_TRUE(c == hv || c == dv) << what << ": stored " << c.toStdString();
        }
        if (hv) { EXPECT_LE(r.count(*hv), 1u) << what; }
        if (dv && dv != hv) { EXPECT_LE(r.count(*dv), 1u) << what; }
        // A row the disk changed or added comes in.
        if (dv && dv != b) { EXPECT_EQ(r.count(*dv), 1u) << what << ": the disk's change lost"; }
        // A row here is kept, unless the disk deleted it or holds its own
        // version of it.
        if (hv && !dv && !b) { EXPECT_EQ(r.count(*hv), 1u) << what << ": a row added here lost"; }
        if (hv && dv && hv == dv) { EXPECT_EQ(r.size(), 1u) << what; }
        if (hv && dv && r.empty()) { ADD_FAILURE() << what << ": a row both sides hold lost"; }
        // A row deleted here, unchanged on the disk, stays deleted or
        // comes back as itself.
        if (!hv && dv && dv == b) { EXPECT_LE(r.size(), 1u) << what; }
      }
    }
    hereDb->close();
    if (HasFailure()) break;
  }
}

}  // namespace
