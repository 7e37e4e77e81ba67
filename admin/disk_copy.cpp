#include "admin/disk_copy.h"

#include "admin/admin_error.h"
#include "admin/customer_db.h"
#include "admin/file_ops.h"
#include "admin/sent_record.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/store/page_walk.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLockFile>
#include <QTemporaryDir>

#include <cstring>
#include <optional>

#include <unistd.h>

namespace vel::admin {

namespace {

// The engine's journal of a database file carries its name and this.
constexpr const char* kJournalSuffix = "-journal";
// Its write-ahead log, and the log's index.
constexpr const char* kLogSuffix = "-wal";
constexpr const char* kLogIndexSuffix = "-shm";

QString customerDb(const QString& folder) { return pathIn(folder, QString::fromLatin1(kCustomerDb)); }

void stage(const CopyProgress& p, const char* text) {
  if (p.stage) p.stage(QString::fromLatin1(text));
}

CopyOutcome failed(CopyOutcome::Kind kind, const QString& description = QString()) { return {kind, description}; }

// A customer database that a newer version of the program has marked is
// that version's: no copy from the disk goes over it (the shared file would
// drop back to an older layout, losing what the newer version added). The
// refusal is every write's, read from the file's header alone.
std::optional<CopyOutcome> refusedAsNewer(const QString& target) {
  const std::optional<qint32> version = store::pages::fileLayoutVersion(target);
  if (!version || *version <= store::customerLayoutVersion()) return std::nullopt;
  return failed(CopyOutcome::NewerLayout,
                store::newerLayoutWriteRefusal(target, *version, store::customerLayoutVersion()).description() +
                    QStringLiteral(" The database '%1' was not replaced and is kept as it was, and so is the copy on "
                                   "the disk.")
                        .arg(target));
}

QString missingFolder(const QString& folder) {
  return QStringLiteral("The folder '%1' cannot be found.").arg(folder);
}

// The copies to the disk are built under names of the program's own, a "~"
// before and ".part" after the file they become ("~Veltranor.zip.part");
// the temporaries that the zip library and the byte copy make of those carry
// six more letters or digits. Only these are ever removed as leftovers of a
// copy that was cut off: every other file on the disk is the user's.
QString workFile(const QString& diskFolder, const char* name) {
  return pathIn(diskFolder, QStringLiteral("~%1.part").arg(QLatin1String(name)));
}

void removeOwnLeftovers(const QString& diskFolder) {
  static const QRegularExpression own(QRegularExpression::anchoredPattern(
      QStringLiteral("~(%1|%2)\\.part(\\.[A-Za-z0-9]{6})?")
          .arg(QRegularExpression::escape(QLatin1String(kCustomerDb)),
               QRegularExpression::escape(QLatin1String(kDiskZip)))));
  QDir dir(diskFolder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (own.match(name).hasMatch()) dir.remove(name);
}

// The plain copy's progress once its question about the file on the disk
// has been asked: the bytes go to the work file, which is always new.
class AskedBefore : public FileCopyProgress {
 public:
  explicit AskedBefore(FileCopyProgress& shown) : shown_(shown) {}
  bool confirmOverwrite(const QString&) override { return true; }
  bool step(const QString& source, qint64 done, qint64 total) override { return shown_.step(source, done, total); }
  void ended() override { shown_.ended(); }

 private:
  FileCopyProgress& shown_;
};

std::function<void()>& placingStep() {
  static std::function<void()> step;
  return step;
}

void placing() {
  if (placingStep()) placingStep()();
}

CopyOutcome removeOlder(const QString& path) {
  if (!QFileInfo::exists(path)) return {};
  placing();
  if (QFile::remove(path)) return {};
  return failed(CopyOutcome::CopyFailed,
                QStringLiteral("The older copy '%1' on the disk could not be removed.").arg(path));
}

// Syncs the disk's folder after a rename or removal in it. A failure comes
// after the new copy took its name: the disk did not confirm it.
CopyOutcome syncDiskFolder(const QString& diskFolder) {
  try {
    placing();
    syncFolder(diskFolder);
  } catch (const AdminError& e) {
    return failed(CopyOutcome::CopyFailed,
                  QStringLiteral("%1 The new copy on the disk cannot be trusted: copy the data again.")
                      .arg(e.description()));
  }
  return {};
}

// Puts the complete, read-back work file in place as the disk's copy `name`.
// The work file takes its final name first, in one rename, and the folder is
// synced; only then does the other kind of copy, now older, leave the disk.
// From takes the newer of the two kinds, so at no moment does the disk give
// an older copy: until the rename it gives what it gave before, from then on
// the new copy.
CopyOutcome putInPlace(const QString& diskFolder, const QString& work, bool zipped) {
  const QString zip = pathIn(diskFolder, QString::fromLatin1(kDiskZip));
  const QString plain = pathIn(diskFolder, QString::fromLatin1(kCustomerDb));
  const QString journal = plain + QLatin1String(kJournalSuffix);
  // A journal a cut-off writer left beside the older plain copy would be
  // rolled back into a new plain copy at its first opening: it goes before
  // the new plain copy takes the name.
  if (!zipped)
    if (CopyOutcome r = removeOlder(journal); !r.ok()) return r;
  try {
    placing();
    replaceFile(work, zipped ? zip : plain);
  } catch (const AdminError& e) {
    return failed(CopyOutcome::CopyFailed, e.description());
  }
  if (CopyOutcome r = syncDiskFolder(diskFolder); !r.ok()) return r;
  // The other kind of copy, with the journal of a plain one, is now older.
  const QStringList older = zipped ? QStringList{plain, journal} : QStringList{zip};
  bool removed = false;
  for (const QString& path : older) {
    const bool there = QFileInfo::exists(path);
    if (CopyOutcome r = removeOlder(path); !r.ok()) return r;
    removed = removed || there;
  }
  if (removed) return syncDiskFolder(diskFolder);
  return {};
}

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The lock a copy holds in its temporary folder while it works there.
constexpr const char* kScratchLock = "copy-in-use.lock";

// A folder with no lock in it is one that another copy has just made and not
// yet locked, unless it is older than this (a copy killed in between).
constexpr qint64 kUnlockedFolderAgeSeconds = 3600;

// Removes the temporary folders of copies to the disk that were cut off (the
// program killed mid-copy): this account's folders by the program's own name
// ("veltranor-copy-" and six letters or digits), each only once no running
// program holds its lock. A folder with no lock yet is another copy's in the
// making and stays, until it is an hour old. Nothing else in the temporary
// folder is touched.
void removeCopiesLeftIn(const QString& temporary) {
  static const QRegularExpression own(QRegularExpression::anchoredPattern(QStringLiteral("veltranor-copy-[A-Za-z0-9]{6}")));
  const QDir folder(temporary);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    if (!own.match(entry.fileName()).hasMatch() || entry.isSymLink() || entry.ownerId() != ::getuid()) continue;
    const QString lockPath = pathIn(entry.absoluteFilePath(), QLatin1String(kScratchLock));
    if (!QFileInfo::exists(lockPath) &&
        entry.fileTime(QFileDevice::FileModificationTime).toUTC().secsTo(now) < kUnlockedFolderAgeSeconds)
      continue;
    QLockFile left(lockPath);
    left.setStaleLockTime(0);  // a lock is left only when its program is gone, however long a copy takes
    if (!left.tryLock(0)) continue;  // a copy at work in it
    left.unlock();
    QDir(entry.absoluteFilePath()).removeRecursively();
  }
}

// The system's temporary folder: the one TMPDIR names when it is a folder,
// else /tmp (never the folder the program was started from, which an
// unknown folder's empty path would give).
QString temporaryFolder() {
  const QString named = qEnvironmentVariable("TMPDIR");
  if (!named.isEmpty() && QFileInfo(named).isDir()) return QDir::cleanPath(QFileInfo(named).absoluteFilePath());
  return QStringLiteral("/tmp");
}

// The data folder had no room for the database from the disk.
QString dataFolderFull(const QString& dataFolder) {
  return QStringLiteral("The disk of the data folder '%1' is full: the database from the disk could not be written "
                        "there. The customer's data is kept as it was.")
      .arg(dataFolder);
}

// A reason that names the temporary the disk's database was checked in names
// the disk's own file instead: the file quoted alone as diskName says it,
// and within a longer name (its journal, quoted as a whole) by its bare path.
QString asOnDisk(QString reason, const QString& incoming, const QString& diskName, const QString& barePath) {
  reason.replace(QLatin1Char('\'') + incoming + QLatin1Char('\''), diskName);
  reason.replace(incoming, barePath);
  return reason;
}

}  // namespace

void setPlacingStep(std::function<void()> step) { placingStep() = std::move(step); }

DiskSource sourceOnDisk(const QString& diskFolder) {
  const QFileInfo zip(pathIn(diskFolder, QString::fromLatin1(kDiskZip)));
  const QFileInfo plain(pathIn(diskFolder, QString::fromLatin1(kCustomerDb)));
  if (zip.isFile() && plain.isFile())
    return plain.lastModified() > zip.lastModified() ? DiskSource::Plain : DiskSource::Zip;
  if (zip.isFile()) return DiskSource::Zip;
  if (plain.isFile()) return DiskSource::Plain;
  return DiskSource::None;
}

namespace {

// Once a copy is on the disk, the record of what it holds replaces the
// older one beside the customer database. A record that cannot be written
// leaves none (the update from disk then pairs rows without it); the copy
// stands.
CopyOutcome recordSent(const CopyOutcome& placed, const QString& snapshot, const QByteArray& mark,
                       const QString& dataFolder) {
  if (!placed.ok()) return placed;
  try {
    writeSentRecord(snapshot, mark, dataFolder);
  } catch (const store::StoreError&) {
    try {
      removeSentRecord(dataFolder);
    } catch (const store::StoreError&) {
      // The copy on the disk is whole and stays the outcome. A record that
      // can be neither written nor removed is one of an earlier To: it names
      // the mark of that To's copy, which the new copy (and any copy made
      // from it) does not carry, so the update never pairs by it.
    }
  }
  return placed;
}

}  // namespace

CopyOutcome copyToDisk(const QString& dataFolder, const QString& diskFolder, bool zipped, const QString& password,
                       const CopyProgress& progress) {
  const QString source = customerDb(dataFolder);
  if (!QFileInfo(diskFolder).isDir()) return failed(CopyOutcome::CopyFailed, missingFolder(diskFolder));
  if (!QFileInfo(source).isFile())
    return failed(CopyOutcome::CopyFailed, QStringLiteral("Could not find file '%1'.").arg(source));
  const char* name = zipped ? kDiskZip : kCustomerDb;
  const QString dest = pathIn(diskFolder, QString::fromLatin1(name));
  const bool hadCopy = QFileInfo::exists(pathIn(diskFolder, QString::fromLatin1(kDiskZip))) ||
                       QFileInfo::exists(pathIn(diskFolder, QString::fromLatin1(kCustomerDb)));
  const QString keptText = hadCopy ? QStringLiteral("The copy that was on the disk is kept as it was.")
                                   : QStringLiteral("Nothing of it was left on the disk.");
  auto diskFull = [&] {
    // The copy already there stays until the new one is complete: on a disk
    // with room for one copy, it takes the room the new one needs.
    const QString room = hadCopy ? QStringLiteral(" The older copy on the disk takes the room the new one needs (it "
                                                  "stays until the new copy is complete): use a disk with room for "
                                                  "two copies, or remove the older copy from the disk first.")
                                 : QString();
    return failed(CopyOutcome::CopyFailed, QStringLiteral("The disk is full: '%1' could not be written to '%2'. %3%4")
                                               .arg(QString::fromLatin1(name), diskFolder, keptText, room));
  };
  auto notWritten = [&](const QString& why) {
    return failed(CopyOutcome::CopyFailed, QStringLiteral("%1 %2").arg(asSentence(why), keptText));
  };
  removeOwnLeftovers(diskFolder);

  // The copy is of one committed state of the database, taken in one go
  // (another station's save waits for it); only that state is written to
  // the disk and checked there.
  const QString temporary = temporaryFolder();
  removeCopiesLeftIn(temporary);
  const QTemporaryDir scratch(QDir(temporary).filePath(QStringLiteral("veltranor-copy-XXXXXX")));
  if (!scratch.isValid())
    return failed(CopyOutcome::CopyFailed, QStringLiteral("No temporary folder could be made in '%1': %2")
                                               .arg(temporary, scratch.errorString()));
  // Held while the copy works in it: a later copy removes the folder only
  // once no running program holds this.
  QLockFile inUse(pathIn(scratch.path(), QLatin1String(kScratchLock)));
  if (!inUse.tryLock(0))
    return failed(CopyOutcome::CopyFailed, QStringLiteral("No temporary folder could be made in '%1': '%2' could "
                                                          "not be locked for the copy.")
                                               .arg(temporary, scratch.path()));
  const QString snapshot = pathIn(scratch.path(), QString::fromLatin1(kCustomerDb));
  QByteArray mark;
  try {
    store::Database::open(source, QString(), /*readOnly=*/true)->backupTo(snapshot);
    // The copy carries its own mark, which its record names.
    mark = markCopy(snapshot);
  } catch (const store::StoreError& e) {
    return notWritten(QStringLiteral("The database '%1' could not be copied: %2").arg(source, e.description()));
  }
  const qint64 size = QFileInfo(snapshot).size();

  const QString work = workFile(diskFolder, name);
  struct Cleanup {
    QString path;
    ~Cleanup() { QFile::remove(path); }  // gone once renamed into place
  } cleanup{work};
  // The bytes of `from` go to the disk's work file, through the plain
  // copy's progress when given.
  auto writeToDisk = [&](const QString& from, FileCopyProgress* shown) -> std::optional<CopyOutcome> {
    int err = 0;
    placing();
    if (!copyFile(from, work, shown, &err)) {
      if (isDiskFull(err)) return diskFull();
      if (err != 0)
        return notWritten(QStringLiteral("Could not copy '%1' to '%2': %3").arg(source, dest, systemReason(err)));
      return failed(CopyOutcome::CopyFailed);
    }
    try {
      placing();
      syncFile(work);
    } catch (const AdminError& e) {
      return notWritten(e.description());
    }
    return std::nullopt;
  };
  // What the disk holds is read back and checked through.
  auto damaged = [&](const QString& copy) -> std::optional<CopyOutcome> {
    const QString why = integrityProblems(copy);
    if (why.isEmpty()) return std::nullopt;
    return notWritten(QStringLiteral("The copy read back from the disk is damaged: %1")
                          .arg(QString(why).replace(copy, dest)));
  };

  if (!zipped) {
    // The question is about the copy on the disk, which the work file replaces.
    if (progress.file && QFileInfo::exists(dest) && !progress.file->confirmOverwrite(dest))
      return failed(CopyOutcome::CopyFailed);
    std::optional<AskedBefore> asked;
    if (progress.file) asked.emplace(*progress.file);
    if (auto r = writeToDisk(snapshot, asked ? &*asked : nullptr)) return *r;
    stage(progress, "!! Varifying Disk !!");
    if (QFileInfo(work).size() != size) return failed(CopyOutcome::SizeDiffers);
    if (auto r = damaged(work)) return *r;
    return recordSent(putInPlace(diskFolder, work, false), snapshot, mark, dataFolder);
  }
  const QString entry = QString::fromLatin1(kCustomerDb);
  const QString zip = pathIn(scratch.path(), QString::fromLatin1(kDiskZip));
  const QString readBack = pathIn(scratch.path(), QStringLiteral("read-back.mdb"));
  try {
    stage(progress, "!! Creating VLT ZIP File !!");
    ZipArchive::writeSingle(zip, snapshot, entry, password, progress.bytes);
  } catch (const AdminError& e) {
    return notWritten(e.description());
  }
  if (auto r = writeToDisk(zip, nullptr)) return *r;
  try {
    placing();
    stage(progress, "!! Varifying Disk !!");
    if (ZipArchive::testEntry(work, entry, password, progress.bytes) != size) return failed(CopyOutcome::SizeDiffers);
    ZipArchive::extractEntry(work, entry, password, readBack);
  } catch (const AdminError& e) {
    return notWritten(QString(e.description()).replace(work, dest));
  }
  if (auto r = damaged(readBack)) return *r;
  return recordSent(putInPlace(diskFolder, work, true), snapshot, mark, dataFolder);
}

CopyOutcome copyFromDisk(const QString& dataFolder, const QString& diskFolder, DiskSource source,
                         const QString& password, const CopyProgress& progress,
                         const std::function<void()>& releaseDatabase) {
  if (source == DiskSource::None) return failed(CopyOutcome::NoFiles);
  const QString target = customerDb(dataFolder);
  if (!QFileInfo(dataFolder).isDir()) return failed(CopyOutcome::CopyFailed, missingFolder(dataFolder));
  if (const std::optional<CopyOutcome> refused = refusedAsNewer(target)) return *refused;
  const QString incoming = pathIn(dataFolder, QString::fromLatin1(kIncomingDb));
  const QString incomingJournal = incoming + QLatin1String(kJournalSuffix);
  struct Cleanup {
    QStringList paths;
    void run() const {
      for (const QString& p : paths) QFile::remove(p);
    }
    ~Cleanup() { run(); }
  } cleanup{{incoming, incomingJournal, incoming + QLatin1String(kLogSuffix), incoming + QLatin1String(kLogIndexSuffix)}};
  cleanup.run();  // leftovers of an interrupted copy

  // How the disk's database is named in a box: as the disk holds it.
  QString diskName;
  QString diskPath;
  if (source == DiskSource::Zip) {
    const QString zip = pathIn(diskFolder, QString::fromLatin1(kDiskZip));
    diskName = QStringLiteral("'%1' in '%2'").arg(QString::fromLatin1(kCustomerDb), zip);
    diskPath = diskName;  // an entry of a zip comes alone: no journal of it is named
    try {
      ZipArchive::extractEntry(zip, QString::fromLatin1(kCustomerDb), password, incoming, progress.bytes);
    } catch (const AdminError& e) {
      if (e.number() == kErrDiskFull) return failed(CopyOutcome::CopyFailed, dataFolderFull(dataFolder));
      // The data folder refused the file: the disk's copy is not at fault.
      if (e.number() == errDeviceIO)
        return failed(CopyOutcome::CopyFailed,
                      QStringLiteral("%1 The customer's data is kept as it was.").arg(asSentence(e.description())));
      return failed(CopyOutcome::ExtractFailed, asOnDisk(e.description(), incoming, diskName, diskPath));
    }
  } else {
    const QString plain = pathIn(diskFolder, QString::fromLatin1(kCustomerDb));
    diskName = QStringLiteral("'%1'").arg(plain);
    diskPath = plain;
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
    // A writer cut off on the disk's file left it with its journal: the file
    // alone holds a state nobody committed, or pages half written. The
    // journal comes along, and the check below opens the two together, which
    // rolls the file back to its last commit before it is looked at or used.
    // A write-ahead log beside it holds the last commits of a writer that
    // ended without taking them into the file: it comes along the same way,
    // and the check takes its commits into the file.
    for (const char* suffix : {kJournalSuffix, kLogSuffix}) {
      const QString journal = plain + QLatin1String(suffix);
      if (!QFileInfo(journal).isFile()) continue;
      err = 0;
      if (!copyFile(journal, incoming + QLatin1String(suffix), nullptr, &err)) {
        if (isDiskFull(err)) return failed(CopyOutcome::CopyFailed, dataFolderFull(dataFolder));
        return failed(CopyOutcome::CopyFailed,
                      QStringLiteral("Could not copy '%1', the journal of the database on the disk, into the data "
                                     "folder '%2': %3. The customer's data is kept as it was.")
                          .arg(journal, dataFolder, systemReason(err ? err : EIO)));
      }
    }
  }
  // The copy in the data folder is opened before what it holds is judged: a
  // failure to open it is the data folder's, not the disk's.
  try {
    store::Database::open(incoming, QString(), /*readOnly=*/true);
  } catch (const store::StoreError& e) {
    if (e.number() == store::errFileNotFound || e.description().startsWith(QStringLiteral("Could not open '%1'").arg(incoming)))
      return failed(CopyOutcome::CopyFailed,
                    QStringLiteral("The copy of the disk's database in the data folder '%1' could not be opened: "
                                   "%2 The database on the disk was not looked at, and the customer's data is kept "
                                   "as it was.")
                        .arg(dataFolder, asSentence(e.description())));
  }
  QString why;
  if (!isCustomerDatabase(incoming, &why))
    return failed(CopyOutcome::NotCustomerDb, asOnDisk(why, incoming, diskName, diskPath));
  // The check rolled a journal back (a read-only opening refuses one it
  // cannot): what may still lie there is no longer needed.
  for (const char* suffix : {kJournalSuffix, kLogSuffix, kLogIndexSuffix}) QFile::remove(incoming + QLatin1String(suffix));
  if (releaseDatabase) releaseDatabase();
  std::unique_ptr<store::StationLock> alone;
  try {
    // The new file takes the database's place: no other station may have the
    // old one open (its saves would go into a file that is gone).
    alone = store::StationLock::whole(target);
    // A newer version's station may have upgraded the file since the look
    // before the copy: with the file held whole, no station can now.
    if (const std::optional<CopyOutcome> refused = refusedAsNewer(target)) return *refused;
    store::fitBesideDatabase(incoming, target);
    syncFile(incoming);
    // The record of the last copy to the disk describes the file replaced.
    removeSentRecord(dataFolder);
    replaceFile(incoming, target);
  } catch (const AdminError& e) {
    return failed(CopyOutcome::CopyFailed,
                  QStringLiteral("%1 The customer's data is kept as it was.").arg(asSentence(e.description())));
  }
  try {
    syncFolder(dataFolder);
  } catch (const AdminError& e) {
    return failed(CopyOutcome::CopyFailed,
                  QStringLiteral("%1 The database from the disk has taken the place of '%2', but its disk did not "
                                 "confirm it: copy the data from the disk again.")
                      .arg(asSentence(e.description()), target));
  }
  return {};
}

}  // namespace vel::admin
