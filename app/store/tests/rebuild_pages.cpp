/*
 * Helpers for repair tests. They read a SQLite file's rows as exactly typed text, and they map
 * each page to the tree that owns it through the dbstat table. They also run the repair twice,
 * once writing pages itself and once with RowWriter::Engine, and require both runs to report and
 * hold the same. PageMap reads leaf cells straight from the file's bytes to learn which row id
 * each leaf and overflow page carries. rowsDiffer, outcomeLines and everythingHeld turn results
 * into text, so a failing expectation prints what differs.
 */
#include "app/store/tests/rebuild_pages.h"

#include "app/store/database.h"
#include "app/store/schema.h"

#include <QFile>
#include <gtest/gtest.h>
#include <QStringList>
#include <QtEndian>
#include <sqlite3.h>

using namespace store;

namespace rebuildpages {

// Maps each rowid to one string of its values, joined with '|'. Each value is written as its type,
// a colon, then its hex or, for a real, 17 significant digits, so two rows compare equal only when
// types and values match exactly.
RebuildRows exactRows(const QString& path, const QString& table) {
  DatabasePtr db = Database::open(path, QString(), true);
  QStringList cols;
  for (const QString& f : db->fieldNames(table))
    cols << QStringLiteral("typeof(%1) || ':' || CASE typeof(%1) WHEN 'real' THEN printf('%!.17g', %1) ELSE hex(%1) END")
                .arg(quoteName(f));
  RebuildRows out;
  Statement st(*db, QStringLiteral("SELECT rowid, %1 FROM %2").arg(cols.join(" || '|' || "), quoteName(table)));
  while (st.step()) out[st.integer(0)] = st.text(1);
  return out;
}

// Each cell: the payload's length, then the row id, both variable-length
// integers.
std::vector<qint64> leafRowIds(const QByteArray& file, int page) {
  // Pages are numbered from 1, so page n starts at (n-1)*kPage; the cell pointer array follows the
  // 8-byte leaf header at offset 8.
  const auto* p = reinterpret_cast<const uchar*>(file.constData()) + qint64(page - 1) * kPage;
  // Reads one variable-length integer: up to eight bytes give seven bits each while their high bit
  // is set, and a ninth byte gives all eight bits; len receives the bytes used. For example, 0x81
  // 0x00 reads as 128 in two bytes.
  const auto varint = [](const uchar* q, int* len) {
    qint64 v = 0;
    for (int i = 0; i < 9; ++i) {
      if (i == 8) {
        *len = 9;
        return qint64(quint64(v) << 8 | q[i]);
      }
      v = (v << 7) | (q[i] & 0x7f);
      if (!(q[i] & 0x80)) {
        *len = i + 1;
        return v;
      }
    }
    return v;
  };
  std::vector<qint64> out;
  const int cells = qFromBigEndian<quint16>(p + 3);
  for (int i = 0; i < cells; ++i) {
    const int at = qFromBigEndian<quint16>(p + 8 + 2 * i);
    int a = 0, b = 0;
    // The payload length is skipped; only its width a is needed to find the row id that follows
    // it.
    varint(p + at, &a);
    out.push_back(varint(p + at + a, &b));
  }
  return out;
}

PageMap::PageMap(const QString& path, const QByteArray& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  // Ordering by path puts a leaf ('/002/') before its overflow pages ('/002/004+000000'), so
  // leafByPath and rowsOn already hold that leaf when the overflow branch looks it up with at().
  sqlite3_prepare_v2(db, "SELECT name, path, pageno, pagetype FROM dbstat ORDER BY path", -1, &st, nullptr);
  std::map<QString, int> leafByPath;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString where = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    const int page = sqlite3_column_int(st, 2);
    const QByteArray kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    if (name == QLatin1String("sqlite_schema")) schemaPages.insert(page);
    all[name].push_back(page);
    ownerOf[page] = name;
    if (kind == "leaf") {
      leaves[name].push_back(page);
      leafByPath[name + where] = page;
      // Row ids are kept only for pages of tables, matching the overflow branch, which resolves
      // only table pages to a row.
      if (findTable(name)) rowsOn[page] = leafRowIds(file, page);
    } else if (kind == "internal") {
      internals[name].push_back(page);
    } else if (kind == "overflow" && findTable(name)) {
      // "/002/004+000001": the second overflow page of cell 4 of leaf /002/.
      const int plus = where.indexOf(QLatin1Char('+'));
      // For '/002/004+000001', plus is 8: the leaf path is '/002/' and the cell is hex 004, which
      // is 4, so the row id is the fifth one read from that leaf.
      const QString leafPath = where.left(plus - 3);
      const int cell = where.mid(plus - 3, 3).toInt(nullptr, 16);
      overflowOf[page] = rowsOn.at(leafByPath.at(name + leafPath))[size_t(cell)];
      // A zero after the plus marks the first page of the cell's chain.
      if (where.mid(plus + 1).toInt() == 0) firstOverflow.insert(page);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
}

QString PageMap::tableOf(int page) const {
  const auto owner = ownerOf.find(page);
  // Pages of indexes, and pages dbstat did not list, give an empty name.
  return owner != ownerOf.end() && findTable(owner->second) ? owner->second : QString();
}

// Returns an empty string when both maps hold the same row ids with identical text. Otherwise it
// counts the ids only rebuilt, only expected and differing, listing at most the first eight of
// each, e.g. '10 [1,2,3,4,5,6,7,8]'.
QString rowsDiffer(const RebuildRows& got, const RebuildRows& want) {
  QStringList onlyGot, onlyWant, differ;
  for (const auto& [id, row] : got) {
    const auto w = want.find(id);
    if (w == want.end()) onlyGot << QString::number(id);
    else if (w->second != row) differ << QString::number(id);
  }
  for (const auto& [id, row] : want)
    if (!got.count(id)) onlyWant << QString::number(id);
  const auto few = [](const QStringList& l) { return QStringLiteral("%1 [%2]").arg(l.size()).arg(l.mid(0, 8).join(',')); };
  if (onlyGot.isEmpty() && onlyWant.isEmpty() && differ.isEmpty()) return QString();
  return QStringLiteral("only rebuilt %1; only expected %2; differing %3").arg(few(onlyGot), few(onlyWant), few(differ));
}

// Linear search by name; returns null when the outcome counted no table of that name.
const RebuiltTable* countedTable(const RepairOutcome& outcome, const QString& table) {
  for (const RebuiltTable& t : outcome.tables)
    if (t.name == table) return &t;
  return nullptr;
}

namespace {

// What an outcome says, as text.
QStringList outcomeLines(const RepairOutcome& o) {
  // Each table becomes one line, so comparing two outcomes' lists points at the table whose counts
  // differ.
  QStringList out{QStringLiteral("sound %1 nothing %2 unplaced %3").arg(o.sound).arg(o.nothingRead).arg(o.unplacedRows)};
  for (const RebuiltTable& t : o.tables) {
    QStringList moved;
    for (const auto& [from, to] : t.moved) moved << QStringLiteral("%1>%2").arg(from).arg(to);
    out << QStringLiteral("%1 kept %2 unreadable %3 known %4 memos %5 values %6 moved %7")
               .arg(t.name)
               .arg(t.kept)
               .arg(t.unreadable)
               .arg(t.countKnown)
               .arg(t.memosLost)
               .arg(t.valuesLost)
               .arg(moved.join(QLatin1Char(' ')));
  }
  return out;
}

// Everything the file holds: its list of tables and indexes, every row
// exactly, and each index's rows in the index's own order (read through
// the index, never sorted apart from it).
QStringList everythingHeld(const QString& path) {
  QStringList out;
  std::vector<std::pair<QString, QString>> tables, indexes;
  {
    // The handle lives only in this block, so it is out of scope before exactRows opens the file
    // again for each table.
    DatabasePtr db = Database::open(path, QString(), true);
    Statement list(*db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name"));
    while (list.step()) {
      out << QStringLiteral("%1 %2 on %3: %4").arg(list.text(0), list.text(1), list.text(2), list.text(3));
      if (list.text(0) == QLatin1String("table")) tables.push_back({list.text(1), QString()});
      if (list.text(0) == QLatin1String("index")) indexes.push_back({list.text(1), list.text(2)});
    }
    // No page of a tree but its root is empty: the engine never leaves one so.
    Statement empty(*db, QStringLiteral("SELECT name, path FROM dbstat WHERE ncell = 0 AND path != '/' "
                                        "AND pagetype IN ('leaf', 'internal')"));
    while (empty.step()) out << QStringLiteral("empty page of %1 at %2").arg(empty.text(0), empty.text(1));
    // Each index is read in its own key order, with rowid breaking ties, so two files match only
    // if their index entries lie in the same order.
    for (const auto& [ix, table] : indexes) {
      QStringList cols;
      Statement info(*db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {ix});
      while (info.step()) cols << quoteName(info.text(0));
      const QString sql = QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2 ORDER BY %3, rowid")
                              .arg(quoteName(table), quoteName(ix), cols.join(QStringLiteral(", ")));
      Statement plan(*db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
      while (plan.step()) EXPECT_FALSE(plan.text(3).contains(QLatin1String("TEMP B-TREE"))) << sql.toStdString();
      QStringList ids;
      Statement rows(*db, sql);
      while (rows.step()) ids << QString::number(rows.integer(0));
      out << ix + QStringLiteral(": ") + ids.join(QLatin1Char(' '));
    }
  }
  for (const auto& t : tables)
    for (const auto& [id, row] : exactRows(path, t.first)) out << QStringLiteral("%1 %2: %3").arg(t.first).arg(id).arg(row);
  return out;
}

}  // namespace

RepairOutcome repairBesideEngineInserts(const QString& path, const QString& dest) {
  // The source is repaired twice: once into dest by writing pages, once through the engine into
  // dest plus '.engine', which is removed first so a file left by an earlier run is not read.
  const RepairOutcome written = repairCustomerFile(path, dest);
  const QString engineDest = dest + QStringLiteral(".engine");
  QFile::remove(engineDest);
  const RepairOutcome inserted = repairCustomerFile(path, engineDest, RowWriter::Engine);
  EXPECT_EQ(outcomeLines(written), outcomeLines(inserted));
  const bool madeBoth = QFile::exists(dest) && QFile::exists(engineDest);
  // Either both repairs make a file or neither does.
  EXPECT_EQ(QFile::exists(dest), QFile::exists(engineDest));
  // Contents are compared only when both files exist and the outcome is not sound. The engine copy
  // is the reference, and only the first differing line is reported, cut to 300 characters.
  if (madeBoth && !written.sound) {
    EXPECT_EQ(Database::open(dest, QString(), true)->integrityReport(), QStringLiteral("ok"));
    const QStringList got = everythingHeld(dest), want = everythingHeld(engineDest);
    EXPECT_EQ(got.size(), want.size());
    for (qsizetype k = 0; k < std::min(got.size(), want.size()); ++k)
      if (got[k] != want[k]) {
        ADD_FAILURE() << "written as pages: " << got[k].left(300).toStdString()
                      << "\nthrough the engine: " << want[k].left(300).toStdString();
        break;
      }
  }
  QFile::remove(engineDest);
  // The engine copy is removed; callers get the outcome of the page writer.
  return written;
}

}  // namespace rebuildpages
