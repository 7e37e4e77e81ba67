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

bool isDamageError(const StoreError& e) {
  const int code = e.number() - errGeneric;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// The columns of the damaged file's tables and indexes, from the
// declarations its own list holds, made again in a database of the
// rebuild's own in memory: the damaged file may be one the engine will not
// open. Only a declaration of one table or index is made; a statement that
// runs longer than a declaration can is stopped.
class Declarations {
 public:
  Declarations() {
    sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (db_) sqlite3_progress_handler(db_, 1000, &Declarations::tooLong, &steps_);
  }
  ~Declarations() { sqlite3_close_v2(db_); }
  Declarations(const Declarations&) = delete;
  Declarations& operator=(const Declarations&) = delete;

  // Makes what the declaration declares; false when it is no declaration
  // of one table or index that the engine takes.
  bool declare(const QString& sql) {
    const QString head = sql.simplified().left(20).toUpper();
    if (!db_ || !(head.startsWith(QLatin1String("CREATE TABLE ")) || head.startsWith(QLatin1String("CREATE INDEX ")) ||
                  head.startsWith(QLatin1String("CREATE UNIQUE INDEX "))))
      return false;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    steps_ = 0;
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK || !st) return false;
    const bool one = QByteArray(tail).trimmed().isEmpty();
    const bool made = one && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return made;
  }

  // The table's columns in the file's order, each with whether it holds
  // text only (text affinity); none when the table was not declared.
  std::vector<std::pair<QString, bool>> columns(const QString& table) const {
    std::vector<std::pair<QString, bool>> out;
    for (const QStringList& row : rows("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", table)) {
      const QString type = row.value(1).toUpper();
      const bool text = !type.contains(QLatin1String("INT")) &&
                        (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
                         type.contains(QLatin1String("TEXT")));
      out.push_back({row.value(0), text});
    }
    return out;
  }

  // The positions of an index's columns in its table; none when one is an
  // expression or the index was not declared.
  std::vector<int> indexColumns(const QString& index) const {
    std::vector<int> out;
    for (const QStringList& row : rows("SELECT cid FROM pragma_index_info(?) ORDER BY seqno", index)) {
      const int cid = row.value(0).toInt();
      if (cid < 0) return {};
      out.push_back(cid);
    }
    return out;
  }

 private:
  static int tooLong(void* steps) { return ++*static_cast<int*>(steps) > 100; }

  std::vector<QStringList> rows(const char* sql, const QString& name) const {
    std::vector<QStringList> out;
    sqlite3_stmt* st = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    const QByteArray bound = name.toUtf8();
    sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList row;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
  }

  sqlite3* db_ = nullptr;
  int steps_ = 0;
};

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
    for (size_t d = 0; d < def.columns.size(); ++d) {
      const ColumnDef& c = def.columns[d];
      const QString name = QString::fromLatin1(c.name);
      int at = -1;
      for (int i = 0; i < fileColumns.size(); ++i)
        if (fileColumns[i].compare(name, Qt::CaseInsensitive) == 0) at = i;
      if (at < 0) continue;  // an older layout: Null in the rebuilt file
      cols << quoteName(name);
      marks << QStringLiteral("?");
      taken_.push_back({at, c.kind == ColumnKind::Text || c.kind == ColumnKind::Memo || c.kind == ColumnKind::Binary,
                        int(d) == def.keyColumn});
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
    bool text;  // a value that cannot be read is kept as an empty text, else as Null
    bool key;   // the item number: a row without it is lost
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

  // Binds one value as the file held it; false when the row's item number
  // cannot be read. Any other value that cannot be read is kept empty.
  bool bind(int place, const Value& v, const Taken& column, bool* valueLost) {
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
          const QByteArray text = pages::textOf(v, encoding_).toUtf8();
          rc = sqlite3_bind_text(insert_, place, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        break;
      case Value::Unreadable:
        if (column.key) return false;
        *valueLost = true;
        rc = column.text ? sqlite3_bind_text(insert_, place, "", 0, SQLITE_STATIC) : sqlite3_bind_null(insert_, place);
        break;
    }
    dst_.check(rc);
    return true;
  }

  // Writes a row under the row id; false when its item number cannot be
  // read (the row is lost). A failure of the rebuilt file ends the repair.
  bool write(qint64 id, const pages::Row& row) {
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    dst_.check(sqlite3_bind_int64(insert_, 1, id));
    bool memoLost = false;
    for (size_t i = 0; i < taken_.size(); ++i) {
      const size_t at = size_t(taken_[i].fileColumn);
      // A row written before the column was added holds no value of it: Null.
      const Value v = at < row.values.size() ? row.values[at] : Value{};
      if (!bind(int(i) + 2, v, taken_[i], &memoLost)) return false;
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

// Rebuilds the damaged file into destPath (see repairCustomerFile()), from
// its bytes alone.
void rebuildInto(const QString& path, const QString& destPath, RepairOutcome& out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw StoreError(errGeneric + SQLITE_CANTOPEN, QStringLiteral("'%1' could not be read: %2").arg(path, file.errorString()));
  // Mapped, not read: the file's pages are read where they lie.
  QByteArray bytes;
  if (uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr)
    bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(file.size()));
  else
    bytes = file.readAll();

  const std::optional<std::vector<pages::Listed>> listed = pages::listedObjects(bytes);
  if (!listed) {
    out.nothingRead = true;
    return;
  }
  const auto find = [&listed](const QString& type, const QString& name) -> const pages::Listed* {
    for (const pages::Listed& l : *listed)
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
  Declarations declared;
  std::vector<pages::TableRoot> tableRoots;
  std::map<QString, QStringList> fileColumns;
  for (const TableDef& t : customerTables()) {
    const pages::Listed* table = find(QStringLiteral("table"), QLatin1String(t.name));
    if (!table) continue;
    // A declaration that cannot be made again: none of the table's rows can be read.
    pages::TableRoot root{QLatin1String(t.name), table->root, 0, {}};
    QStringList cols;
    if (declared.declare(table->sql))
      for (const auto& [name, text] : declared.columns(table->name)) {
        cols << name;
        root.textOnly.push_back(text);
      }
    root.columns = int(cols.size());
    fileColumns[QLatin1String(t.name)] = cols;
    if (!cols.isEmpty() && table->root > 0) tableRoots.push_back(root);
  }
  std::vector<pages::IndexRoot> indexRoots;
  for (const pages::Listed& l : *listed) {
    if (l.type != QLatin1String("index") || l.root == 0) continue;
    const TableDef* t = findTable(l.table);
    if (!t || fileColumns[QLatin1String(t->name)].isEmpty()) continue;
    if (l.sql.contains(QLatin1String("WHERE"), Qt::CaseInsensitive) || !declared.declare(l.sql)) continue;
    const std::vector<int> cids = declared.indexColumns(l.name);
    if (!cids.empty()) indexRoots.push_back({QLatin1String(t->name), l.root, cids});
  }

  const pages::FileRead read(bytes, tableRoots, indexRoots);
  out.unplacedRows = read.unplacedRows();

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
    for (const pages::IndexRoot& ix : indexRoots)
      if (ix.table == name) indexes.push_back({reads[r++], ix.columns});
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
  QFile head(path);
  if (head.open(QIODevice::ReadOnly)) {
    if (const std::optional<qint32> version = pages::headerLayoutVersion(head.read(pages::kHeaderSize));
        version && *version > customerLayoutVersion())
      throw newerLayoutWriteRefusal(path, *version, customerLayoutVersion());
    head.close();
  }
  DatabasePtr src;
  try {
    src = Database::open(path);
    out.report = src->integrityReport();
  } catch (const StoreError& e) {
    // A file the engine will not open (cut short, its header's page count
    // wrong) is read from its bytes all the same.
    if (!isDamageError(e) && !src) throw;
    out.report = e.description();
  }
  out.sound = out.report == QLatin1String("ok");
  if (out.sound) {
    src->compactTo(destPath);
    return out;
  }
  if (src) src->close();
  rebuildInto(path, destPath, out);
  return out;
}

QStringList rebuiltTableLines(const std::vector<RebuiltTable>& tables, qint64 unplacedRows) {
  const QLocale numbers(QLocale::English, QLocale::UnitedStates);
  QStringList lines;
  for (const RebuiltTable& t : tables) {
    if (t.kept == 0 && !t.lostRows()) continue;
    QString line = QStringLiteral("%1: %2 kept").arg(t.name, numbers.toString(t.kept));
    if (!t.moved.empty())
      line += t.moved.size() == 1 ? QStringLiteral(" (1 under a new row id)")
                                  : QStringLiteral(" (%1 under new row ids)").arg(numbers.toString(qint64(t.moved.size())));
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
  }
  if (unplacedRows > 0)
    lines << (unplacedRows == 1 ? QStringLiteral("1 row read fits no table, or more than one, and is not kept")
                                : QStringLiteral("%1 rows read fit no table, or more than one, and are not kept")
                                      .arg(numbers.toString(unplacedRows)));
  return lines;
}

}  // namespace store
