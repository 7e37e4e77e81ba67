#include "app/store/rebuild.h"

#include "app/store/page_walk.h"
#include "app/store/schema.h"

#include <QFile>
#include <QLocale>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace store {

namespace {

using pages::Value;

// A step of a statement on the damaged file: a failure to read is an answer
// (a damaged page), never the end of the repair.
bool salvageRow(Statement& st) {
  try {
    return st.step();
  } catch (const StoreError&) {
    return false;
  }
}

bool isDamageError(const StoreError& e) {
  const int code = e.number() - errGeneric;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// What the damaged file's own list says of a table or index.
struct Listed {
  QString type, name, table, sql;
  quint32 root = 0;
};

std::vector<Listed> listedObjects(Database& src) {
  std::vector<Listed> out;
  try {
    Statement st(src, QStringLiteral("SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master"));
    while (salvageRow(st))
      out.push_back({st.text(0), st.text(1), st.text(2), st.text(4), quint32(st.integer(3))});
  } catch (const StoreError&) {
    // The file's list cannot be read: nothing of it can be.
  }
  return out;
}

// An index of the damaged file, by the positions of its columns in its table.
struct FileIndex {
  const pages::IndexRead* read = nullptr;
  std::vector<int> columns;
};

// The rows of one table of the damaged file, as its pages hold them, written
// into the rebuilt file.
class TableRebuild {
 public:
  TableRebuild(Database& dst, const TableDef& def, const QStringList& fileColumns, int encoding)
      : dst_(dst), encoding_(encoding) {
    result_.name = QString::fromLatin1(def.name);
    QStringList cols{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
    for (const ColumnDef& c : def.columns) {
      const QString name = QString::fromLatin1(c.name);
      int at = -1;
      for (int i = 0; i < fileColumns.size(); ++i)
        if (fileColumns[i].compare(name, Qt::CaseInsensitive) == 0) at = i;
      if (at < 0) continue;  // an older layout: Null in the rebuilt file
      cols << quoteName(name);
      marks << QStringLiteral("?");
      taken_.push_back({at, c.kind == ColumnKind::Memo});
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteName(result_.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8();
    dst_.check(sqlite3_prepare_v2(dst_.handle(), sql.constData(), int(sql.size()), &insert_, nullptr));
  }
  ~TableRebuild() { sqlite3_finalize(insert_); }
  TableRebuild(const TableRebuild&) = delete;
  TableRebuild& operator=(const TableRebuild&) = delete;

  // Writes the rows the pages gave: each under its row id; of two under one
  // row id, the one the table's order and its indexes place there keeps it
  // and the other takes a new one. Then counts what was lost.
  void run(const pages::TableRead& read, const std::vector<FileIndex>& indexes) {
    std::map<qint64, std::vector<const pages::Row*>> byId;
    qint64 highest = 0;
    for (const pages::Row& row : read.rows) {
      byId[row.rowid].push_back(&row);
      highest = std::max(highest, row.rowid);
    }
    std::set<qint64> kept;
    std::vector<const pages::Row*> others;
    qint64 rowsDropped = 0;
    for (auto& [id, rows] : byId) {
      const pages::Row* placed = rows.front();
      int best = -1;
      for (const pages::Row* row : rows) {
        const int score = placeScore(*row, indexes);
        if (score > best) {
          best = score;
          placed = row;
        }
      }
      if (write(id, *placed)) kept.insert(id);
      else ++rowsDropped;
      for (const pages::Row* row : rows)
        if (row != placed && row->values != placed->values) others.push_back(row);
    }
    for (const pages::Row* row : others) {
      if (highest == std::numeric_limits<qint64>::max()) {
        ++rowsDropped;  // no row id is left to keep it under
        continue;
      }
      if (write(++highest, *row)) result_.moved.push_back({row->rowid, highest});
      else ++rowsDropped;
    }
    count(read, indexes, kept, rowsDropped);
  }

  const RebuiltTable& result() const { return result_; }

 private:
  struct Taken {
    int fileColumn;
    bool memo;
  };

  // How well the row's place agrees with the table: in order among its
  // neighbours, and listed under its row id with its values by each index.
  static int placeScore(const pages::Row& row, const std::vector<FileIndex>& indexes) {
    int score = row.inOrder ? 2 * int(indexes.size() + 1) : 0;
    for (const FileIndex& ix : indexes) {
      const auto key = ix.read->keys.find(row.rowid);
      if (key == ix.read->keys.end() || key->second.size() != ix.columns.size()) continue;
      bool same = true;
      for (size_t i = 0; i < ix.columns.size(); ++i) {
        const size_t at = size_t(ix.columns[i]);
        const Value none;
        same = same && key->second[i] == (at < row.values.size() ? row.values[at] : none);
      }
      if (same) ++score;
    }
    return score;
  }

  // Binds one value as the file held it; false when it cannot be read.
  bool bind(int place, const Value& v, bool memo, bool* memoLost) {
    int rc = SQLITE_OK;
    switch (v.kind) {
      case Value::Null: rc = sqlite3_bind_null(insert_, place); break;
      case Value::Integer: rc = sqlite3_bind_int64(insert_, place, v.integer); break;
      case Value::Real: rc = sqlite3_bind_double(insert_, place, v.real); break;
      case Value::Blob: rc = sqlite3_bind_blob(insert_, place, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT); break;
      case Value::Text:
        if (encoding_ == SQLITE_UTF8) {
          rc = sqlite3_bind_text(insert_, place, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
        } else {
          // The file's UTF-16, in its byte order, as the engine's own text.
          QByteArray units = v.bytes;
          if (encoding_ == SQLITE_UTF16BE)
            for (int i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
          const QByteArray text =
              QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2).toUtf8();
          rc = sqlite3_bind_text(insert_, place, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        break;
      case Value::Unreadable:
        if (!memo) return false;
        *memoLost = true;
        rc = sqlite3_bind_text(insert_, place, "", 0, SQLITE_STATIC);
        break;
    }
    dst_.check(rc);
    return true;
  }

  // Writes a row under the row id; false when a value other than a memo
  // cannot be read (the row is lost). A failure of the rebuilt file ends the repair.
  bool write(qint64 id, const pages::Row& row) {
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    dst_.check(sqlite3_bind_int64(insert_, 1, id));
    bool memoLost = false;
    for (size_t i = 0; i < taken_.size(); ++i) {
      const size_t at = size_t(taken_[i].fileColumn);
      // A row written before the column was added holds no value of it: Null.
      const Value v = at < row.values.size() ? row.values[at] : Value{};
      if (!bind(int(i) + 2, v, taken_[i].memo, &memoLost)) return false;
    }
    const int rc = sqlite3_step(insert_);
    if (rc != SQLITE_DONE) dst_.check(rc);
    ++result_.kept;
    if (memoLost) ++result_.memosLost;
    return true;
  }

  // What was lost, counted against every source that can tell: an index read
  // whole lists every row; else the cells of the pages whose headers could
  // be read, and the rows the readable parts of the indexes list.
  void count(const pages::TableRead& read, const std::vector<FileIndex>& indexes, const std::set<qint64>& kept,
             qint64 rowsDropped) {
    // A row kept under a new row id is one the file held under another:
    // the row id an index lists for it holds no row, yet nothing was lost.
    const qint64 moved = qint64(result_.moved.size());
    const auto missing = [&kept, moved](const pages::IndexRead& ix) {
      qint64 n = 0;
      for (const auto& entry : ix.keys)
        if (!kept.count(entry.first)) ++n;
      return std::max<qint64>(0, n - moved);
    };
    for (const FileIndex& ix : indexes) {
      if (!ix.read->whole) continue;
      result_.unreadable = missing(*ix.read);
      result_.countKnown = true;
      return;
    }
    std::set<qint64> listedMissing;
    for (const FileIndex& ix : indexes)
      for (const auto& entry : ix.read->keys)
        if (!kept.count(entry.first)) listedMissing.insert(entry.first);
    result_.unreadable =
        std::max(std::max<qint64>(0, qint64(listedMissing.size()) - moved), read.cellsLost + rowsDropped);
    result_.countKnown = !read.uncountedPages;
  }

  Database& dst_;
  int encoding_;
  sqlite3_stmt* insert_ = nullptr;
  std::vector<Taken> taken_;  // the program's columns the file holds, in the program's order
  RebuiltTable result_;
};

// Rebuilds the damaged file into destPath (see repairCustomerFile()).
void rebuildInto(Database& src, const QString& path, const QString& destPath, RepairOutcome& out) {
  const std::vector<Listed> listed = listedObjects(src);
  const auto find = [&listed](const QString& type, const QString& name) -> const Listed* {
    for (const Listed& l : listed)
      if (l.type == type && l.name.compare(name, Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
  };
  bool anyHeld = false;
  for (const TableDef& t : customerTables()) anyHeld = anyHeld || find(QStringLiteral("table"), QLatin1String(t.name));
  if (!anyHeld) {
    out.nothingRead = true;
    return;
  }

  // The tables of the program the file holds, their columns as the file
  // declares them, and their indexes (whole ones: no index of a part of the
  // rows, none of expressions).
  std::vector<pages::TableRoot> tableRoots;
  std::map<QString, QStringList> fileColumns;
  for (const TableDef& t : customerTables()) {
    const Listed* table = find(QStringLiteral("table"), QLatin1String(t.name));
    if (!table) continue;
    QStringList cols;
    try {
      cols = src.fieldNames(table->name);
    } catch (const StoreError&) {
      // The file names the table but the engine cannot describe it: none of its rows can be read.
    }
    fileColumns[QLatin1String(t.name)] = cols;
    if (!cols.isEmpty()) tableRoots.push_back({QLatin1String(t.name), table->root, int(cols.size())});
  }
  std::vector<pages::IndexRoot> indexRoots;
  std::vector<std::vector<int>> indexColumns;
  for (const Listed& l : listed) {
    if (l.type != QLatin1String("index") || l.root == 0) continue;
    const TableDef* t = findTable(l.table);
    if (!t || !fileColumns.count(QLatin1String(t->name))) continue;
    if (l.sql.contains(QLatin1String("WHERE"), Qt::CaseInsensitive)) continue;
    std::vector<int> cids;
    bool plain = true;
    try {
      Statement info(src, QStringLiteral("SELECT cid FROM pragma_index_info(?) ORDER BY seqno"), {l.name});
      while (info.step()) {
        cids.push_back(int(info.integer(0)));
        plain = plain && info.integer(0) >= 0;
      }
    } catch (const StoreError&) {
      plain = false;
    }
    if (!plain || cids.empty()) continue;
    indexRoots.push_back({QLatin1String(t->name), l.root});
    indexColumns.push_back(cids);
  }

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw StoreError(errGeneric + SQLITE_CANTOPEN, QStringLiteral("'%1' could not be read: %2").arg(path, file.errorString()));
  const QByteArray bytes = file.readAll();
  const pages::FileRead read(bytes, tableRoots, indexRoots);

  DatabasePtr dst = Database::create(destPath);
  // The rebuild's sorting stays in memory: a full disk is then the rebuilt file's.
  dst->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
  Transaction tx(*dst);
  for (const TableDef& t : customerTables()) {
    const QString name = QString::fromLatin1(t.name);
    const bool held = fileColumns.count(name) > 0;
    if (!held && isCreatedByProgram(name)) continue;
    createTable(*dst, t);
    if (!held) {
      RebuiltTable none;
      none.name = name;
      out.tables.push_back(none);
      continue;
    }
    TableRebuild rebuild(*dst, t, fileColumns[name], read.textEncoding());
    if (fileColumns[name].isEmpty()) {
      RebuiltTable unread = rebuild.result();
      unread.countKnown = false;
      out.tables.push_back(unread);
      continue;
    }
    std::vector<FileIndex> indexes;
    const std::vector<const pages::IndexRead*> reads = read.indexesOf(name);
    size_t r = 0;
    for (size_t i = 0; i < indexRoots.size(); ++i)
      if (indexRoots[i].table == name) indexes.push_back({reads[r++], indexColumns[i]});
    rebuild.run(read.table(name), indexes);
    out.tables.push_back(rebuild.result());
  }
  createIndexes(*dst);
  markLayoutVersion(*dst, customerLayoutVersion());
  tx.commit();
  dst->close();
}

}  // namespace

RepairOutcome repairCustomerFile(const QString& path, const QString& destPath) {
  RepairOutcome out;
  // A file a newer version upgraded is that version's to repair: it is read
  // from its header alone, before the engine opens it (which may roll back
  // a journal left beside it), and left byte for byte as it is.
  if (const std::optional<qint32> version = pages::headerLayoutVersion(path);
      version && *version > customerLayoutVersion())
    throw newerLayoutWriteRefusal(path, *version, customerLayoutVersion());
  DatabasePtr src;
  try {
    src = Database::open(path);
  } catch (const StoreError& e) {
    // A file whose first pages cannot be read: nothing of it can be.
    if (!isDamageError(e)) throw;
    out.report = e.description();
    out.nothingRead = true;
    return out;
  }
  try {
    out.report = src->integrityReport();
  } catch (const StoreError& e) {
    out.report = e.description();
  }
  out.sound = out.report == QLatin1String("ok");
  if (out.sound) src->compactTo(destPath);
  else rebuildInto(*src, path, destPath, out);
  return out;
}

QStringList rebuiltTableLines(const std::vector<RebuiltTable>& tables) {
  const QLocale numbers(QLocale::English, QLocale::UnitedStates);
  QStringList lines;
  for (const RebuiltTable& t : tables) {
    if (t.kept == 0 && !t.lostRows()) continue;
    QString line = QStringLiteral("%1: %2 kept").arg(t.name, numbers.toString(t.kept));
    if (t.countKnown && t.unreadable > 0)
      line += QStringLiteral(", %1 could not be read").arg(numbers.toString(t.unreadable));
    else if (!t.countKnown && t.unreadable > 0)
      line += QStringLiteral(", at least %1 could not be read").arg(numbers.toString(t.unreadable));
    else if (!t.countKnown)
      line += QStringLiteral(", some could not be read (how many is not known)");
    lines << line;
    if (t.memosLost > 0)
      lines << QStringLiteral("%1: %2 %3 could not be read")
                   .arg(t.name, numbers.toString(t.memosLost),
                        t.memosLost == 1 ? QStringLiteral("memo") : QStringLiteral("memos"));
    for (const auto& [read, keptAs] : t.moved)
      lines << QStringLiteral("%1: a second row under row id %2 is kept as row id %3")
                   .arg(t.name, numbers.toString(read), numbers.toString(keptAs));
  }
  return lines;
}

}  // namespace store
