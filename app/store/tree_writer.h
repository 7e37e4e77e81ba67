// The b-tree pages of a database file written directly, by the engine's
// documented file format: what a rebuild writes its rows and their index
// entries with, rather than one insert at a time through the engine. The file
// is one the engine made (its tables and indexes declared, all empty); the
// trees are built bottom-up from whole pages appended to it, and each one's
// top page is put where the engine placed its root. The engine reads and
// writes the file as its own afterwards.
#pragma once

#include "app/store/page_walk.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store::pages {

// How a column's values are ordered in an index: byte by byte, or with
// ASCII letters' case ignored (the engine's NOCASE).
enum class Collation { Binary, NoCase };

// The affinity of a column as the program declares it.
enum class Affinity { Text, Integer, Real };

// The value the engine would store for v in a column of the affinity, where
// that is v itself or a plain change of kind (an integral real in a number
// column is stored as an integer); nullopt where the engine's own conversion
// is needed (a number in a text column, a text in a number column, a real
// that is not a number). Unreadable values are not taken.
std::optional<Value> storedValue(const Value& v, Affinity affinity);

// The engine's record format of the values (each Null, Integer, Real, Text
// in UTF-8 or Blob), appended to out.
void appendRecord(const std::vector<const Value*>& values, std::string& out);

// The file the trees are written into: its pages appended (a few
// megabytes at a time), the pages given back, and its header.
class PageFile {
 public:
  // Opens the file the engine made at path for the trees to be written
  // into it. Null when its header is one these trees are not written into
  // (a text encoding other than UTF-8, an older record format, pages kept
  // for the engine's auto-vacuum or a write-ahead log, free pages, a page
  // count that is not the file's size). Throws StoreError when it cannot
  // be opened or read.
  static std::unique_ptr<PageFile> open(const QString& path);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Puts the pages given back on the freelist and the file's page count in
  // its header, writes what is buffered, and closes the file. Throws
  // StoreError when a write fails (a full disk: errGeneric + 13).
  void close();

  struct Impl;
  Impl& impl() { return *d_; }

 private:
  explicit PageFile(std::unique_ptr<Impl> d);
  std::unique_ptr<Impl> d_;
};

// The rows of one table, written as leaf pages as they come; each run of
// rows (those one page of the damaged file held, in rising row id order)
// starts a leaf of its own, so that runs that come out of row id order
// still make a tree once they are sorted by their first row id.
class TableTree {
 public:
  TableTree(PageFile& file, quint32 root);
  ~TableTree();
  TableTree(const TableTree&) = delete;
  TableTree& operator=(const TableTree&) = delete;

  void startRun();
  // Appends a row to the current run: false (nothing written) when its row
  // id is not above the run's last.
  bool add(qint64 rowid, const std::string& record);
  // Builds the tree over the runs into the root page: false when two runs'
  // ranges of row ids overlap (the rows then need the engine: every page
  // written for the table is given back to the file's free pages).
  bool finish();
  // Gives back every page written for the table (none of it is kept).
  void drop();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// The entries of one index, kept in memory (the key's values and the row
// id, as a record) until finish() sorts them in the engine's order and
// writes the tree into the root page.
class IndexTree {
 public:
  IndexTree(PageFile& file, quint32 root, std::vector<Collation> collations);
  ~IndexTree();
  IndexTree(const IndexTree&) = delete;
  IndexTree& operator=(const IndexTree&) = delete;

  // About how many entries will come (room made at once).
  void expect(qint64 entries);
  // The key's values, then the row id.
  void add(const std::vector<const Value*>& key, qint64 rowid);
  void finish();
  // Lets the entries go (their table's rows go through the engine).
  void drop();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace store::pages
