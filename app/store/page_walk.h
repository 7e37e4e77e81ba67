// A database file read page by page, by the engine's documented file format
// and without the engine: what the rebuild of a damaged customer database
// takes its rows from. Every leaf page of a table that can be decoded gives
// its rows, whatever other pages are damaged (the pages above it, its
// neighbours, its indexes); a page that cannot be decoded is counted, never
// guessed at.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace store::pages {

// The size of a database file's header, on its first page.
inline constexpr int kHeaderSize = 100;

// The layout version in a database file's header (user_version: the four
// bytes at 60, most significant first), from the header's bytes as read
// (the file's first kHeaderSize bytes, or fewer when it is shorter); nullopt
// when they are no database header (too short, another kind of file).
std::optional<qint32> headerLayoutVersion(const QByteArray& head);

// The same, read from the file at path (its first kHeaderSize bytes);
// nullopt when it cannot be opened or holds no database header.
std::optional<qint32> fileLayoutVersion(const QString& path);

// One value of a record as the file stores it. Unreadable: its bytes lie on
// an overflow page that cannot be read (a value of no bytes, a Null, an
// empty text, 0 or 1, is read wherever it stands).
struct Value {
  enum Kind { Null, Integer, Real, Text, Blob, Unreadable };
  Kind kind = Null;
  qint64 integer = 0;
  double real = 0;
  // Text (in the file's encoding) and Blob. Read from a page, it shares the
  // bytes of its row's record (Row::record), without a copy of its own.
  QByteArray bytes;
  bool operator==(const Value& o) const {
    return kind == o.kind && integer == o.integer && (kind != Real || real == o.real) && bytes == o.bytes;
  }
};

// A Text value as text, from the file's encoding (1 UTF-8, 2 UTF-16le, 3
// UTF-16be); an empty text for a value of another kind.
QString textOf(const Value& v, int encoding);

// A row of a table as a leaf page held it.
struct Row {
  qint64 rowid = 0;
  std::vector<Value> values;  // in the file's column order; fewer than its columns when added later
  // Its place agrees with the tree: its row id lies between its neighbours'
  // on the page and within the range the page above gives the page.
  bool inOrder = true;
  // The leaf page it was read from: a page's rows come one after another.
  quint32 page = 0;
  // The record's bytes, which its Text and Blob values are read from: they
  // hold no copy of their own, and stay good as long as the row (or a copy
  // of it) does.
  QByteArray record;
};

// What the pages of one table gave.
struct TableRead {
  std::vector<Row> rows;  // in page order; none when they went to a RowSink
  // Rows known to be lost: cells of a page whose header could be read that
  // could not be decoded, or whose records do not fit the table.
  qint64 cellsLost = 0;
  // A page of the table's tree could not be read at all (its header, or a
  // page above it): how many rows it held is not known from its pages.
  bool uncountedPages = false;
  // The cells of the leaf pages its tree reaches, as their headers count
  // them (at most a sixth of the file's size: no more cells fit): about how
  // many rows it will give, known before they are read.
  qint64 cellsReached = 0;
};

// A hash of a key's values (a few bytes an index entry, never its values).
quint64 keyHash(const std::vector<Value>& key);
// The same of the key made of the row's values at the columns given (a
// column past the row's values: Null).
quint64 keyHash(const std::vector<Value>& row, const std::vector<int>& columns);

// What the pages of one index gave: the key of each row id it lists.
struct IndexRead {
  // Each row id the index lists, with the hash of its key's values (the
  // row id taken off), in row id order.
  std::vector<std::pair<qint64, quint64>> keys;
  bool whole = true;  // every page of the index could be read
  // Whether the index lists the row id with the key the row's values give
  // at the index's columns; nullopt when it does not list the row id.
  std::optional<bool> lists(qint64 rowid, const std::vector<Value>& row, const std::vector<int>& columns) const;
};

