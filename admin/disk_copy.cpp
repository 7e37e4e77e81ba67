#include "admin/disk_copy.h"

#include "admin/admin_error.h"
#include "admin/customer_db.h"
#include "admin/file_ops.h"
#include "app/core/datafiles.h"
#include "app/core/shared_state.h"
#include "app/ui/file_copy.h"

#include <QFile>
#include <QFileInfo>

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
    if (!Globals::ShellFileCopy(source, dest, true, true)) return failed(CopyOutcome::CopyFailed);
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

  if (source == DiskSource::Zip) {
    try {
      ZipArchive::extractEntry(pathIn(diskFolder, QString::fromLatin1(kDiskZip)), QString::fromLatin1(kCustomerDb),
                               password, incoming, progress.bytes);
    } catch (const AdminError& e) {
      return failed(CopyOutcome::ExtractFailed, e.description());
    }
  } else {
    const QString plain = pathIn(diskFolder, QString::fromLatin1(kCustomerDb));
    if (!Globals::ShellFileCopy(plain, incoming, true, true)) return failed(CopyOutcome::CopyFailed);
    stage(progress, "!! Varifying File !!");
    if (QFileInfo(incoming).size() != QFileInfo(plain).size()) return failed(CopyOutcome::SizeDiffers);
  }
  QString why;
  if (!isCustomerDatabase(incoming, &why)) return failed(CopyOutcome::NotCustomerDb, why);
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
