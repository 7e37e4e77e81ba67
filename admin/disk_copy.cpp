#include "admin/disk_copy.h"

#include "admin/admin_error.h"
#include "admin/customer_db.h"
#include "admin/file_ops.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/shared_state.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace vel::admin {

namespace {

QString customerDb(const QString& folder) { return pathIn(folder, QString::fromLatin1(kCustomerDb)); }

void stage(const CopyProgress& p, const char* text) {
  if (p.stage) p.stage(QString::fromLatin1(text));
}

CopyOutcome failed(CopyOutcome::Kind kind, const QString& description = QString()) { return {kind, description}; }

QString missingFolder(const QString& folder) {
  return QStringLiteral("The folder '%1' cannot be found.").arg(folder);
}

// After a copy to the disk the other kind of copy there is older: the copy
// from the disk takes a zip before a plain file, so an older zip left beside
// a new plain copy would be brought back in its place. It goes.
CopyOutcome removeOlderCopy(const QString& diskFolder, const char* name) {
  const QString older = pathIn(diskFolder, QString::fromLatin1(name));
  if (!QFileInfo::exists(older) || QFile::remove(older)) return {};
  return failed(CopyOutcome::CopyFailed,
                QStringLiteral("The older copy '%1' on the disk could not be removed.").arg(older));
}

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The data folder had no room for the database from the disk.
QString dataFolderFull(const QString& dataFolder) {
  return QStringLiteral("The disk of the data folder '%1' is full: the database from the disk could not be written "
                        "there. The customer's data is kept as it was.")
      .arg(dataFolder);
}

// A reason that names the temporary the disk's database was checked in names
// the disk's own file instead.
QString asOnDisk(QString reason, const QString& incoming, const QString& diskName) {
  reason.replace(QLatin1Char('\'') + incoming + QLatin1Char('\''), diskName);
  reason.replace(incoming, diskName);
  return reason;
}

}  // namespace

DiskSource sourceOnDisk(const QString& diskFolder) {
  if (QFileInfo(pathIn(diskFolder, QString::fromLatin1(kDiskZip))).isFile()) return DiskSource::Zip;
  if (QFileInfo(pathIn(diskFolder, QString::fromLatin1(kCustomerDb))).isFile()) return DiskSource::Plain;
  return DiskSource::None;
}

CopyOutcome copyToDisk(const QString& dataFolder, const QString& diskFolder, bool zipped, const QString& password,
                       const CopyProgress& progress) {
  const QString source = customerDb(dataFolder);
  if (!QFileInfo(diskFolder).isDir()) return failed(CopyOutcome::CopyFailed, missingFolder(diskFolder));
  if (!QFileInfo(source).isFile())
    return failed(CopyOutcome::CopyFailed, QStringLiteral("Could not find file '%1'.").arg(source));
  const qint64 size = QFileInfo(source).size();
  if (!zipped) {
    const QString dest = pathIn(diskFolder, QString::fromLatin1(kCustomerDb));
    const bool hadCopy = QFileInfo::exists(dest);
    int err = 0;
    if (!copyFile(source, dest, progress.file, &err)) {
      if (isDiskFull(err))
        return failed(CopyOutcome::CopyFailed,
                      QStringLiteral("The disk is full: '%1' could not be written to '%2'. %3")
                          .arg(QString::fromLatin1(kCustomerDb), diskFolder,
                               hadCopy ? QStringLiteral("The copy that was on the disk is kept as it was.")
                                       : QStringLiteral("Nothing of it was left on the disk.")));
      if (err != 0)
        return failed(CopyOutcome::CopyFailed,
                      QStringLiteral("Could not copy '%1' to '%2': %3").arg(source, dest, systemReason(err)));
      return failed(CopyOutcome::CopyFailed);
    }
    syncFile(dest);
    stage(progress, "!! Varifying Disk !!");
    if (QFileInfo(dest).size() != size) return failed(CopyOutcome::SizeDiffers);
    return removeOlderCopy(diskFolder, kDiskZip);
  }
  const QString archive = pathIn(diskFolder, QString::fromLatin1(kDiskZip));
  const QString entry = QString::fromLatin1(kCustomerDb);
  try {
    stage(progress, "!! Creating VLT ZIP File !!");
    ZipArchive::writeSingle(archive, source, entry, password, progress.bytes);
    stage(progress, "!! Varifying Disk !!");
    if (ZipArchive::testEntry(archive, entry, password, progress.bytes) != size)
      return failed(CopyOutcome::SizeDiffers);
  } catch (const AdminError& e) {
    return failed(CopyOutcome::CopyFailed, e.description());
  }
  return removeOlderCopy(diskFolder, kCustomerDb);
}

CopyOutcome copyFromDisk(const QString& dataFolder, const QString& diskFolder, DiskSource source,
                         const QString& password, const CopyProgress& progress,
                         const std::function<void()>& releaseDatabase) {
  if (source == DiskSource::None) return failed(CopyOutcome::NoFiles);
  const QString target = customerDb(dataFolder);
  if (!QFileInfo(dataFolder).isDir()) return failed(CopyOutcome::CopyFailed, missingFolder(dataFolder));
  const QString incoming = pathIn(dataFolder, QString::fromLatin1(kIncomingDb));
  QFile::remove(incoming);  // a leftover of an interrupted copy
  struct Cleanup {
    QString path;
    ~Cleanup() { QFile::remove(path); }
  } cleanup{incoming};

  // How the disk's database is named in a box: as the disk holds it.
  QString diskName;
  if (source == DiskSource::Zip) {
    const QString zip = pathIn(diskFolder, QString::fromLatin1(kDiskZip));
    diskName = QStringLiteral("'%1' in '%2'").arg(QString::fromLatin1(kCustomerDb), zip);
    try {
      ZipArchive::extractEntry(zip, QString::fromLatin1(kCustomerDb), password, incoming, progress.bytes);
    } catch (const AdminError& e) {
      if (e.number() == kErrDiskFull) return failed(CopyOutcome::CopyFailed, dataFolderFull(dataFolder));
      return failed(CopyOutcome::ExtractFailed, asOnDisk(e.description(), incoming, diskName));
    }
  } else {
    const QString plain = pathIn(diskFolder, QString::fromLatin1(kCustomerDb));
    diskName = QStringLiteral("'%1'").arg(plain);
    int err = 0;
    if (!copyFile(plain, incoming, progress.file, &err)) {
      if (isDiskFull(err)) return failed(CopyOutcome::CopyFailed, dataFolderFull(dataFolder));
      if (err != 0)
        return failed(CopyOutcome::CopyFailed,
                      QStringLiteral("Could not copy '%1' into the data folder '%2': %3. The customer's data is kept "
                                     "as it was.")
                          .arg(plain, dataFolder, systemReason(err)));
      return failed(CopyOutcome::CopyFailed);
    }
    stage(progress, "!! Varifying File !!");
    if (QFileInfo(incoming).size() != QFileInfo(plain).size()) return failed(CopyOutcome::SizeDiffers);
  }
  QString why;
  if (!isCustomerDatabase(incoming, &why))
    return failed(CopyOutcome::NotCustomerDb, asOnDisk(why, incoming, diskName));
  if (releaseDatabase) releaseDatabase();
  try {
    syncFile(incoming);
    replaceFile(incoming, target);
  } catch (const AdminError& e) {
    return failed(CopyOutcome::CopyFailed, e.description());
  }
  return {};
}

}  // namespace vel::admin
