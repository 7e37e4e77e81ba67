#include "admin/maintenance.h"

#include "admin/admin_error.h"
#include "admin/customer_db.h"
#include "admin/file_ops.h"
#include "admin/sent_record.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/file_copy.h"
#include "app/store/database.h"
#include "app/store/page_walk.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vel::admin {

namespace {

QString customerDb(const QString& folder) { return pathIn(folder, QString::fromLatin1(kCustomerDb)); }

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool permissionError(int err) { return err == EACCES || err == EPERM; }

// A file made by a step that failed goes again; one that was there before
// the step stays.
struct MadeHere {
  QString path;
  bool keep = false;
  ~MadeHere() {
    if (!keep && !path.isEmpty()) QFile::remove(path);
  }
};

// Why a file could not be written, from the system's error.
QString writeFailure(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return QStringLiteral("the disk is full");
  return systemError(err ? err : EIO);
}

// Copies the damaged database to the first free name of Veltranor.mdb.damaged,
// Veltranor.mdb.damaged-2, ... in its folder and returns that name. The copy
// is written whole under a name of its own first and then given the free
// name by a rename that never replaces a file.
QString keepDamaged(const QString& db, const QString& folder) {
  const QString first = pathIn(folder, QString::fromLatin1(kDamagedDb));
  const QString part = first + QStringLiteral(".part");
  const auto refused = [](const QString& name, const QString& why) {
    return AdminError(errPathFileAccess, QStringLiteral("Could not keep the damaged database as '%1': %2. The database "
                                                        "was not repaired and is kept as it was.")
                                             .arg(name, why));
  };
  for (int n = 1;; ++n) {
    const QString name = n == 1 ? first : QStringLiteral("%1-%2").arg(first).arg(n);
    if (QFileInfo::exists(name) || QFileInfo(name).isSymLink()) continue;
    // A copy left by a repair that was cut off is the program's own.
    QFile::remove(part);
    int err = 0;
    if (!copyFile(db, part, nullptr, &err)) {
      QFile::remove(part);
      throw refused(name, writeFailure(err));
    }
    const int err2 = renameWithoutReplacing(part, name);
    if (err2 == 0) return name;
    QFile::remove(part);
    if (err2 != EEXIST) throw refused(name, writeFailure(err2));
  }
}

// A customer folder that is a link (to a folder anywhere, or to nothing)
// leads out of the program folder: the link alone is removed, never what it
// points to. Returns the link's target, or an empty text when the folder is
// no link.
QString removedLink(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isSymLink()) return QString();
  const QString target = info.symLinkTarget();
  if (::unlink(QFile::encodeName(folder).constData()) != 0) {
    const int err = errno;
    throw AdminError(errPathFileAccess, QStringLiteral("Path/File access error: '%1' (a link to '%2'): %3")
                                            .arg(folder, target, systemError(err)));
  }
  return target.isEmpty() ? folder : target;
}

}  // namespace

namespace {

// After a new file took the database's place: the folder's new entry is
// pushed to its disk. The database in place is the new one; a disk that does
// not confirm the name may show the old one again after a power cut, which
// the user is told.
void confirmReplaced(const QString& folder, const QString& db, const QString& what) {
  try {
    syncFolder(folder);
  } catch (const AdminError& e) {
    throw AdminError(e.number(), QStringLiteral("%1 The %2 database has taken the place of '%3', but its disk did not "
                                                "confirm it: if the computer stops before the disk writes it, the "
                                                "database may be found as it was before.")
                                     .arg(asSentence(e.description()), what, db));
  }
}

}  // namespace

QStringList customerEntries(const QString& programFolder) {
  QStringList names = QDir(programFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  names.prepend(QStringLiteral(" "));
  return names;
}

bool isAcceptableCustomerName(const QString& name) {
  return isValidCustomerName(name) && !name.trimmed().startsWith(QLatin1Char('.'));
}

void addCustomer(const QString& programFolder, const QString& name) {
  const QString customer = name.trimmed();
  if (!isAcceptableCustomerName(customer))
    throw AdminError(errBadFileName, QStringLiteral("Bad file name or number: '%1'.").arg(customer));
  const QString folder = pathIn(programFolder, customer);
  if (QFileInfo::exists(folder)) throw AdminError(errFileExists, QStringLiteral("File already exists: '%1'.").arg(folder));
  if (!QDir(programFolder).mkdir(customer))
    throw AdminError(errPathFileAccess, QStringLiteral("Path/File access error: '%1' was not created.").arg(folder));
  const QString templ = pathIn(programFolder, QString::fromLatin1(kTemplateDb));
  if (!QFileInfo(templ).isFile()) throw AdminError(errFileNotFound, QStringLiteral("File not found: '%1'.").arg(templ));
  copyTemplate(templ, customerDb(folder));
}

QString deleteCustomer(const QString& programFolder, const QString& name) {
  const QString customer = name.trimmed();
  if (customer.isEmpty()) return QString();
  if (!isValidCustomerName(customer))
    throw AdminError(errBadFileName, QStringLiteral("Bad file name or number: '%1'.").arg(customer));
  const QString folder = pathIn(programFolder, customer);
  if (const QString target = removedLink(folder); !target.isEmpty()) return target;
  if (!QFileInfo(folder).isDir()) throw AdminError(errPathNotFound, QStringLiteral("Path not found: '%1'.").arg(folder));
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : files) {
    if (::unlink(QFile::encodeName(file.absoluteFilePath()).constData()) == 0) continue;
    const int err = errno;
    if (permissionError(err)) continue;  // passed over: the folder then stays
    throw AdminError(errPathFileAccess, QStringLiteral("Path/File access error: '%1': %2")
                                            .arg(file.absoluteFilePath(), systemError(err)));
  }
  if (::rmdir(QFile::encodeName(folder).constData()) == 0) return QString();
  const int err = errno;
  if (permissionError(err)) return QString();
  throw AdminError(errPathFileAccess, QStringLiteral("Path/File access error: '%1': %2").arg(folder, systemError(err)));
}

