#include "program/archiving.h"

#include "app/core/datafiles.h"
#include "app/core/file_copy.h"
#include "program/itemlists.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vel::cmds {

namespace {

constexpr const char* kArchiveAlias = "VelArc";

// Moves the rows of a table that match the condition into the archive.
int moveRows(store::Database& db, const char* table, const QString& where, const store::Params& params) {
  return store::moveRows(db, QStringLiteral("main"), QLatin1String(kArchiveAlias), table, where, params,
                         QStringLiteral("archive"));
}

}  // namespace

namespace {

// Removes the empty file that stood at the archive's path when it was
// looked at (its device and inode), and no other: it is first taken aside
// under a name of this station's own, so that an archive another station
// has put in its place meanwhile is put back, never removed.
void removeEmptyArchive(const QString& archivePath, const struct stat& seen) {
  const QByteArray path = QFile::encodeName(archivePath);
  const QString asideName = QStringLiteral("%1.%2.empty").arg(archivePath).arg(qint64(::getpid()));
  const QByteArray aside = QFile::encodeName(asideName);
  if (::rename(path.constData(), aside.constData()) != 0) {
    if (errno == ENOENT) return;  // another station took it away first
    throw store::StoreError(store::errGeneric, QStringLiteral("Could not replace '%1' (%2).")
                                                   .arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));
  }
  struct stat taken = {};
  if (::lstat(aside.constData(), &taken) == 0 && taken.st_dev == seen.st_dev && taken.st_ino == seen.st_ino &&
      taken.st_size == 0) {
    ::unlink(aside.constData());  // a failure leaves only an empty file under this station's name
    return;
  }
  // Another station's archive: back under its name.
  if (renameWithoutReplacing(asideName, archivePath) == 0) return;
  throw store::StoreError(store::errGeneric,
                          QStringLiteral("Another station made the archive '%1' while this one was replacing an "
                                         "empty file of that name: its archive is kept as '%2'. Nothing was "
                                         "archived; give it back its name before archiving again.")
                              .arg(archivePath, asideName));
}

}  // namespace

bool ensureArchive(const QString& archivePath, const QString& templatePath) {
  if (archivePath.isEmpty())
    throw store::StoreError(store::errFileNotFound, QStringLiteral("The data folder cannot be found."));
  const QFileInfo archive(archivePath);
  // The archive is worked on by every station of the folder, as the
  // customer database beside it: it has that file's group and permissions.
  const QString customerDb = pathIn(archive.absolutePath(), QString::fromLatin1(kCustomerDb));
  const QByteArray path = QFile::encodeName(archivePath);
  // Another station may make the archive at the same time: the one whose
  // copy is put in place first makes it, the other finds it there and uses
  // it. An archive is never removed, nor put in place over a file.
  for (int look = 0; look < 3; ++look) {
    struct stat seen = {};
    const bool exists = ::stat(path.constData(), &seen) == 0;
    const bool empty = exists && S_ISREG(seen.st_mode) && seen.st_size == 0;
    if (exists && !empty) {
      store::checkCustomerFile(archivePath);
      store::widenToDatabase(archivePath, customerDb);
      return false;
    }
    if (!QFileInfo(templatePath).isFile())
      throw store::StoreError(store::errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(templatePath));
    const QString dir = archive.absolutePath();
    if (!QFileInfo(dir).isDir())
      throw store::StoreError(store::errFileNotFound, QStringLiteral("Could not find folder '%1'.").arg(dir));
    // The template is checked before the empty file goes.
    store::checkCustomerFile(templatePath);
    if (empty) removeEmptyArchive(archivePath, seen);
    if (copyTemplateIfMissing(templatePath, archivePath, customerDb)) return true;
  }
  throw store::StoreError(store::errGeneric,
                          QStringLiteral("The archive '%1' could not be made: it was made and taken away again while "
                                         "this station looked for it.")
                              .arg(archivePath));
}

ArchiveOutcome archiveKind(store::Database& db, lists::Kind kind, const QString& archivePath, const QString& templatePath) {
  ArchiveOutcome out;
  // A customer database a newer version upgraded takes no archive: it is
  // refused before one is made.
  db.refuseNewerLayout();
  out.archiveCreated = ensureArchive(archivePath, templatePath);
  const lists::KindInfo& t = lists::info(kind);
  // Fixed gauges keep the frequency as a number, the others as text.
  const QVariant mark = kind == lists::kGauges ? QVariant(99) : QVariant(QStringLiteral("99"));
  const QString itemTable = store::quoteName(QLatin1String(t.table));
  const QString number = store::quoteName(QLatin1String(t.numberField));
  const QString marked = QStringLiteral("\"CalibrationFrequency\" = ?");

  store::Attachment attached(db, archivePath, QLatin1String(kArchiveAlias));
  // The write lock from the start: a transaction that has read waits for
  // no other station's lock when it comes to write, it gives up at once.
  store::Transaction tx(db, store::Transaction::Lock::Write);
  if (t.readingsTable) {
    // Reading rows go with the item whose own they are (lists::ownRowsSql():
    // by exact number where an item of the number in other letter case
    // stands beside it), decided before any item moves; and with the last
    // item of their number: while another item whose own they are too
    // stays, they stay with it.
    const QString items = QStringLiteral("main.") + itemTable;
    const QString reading = store::quoteName(QLatin1String(t.readingsTable)) + QLatin1Char('.') + number;
    auto ownOf = [&](const QString& item) {
      const QString itemNumber = item + QLatin1Char('.') + number;
      return lists::ownRowsSql(reading, itemNumber, itemNumber, items, number);
    };
    out.readingsMoved =
        moveRows(db, t.readingsTable,
                 QStringLiteral("EXISTS (SELECT 1 FROM %1 AS archived WHERE archived.%2 AND %3) AND "
                                "NOT EXISTS (SELECT 1 FROM %1 AS kept WHERE COALESCE(kept.%2, 0) = 0 AND %4)")
                     .arg(items, marked, ownOf(QStringLiteral("archived")), ownOf(QStringLiteral("kept"))),
                 {mark, mark});
  }
  out.itemsMoved = moveRows(db, t.table, marked, {mark});
  tx.commit();
  return out;
}

QString finishedArchivingText(lists::Kind kind) {
  static const char* const nouns[3] = {"Masters", "Gauges", "Instruments"};
  return QStringLiteral("Finished archiving all %1 with calibration of 99.").arg(QLatin1String(nouns[kind]));
}

}  // namespace vel::cmds
