// The record of the last copy to the disk, kept beside the customer
// database: for each customer table of the copy, each row's rowid and the
// digest of its values (store::rowDigest()). The update from disk reads it
// to tell which rows of the disk's copy were changed, added or deleted since
// that copy was made, and which rows here were; each copy to the disk
// replaces it; a From (the file replaced), a compaction and a repair (rows
// under other rowids) remove it.
//
// A record is used only for a disk copy that comes from the copy it
// describes. Each copy to the disk carries marks (the table `_VelSent`): a
// random mark of its own, and the marks the database it was made from
// carried (the copy From brought in, and the copies that one came from).
// The record names the mark of its copy. A disk copy that does not carry the
// record's mark (made from a database that never took in that copy; an
// older record left by a To that could neither write nor remove it; a copy
// made before copies were marked) is merged as without a record.
#pragma once

#include "app/store/database.h"
#include "app/store/schema.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vel::admin {

inline constexpr const char* kSentRecord = "Veltranor.sent";
// The table of a copy's marks, and of the record's own mark.
inline constexpr const char* kCopyMarks = store::kCopyMarksTable;
// The marks a copy carries at most: its own and the latest earlier ones.
inline constexpr int kKeptMarks = 16;

// The record's path in a data folder.
QString sentRecordPath(const QString& dataFolder);

// Gives the database file `copy` (a copy being made for the disk) a new
// random mark, beside the latest earlier marks it carries, and returns it.
// Throws AdminError.
QByteArray markCopy(const QString& copy);

// Takes every mark out of the database file (its rows may now stand under
// other rowids than in the copies the marks name). Throws AdminError.
void dropCopyMarks(const QString& database);

// Writes the record of the database file `copy` (a copy just made, marked
// `mark`) into the data folder: under a work name, synced, then renamed onto
// its name and the folder synced, so that the record is either the older one
// or the new one whole. Throws AdminError (the work file removed).
void writeSentRecord(const QString& copy, const QByteArray& mark, const QString& dataFolder);

// Removes the record (a copy it does not describe replaced the database).
// Throws AdminError when it stays.
void removeSentRecord(const QString& dataFolder);

// The record read back, one table at a time.
class SentRecord {
 public:
  // The record of the data folder for the disk's copy `disk`; empty when
  // there is none, it cannot be read as one, or `disk` does not carry its
  // mark (the merge then pairs without it).
  static std::unique_ptr<SentRecord> open(const QString& dataFolder, store::Database& disk);

  // True when the record holds the table.
  bool holds(const QString& table);
  // The digest the copy sent held under the rowid of the table; nullopt when
  // it held no such row (or no such table).
  std::optional<QByteArray> digest(const QString& table, qint64 rowid);

 private:
  explicit SentRecord(store::DatabasePtr db) : db_(std::move(db)) {}
  store::DatabasePtr db_;
  QString table_;
  std::unique_ptr<store::Statement> lookup_;
};

}  // namespace vel::admin
