// The update from disk: a customer database carried on the removable disk is
// merged into the open customer database table by table, in one
// transaction. Only the tables the program knows are touched. Each disk row
// goes over its own customer row or is added (store::pairRows()): rows of
// one key pair one to one, so that a copy brought back unchanged changes
// nothing and a row deleted on either side takes no other row with it. The
// record of this station's last copy to the disk (admin::SentRecord), when
// kept, tells which rows each side changed, added or deleted since: a disk
// row unchanged since then is not written. Reading rows are matched on the
// item number together with their row numbers. Customer rows the disk does
// not hold are kept. Values read from the disk file are bound, never joined
// into statements.
#pragma once

#include "app/core/datafiles.h"
#include "app/store/database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vel::cmds {

// The fields that identify one row of a table in the merge: the key field
// (the first field; InstrumentNum for Instruments), followed for the reading
// tables by GridNum (GaugeSave), Page and GridNum (InstrumentSave), Operator
// and Trial (RRDetails). Empty for a table the program does not know.
QStringList mergeMatchFields(const QString& table);

struct MergeOutcome {
  QStringList tables;  // the tables merged, in order
  int rowsAdded = 0;
  int rowsUpdated = 0;
  int rowsLeftOut = 0;  // unchanged since the last copy to the disk, deleted here since
};

// Called with a progress caption: "Working... [Masters]" as a table begins,
// "Working... [Masters] InstrumentNumber='M-12'" as a row is written (the
// number shown from its start, fmt::shownStart()). Captions come at most
// once in kProgressEveryMs, the first at once: each the latest one due.
using MergeProgress = std::function<void(const QString& caption)>;
inline constexpr qint64 kProgressEveryMs = 250;
// Milliseconds from any start; empty: the steady clock. Tests give their own.
using ProgressClock = std::function<qint64()>;

// Merges the disk database into db and commits. The disk file is opened
// once, only to read (a journal left beside it is rolled back first), and
// checked and merged on that one connection within one read. Throws
// StoreError (after rolling back, so that db is unchanged) when the disk
// file is missing, unreadable, damaged or no customer database, when a known
// table of the disk is missing from db (the four tables the program creates
// itself are created instead), when a disk table has more fields than its
// customer namesake or when a row cannot be written. Every value is copied
// as the disk stores it, byte for byte.
MergeOutcome mergeFromDisk(store::Database& db, const QString& diskPath, const MergeProgress& progress = {},
                           const ProgressClock& clock = {});

// Deletes the disk file after a good merge; throws StoreError when it cannot.
void removeDiskFile(const QString& diskPath);

}  // namespace vel::cmds
