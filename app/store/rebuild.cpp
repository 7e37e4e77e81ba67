#include "app/store/rebuild.h"

#include "app/store/page_walk.h"
#include "app/store/schema.h"
#include "app/store/tree_writer.h"

#include <QFile>
#include <QLocale>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace store {

namespace {

using pages::Value;

// What the engine says of a file whose bytes are damaged: its pages, or its
// header's fields ("unsupported file format").
bool isDamageError(const StoreError& e) {
  const int code = e.number() - errGeneric;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_ERROR;
}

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
  // Rows kept that it lists under their row id with another key: a page of
  // its own is damaged (or another index's), and it counts nothing.
  qint64 contradicted = 0;
};

// The rows of one table of the damaged file, as its pages hold them, written
// into the rebuilt file.
class TableRebuild {
 public:
  // The file's values are the program's columns by their place in the
  // record, as the engine stores them.
  TableRebuild(Database& dst, const TableDef& def, int encoding) : dst_(&dst), encoding_(encoding) {
    describe(def);
    QStringList cols{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
    for (const ColumnDef& c : def.columns) {
      cols << quoteName(QString::fromLatin1(c.name));
      marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoteName(result_.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toUtf8();
    dst_->check(sqlite3_prepare_v2(dst_->handle(), sql.constData(), int(sql.size()), &insert_, nullptr));
  }
  // Writing the table's pages, and its indexes' (each with its columns),
  // directly: a row the engine must convert, or rows whose row ids the
  // table's pages cannot hold in order, leave the table to the engine
  // (needsEngine()).
  struct Pages {
    std::unique_ptr<pages::TableTree> tree;
    std::vector<std::pair<std::unique_ptr<pages::IndexTree>, std::vector<int>>> indexes;
  };
  TableRebuild(const TableDef& def, Pages pages) : encoding_(SQLITE_UTF8), pages_(std::move(pages)) { describe(def); }
  ~TableRebuild() { sqlite3_finalize(insert_); }
  TableRebuild(const TableRebuild&) = delete;
  TableRebuild& operator=(const TableRebuild&) = delete;

  // The table's indexes in the damaged file: what places a row met twice.
  void setIndexes(std::vector<FileIndex> indexes) { indexes_ = std::move(indexes); }

  // About how many rows will be offered: room for what is kept of each is
  // made at once, rather than grown and copied over row by row.
  void expect(qint64 rows) {
    written_.reserve(size_t(std::max<qint64>(0, rows)));
    for (auto& ix : pages_.indexes) ix.first->expect(rows);
  }

  // Writes a row the pages gave, as it is decided, under its row id. One
  // under a row id already written waits for finish().
  void offer(pages::Row&& row) {
    if (needsEngine_) return;
    if (pages_.tree && row.page != runPage_) {
      pages_.tree->startRun();
      runPage_ = row.page;
    }
    // How well the row's place agrees with the table: in order among its
    // neighbours, and listed under its row id with its values by each index.
    int score = row.inOrder ? 2 * int(indexes_.size() + 1) : 0;
    for (FileIndex& ix : indexes_) {
      const std::optional<bool> listed = ix.read->lists(row.rowid, row.values, ix.columns);
      if (listed.value_or(false)) ++score;
      else if (listed) ++ix.contradicted;
    }
    // Rows written as pages never clash (a row id met twice leaves the
    // table to the engine): their hash is not needed.
    const size_t hash = pages_.tree ? 0 : valuesHash(row.values);
    switch (write(row.rowid, row)) {
      case Written::Yes: written_.push_back({row.rowid, hash, score}); break;
      case Written::Lost: ++rowsDropped_; break;
      case Written::Taken: clashes_.push_back({std::move(row), hash, score}); break;
      case Written::ByEngine: leaveToEngine(); break;
    }
  }

  // Whether the table's rows must be written by the engine after all:
  // nothing of them is kept from the pages written so far.
  bool needsEngine() const { return needsEngine_; }

  // Builds the table's tree over the pages written, then its indexes'.
  void finishPages() {
    if (needsEngine_) return;
    if (!pages_.tree->finish()) {
      leaveToEngine();
      return;
    }
    for (auto& ix : pages_.indexes) ix.first->finish();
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
        dst_->execute(QStringLiteral("UPDATE %1 SET rowid = ? WHERE rowid = ?").arg(quoteName(result_.name)),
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
    bool memo;
    pages::Affinity affinity;
  };

  void describe(const TableDef& def) {
    result_.name = QString::fromLatin1(def.name);
    for (size_t d = 0; d < def.columns.size(); ++d) {
      const ColumnKind k = def.columns[d].kind;
      const bool text = k == ColumnKind::Text || k == ColumnKind::Memo || k == ColumnKind::Binary;
      taken_.push_back({int(d), text, int(d) == def.keyColumn, k == ColumnKind::Memo,
                        text                        ? pages::Affinity::Text
                        : k == ColumnKind::Integer ? pages::Affinity::Integer
                                                   : pages::Affinity::Real});
    }
  }

  void leaveToEngine() {
    needsEngine_ = true;
    if (pages_.tree) pages_.tree->drop();
    for (auto& ix : pages_.indexes) ix.first->drop();
    written_ = {};
  }

  // What of a row could not be read, as it was written.
  struct Unread {
    bool memo = false;
    qint64 values = 0;  // values other than the memo
  };

  // Binds one value as the file held it; false when the row's item number
  // cannot be read. Any other value that cannot be read is kept empty.
  bool bind(int place, const Value& v, const Taken& column, Unread* unread) {
    int rc = SQLITE_OK;
    switch (v.kind) {
      case Value::Null: rc = sqlite3_bind_null(insert_, place); break;
      case Value::Integer: rc = sqlite3_bind_int64(insert_, place, v.integer); break;
      case Value::Real: rc = sqlite3_bind_double(insert_, place, v.real); break;
      // The row's bytes stay as they are until write() has stepped and let
      // go of its bindings: the engine need not copy them.
      case Value::Blob: rc = sqlite3_bind_blob(insert_, place, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC); break;
      case Value::Text:
        if (encoding_ == SQLITE_UTF8) {
          rc = sqlite3_bind_text(insert_, place, v.bytes.constData(), int(v.bytes.size()), SQLITE_STATIC);
        } else {
          // The file's UTF-16, in its byte order, as the engine's own text.
          const QByteArray text = pages::textOf(v, encoding_).toUtf8();
          rc = sqlite3_bind_text(insert_, place, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        break;
      case Value::Unreadable:
        if (column.key) return false;
        if (column.memo) unread->memo = true;
        else ++unread->values;
        rc = column.text ? sqlite3_bind_text(insert_, place, "", 0, SQLITE_STATIC) : sqlite3_bind_null(insert_, place);
        break;
    }
    dst_->check(rc);
    return true;
  }

  enum class Written { Yes, Lost, Taken, ByEngine };

  // Writes a row under the row id; Lost when its item number cannot be
  // read, Taken when a row holds the row id already. A failure of the
  // rebuilt file ends the repair.
  Written write(qint64 id, const pages::Row& row) {
    if (pages_.tree) return writePages(id, row);
    // However it ends, the statement holds none of the row's bytes after.
    struct Unbind {
      sqlite3_stmt* st;
      ~Unbind() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
      }
    } unbind{insert_};
    dst_->check(sqlite3_bind_int64(insert_, 1, id));
    Unread unread;
    for (size_t i = 0; i < taken_.size(); ++i) {
      const size_t at = size_t(taken_[i].fileColumn);
      // A row written before the column was added holds no value of it: Null.
      const Value v = at < row.values.size() ? row.values[at] : Value{};
      if (!bind(int(i) + 2, v, taken_[i], &unread)) return Written::Lost;
    }
    const int rc = sqlite3_step(insert_);
    if ((rc & 0xff) == SQLITE_CONSTRAINT && sqlite3_extended_errcode(dst_->handle()) == SQLITE_CONSTRAINT_ROWID)
      return Written::Taken;
    if (rc != SQLITE_DONE) dst_->check(rc);
    ++result_.kept;
    if (unread.memo) ++result_.memosLost;
    result_.valuesLost += unread.values;
    return Written::Yes;
  }

  // The same, into the table's pages: ByEngine when a value is one the
  // engine converts as it stores it, or the row id is not above the last
  // of the page it was read from.
  Written writePages(qint64 id, const pages::Row& row) {
    values_.resize(taken_.size());
    Unread unread;
    for (size_t i = 0; i < taken_.size(); ++i) {
      const size_t at = size_t(taken_[i].fileColumn);
      Value v = at < row.values.size() ? row.values[at] : Value{};
      if (v.kind == Value::Unreadable) {
        if (taken_[i].key) return Written::Lost;
        if (taken_[i].memo) unread.memo = true;
        else ++unread.values;
        v = Value{};
        if (taken_[i].text) v.kind = Value::Text;
      }
      std::optional<Value> stored = pages::storedValue(v, taken_[i].affinity);
      if (!stored) return Written::ByEngine;
      values_[i] = std::move(*stored);
    }
    valuePointers_.clear();
    for (const Value& v : values_) valuePointers_.push_back(&v);
    record_.clear();
    pages::appendRecord(valuePointers_, record_);
    if (!pages_.tree->add(id, record_)) return Written::ByEngine;
    for (auto& [index, columns] : pages_.indexes) {
      keyPointers_.clear();
      for (int c : columns) keyPointers_.push_back(&values_[size_t(c)]);
      index->add(keyPointers_, id);
    }
    ++result_.kept;
    if (unread.memo) ++result_.memosLost;
    result_.valuesLost += unread.values;
    return Written::Yes;
  }

  // What was lost, counted against every source that can tell: the table's
  // own tree read whole (or each leaf it lost found again) counts its cells;
  // else an index read whole that lists no kept row under another key lists
  // every row; else the cells of the pages whose headers could be read, and
  // the rows the readable parts of the indexes list, are the least that was
  // lost. An index that lists a kept row under another key counts nothing.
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
    if (!read.uncountedPages) {
      result_.unreadable = read.cellsLost + rowsDropped;
      result_.countKnown = true;
      return;
    }
    for (const FileIndex& ix : indexes) {
      if (!ix.read->whole || ix.contradicted > 0) continue;
      result_.unreadable = missing(*ix.read);
      result_.countKnown = true;
      return;
    }
    std::set<qint64> listedMissing;
    for (const FileIndex& ix : indexes) {
      if (ix.contradicted > 0) continue;
      for (const auto& entry : ix.read->keys)
        if (!kept(entry.first)) listedMissing.insert(entry.first);
    }
    result_.unreadable =
        std::max(std::max<qint64>(0, qint64(listedMissing.size()) - moved), read.cellsLost + rowsDropped);
    result_.countKnown = false;
  }

  Database* dst_ = nullptr;
  int encoding_;
  sqlite3_stmt* insert_ = nullptr;
  Pages pages_;
  bool needsEngine_ = false;
  quint32 runPage_ = 0;
  // A row's values as written, and the record made of them (kept between
  // rows: no allocation a row).
  std::vector<Value> values_;
  std::vector<const Value*> valuePointers_, keyPointers_;
  std::string record_;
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

// The damaged file, read where it lies a few pages at a time (never mapped
// or held whole: memory holds no more of it than the reader asks for).
class DamagedFile {
 public:
  explicit DamagedFile(const QString& path) : file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
      throw StoreError(errGeneric + SQLITE_CANTOPEN,
                       QStringLiteral("'%1' could not be read: %2").arg(path, file_.errorString()));
    source_.size = file_.size();
    source_.read = [fd = file_.handle()](qint64 offset, qint64 length, char* to) {
      while (length > 0) {
        const ssize_t got = ::pread(fd, to, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        offset += got;
        length -= got;
      }
      return true;
    };
  }
  const pages::FileSource& source() const { return source_; }

 private:
  QFile file_;
  pages::FileSource source_;
};

// The rows of the file's own list that name a table or an index.
std::vector<pages::Listed> tablesAndIndexes(const std::optional<std::vector<pages::Listed>>& listed) {
  std::vector<pages::Listed> out;
  if (!listed) return out;
  for (const pages::Listed& l : *listed)
    if (l.type == QLatin1String("table") || l.type == QLatin1String("index")) out.push_back(l);
  return out;
}

// Why the engine is not let read the file: its list holds a declaration the
// program never makes (the engine would act on it as it reads and checks the
// file), or cannot be read; nullopt when every row of it is the program's own.
std::optional<QString> notForTheEngine(const std::optional<std::vector<pages::Listed>>& listed) {
  if (!listed || listed->empty()) return QStringLiteral("the list of the file's tables could not be read");
  for (const pages::Listed& l : *listed)
    if (!isOwnCustomerDeclaration(l.type, l.sql))
      return QStringLiteral("the file lists the %1 '%2', which the program never declares so (it was not run)")
          .arg(l.type.isEmpty() ? QStringLiteral("object") : l.type, l.name);
  return std::nullopt;
}

// Rebuilds the damaged file into destPath (see repairCustomerFile()), from
// its bytes alone: the program's own tables and indexes, each table's rows
// from the pages its root page in the file's list leads to (by the table's
// name), and the pages no tree reaches by their records' shape. Nothing the
// file declares is made or run.
void rebuildInto(const pages::FileSource& file, const std::vector<pages::Listed>& listed, bool wholeList,
                 const QString& destPath, RowWriter writer, RepairOutcome& out) {
  const auto find = [&listed](const QString& type, const QString& name) -> const pages::Listed* {
    for (const pages::Listed& l : listed)
      if (l.type == type && l.name.compare(name, Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
  };
  // Where no table of the program is listed (the list lost), every table
  // is looked for by its pages' shape; so is every table the list does not
  // name when a page of the list was lost.
  bool anyListed = false;
  for (const TableDef& t : customerTables()) anyListed = anyListed || find(QStringLiteral("table"), QLatin1String(t.name));

  std::vector<pages::TableRoot> tableRoots;
  for (const TableDef& t : customerTables()) {
    const pages::Listed* table = find(QStringLiteral("table"), QLatin1String(t.name));
    if (anyListed && wholeList && !table) continue;  // the file does not hold it
    pages::TableRoot root{QLatin1String(t.name), table ? table->root : 0, int(t.columns.size()), {}, olderLayoutColumns(t), {}};
    for (const ColumnDef& c : t.columns) {
      root.textOnly.push_back(c.kind == ColumnKind::Text || c.kind == ColumnKind::Memo || c.kind == ColumnKind::Binary);
      root.numberOnly.push_back(c.kind == ColumnKind::Integer || c.kind == ColumnKind::Double);
    }
    tableRoots.push_back(root);
  }
  // The marks of the copies to the disk hold no customer row and are not
  // kept (a rebuilt file's rows may stand under other row ids than in the
  // copies they name): their tree is read only so that its pages are known
  // as theirs, never taken by another table of their shape or counted as
  // rows that fit no table.
  if (const pages::Listed* marks = find(QStringLiteral("table"), QLatin1String(kCopyMarksTable));
      marks && marks->root != 0) {
    pages::TableRoot root{QLatin1String(kCopyMarksTable), marks->root, 1, {false}, {}, {false}};
    root.ownTreeOnly = true;
    tableRoots.push_back(root);
  }
  std::vector<pages::IndexRoot> indexRoots;
  for (const IndexDef& ix : customerIndexes()) {
    const pages::Listed* index = find(QStringLiteral("index"), ix.name);
    if (!index || index->root == 0) continue;
    const bool held = std::any_of(tableRoots.begin(), tableRoots.end(),
                                  [&ix](const pages::TableRoot& t) { return t.name == ix.table; });
    if (held) indexRoots.push_back({ix.table, index->root, ix.columns});
  }

  auto read = std::make_unique<pages::FileRead>(file, tableRoots, indexRoots, /*rowsLater=*/true);
  if (!read->valid() || tableRoots.empty()) {
    out.nothingRead = true;
    return;
  }

  DatabasePtr dst = Database::create(destPath);
  // The rebuild's sorting stays in memory: a full disk is then the rebuilt file's.
  dst->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
  // Nothing reads the rebuilt file before it is whole: it is written with no
  // journal and without waiting for the disk. A rebuild cut off (a crash, a
  // full disk) leaves only a part-written destPath, which the caller removes;
  // the damaged file is only ever read. The caller puts the finished file on
  // the disk (fsync) before it takes the database's place.
  const auto forWriting = [](Database& db) {
    db.execute(QStringLiteral("PRAGMA journal_mode = OFF"));
    db.execute(QStringLiteral("PRAGMA synchronous = OFF"));
  };
  forWriting(*dst);
  auto tx = std::make_unique<Transaction>(*dst);
  std::set<QString> held;  // the tables whose rows are read
  for (const pages::TableRoot& root : tableRoots) {
    if (root.ownTreeOnly) continue;
    createTable(*dst, *findTable(root.name));
    held.insert(root.name);
  }
  // The table's indexes in the damaged file: what places a row met twice.
  const auto fileIndexes = [&indexRoots](const pages::FileRead& r, const QString& table) {
    std::vector<FileIndex> indexes;
    const std::vector<const pages::IndexRead*> reads = r.indexesOf(table);
    size_t k = 0;
    for (const pages::IndexRoot& ix : indexRoots)
      if (ix.table == table) indexes.push_back({reads[k++], ix.columns});
    return indexes;
  };
  std::map<QString, std::unique_ptr<TableRebuild>> rebuilds;
  // Reads the rows of the tables given into their rebuilds.
  const auto readInto = [&](pages::FileRead& r, const std::set<QString>& tables) {
    std::vector<TableRebuild*> byRoot;
    for (const pages::TableRoot& root : tableRoots)
      byRoot.push_back(root.ownTreeOnly || !tables.count(root.name) ? nullptr : rebuilds.at(root.name).get());
    r.readRows([&byRoot](size_t table, pages::Row&& row) {
      if (byRoot[table]) byRoot[table]->offer(std::move(row));
    });
    out.unplacedRows = r.unplacedRows();
  };
  // The tables written by the engine's inserts.
  const auto byEngine = [&](pages::FileRead& r, const std::set<QString>& tables) {
    for (const QString& name : tables) {
      auto rebuild = std::make_unique<TableRebuild>(*dst, *findTable(name), r.textEncoding());
      rebuild->setIndexes(fileIndexes(r, name));
      rebuild->expect(r.table(name).cellsReached);
      rebuilds[name] = std::move(rebuild);
    }
    readInto(r, tables);
    for (const QString& name : tables) rebuilds.at(name)->finish(r.table(name));
  };
  // Every other table of the program's, empty.
  const auto createOthers = [&] {
    for (const TableDef& t : customerTables()) {
      const QString name = QString::fromLatin1(t.name);
      if (!held.count(name) && !isCreatedByProgram(name)) createTable(*dst, t);
    }
  };

  if (writer == RowWriter::Engine || read->textEncoding() != SQLITE_UTF8) {
    // Every row through the engine; the indexes made over them after.
    byEngine(*read, held);
    createOthers();
  } else {
    // The file made whole but empty (every table and index, the layout
    // version), its rows then written as its pages: the engine writes only
    // the tables whose rows it must convert or whose pages do not hold them
    // in order, reading the damaged file again for them.
    createOthers();
    createIndexes(*dst);
    markLayoutVersion(*dst, customerLayoutVersion());
    tx->commit();
    tx.reset();
    std::map<QString, quint32> roots;
    {
      Statement list(*dst, QStringLiteral("SELECT name, rootpage FROM sqlite_master WHERE type IN ('table', 'index')"));
      while (list.step()) roots[list.value(0).toString()] = list.value(1).toUInt();
    }
    dst->close();
    std::set<QString> left = held;
    if (std::unique_ptr<pages::PageFile> pageFile = pages::PageFile::open(destPath)) {
      for (const QString& name : held) {
        const TableDef& t = *findTable(name);
        TableRebuild::Pages trees;
        trees.tree = std::make_unique<pages::TableTree>(*pageFile, roots.at(name));
        for (const IndexDef& ix : customerIndexes()) {
          if (ix.table != name) continue;
          std::vector<pages::Collation> collations;
          for (int c : ix.columns) {
            const ColumnKind k = t.columns[size_t(c)].kind;
            collations.push_back(k == ColumnKind::Text || k == ColumnKind::Memo ? pages::Collation::NoCase
                                                                                 : pages::Collation::Binary);
          }
          trees.indexes.push_back({std::make_unique<pages::IndexTree>(*pageFile, roots.at(ix.name), collations), ix.columns});
        }
        auto rebuild = std::make_unique<TableRebuild>(t, std::move(trees));
        rebuild->setIndexes(fileIndexes(*read, name));
        rebuild->expect(read->table(name).cellsReached);
        rebuilds[name] = std::move(rebuild);
      }
      readInto(*read, held);
      for (const QString& name : held) {
        TableRebuild& rebuild = *rebuilds.at(name);
        rebuild.finishPages();
        if (rebuild.needsEngine()) continue;
        rebuild.finish(read->table(name));
        left.erase(name);
      }
      pageFile->close();
    }
    dst = Database::open(destPath);
    dst->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    forWriting(*dst);
    tx = std::make_unique<Transaction>(*dst);
    if (!left.empty()) {
      // Their indexes are made again over the rows once they are in, as
      // the engine sorts them faster than it keeps them row by row.
      for (const IndexDef& ix : customerIndexes())
        if (left.count(ix.table)) dst->execute(QStringLiteral("DROP INDEX %1").arg(quoteName(ix.name)));
      read = std::make_unique<pages::FileRead>(file, tableRoots, indexRoots, /*rowsLater=*/true);
      byEngine(*read, left);
    }
  }

  qint64 kept = 0;
  for (const TableDef& t : customerTables()) {
    const QString name = QString::fromLatin1(t.name);
    const auto rebuild = rebuilds.find(name);
    if (rebuild == rebuilds.end()) {
      if (isCreatedByProgram(name)) continue;
      RebuiltTable none;
      none.name = name;
      out.tables.push_back(none);
      continue;
    }
    RebuiltTable result = rebuild->second->result();
    // A table whose root the list does not give: how many rows it held is not known.
    if (!anyListed && result.unreadable == 0) result.countKnown = result.countKnown && result.kept > 0;
    kept += result.kept;
    out.tables.push_back(result);
  }
  if (!anyListed && kept == 0) {
    // Nothing of the program's was found on any page.
    rebuilds.clear();
    tx.reset();  // rolled back
    dst->close();
    QFile::remove(destPath);
    out.tables.clear();
    out.nothingRead = true;
    return;
  }
  createIndexes(*dst);
  markLayoutVersion(*dst, customerLayoutVersion());
  tx->commit();
  dst->close();
}

}  // namespace

RepairOutcome repairCustomerFile(const QString& path, const QString& destPath, RowWriter writer) {
  RepairOutcome out;
  // A file a newer version upgraded is that version's to repair: it is read
  // from its header alone, before the engine opens it (which may roll back
  // a journal left beside it), and left byte for byte as it is.
  if (const std::optional<qint32> version = pages::fileLayoutVersion(path); version && *version > customerLayoutVersion())
    throw newerLayoutWriteRefusal(path, *version, customerLayoutVersion());
  if (!QFileInfo(path).isFile())
    throw StoreError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
  // The file's own list of tables, read by the page reader: the engine reads
  // and checks only a file that declares nothing but the program's own.
  std::optional<std::vector<pages::Listed>> listed;
  bool wholeList = false;
  {
    const DamagedFile file(path);
    listed = pages::listedObjects(file.source(), &wholeList);
  }
  if (const std::optional<QString> why = notForTheEngine(listed)) {
    out.report = *why;
  } else {
    DatabasePtr src;
    try {
      src = Database::open(path);
      // The first finding tells a damaged file: the check stops there
      // rather than going on through every index of the file.
      out.report = src->integrityReport(1);
    } catch (const StoreError& e) {
      // A file the engine will not open (cut short, its header's page count
      // or fields wrong) is read from its bytes all the same.
      if (!isDamageError(e) && !src) throw;
      out.report = e.description();
    }
    out.sound = out.report == QLatin1String("ok");
    if (out.sound) {
      src->compactTo(destPath);
      return out;
    }
    if (src) src->close();
  }
  const DamagedFile file(path);
  rebuildInto(file.source(), tablesAndIndexes(listed), wholeList, destPath, writer, out);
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
    if (t.valuesLost > 0)
      lines << QStringLiteral("%1: %2 %3 could not be read")
                   .arg(t.name, numbers.toString(t.valuesLost),
                        t.valuesLost == 1 ? QStringLiteral("other value") : QStringLiteral("other values"));
  }
  if (unplacedRows > 0)
    lines << (unplacedRows == 1 ? QStringLiteral("1 row read fits no table, or more than one, and is not kept")
                                : QStringLiteral("%1 rows read fit no table, or more than one, and are not kept")
                                      .arg(numbers.toString(unplacedRows)));
  return lines;
}

}  // namespace store
