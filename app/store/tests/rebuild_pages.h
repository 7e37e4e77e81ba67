// What the rebuild tests know of a sound customer file without asking the
// rebuild: every row of a table exactly, and where each row lies (the
// engine's own page list, and each leaf's cells read by their row ids).
#pragma once

#include "app/store/rebuild.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <set>
#include <vector>

namespace rebuildpages {

inline constexpr int kPage = 4096;

// A table's rows, by row id: each column's type and bytes.
using RebuildRows = std::map<qint64, QString>;

// Every column of every row of a table, exactly: its type and its bytes (a
// real to its last digit), the columns joined by '|' in the file's order.
RebuildRows exactRows(const QString& path, const QString& table);

// The row ids a table leaf page holds, in the order of its cells.
std::vector<qint64> leafRowIds(const QByteArray& file, int page);

// Where each row of the sound file lies: its leaf page and its overflow pages,
// and every page of each table and index.
struct PageMap {
  std::map<QString, std::vector<int>> leaves, internals, all;  // by table or index, in key order
  std::map<int, std::vector<qint64>> rowsOn;                    // a table leaf page: its rows, in cell order
  std::map<int, qint64> overflowOf;                             // an overflow page: the row it continues
  std::set<int> firstOverflow;                                  // the first overflow page of each chain
  std::set<int> schemaPages;
  std::map<int, QString> ownerOf;                               // a page of a tree: its table or index

  PageMap(const QString& path, const QByteArray& file);

  // The table a page of a table's tree belongs to ("" for none).
  QString tableOf(int page) const;
};

// What differs between two tables' rows, said shortly: the row ids only one
// holds, and those whose values differ (the first few of each); empty when
// none.
QString rowsDiffer(const RebuildRows& got, const RebuildRows& want);

// Repairs path into dest as the program does (the rows written as the
// rebuilt file's pages), and once more with every row through the engine's
// own inserts beside it: both outcomes say the same, both files hold the
// same tables, indexes and rows under the same row ids, each index gives
// its rows in the same order, and the engine's full check finds nothing
// wrong with the file written as pages. A throw of either is the caller's.
store::RepairOutcome repairBesideEngineInserts(const QString& path, const QString& dest);

const store::RebuiltTable* countedTable(const store::RepairOutcome& outcome, const QString& table);

}  // namespace rebuildpages