void compactCustomerDatabase(const QString& folder) {
  const QString db = customerDb(folder);
  const QString lenk = pathIn(folder, QString::fromLatin1(kCompactDb));
  if (!QFileInfo(db).isFile()) throw AdminError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(db));
  // The compacted file takes the database's place: no other station may
  // have the old one open (its saves would go into a file that is gone).
  const auto alone = store::StationLock::whole(db);
  // A file a newer version of the program upgraded is that version's: the
  // compacted copy would take its place, with this version's indexes made
  // in it. Read from its header alone, now that no station can change it
  // and before the engine opens it (which may roll back a journal left
  // beside it), and refused in the words of every write.
  if (const std::optional<qint32> version = store::pages::fileLayoutVersion(db);
      version && *version > store::customerLayoutVersion())
    throw AdminError(store::errUnrecognizedFormat,
                     QStringLiteral("%1 The database '%2' was not compacted and is kept as it was.")
                         .arg(store::newerLayoutWriteRefusal(db, *version, store::customerLayoutVersion()).description(),
                              db));
  auto source = store::Database::open(db);
  // A Lenk.mdb found now is the program's own, left by a compaction that was
  // cut off: until its rename it is only a copy of the database, which stands
  // untouched beside it, so it goes (with a journal the engine may have left).
  for (const QString& leftover : {lenk, lenk + QStringLiteral("-journal")}) {
    if (QFileInfo::exists(leftover) && !QFile::remove(leftover))
      throw AdminError(errPathFileAccess,
                       QStringLiteral("The file '%1' left by an earlier compaction could not be removed. The "
                                      "database was not compacted and is kept as it was.")
                           .arg(leftover));
  }
  // A damaged file is not compacted: the engine copies what it can read of
  // it, the copy would take its place and the damaged original, which Repair
  // reads page by page, would be gone.
  QString findings;
  try {
    findings = source->integrityReport();
    if (findings == QLatin1String("ok")) findings.clear();
  } catch (const store::StoreError& e) {
    findings = e.description();
  }
  if (!findings.isEmpty())
    throw AdminError(store::errGeneric + 11,  // the engine's number of a damaged file
                     QStringLiteral("The database '%1' is damaged. The engine's check found: %2 The database was not "
                                    "compacted, since the compacted copy would keep the damage and take its place; "
                                    "it is kept as it was. Press Repair Database to rebuild it from what can be "
                                    "read; the damaged file is then kept beside it.")
                         .arg(db, asSentence(fewLines(findings))));
  MadeHere made{lenk};
  MadeHere madeJournal{lenk + QStringLiteral("-journal")};
  try {
    source->compactTo(lenk);
    // A file rebuilt by an earlier version's repair lacks the program's
    // indexes: the compacted file has every one again.
    store::createIndexes(*store::Database::open(lenk));
    store::fitBesideDatabase(lenk, db);
    source->close();
    // The compacted file's rows may stand under other rowids: neither the
    // record of the last copy to the disk nor the copies its marks name
    // describe it any more.
    dropCopyMarks(lenk);
    syncFile(lenk);
    removeSentRecord(folder);
    replaceFile(lenk, db);
  } catch (const store::StoreError& e) {
    throw AdminError(e.number(), QStringLiteral("%1 The database '%2' was not compacted and is kept as it was.")
                                     .arg(asSentence(e.description()), db));
  }
  made.keep = true;
  confirmReplaced(folder, db, QStringLiteral("compacted"));
}

