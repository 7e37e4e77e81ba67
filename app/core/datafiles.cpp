#include "app/core/datafiles.h"

#include "app/core/errors.h"
#include "app/core/file_faults.h"
#include "app/core/file_copy.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/store/companion_files.h"
#include "app/store/page_walk.h"
#include "app/store/schema.h"
#include "app/store/station_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vel {

namespace {
WriteStep& writeStep() {
  static WriteStep step;
  return step;
}

}  // namespace

void setWriteStep(WriteStep step) { writeStep() = std::move(step); }

bool writeAll(QFileDevice& file, const char* data, qint64 size, int* error) {
  const int fd = file.handle();
  if (fd < 0) {
    if (error) *error = EBADF;
    return false;
  }
  if (const int injected = injectedFault(FileStep::Write, file.fileName())) {
    if (error) *error = injected;
    return false;
  }
  while (size > 0) {
    const qint64 n = writeStep() ? writeStep()(fd, data, size) : qint64(::write(fd, data, size_t(size)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error is a full disk too.
      if (error) *error = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

QString ProgramFolder() {
  const QString env = qEnvironmentVariable("VELTRANOR_HOME");
  if (!env.isEmpty()) return QDir::cleanPath(env);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir::cleanPath((data.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : data) +
                         QStringLiteral("/Veltranor"));
}

QString pathIn(const QString& folder, const QString& fileName) {
  return folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

bool isValidCustomerName(const QString& name) {
  const QString n = name.trimmed();
  return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(QLatin1Char('/')) &&
         !n.contains(QLatin1Char('\\')) && !n.contains(QChar(0));
}

QString DataFolderFor(int server, const QString& serverPath, const QString& programFolder,
                      const QString& customer) {
  if (server != 0) return serverPath;
  const QString name = customer.trimmed();
  if (name.isEmpty()) return programFolder;
  if (!isValidCustomerName(name)) return QString();
  return pathIn(programFolder, name);
}

QString DataFolder(const QString& customer) {
  return DataFolderFor(settings::server(), settings::serverPath(), ProgramFolder(), customer);
}

QString archivePathIn(const QString& dataFolder) {
  return dataFolder.isEmpty() ? QString() : pathIn(dataFolder, QLatin1String(kArchiveDb));
}
QString diskDatabasePath() { return pathIn(settings::diskFolder(), QLatin1String(kCustomerDb)); }
QString diskZipPath() { return pathIn(settings::diskFolder(), QLatin1String(kDiskZip)); }
QString procFilePath() { return pathIn(ProgramFolder(), QLatin1String(kProcFile)); }

void EnsureDeliveredFiles() {
  const QString folder = ProgramFolder();
  QDir().mkpath(folder);
  const QString passwords = pathIn(folder, QString::fromLatin1(kPasswordDb));
  const QString templ = pathIn(folder, QString::fromLatin1(kTemplateDb));
  const QString customer = pathIn(folder, QString::fromLatin1(kCustomerDb));
  // Each file is built under a temporary name and renamed when complete.
  auto build = [](const QString& target, const std::function<void(const QString&)>& make) {
    if (QFileInfo::exists(target)) return;
    const QString tmp = target + QStringLiteral(".new");
    QFile::remove(tmp);
    try {
      make(tmp);
      QFile::rename(tmp, target);
    } catch (const store::StoreError&) {
      QFile::remove(tmp);
    }
  };
  build(passwords, [](const QString& p) { store::createPasswordDatabase(p, settings::passwordDbKey()); });
  // Files laid down by an older version were readable by every account: the
  // password database and the settings, which hold secrets, are made their
  // owner's alone.
  constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (QFileInfo(passwords).isFile() && (QFile::permissions(passwords) & others))
    // A file whose mode the user cannot change is still read and written as before.
    QFile::setPermissions(passwords, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  settings::keepPrivate(false);
  build(templ, [](const QString& p) { store::createTemplate(p); });
  build(customer, [&templ](const QString& p) { copyTemplate(templ, p); });
}

namespace {
// A name of this process's own beside the target, for the copy being built:
// two stations making the same file never share it.
QString ownTemporaryName(const QString& target) {
  return QStringLiteral("%1.%2-%3.tmp")
      .arg(target)
      .arg(qint64(::getpid()))
      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}
}  // namespace

bool copyTemplateIfMissing(const QString& templatePath, const QString& target, const QString& besideDatabase) {
  if (QFileInfo::exists(target)) return false;
  store::checkCustomerFile(templatePath);
  const QString tmp = ownTemporaryName(target);
  try {
    int error = 0;
    if (!copyFile(templatePath, tmp, nullptr, &error)) {
      if (isDiskFull(error))
        throw store::StoreError(kErrDiskFull, QStringLiteral("The disk is full: '%1' could not be made from the "
                                                             "template '%2'.")
                                                  .arg(target, templatePath));
      const QString why = error ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(strerror(error))) : QString();
      throw store::StoreError(store::errGeneric,
                              QStringLiteral("Could not copy '%1' to '%2'%3.").arg(templatePath, target, why));
    }
    // A template delivered read-only (from a CD, a locked-down install) must
    // not make every database laid down from it read-only too.
    QFile::setPermissions(tmp, QFile::permissions(tmp) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    store::checkCustomerFile(tmp);
    // A template laid down by an earlier version gives a copy with every
    // column of the tables as they are now.
    store::addMissingColumns(*store::Database::open(tmp));
    // The file has its group and permissions before any other station can
    // see it under its name.
    if (!besideDatabase.isEmpty()) store::fitBesideDatabase(tmp, besideDatabase);
    // Made by another station meanwhile: that one is used.
    error = renameWithoutReplacing(tmp, target);
    if (error == EEXIST) {
      QFile::remove(tmp);
      return false;
    }
    if (error != 0)
      throw store::StoreError(store::errGeneric, QStringLiteral("Could not make '%1' (%2).")
                                                     .arg(target, QString::fromLocal8Bit(std::strerror(error))));
    return true;
  } catch (...) {
    QFile::remove(tmp);
    throw;
  }
}

void copyTemplate(const QString& templatePath, const QString& target) {
  if (!copyTemplateIfMissing(templatePath, target, QString()))
    throw store::StoreError(store::errGeneric, QStringLiteral("Database '%1' already exists.").arg(target));
}

void clearIncomingLeftover(const QString& dataFolder) {
  if (dataFolder.isEmpty()) return;
  const QByteArray path = QFile::encodeName(pathIn(dataFolder, QString::fromLatin1(kIncomingDb)));
  struct stat st = {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::unlink(path.constData()) != 0) {
    // Left as it is: the next copy from the disk removes it, or says why it cannot.
  }
}

std::optional<store::StoreError> OpenCustomerDatabase() {
  if (state().dbData) {
    state().dbData->close();
    state().dbData.reset();
  }
  const QString folder = DataFolder(state().customer);
  if (folder.isEmpty()) return std::nullopt;
  clearIncomingLeftover(folder);
  try {
    store::DatabasePtr db = store::Database::openForStation(pathIn(folder, QString::fromLatin1(kCustomerDb)));
    // Checked before anything is written: the list tables below are added
    // only to a customer database.
    store::checkCustomerDatabase(*db);
    upgradeCustomerDatabase(*db);
    state().dbData = std::move(db);
  } catch (const store::StoreError& e) {
    return e;
  }
  EnsureListTables();
  try {
    // Files from a disk or an older copy gain the index of the reading pages.
    store::ensureReadingIndexes(*state().dbData);
  } catch (const store::StoreError&) {
    // The index only speeds up the reading pages; a file that cannot take it (read-only, a disk) still reads the same.
  }
  return std::nullopt;
}

store::StoreError noCustomerDatabase() {
  const QString folder = DataFolder(state().customer);
  if (!folder.isEmpty()) {
    const QString path = pathIn(folder, QString::fromLatin1(kCustomerDb));
    const std::optional<qint32> version = store::pages::fileLayoutVersion(path);
    if (version && *version > store::customerLayoutVersion())
      return store::newerLayoutWriteRefusal(path, *version, store::customerLayoutVersion());
  }
  return objectNotSet();
}

std::optional<QString> UnusableCustomerWarning(const QString& customer) {
  if (settings::server() != 0 || customer.trimmed().isEmpty() || isValidCustomerName(customer)) return std::nullopt;
  return QStringLiteral("The setting %1 ('%2') in '%3' names no customer folder: a customer is one folder of the "
                        "program folder '%4'. The lists show the program folder's own database '%5'; choose the "
                        "customer again in Admin.")
      .arg(QLatin1String(settings::kCurrCust), customer, settings::filePath(), ProgramFolder(),
           pathIn(ProgramFolder(), QString::fromLatin1(kCustomerDb)));
}

namespace {
// A folder that cannot be written takes no journal: no write can start.
bool canBeWritten(const store::Database& db) {
  return !db.isReadOnly() && QFileInfo(QFileInfo(db.path()).absolutePath()).isWritable();
}
}  // namespace

void upgradeCustomerDatabase(store::Database& db) {
  // A file that can only be read is read as it is: nothing is saved through it (the read-only warning says so).
  if (!canBeWritten(db)) return;
  store::addMissingColumns(db);
  // What a write cut off left beside the file and no transaction needs.
  store::removeLeftJournals(db);
}

std::optional<QString> ReadOnlyDataWarning() {
  const store::DatabasePtr& db = state().dbData;
  if (!db || !db->isOpen()) return std::nullopt;
  const QString folder = QFileInfo(db->path()).absolutePath();
  if (canBeWritten(*db)) return std::nullopt;
  return QStringLiteral("The customer database '%1' can be read but not written: the file or its folder '%2' is "
                        "read-only (a read-only share?). The lists and reports show its data; nothing can be saved, "
                        "deleted or archived until it can be written.")
      .arg(db->path(), folder);
}

void EnsureListTables() {
  if (!state().dbData) return;
  for (const char* name : {"Calibration", "InstrumentMake"}) {
    const QString table = QString::fromLatin1(name);
    try {
      auto rs = state().dbData->openTable(table, store::RecordsetType::Snapshot);
      rs->close();
    } catch (const store::StoreError& e) {
      if (e.number() != store::errNoSuchTable) continue;
      try {
        store::createTable(*state().dbData, *store::findTable(table));
      } catch (const store::StoreError&) {
        // A list table that cannot be made stays missing: the windows that read it show an empty list, nothing stored
        // is touched.
      }
    }
  }
}

}  // namespace vel
