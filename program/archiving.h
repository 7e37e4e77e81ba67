// Archiving: every item of one kind whose calibration frequency is 99 moves,
// with its reading rows, from the customer database into the archive
// database VelArc.mdb beside it (made from the template Vel.dat when
// missing). The archive is attached to the customer database's connection
// and each kind moves in one transaction: either every row is copied and
// removed, or nothing leaves the customer database.
#pragma once

#include "app/core/datafiles.h"
#include "app/core/items.h"
#include "app/store/database.h"

#include <QString>

namespace vel::cmds {

struct ArchiveOutcome {
  bool archiveCreated = false;  // the archive was made from the template
  int itemsMoved = 0;
  int readingsMoved = 0;
};

// Makes the archive as a copy of the template when no file of that path
// exists, or only an empty one (it holds nothing); returns true when it was
// made. An archive that is there is checked to be a customer database and is
// never written into otherwise. Two stations that make it at once make one:
// the copy is put in place by a rename that never replaces a file, and the
// station that finds it made meanwhile uses it. Throws StoreError when the template is
// missing or no customer database, when the copy fails (no partial file is
// left) or when the archive there is no customer database.
bool ensureArchive(const QString& archivePath, const QString& templatePath);

// Archives the items of one kind
// with calibration frequency 99: masters and instruments by the text "99",
// fixed gauges by the number 99. The reading rows of a number go with them
// unless an item of that number stays. Throws StoreError when a step fails, after
// rolling back, so that no row has left the customer database.
ArchiveOutcome archiveKind(store::Database& db, lists::Kind kind, const QString& archivePath, const QString& templatePath);

// "Finished archiving all Masters with calibration of 99." and the like.
QString finishedArchivingText(lists::Kind kind);

}  // namespace vel::cmds