bool repairCustomerDatabase(const QString& folder, QString* report, QString* kept,
                            std::vector<store::RebuiltTable>* tables, qint64* unplaced) {
  const QString db = customerDb(folder);
  if (!QFileInfo(db).isFile()) throw AdminError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(db));
  // The rebuilt file takes the database's place: as for compaction, no other
  // station may have the old one open.
  const auto alone = store::StationLock::whole(db);
  const QString rebuilt = db + QStringLiteral(".repair");
  const QString rebuiltJournal = rebuilt + QStringLiteral("-journal");
  // Leftovers of an interrupted repair, the program's own: the rebuilt file
  // was never renamed, and the database stands untouched beside them.
  QFile::remove(rebuilt);
  QFile::remove(rebuiltJournal);
  MadeHere made{rebuilt};
  MadeHere madeJournal{rebuiltJournal};
  // Whatever stops the repair leaves the database as it was, and says so
  // after the cause (a full disk names the rebuilt file).
  const QString keptText = QStringLiteral("The database '%1' was not repaired and is kept as it was.").arg(db);
  auto keptAsItWas = [&keptText](const store::StoreError& e) {
    return AdminError(e.number(), QStringLiteral("%1 %2").arg(asSentence(e.description()), keptText));
  };
  store::RepairOutcome outcome;
  try {
    outcome = store::repairCustomerFile(db, rebuilt);
  } catch (const store::StoreError& e) {
    throw keptAsItWas(e);
  }
  if (report) *report = outcome.report;
  if (tables) *tables = outcome.tables;
  if (unplaced) *unplaced = outcome.unplacedRows;
  if (outcome.nothingRead)
    throw AdminError(errPathFileAccess,
                     QStringLiteral("The database could not be rebuilt: no page of the file holds a row of the "
                                    "program's tables. %1 Put back its last disk copy with Admin > From.")
                         .arg(keptText));
  store::fitBesideDatabase(rebuilt, db);
  // The damaged original is kept beside the rebuilt one, under a name no
  // file has: a damaged file kept by an earlier repair may hold the only
  // copy of rows that its rebuild lost, and is never replaced. A repair that
  // fails after the copy removes it again: the database itself is kept.
  MadeHere madeDamaged;
  if (!outcome.sound) {
    QString why;
    if (!isCustomerDatabase(rebuilt, &why))
      throw AdminError(errPathFileAccess,
                       QStringLiteral("The database could not be rebuilt. %1 %2 %3")
                           .arg(asSentence(fewLines(outcome.report)), asSentence(why), keptText));
    const QString damaged = keepDamaged(db, folder);
    madeDamaged.path = damaged;
    store::fitBesideDatabase(damaged, db);
    try {
      syncFile(damaged);
    } catch (const store::StoreError& e) {
      throw keptAsItWas(e);
    }
    if (kept) *kept = damaged;
  }
  try {
    // The rebuilt rows stand under other rowids than in the copies its
    // marks name and in the record of the last copy to the disk.
    dropCopyMarks(rebuilt);
    syncFile(rebuilt);
    removeSentRecord(folder);
    replaceFile(rebuilt, db);
  } catch (const store::StoreError& e) {
    throw keptAsItWas(e);
  }
  made.keep = true;
  madeDamaged.keep = true;
  confirmReplaced(folder, db, QStringLiteral("repaired"));
  return outcome.sound;
}

QString repairedText(const std::vector<store::RebuiltTable>& tables, const QString& kept, qint64 unplaced) {
  const bool lost = unplaced > 0 ||
                    std::any_of(tables.begin(), tables.end(), [](const store::RebuiltTable& t) { return t.lostRows(); });
  const bool memos = std::any_of(tables.begin(), tables.end(), [](const store::RebuiltTable& t) { return t.memosLost > 0; });
  const bool values = std::any_of(tables.begin(), tables.end(), [](const store::RebuiltTable& t) { return t.valuesLost > 0; });
  QStringList lines{QStringLiteral("The database was damaged and has been rebuilt from what could be read:")};
  lines << store::rebuiltTableLines(tables, unplaced);
  QString end;
  if (lost) end = QStringLiteral("The rows that could not be read are missing from the database.");
  if (memos) end += QStringLiteral("%1The memos that could not be read are empty.").arg(lost ? QStringLiteral(" ") : QString());
  if (values)
    end += QStringLiteral("%1The other values that could not be read are empty.")
               .arg(lost || memos ? QStringLiteral(" ") : QString());
  lines << (lost || memos || values ? QStringLiteral("%1 The damaged file is kept beside it, as it was found, as %2.").arg(end)
                          : QStringLiteral("Every row could be read. The damaged file is kept beside it as %2."))
                   .arg(QFileInfo(kept).fileName());
  return lines.join(QLatin1Char('\n'));
}

void startConverter(const QString& programFolder) {
  const QString program = pathIn(programFolder, QString::fromLatin1(kConverter));
  const QFileInfo info(program);
  if (!info.exists()) throw AdminError(errFileNotFound, QStringLiteral("File not found: '%1'.").arg(program));
  if (!info.isFile() || !info.isExecutable())
    throw AdminError(errInvalidCall, QStringLiteral("Invalid procedure call or argument: '%1' is not a program.").arg(program));
  QProcess process;
  process.setProgram(program);
  process.setWorkingDirectory(programFolder);
  if (!process.startDetached())
    throw AdminError(errInvalidCall, QStringLiteral("Invalid procedure call or argument: '%1' could not be started: %2")
                            .arg(program, process.errorString()));
}

}  // namespace vel::admin
