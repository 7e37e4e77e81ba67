#include "app/store/rebuild.h"

#include "app/store/page_walk.h"
#include "app/store/schema.h"

#include <QFile>
#include <QLocale>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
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

// A hash of a row's values: two rows met under one row id with the same
// values are one row met twice.
size_t valuesHash(const std::vector<Value>& values) {
  size_t h = values.size();
  for (const Value& v : values)
    h = qHashMulti(h, int(v.kind), v.integer, v.kind == Value::Real ? qHash(v.real) : 0, qHash(v.bytes));
  return h;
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

  // The table's indexes in the damaged file: what places a row met twice.
  void setIndexes(std::vector<FileIndex> indexes) { indexes_ = std::move(indexes); }

  // Writes a row the pages gave, as it is decided, under its row id. One
  // under a row id already written waits for finish().
  void offer(pages::Row&& row) {
    const int score = placeScore(row, indexes_);
    const size_t hash = valuesHash(row.values);
    switch (write(row.rowid, row)) {
      case Written::Yes: written_.push_back({row.rowid, hash, score}); break;
      case Written::Lost: ++rowsDropped_; break;
      case Written::Taken: clashes_.push_back({std::move(row), hash, score}); break;
    }
  }

  // Of two rows under one row id, the one the table's order and its
  // indexes place there keeps it and the other takes a new one (the same
  // row met twice is kept once). Then counts what was lost.
  void finish(const pages::TableRead& read) {
    std::sort(written_.begin(), written_.end(), [](const Held& a, const Held& b) { return a.rowid < b.rowid; });
    qint64 highest = written_.empty() ? 0 : std::max<qint64>(0, written_.back().rowid);
    for (const Clash& c : clashes_) highest = std::max(highest, c.row.rowid);
    for (const Clash& c : clashes_) {
      const auto at = std::lower_bound(written_.begin(), written_.end(), c.row.rowid,
                                       [](const Held& h, qint64 id) { return h.rowid < id; });
      if (at == written_.end() || at->rowid != c.row.rowid || at->hash == c.hash) continue;
      if (highest == std::numeric_limits<qint64>::max()) {
        ++rowsDropped_;  // no row id is left to keep it under
        continue;
      }
      const qint64 fresh = ++highest;
      if (c.score > at->score) {
        // The row written first moves to the new row id; this one takes its place.
        dst_.execute(QStringLiteral("UPDATE %1 SET rowid = ? WHERE rowid = ?").arg(quoteName(result_.name)),
                     {fresh, c.row.rowid});
        --result_.kept;
        if (write(c.row.rowid, c.row) != Written::Yes) {
          ++rowsDropped_;
          continue;
        }
        ++result_.kept;
        result_.moved.push_back({c.row.rowid, fresh});
        at->score = c.score;
        at->hash = c.hash;
      } else if (write(fresh, c.row) == Written::Yes) {
        result_.moved.push_back({c.row.rowid, fresh});
      } else {
        ++rowsDropped_;
      }
    }
    clashes_.clear();
    count(read, indexes_, rowsDropped_);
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
    for (const FileIndex& ix : indexes)
      if (ix.read->lists(row.rowid, row.values, ix.columns).value_or(false)) ++score;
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

  enum class Written { Yes, Lost, Taken };

  // Writes a row under the row id; Lost when its item number cannot be
  // read, Taken when a row holds the row id already. A failure of the
  // rebuilt file ends the repair.
  Written write(qint64 id, const pages::Row& row) {
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
    dst_.check(sqlite3_bind_int64(insert_, 1, id));
    bool memoLost = false;
    for (size_t i = 0; i < taken_.size(); ++i) {
      const size_t at = size_t(taken_[i].fileColumn);
      // A row written before the column was added holds no value of it: Null.
      const Value v = at < row.values.size() ? row.values[at] : Value{};
      if (!bind(int(i) + 2, v, taken_[i], &memoLost)) return Written::Lost;
    }
    const int rc = sqlite3_step(insert_);
    if ((rc & 0xff) == SQLITE_CONSTRAINT && sqlite3_extended_errcode(dst_.handle()) == SQLITE_CONSTRAINT_ROWID) {
      sqlite3_reset(insert_);
      return Written::Taken;
    }
    if (rc != SQLITE_DONE) dst_.check(rc);
    ++result_.kept;
    if (memoLost) ++result_.memosLost;
    return Written::Yes;
  }

  // What was lost, counted against every source that can tell: an index read
  // whole lists every row; else the cells of the pages whose headers could
  // be read, and the rows the readable parts of the indexes list.
  void count(const pages::TableRead& read, const std::vector<FileIndex>& indexes, qint64 rowsDropped) {
    // A row kept under a new row id is one the file held under another:
    // the row id an index lists for it holds no row, yet nothing was lost.
    const qint64 moved = qint64(result_.moved.size());
    const auto kept = [this](qint64 id) {
      return std::binary_search(written_.begin(), written_.end(), Held{id, 0, 0},
                                [](const Held& a, const Held& b) { return a.rowid < b.rowid; });
    };
    const auto missing = [&kept, moved](const pages::IndexRead& ix) {
      qint64 n = 0;
      for (const auto& entry : ix.keys)
        if (!kept(entry.first)) ++n;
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
        if (!kept(entry.first)) listedMissing.insert(entry.first);
    result_.unreadable =
        std::max(std::max<qint64>(0, qint64(listedMissing.size()) - moved), read.cellsLost + rowsDropped);
    result_.countKnown = !read.uncountedPages;
  }

  Database& dst_;
  int encoding_;
  sqlite3_stmt* insert_ = nullptr;
  std::vector<Taken> taken_;  // the program's columns the file holds, in the program's order
  RebuiltTable result_;
  std::vector<FileIndex> indexes_;
  // Each row written under the row id it was read under: its values' hash
  // and how well its place agrees with the table (a few bytes a row, never
  // the row).
  struct Held {
    qint64 rowid;
    size_t hash;
    int score;
  };
  std::vector<Held> written_;
  // Rows met under a row id already written (a damaged page): few.
  struct Clash {
    pages::Row row;
    size_t hash;
    int score;
  };
  std::vector<Clash> clashes_;
  qint64 rowsDropped_ = 0;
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

  pages::FileRead read(bytes, tableRoots, indexRoots, /*rowsLater=*/true);

  DatabasePtr dst = Database::create(destPath);
  // The rebuild's sorting stays in memory: a full disk is then the rebuilt file's.
  dst->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
  Transaction tx(*dst);
  // Every table made first; each row is written as its page is decided.
  std::map<QString, std::unique_ptr<TableRebuild>> rebuilds;
  for (const TableDef& t : customerTables()) {
    const QString name = QString::fromLatin1(t.name);
    const bool held = fileColumns.count(name) > 0;
    if (!held && isCreatedByProgram(name)) continue;
    createTable(*dst, t);
    if (!held) continue;
    auto rebuild = std::make_unique<TableRebuild>(*dst, t, fileColumns[name], read.textEncoding());
    std::vector<FileIndex> indexes;
    const std::vector<const pages::IndexRead*> reads = read.indexesOf(name);
    size_t r = 0;
    for (const pages::IndexRoot& ix : indexRoots)
      if (ix.table == name) indexes.push_back({reads[r++], ix.columns});
    rebuild->setIndexes(std::move(indexes));
    rebuilds[name] = std::move(rebuild);
  }
  std::vector<TableRebuild*> byRoot;
  for (const pages::TableRoot& root : tableRoots) byRoot.push_back(rebuilds.at(root.name).get());
  read.readRows([&byRoot](size_t table, pages::Row&& row) { byRoot[table]->offer(std::move(row)); });
  out.unplacedRows = read.unplacedRows();
  for (const TableDef& t : customerTables()) {
    const QString name = QString::fromLatin1(t.name);
    const bool held = fileColumns.count(name) > 0;
    if (!held && isCreatedByProgram(name)) continue;
    if (!held) {
      RebuiltTable none;
      none.name = name;
      out.tables.push_back(none);
      continue;
    }
    TableRebuild& rebuild = *rebuilds.at(name);
    if (fileColumns[name].isEmpty()) {
      RebuiltTable unread = rebuild.result();
      unread.countKnown = false;
      out.tables.push_back(unread);
      continue;
    }
    rebuild.finish(read.table(name));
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
  if (const std::optional<qint32> version = pages::fileLayoutVersion(path); version && *version > customerLayoutVersion())
    throw newerLayoutWriteRefusal(path, *version, customerLayoutVersion());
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
