#include "app/core/disk_folder.h"

#include "app/core/datafiles.h"
#include "app/core/settings.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace vel {

namespace {

struct KeptFolder {
  QString what;    // "the program folder", "the folder of the customer 'Acme'", ...
  QString given;   // as set or listed, for the message
  QString actual;  // as the system resolves it
};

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
    if (!path.trimmed().isEmpty()) kept.push_back({what, path, resolved(path)});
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
  const KeptFolder* within = nullptr;
  const KeptFolder* holds = nullptr;
  for (const KeptFolder& k : kept) {
    if (disk == k.actual) return head + QStringLiteral("is %1 '%2'").arg(k.what, shown(k.given)) + tail;
    if (isWithin(disk, k.actual) && (!within || k.actual.size() > within->actual.size())) within = &k;
    if (!holds && isWithin(k.actual, disk)) holds = &k;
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
  return std::nullopt;
}

std::optional<QString> diskFolderClash(const QStringList& dataFolders) {
  return diskFolderClash(settings::diskFolder(), ProgramFolder(), settings::serverPath(), dataFolders);
}

}  // namespace vel
