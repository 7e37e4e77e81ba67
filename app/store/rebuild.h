// The rebuild of a damaged customer database: every row that can still be
// read, in a new file made from the program's own tables, indexes and layout
// version.
#pragma once

#include "app/store/database.h"

#include <QString>

#include <utility>
#include <vector>

namespace store {

// What the rebuild took of one table of the damaged file.
struct RebuiltTable {
  QString name;
  qint64 kept = 0;
  // Rows the damaged file held that could not be read: those its readable
  // indexes list, or the cells its readable pages count, that no row was
  // read for.
  qint64 unreadable = 0;
  // False when a page that could not be read held rows that nothing else
  // (an index read whole, the page's own count) counts: unreadable is then
  // only the least that was lost.
  bool countKnown = true;
  // Rows kept with an empty value (a memo, mostly): its bytes lay on a page
  // that could not be read. A row whose item number cannot be read is lost.
  qint64 memosLost = 0;
  // Values other than the memo kept empty (or Null) so: their bytes lay on
  // a page that could not be read.
  qint64 valuesLost = 0;
  // Rows read under a row id another row holds (the one the table's order
  // and its indexes place there): each is kept under a new row id, as
  // {row id read, row id kept}.
  std::vector<std::pair<qint64, qint64>> moved;
  bool lostRows() const { return unreadable > 0 || !countKnown; }
};

// What a repair found and did.
struct RepairOutcome {
  bool sound = false;   // the engine's full check found nothing wrong: the file was only compacted
  QString report;       // that check's report ("ok" for a sound file; of a damaged one, its first finding)
  // The tables of a rebuild, in the program's order; each table the damaged
  // file holds, and the template's tables it lacks (empty).
  std::vector<RebuiltTable> tables;
  // A rebuild that found none of the program's tables in the damaged file
  // (neither by its list of tables nor by any page's shape): destPath holds
  // nothing.
  bool nothingRead = false;
  // Rows read from pages that fit no table, or two alike: in none.
  qint64 unplacedRows = 0;
};

// Checks the customer database at path. Its list of tables is read first by
// the page reader (app/store/page_walk.h): only a file that declares
// nothing but the program's own tables and indexes is opened and checked by
// the engine (which would act on a declaration as it reads the file), and a
// sound one is compacted into destPath. A damaged one, one the engine will
// not open (cut short, its header's fields wrong), or one that declares
// anything else, is rebuilt into destPath from its bytes, nothing of its
// declarations run: every table of the program's own (its columns, the
// values of each record by their place, a row written before the newest
// columns were added Null in them), each table's rows from the pages its
// root page leads to (the root found in the file's list by the table's
// name; a table whose root is not known found by its pages' shape), every
// row of every leaf page that can be decoded under its own row id; then
// every index the program makes, and its layout version. A file whose header
// marks a layout above this version's is refused first (newerLayoutError(),
// "Nothing was written: ...") and never opened, so that it stays byte for
// byte as it was. Only reading the damaged file may fail: a write to
// destPath that fails ends the repair at once with its StoreError (a full
// disk: errGeneric + 13, naming destPath; no step writes in the engine's
// temporary folder). destPath must not exist; a part-written destPath is
// left to the caller. A rebuilt destPath is written without a journal and
// not synced: the caller syncs it before it takes the database's place. The
// engine's report of a damaged file names its first finding only.
// How a rebuild writes the rows it reads: as the rebuilt file's pages (the
// engine writes only the tables whose values it must convert, or whose rows
// the pages read cannot give in order), or every row through the engine's
// own inserts, the way the pages are checked against.
enum class RowWriter { Pages, Engine };
RepairOutcome repairCustomerFile(const QString& path, const QString& destPath, RowWriter writer = RowWriter::Pages);

// One line per table that held rows or lost some: "Masters: 2,972 kept, 28
// could not be read", with how many it keeps under new row ids; then a line
// for the memos it lost ("Masters: 2 memos could not be read"); last, a
// line for the rows that fit no table, when there are any.
QStringList rebuiltTableLines(const std::vector<RebuiltTable>& tables, qint64 unplacedRows = 0);

}  // namespace store
