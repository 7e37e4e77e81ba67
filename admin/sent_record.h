// The record of the last copy to the disk, kept beside the customer
// database: for each customer table of the copy, each row's rowid and the
// digest of its values (store::rowDigest()). The update from disk reads it
// to tell which rows of the disk's copy were changed, added or deleted since
// that copy was made, and which rows here were; each copy to the disk
// replaces it; a From (the file replaced), a compaction and a repair (rows
// under other rowids) remove it.
#pragma once

#include "app/store/database.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vel::admin {

inline constexpr const char* kSentRecord = "Veltranor.sent";

// The record's path in a data folder.
QString sentRecordPath(const QString& dataFolder);

// Writes the record of the database file `copy` (a copy just made) into the
// data folder: under a work name, synced, then renamed onto its name and the
// folder synced, so that the record is either the older one or the new one
// whole. Throws AdminError (the work file removed).
void writeSentRecord(const QString& copy, const QString& dataFolder);

// Removes the record (a copy it does not describe replaced the database).
// Throws AdminError when it stays.
void removeSentRecord(const QString& dataFolder);

// The record read back, one table at a time.
class SentRecord {
 public:
  // The record of the data folder; empty when there is none or it cannot be
  // read as one (the merge then pairs without it).
  static std::unique_ptr<SentRecord> open(const QString& dataFolder);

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
