// A database file read page by page, by the engine's documented file format
// and without the engine: what the rebuild of a damaged customer database
// takes its rows from. Every leaf page of a table that can be decoded gives
// its rows, whatever other pages are damaged (the pages above it, its
// neighbours, its indexes); a page that cannot be decoded is counted, never
// guessed at.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace store::pages {

// The layout version in a database file's header (user_version: the four
// bytes at 60), read from the file alone; nullopt when the file does not
// start with a database header (too short, another kind of file).
std::optional<qint32> headerLayoutVersion(const QString& path);

// One value of a record as the file stores it. Unreadable: its bytes lie on
// an overflow page that cannot be read.
struct Value {
  enum Kind { Null, Integer, Real, Text, Blob, Unreadable };
  Kind kind = Null;
  qint64 integer = 0;
  double real = 0;
  QByteArray bytes;  // Text (in the file's encoding) and Blob
  bool operator==(const Value& o) const {
    return kind == o.kind && integer == o.integer && (kind != Real || real == o.real) && bytes == o.bytes;
  }
};

// A row of a table as a leaf page held it.
struct Row {
  qint64 rowid = 0;
  std::vector<Value> values;  // in the file's column order; fewer than its columns when added later
  // Its place agrees with the tree: its row id lies between its neighbours'
  // on the page and within the range the page above gives the page.
  bool inOrder = true;
};

// What the pages of one table gave.
struct TableRead {
  std::vector<Row> rows;  // in the order met (the tree's, then pages found outside it)
  // Rows known to be lost: cells of a page whose header could be read that
  // could not be decoded, and rows whose overflow pages could not be read.
  qint64 cellsLost = 0;
  // A page of the table's tree could not be read at all (its header, or a
  // page above it): how many rows it held is not known from its pages.
  bool uncountedPages = false;
};

// What the pages of one index gave: the key of each row id it lists.
struct IndexRead {
  std::map<qint64, std::vector<Value>> keys;  // the key's values without the row id
  bool whole = true;                          // every page of the index could be read
};

struct TableRoot {
  QString name;
  quint32 root = 0;
  int columns = 0;  // the columns the file declares for it
};

struct IndexRoot {
  QString table;
  quint32 root = 0;
};

// Reads the whole file: the trees of the tables and indexes given (by their
// root pages, from the file's own list), its freelist, then the leaf pages of
// tables that no tree reached (their page above is damaged), each taken into
// the table whose damaged page's range holds its rows. Throws nothing: a page
// that cannot be read is an answer.
class FileRead {
 public:
  FileRead(const QByteArray& file, const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes);
  FileRead(const FileRead&) = delete;
  FileRead& operator=(const FileRead&) = delete;
  ~FileRead();

  bool valid() const;  // the file has a database header this reader knows
  int textEncoding() const;  // 1 UTF-8, 2 UTF-16le, 3 UTF-16be
  const TableRead& table(const QString& name) const;
  // The indexes of the table, in the order given.
  std::vector<const IndexRead*> indexesOf(const QString& table) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace store::pages
