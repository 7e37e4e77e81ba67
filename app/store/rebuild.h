// The rebuild of a damaged customer database: every row that can still be
// read, in a new file made from the program's own tables, indexes and layout
// version.
#pragma once

#include "app/store/database.h"

#include <QString>

#include <vector>

namespace store {

// What the rebuild took of one table of the damaged file.
struct RebuiltTable {
  QString name;
  qint64 kept = 0;
  // Rows the damaged file still lists (in an index) that could not be read.
  qint64 unreadable = 0;
  // False when rows were passed over that no index could count in full:
  // unreadable is then only the least that was lost.
  bool countKnown = true;
  bool lostRows() const { return unreadable > 0 || !countKnown; }
};

// What a repair found and did.
struct RepairOutcome {
  bool sound = false;   // the engine's full check found nothing wrong: the file was only compacted
  QString report;       // that check's report ("ok" for a sound file)
  // The tables of a rebuild, in the program's order; each table the damaged
  // file holds, and the template's tables it lacks (empty).
  std::vector<RebuiltTable> tables;
  // A rebuild that found none of the program's tables in the damaged file
  // (nothing could be read past its first pages): destPath holds nothing.
  bool nothingRead = false;
};

// Checks the customer database at path (the engine's full check). A sound
// file is compacted into destPath. A damaged one is rebuilt into destPath:
// every table of the program's own (in its column order, taking the columns
// the damaged file holds by their names, the others Null), every row that
// can be read, found past each page that cannot be read by its row id and
// through the file's indexes, each row under its own row id; then every
// index the program makes, and its layout version. Only reading the damaged
// file may fail: a write to destPath that fails ends the repair at once with
// its StoreError (a full disk: errGeneric + 13, naming destPath). destPath
// must not exist; a part-written destPath is left to the caller.
RepairOutcome repairCustomerFile(const QString& path, const QString& destPath);

// One line per table that held rows or lost some: "Masters: 2,972 kept, 28
// could not be read".
QStringList rebuiltTableLines(const std::vector<RebuiltTable>& tables);

}  // namespace store
