// The whole-file work of a connection: its compaction into a new file, its
// copy in one committed state, and the engine's full check of it. The rebuild
// of a damaged file is in rebuild.cpp.
#include "app/store/database.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

#include <cerrno>

namespace store {

namespace {

QString engineMessageOf(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

}  // namespace

void Database::compactTo(const QString& destPath) {
  if (QFileInfo::exists(destPath))
    throw StoreError(errGeneric, QStringLiteral("Database '%1' already exists.").arg(destPath));
  try {
    execute(QStringLiteral("VACUUM INTO ?"), {destPath});
  } catch (const StoreError& e) {
    // The copy is what did not fit: the disk is full for it, not for this
    // file. A write the system refused for want of room may reach here as
    // the engine's input/output error: its system error tells.
    const int err = sqlite3_system_errno(db_);
    if (e.number() == errGeneric + SQLITE_FULL || err == ENOSPC || err == EDQUOT || err == EFBIG)
      throw StoreError(errGeneric + SQLITE_FULL,
                       QStringLiteral("The disk is full: '%1' could not be written.").arg(destPath));
    throw;
  }
}

void Database::backupTo(const QString& destPath) {
  if (QFileInfo::exists(destPath))
    throw StoreError(errGeneric, QStringLiteral("Database '%1' already exists.").arg(destPath));
  DatabasePtr dest = create(destPath);
  struct MadeHere {
    QString path;
    bool keep = false;
    ~MadeHere() {
      if (keep) return;
      QFile::remove(path);
      QFile::remove(path + QStringLiteral("-journal"));
    }
  } made{destPath};
  // The read lock is taken as any read takes it (waiting for a commit under
  // way, for the busy timeout) and held to the copy's last page: all of the
  // pages come from one committed state, and a writer's commit waits. The
  // backup in one step never lets the lock go between pages.
  Transaction read(*this);
  scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
  sqlite3_backup* backup = sqlite3_backup_init(dest->db_, "main", db_, "main");
  if (!backup) dest->check(sqlite3_errcode(dest->db_));
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (finished != SQLITE_OK) {
    // The copy is what failed to be written: a write the system refused for
    // want of room may reach here as the engine's input/output error.
    const int err = sqlite3_system_errno(dest->db_);
    if ((finished & 0xff) == SQLITE_FULL || err == ENOSPC || err == EDQUOT || err == EFBIG)
      throw StoreError(errGeneric + SQLITE_FULL,
                       QStringLiteral("The disk is full: '%1' could not be written.").arg(destPath));
    throw StoreError(errGeneric + (finished & 0xff),
                     QStringLiteral("'%1' could not be written: %2").arg(destPath, engineMessageOf(dest->db_)));
  }
  if (stepped != SQLITE_DONE)
    throw StoreError(errGeneric + (stepped & 0xff),
                     QStringLiteral("'%1' could not be copied to '%2': %3")
                         .arg(path_, destPath, QString::fromUtf8(sqlite3_errstr(stepped))));
  dest->close();
  made.keep = true;
}

QString Database::integrityReport(int mostFindings) {
  QStringList lines;
  Statement check(*this, mostFindings > 0 ? QStringLiteral("PRAGMA integrity_check(%1)").arg(mostFindings)
                                          : QStringLiteral("PRAGMA integrity_check"));
  while (check.step()) lines << check.text(0);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace store
