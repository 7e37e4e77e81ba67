#include "admin/sent_record.h"

#include "admin/admin_error.h"
#include "admin/file_ops.h"
#include "app/core/datafiles.h"
#include "app/core/file_faults.h"
#include "app/store/row_pairing.h"
#include "app/store/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace vel::admin {

namespace {

constexpr qsizetype kDigestSize = 32;  // SHA-256
constexpr qsizetype kMarkSize = 16;

QString workName(const QString& dataFolder) { return sentRecordPath(dataFolder) + QStringLiteral(".part"); }

// The name as the program declares the table (store::kCopyMarksTable).
QString marksTable() { return QLatin1String(kCopyMarks); }

// The marks a database carries, oldest first. Only a value of a mark's kind
// and size is one.
QList<QByteArray> marksOf(store::Database& db) {
  QList<QByteArray> out;
  try {
    if (!db.tableExists(QLatin1String(kCopyMarks))) return out;
    store::Statement rows(db, QStringLiteral("SELECT Token FROM %1 ORDER BY rowid").arg(marksTable()));
    while (rows.step()) {
      const QVariant v = rows.value(0);
      if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() == kMarkSize) out << v.toByteArray();
    }
  } catch (const store::StoreError&) {
    // A table of that name that cannot be read as marks carries none: a
    // copy then names no record, and the merge pairs without one.
    return {};
  }
  return out;
}

// Puts `marks` in place of the database's marks, in one transaction.
void writeMarks(store::Database& db, const QList<QByteArray>& marks) {
  store::Transaction tx(db);
  db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(marksTable()));
  db.execute(QStringLiteral("CREATE TABLE %1 (Token BLOB)").arg(marksTable()));
  store::Statement insert(db, QStringLiteral("INSERT INTO %1 (Token) VALUES (?)").arg(marksTable()));
  for (const QByteArray& mark : marks) insert.execute({mark});
  tx.commit();
}

}  // namespace

QString sentRecordPath(const QString& dataFolder) { return pathIn(dataFolder, QString::fromLatin1(kSentRecord)); }

QByteArray markCopy(const QString& copy) {
  QByteArray mark(kMarkSize, Qt::Uninitialized);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(mark.data()),
                                       reinterpret_cast<quint32*>(mark.data() + mark.size()));
  store::DatabasePtr db = store::Database::open(copy);
  QList<QByteArray> marks = marksOf(*db);
  marks << mark;
  while (marks.size() > kKeptMarks) marks.removeFirst();
  writeMarks(*db, marks);
  return mark;
}

void dropCopyMarks(const QString& database) {
  store::DatabasePtr db = store::Database::open(database);
  if (db->tableExists(QLatin1String(kCopyMarks)))
    db->execute(QStringLiteral("DROP TABLE %1").arg(marksTable()));
}

void writeSentRecord(const QString& copy, const QByteArray& mark, const QString& dataFolder) {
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
    writeMarks(*record, {mark});
  }
  syncFile(work);
  replaceFile(work, sentRecordPath(dataFolder));
  syncFolder(dataFolder);
}

void removeSentRecord(const QString& dataFolder) {
  const QString path = sentRecordPath(dataFolder);
  if (injectedFault(FileStep::Remove, path) == 0 && (QFile::remove(path) || !QFileInfo::exists(path))) return;
  throw AdminError(errPathFileAccess, QStringLiteral("Path/File access error: '%1' could not be deleted.").arg(path));
}

std::unique_ptr<SentRecord> SentRecord::open(const QString& dataFolder, store::Database& disk) {
  const QString path = sentRecordPath(dataFolder);
  if (!QFileInfo(path).isFile()) return nullptr;
  try {
    store::DatabasePtr db = store::Database::open(path, QString(), /*readOnly=*/true);
    db->tableNames();  // read once: a file that is no database is refused here
    // Only the record of the copy the disk's copy comes from tells about
    // its rows: another one's rowids are of other rows.
    const QList<QByteArray> own = marksOf(*db);
    if (own.size() != 1 || !marksOf(disk).contains(own.first())) return nullptr;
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
