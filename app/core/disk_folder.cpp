#include "app/core/disk_folder.h"

#include "app/core/datafiles.h"
#include "app/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <vector>

namespace vel {

namespace {

// A file or folder as the system knows it, whatever path reaches it: a
// bind mount, the same share mounted twice or a hard link give another path
// to the same one.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const { return known && o.known && device == o.device && inode == o.inode; }
};

FileIdentity identityOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, true};
}

struct KeptFolder {
  QString what;    // "the program folder", "the folder of the customer 'Acme'", ...
  QString given;   // as set or listed, for the message
  QString actual;  // as the system resolves it
  FileIdentity identity;
};

// The folders above path (its parent first, the root last), as the system
// resolves them.
QStringList foldersAbove(const QString& path) {
  QStringList out;
  QString at = QDir::cleanPath(path);
  while (true) {
    const QString parent = QFileInfo(at).absolutePath();
    if (parent == at || parent.isEmpty()) break;
    out << parent;
    at = parent;
  }
  return out;
}

// The path with links followed; a path that does not exist (yet) keeps its
// absolute, cleaned form.
QString resolved(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isWithin(const QString& inner, const QString& outer) {
  if (inner == outer) return true;
  const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
  return inner.startsWith(prefix);
}

std::vector<KeptFolder> keptFolders(const QString& programFolder, const QString& serverFolder,
                                    const QStringList& dataFolders) {
  std::vector<KeptFolder> kept;
  auto add = [&kept](const QString& what, const QString& path) {
    if (!path.trimmed().isEmpty()) kept.push_back({what, path, resolved(path), identityOf(path)});
  };
  add(QStringLiteral("the program folder"), programFolder);
  add(QStringLiteral("the server folder"), serverFolder);
  for (const QString& folder : dataFolders) add(QStringLiteral("the data folder in use"), folder);
  if (!programFolder.trimmed().isEmpty()) {
    const QFileInfoList customers =
        QDir(programFolder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& customer : customers)
      add(QStringLiteral("the folder of the customer '%1'").arg(customer.fileName()), customer.filePath());
  }
  return kept;
}

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

std::optional<QString> diskFolderClash(const QString& diskFolder, const QString& programFolder,
                                       const QString& serverFolder, const QStringList& dataFolders) {
  if (diskFolder.trimmed().isEmpty()) return std::nullopt;
  const QString disk = resolved(diskFolder);
  const std::vector<KeptFolder> kept = keptFolders(programFolder, serverFolder, dataFolders);
  const QString head = QStringLiteral("The disk folder '%1' (the DiskFolder setting) ").arg(shown(diskFolder));
  const QString tail = QStringLiteral(
      ", where the program keeps its databases: the copies to and from the disk would write over or delete them. "
      "Set DiskFolder to a folder of its own, the removable disk's.");
  // The closest relation names the folder: the one it is, else the
  // innermost it lies in, else the first it holds.
  // Paths are compared as resolved, and folders also by what the system
  // holds them as: a bind mount or a share mounted twice is the same folder
  // under another path.
  const FileIdentity diskIdentity = identityOf(disk);
  const KeptFolder* within = nullptr;
  const KeptFolder* holds = nullptr;
  for (const KeptFolder& k : kept) {
    if (disk == k.actual || diskIdentity == k.identity)
      return head + QStringLiteral("is %1 '%2'").arg(k.what, shown(k.given)) + tail;
    if (isWithin(disk, k.actual) && (!within || k.actual.size() > within->actual.size())) within = &k;
    if (!holds && isWithin(k.actual, disk)) holds = &k;
  }
  if (!within) {
    for (const QString& above : foldersAbove(disk)) {
      const FileIdentity identity = identityOf(above);
      for (const KeptFolder& k : kept)
        if (!within && identity == k.identity) within = &k;
      if (within) break;
    }
  }
  for (const KeptFolder& k : kept) {
    if (holds) break;
    for (const QString& above : foldersAbove(k.actual))
      if (identityOf(above) == diskIdentity) {
        holds = &k;
        break;
      }
  }
  if (within) return head + QStringLiteral("lies inside %1 '%2'").arg(within->what, shown(within->given)) + tail;
  if (holds) return head + QStringLiteral("holds %1 '%2'").arg(holds->what, shown(holds->given)) + tail;
  const QFileInfoList entries =
      QDir(disk).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (!entry.isSymLink()) continue;
    const QString target = entry.canonicalFilePath().isEmpty() ? QDir::cleanPath(entry.symLinkTarget())
                                                               : entry.canonicalFilePath();
    for (const KeptFolder& k : kept) {
      if (isWithin(target, k.actual) || isWithin(k.actual, target))
        return head + QStringLiteral("holds '%1', a link to '%2', which reaches %3 '%4'")
                          .arg(entry.fileName(), shown(entry.symLinkTarget()), k.what, shown(k.given)) +
               tail;
    }
  }
  // A file on the disk that is a database of the program under a second
  // name (a hard link, or a folder reached twice): the copies would write
  // over it or delete it.
  for (const QFileInfo& entry : entries) {
    const FileIdentity identity = identityOf(entry.filePath());
    if (!identity.known || !QFileInfo(entry.filePath()).isFile()) continue;
    for (const KeptFolder& k : kept) {
      const QFileInfoList files = QDir(k.actual).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
      for (const QFileInfo& file : files)
        if (identityOf(file.filePath()) == identity)
          return head + QStringLiteral("holds '%1', the same file as '%2' of %3 '%4' (a second name of it)")
                            .arg(entry.fileName(), file.fileName(), k.what, shown(k.given)) +
                 tail;
    }
  }
  return std::nullopt;
}

std::optional<QString> diskFolderClash(const QStringList& dataFolders) {
  return diskFolderClash(settings::diskFolder(), ProgramFolder(), settings::serverPath(), dataFolders);
}

}  // namespace vel
