// Storing the records of an old-data file in the customer database, and the
// run of one import button of the administration window around it.
#pragma once

#include "admin/olddata.h"
#include "app/store/database.h"

#include <QString>

#include <functional>
#include <optional>

namespace vel::olddata {

struct ImportResult {
  int stored = 0;          // records that became rows
  int passedOver = 0;      // records whose first item is blank
  int alreadyPresent = 0;  // instruments whose number the table holds
  std::optional<Fault> fault;  // what stopped the import, if anything
  // The engine undid the whole file's work after the fault (a full disk):
  // nothing of it was kept, stored is 0.
  bool undone = false;
  // Every record was stored, but the commit of the file's transaction failed
  // (the disk filled as the rows went to the file): the fault gives why, and
  // the transaction is rolled back (undone).
  bool atCommit = false;
  // Another station held the database: nothing of the file was kept
  // (undone), the fault gives the lock.
  bool heldElsewhere = false;
  // The fault is a full disk: the record itself is sound.
  bool diskFull = false;
  // The progress said stop (the program is ending): nothing of the file was
  // kept (undone), and there is no fault to tell.
  bool stopped = false;
};

// How an import goes: called with the characters read up to each record's
// first item and the records read so far (and while the file is first
// judged, with both 0); the import stops when it returns false, and nothing
// of the file is kept then (ImportResult::stopped).
using ImportProgress = std::function<bool(qint64 characters, int records)>;

// Stores the records in order, each one whole or not at all (a fixed gauge
// with its eight reading rows), all in one transaction. The first record that
// cannot be stored stops the import; the records before it stay stored,
// unless the engine undid the whole transaction (a full disk: undone).
ImportResult importRecords(store::Database& db, const Layout& layout, const QList<Record>& records,
                           const QString& today, const ImportProgress& progress = {});

// Reads the file's records one after another (RecordReader) and stores each
// as it is read; a fault in the file comes after the records before it are
// stored. The file is held a chunk at a time, whatever its size.
ImportResult importFile(store::Database& db, Member member, const QByteArray& bytes, const QString& today,
                        const ImportProgress& progress = {});
ImportResult importFile(store::Database& db, Member member, QIODevice& file, const QString& today,
                        const ImportProgress& progress = {});

// What the administration window lends an import: its button lock, its
// progress strip and its bar.
struct ImportWindow {
  std::function<void()> lockButtons;
  std::function<void()> enableButtons;
  std::function<void(bool shown)> showStrip;
  std::function<void(int twips)> setBar;  // width of the bar in the 2895-twip strip
  // The records read so far, shown once the import has taken about a second
  // (with the busy pointer), and again as they grow.
  std::function<void(int records)> showCount;
};
inline constexpr int kStripTwips = 2895;

// The question before an import and how it ended, which the administration
// window shows as its boxes.
class ImportReporter {
 public:
  virtual ~ImportReporter() = default;
  // Whether to import (asked once the buttons are locked).
  virtual bool confirm() = 0;
  // Nothing could be imported: no open database, the file unreadable, or
  // the database refused the file's transaction.
  virtual void failed(const store::StoreError& error) = 0;
  // A record stopped the import: text names the file, the record and its
  // reason, and what was kept of the file.
  virtual void partial(const QString& text) = 0;
  // The whole file was imported.
  virtual void finished() = 0;
};

// One import button: nothing when the member's file is missing from the
// old-data folder; else the question, the import with its bar, and the
// outcome: finished, failed, or partial with the file and the record that
// stopped it. The window's events are let through a few times a second while
// it runs, so a signal that ends the program ends it then: the import stops
// between two records, keeps nothing of the file and tells nothing.
void runImport(Member member, const ImportWindow& window, ImportReporter& reporter);

// The box's text for an import that stopped at a fault: the record refused
// (or the header), why, and what of the records before it was imported.
QString faultText(const QString& file, const ImportResult& result);

// The member's file in the old-data folder.
QString filePath(Member member);
// The box of an import button whose file is not in the old-data folder: the
// file looked for, the setting that names the folder, and that nothing was
// imported.
QString missingFileText(Member member);

}  // namespace vel::olddata