// A table whose rows are read: its root page (0 when it is not known: its
// leaves are then found by their records' shape alone) and the shape of its
// records, from the program's own layout of it.
struct TableRoot {
  QString name;
  quint32 root = 0;
  int columns = 0;  // its columns
  // For each column, whether it holds text only: a column of text affinity
  // never holds a number (the engine turns one into text), so a record with
  // a number there is not this table's.
  std::vector<bool> textOnly;
  // The column counts of older layouts of the table: a row written before
  // the newest columns were added holds that many values.
  std::vector<int> olderLayouts;
  // For each column, whether it holds numbers only (or Null): a column the
  // program writes numbers into never holds a text.
  std::vector<bool> numberOnly;
  // Its pages are only those its own tree reaches: a page no tree reaches
  // is never given to it by its records' shape (a table of the program's
  // own that holds no customer row, whose shape another table shares).
  bool ownTreeOnly = false;
};

struct IndexRoot {
  QString table;
  quint32 root = 0;
  std::vector<int> columns;  // the positions of its key's columns in its table
};

// A row of the file's own list of tables and indexes (sqlite_master).
struct Listed {
  QString type, name, table, sql;
  quint32 root = 0;
};

// The file's own list of its tables and indexes, read from page 1's tree
// by this reader (a file the engine will not open, being cut short or its
// header's page count wrong, is read so too); nullopt when page 1 is no
// database header and list the reader can read.
// whole, when given: whether every page of the list could be read (or was
// found again whole by the scan), so that a table it does not name is one
// the file does not hold.
std::optional<std::vector<Listed>> listedObjects(const QByteArray& file, bool* whole = nullptr);

// A file read where it lies, a few pages at a time, never held whole in
// memory: its size, and a read of `length` bytes at `offset` into `to`
// (false when they could not be read: those pages are read as empty).
struct FileSource {
  qint64 size = 0;
  std::function<bool(qint64 offset, qint64 length, char* to)> read;
  // How many blocks of pages (64 KB each, or one page where a page is
  // larger) the reader keeps at once.
  int blocksKept = 128;
};

// The same, of the file the source reads.
std::optional<std::vector<Listed>> listedObjects(const FileSource& file, bool* whole = nullptr);

// Reads the whole file. Every page is classed once; each table leaf page
// goes to the one table its evidence fits: the trees that reach it (by
// their root pages, from the file's own list), its records' shape (no more
// values than the table's columns, no number in a text-only column), the
// table's indexes (the row id and key of each row), and the range of row
// ids the page above gives it, or a range a damaged page above lost. A page
// the freelist names is a table's when a tree reaches it and its records
// fit; one no tree reaches is free. A leaf no tree reaches (its page above
// damaged, or a pointer changed) is found by the scan. Rows of a page that
// fits no table, or two alike, go into none and are counted
// (unplacedRows()); a record that does not fit the table its page went to
// is counted there as lost. Throws nothing: a page that cannot be read is an
// answer.
class FileRead {
 public:
  // Where the rows go as each leaf's are decided, instead of into table():
  // the table by its place among those given.
  using RowSink = std::function<void(size_t table, Row&& row)>;

  // rowsLater: the trees, indexes and freelist are read now, the leaves'
  // rows only by readRows(), so that they can be written as they are
  // decided with the indexes at hand (memory then holds no table's rows).
  FileRead(const QByteArray& file, const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes,
           bool rowsLater = false);
  // The file read from the source (the source must outlive the reader).
  FileRead(const FileSource& file, const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes,
           bool rowsLater = false);
  void readRows(const RowSink& sink);
  FileRead(const FileRead&) = delete;
  FileRead& operator=(const FileRead&) = delete;
  ~FileRead();

  bool valid() const;  // the file has a database header this reader knows
  int textEncoding() const;  // 1 UTF-8, 2 UTF-16le, 3 UTF-16be
  const TableRead& table(const QString& name) const;
  // The indexes of the table, in the order given.
  std::vector<const IndexRead*> indexesOf(const QString& table) const;
  // Rows of table leaf pages that fit no table, or two alike: in none.
  qint64 unplacedRows() const;

 private:
  friend std::optional<std::vector<Listed>> listedObjectsOf(const FileRead&, bool*);
  void read(const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes, bool rowsLater);
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace store::pages
