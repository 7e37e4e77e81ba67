#include "program/archiving.h"

#include "app/core/datafiles.h"
#include "program/itemlists.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vel::cmds {

namespace {

constexpr const char* kArchiveAlias = "VelArc";

// Moves the rows of a table that match the condition into the archive.
int moveRows(store::Database& db, const char* table, const QString& where, const store::Params& params) {
  return store::moveRows(db, QStringLiteral("main"), QLatin1String(kArchiveAlias), table, where, params,
                         QStringLiteral("archive"));
}

}  // namespace

bool ensureArchive(const QString& archivePath, const QString& templatePath) {
  if (archivePath.isEmpty())
    throw store::StoreError(store::errFileNotFound, QStringLiteral("The data folder cannot be found."));
  const QFileInfo archive(archivePath);
  // The archive is worked on by every station of the folder, as the
  // customer database beside it: it has that file's group and permissions.
  const QString customerDb = pathIn(archive.absolutePath(), QString::fromLatin1(kCustomerDb));
  if (archive.exists() && !(archive.isFile() && archive.size() == 0)) {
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
  if (archive.exists() && !QFile::remove(archivePath))
    throw store::StoreError(store::errGeneric, QStringLiteral("Could not replace '%1'.").arg(archivePath));
  copyTemplate(templatePath, archivePath);
  store::fitBesideDatabase(archivePath, customerDb);
  return true;
}

ArchiveOutcome archiveKind(store::Database& db, lists::Kind kind, const QString& archivePath, const QString& templatePath) {
  ArchiveOutcome out;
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
    // Reading rows go with the last item of their number: while another
    // item of that number stays, they are that item's too and stay with it.
    out.readingsMoved = moveRows(db, t.readingsTable,
                                 QStringLiteral("%1 IN (SELECT %1 FROM main.%2 WHERE %3) AND "
                                                "%1 NOT IN (SELECT %1 FROM main.%2 WHERE %1 IS NOT NULL AND "
                                                "COALESCE(%3, 0) = 0)")
                                     .arg(number, itemTable, marked),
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
