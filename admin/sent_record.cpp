#include "admin/sent_record.h"

#include "admin/admin_error.h"
#include "admin/file_ops.h"
#include "app/core/datafiles.h"
#include "app/store/row_pairing.h"
#include "app/store/schema.h"

#include <QFile>
#include <QFileInfo>

namespace vel::admin {

namespace {

constexpr qsizetype kDigestSize = 32;  // SHA-256

QString workName(const QString& dataFolder) { return sentRecordPath(dataFolder) + QStringLiteral(".part"); }

}  // namespace

QString sentRecordPath(const QString& dataFolder) { return pathIn(dataFolder, QString::fromLatin1(kSentRecord)); }

void writeSentRecord(const QString& copy, const QString& dataFolder) {
  const QString work = workName(dataFolder);
  struct Cleanup {
    QString path;
    ~Cleanup() { QFile::remove(path); }  // gone once renamed into place
  } cleanup{work};
  QFile::remove(work);  // a leftover of a record cut off
  {
    store::DatabasePtr source = store::Database::open(copy, QString(), /*readOnly=*/true);
    store::DatabasePtr record = store::Database::create(work);
    store::Transaction tx(*record);
    for (const QString& name : source->tableNames()) {
      const store::TableDef* def = store::findTable(name);
      if (!def) continue;
      const QString table = store::quoteName(QLatin1String(def->name));
      record->execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, digest BLOB NOT NULL)").arg(table));
      store::Statement rows(*source, QStringLiteral("SELECT rowid, * FROM %1").arg(store::quoteName(name)));
      store::Statement insert(*record, QStringLiteral("INSERT INTO %1 (id, digest) VALUES (?, ?)").arg(table));
      const int columns = rows.columnCount() - 1;
      while (rows.step()) insert.execute({rows.integer(0), store::rowDigest(rows, 1, columns)});
    }
    tx.commit();
  }
  syncFile(work);
  replaceFile(work, sentRecordPath(dataFolder));
  syncFolder(dataFolder);
}

void removeSentRecord(const QString& dataFolder) {
  const QString path = sentRecordPath(dataFolder);
  if (QFile::remove(path) || !QFileInfo::exists(path)) return;
  throw AdminError(errPathFileAccess, QStringLiteral("Path/File access error: '%1' could not be deleted.").arg(path));
}

std::unique_ptr<SentRecord> SentRecord::open(const QString& dataFolder) {
  const QString path = sentRecordPath(dataFolder);
  if (!QFileInfo(path).isFile()) return nullptr;
  try {
    store::DatabasePtr db = store::Database::open(path, QString(), /*readOnly=*/true);
    db->tableNames();  // read once: a file that is no database is refused here
    return std::unique_ptr<SentRecord>(new SentRecord(std::move(db)));
  } catch (const store::StoreError&) {
    return nullptr;
  }
}

bool SentRecord::holds(const QString& table) { return db_->tableExists(table); }

std::optional<QByteArray> SentRecord::digest(const QString& table, qint64 rowid) {
  if (table != table_ || !lookup_) {
    lookup_.reset();
    table_ = table;
    if (!holds(table)) return std::nullopt;
    lookup_ = std::make_unique<store::Statement>(
        *db_, QStringLiteral("SELECT digest FROM %1 WHERE id = ?").arg(store::quoteName(table)));
  }
  lookup_->bind(1, rowid);
  std::optional<QByteArray> out;
  if (lookup_->step()) {
    // Only a digest of its size counts: anything else is no row sent.
    const QVariant v = lookup_->value(0);
    if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() == kDigestSize) out = v.toByteArray();
  }
  lookup_->reset();
  return out;
}

}  // namespace vel::admin
