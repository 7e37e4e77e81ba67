#include "app/store/tests/rebuild_pages.h"

#include "app/store/database.h"
#include "app/store/schema.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>
#include <sqlite3.h>

using namespace store;

namespace rebuildpages {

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
  const auto* p = reinterpret_cast<const uchar*>(file.constData()) + qint64(page - 1) * kPage;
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
    varint(p + at, &a);
    out.push_back(varint(p + at + a, &b));
  }
  return out;
}

PageMap::PageMap(const QString& path, const QByteArray& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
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
      if (findTable(name)) rowsOn[page] = leafRowIds(file, page);
    } else if (kind == "internal") {
      internals[name].push_back(page);
    } else if (kind == "overflow" && findTable(name)) {
      // "/002/004+000001": the second overflow page of cell 4 of leaf /002/.
      const int plus = where.indexOf(QLatin1Char('+'));
      const QString leafPath = where.left(plus - 3);
      const int cell = where.mid(plus - 3, 3).toInt(nullptr, 16);
      overflowOf[page] = rowsOn.at(leafByPath.at(name + leafPath))[size_t(cell)];
      if (where.mid(plus + 1).toInt() == 0) firstOverflow.insert(page);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
}

QString PageMap::tableOf(int page) const {
  const auto owner = ownerOf.find(page);
  return owner != ownerOf.end() && findTable(owner->second) ? owner->second : QString();
}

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

const RebuiltTable* countedTable(const RepairOutcome& outcome, const QString& table) {
  for (const RebuiltTable& t : outcome.tables)
    if (t.name == table) return &t;
  return nullptr;
}

}  // namespace rebuildpages
