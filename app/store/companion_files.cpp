#include "app/store/companion_files.h"

#include "app/store/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The end of a rollback journal that names a super-journal: the page number
// of the lock-byte page (4 bytes), the name, its length (4 bytes, big
// endian), its checksum (4 bytes) and the journal's magic (8 bytes).
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// The longest name the engine reads there (its longest path on this system).
constexpr quint32 kLongestName = 512;
// A super-journal lists the journals of one transaction: a few names.
constexpr qint64 kLongestSuperJournal = 64 * 1024;

enum class FileKind { Missing, Regular, Other };

struct Found {
  FileKind kind = FileKind::Missing;
  QString what;  // for Other: what the file is
};

// What is at path, without following a link and without opening it. A path
// that cannot even be looked at cannot be opened by the engine either.
Found lookAt(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
  if (S_ISREG(st.st_mode) && st.st_nlink <= 1) return {FileKind::Regular, {}};
  if (S_ISREG(st.st_mode)) return {FileKind::Other, QStringLiteral("a second name of another file (a hard link)")};
  if (S_ISDIR(st.st_mode)) return {FileKind::Other, QStringLiteral("a folder")};
  if (S_ISLNK(st.st_mode)) return {FileKind::Other, QStringLiteral("a link")};
  if (S_ISFIFO(st.st_mode)) return {FileKind::Other, QStringLiteral("a pipe")};
  return {FileKind::Other, QStringLiteral("a device or socket")};
}

[[noreturn]] void refuse(const QString& database, const QString& why) {
  throw StoreError(errUnrecognizedFormat,
                   QStringLiteral("'%1' cannot be opened: %2. Nothing was opened or deleted; every file is kept.")
                       .arg(database, why));
}

// The last bytes (at most longest) of a regular file, read without
// following a link and without waiting on anything put in its place since it
// was looked at; size is the file's whole size.
QByteArray readRegularEnd(const QString& database, const QString& path, qint64 longest, qint64* size = nullptr) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const QString reason = QString::fromLocal8Bit(strerror(errno));
    refuse(database, QStringLiteral("'%1' beside it cannot be read by this account (%2; %3)")
                         .arg(path, reason, ownershipText(path)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    refuse(database, QStringLiteral("'%1' beside it is no file the database engine wrote").arg(path));
  }
  if (size) *size = st.st_size;
  const qint64 from = std::max<qint64>(0, st.st_size - longest);
  QByteArray bytes(qsizetype(st.st_size - from), '\0');
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(from + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  if (done != bytes.size()) refuse(database, QStringLiteral("'%1' beside it cannot be read to its end").arg(path));
  return bytes;
}

// An account or group by name, else by number.
QString accountName(uid_t uid) {
  const struct passwd* pw = ::getpwuid(uid);
  return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}
QString groupName(gid_t gid) {
  const struct group* gr = ::getgrgid(gid);
  return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

quint32 bigEndian32(const QByteArray& bytes, qsizetype at) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// The super-journal a journal names, read as the engine reads it from the
// journal's end (tail, of a journal of size bytes): empty when the journal
// names none (no magic at its end, a length out of range, a checksum that
// does not add up: the engine then rolls back without one).
QByteArray superJournalName(const QByteArray& tail, qint64 size) {
  const qint64 end = tail.size();
  if (size < 16 || end < 16) return {};
  const quint32 length = bigEndian32(tail, qsizetype(end - 16));
  if (length == 0 || length >= kLongestName + 1 || qint64(length) > size - 16 || qint64(length) > end - 16) return {};
  if (std::memcmp(tail.constData() + end - 8, kJournalMagic.data(), kJournalMagic.size()) != 0) return {};
  const QByteArray name = tail.mid(qsizetype(end - 16 - length), qsizetype(length));
  quint32 checksum = bigEndian32(tail, qsizetype(end - 12));
  // The engine sums the name's bytes as this system's plain char.
  for (const char c : name) checksum -= quint32(int(c));
  if (checksum != 0) return {};
  const qsizetype nul = name.indexOf('\0');
  return nul < 0 ? name : name.left(nul);
}

// The folder the engine keeps a database's companions in: its own, with
// every link resolved, as the engine resolves them.
QString canonicalFolder(const QString& path) {
  const QFileInfo info(path);
  const QString file = info.canonicalFilePath();
  if (!file.isEmpty()) return QFileInfo(file).absolutePath();
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? info.absolutePath() : folder;
}

// A name of a file in folder, written as the engine writes it (absolute,
// nothing to resolve), whose file name matches pattern.
bool namedInFolder(const QString& name, const QString& folder, const QRegularExpression& pattern) {
  if (!QDir::isAbsolutePath(name) || QDir::cleanPath(name) != name) return false;
  const QFileInfo info(name);
  return info.absolutePath() == folder && pattern.match(info.fileName()).hasMatch();
}

// A journal naming a super-journal: the engine opens that file, reads the
// journals it lists, opens each one there, and deletes it when none of them
// names it back. Only what the engine makes for a transaction over this
// folder's databases passes: the super-journal beside the database, named
// after a database of the folder, and listing journals of the folder.
void checkSuperJournal(const QString& database, const QString& journal, const QString& folder) {
  qint64 size = 0;
  const QByteArray tail = readRegularEnd(database, journal, 16 + kLongestName + 1, &size);
  const QByteArray raw = superJournalName(tail, size);
  if (raw.isEmpty()) return;
  const QString name = QFile::decodeName(raw);
  static const QRegularExpression superJournalPattern(QStringLiteral("^.+-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
  static const QRegularExpression journalPattern(QStringLiteral("^.+-journal$"));
  if (!namedInFolder(name, folder, superJournalPattern))
    refuse(database, QStringLiteral("its journal '%1' names '%2' as the file that ends its transaction, which the "
                                    "database engine never makes for it (rolling the journal back would delete "
                                    "that file)")
                         .arg(journal, name));
  const Found super = lookAt(name);
  if (super.kind == FileKind::Missing) return;
  if (super.kind == FileKind::Other)
    refuse(database, QStringLiteral("the file '%1' its journal '%2' names is %3, not a file the database engine "
                                    "wrote")
                         .arg(name, journal, super.what));
  qint64 listSize = 0;
  const QByteArray list = readRegularEnd(database, name, kLongestSuperJournal, &listSize);
  if (listSize > kLongestSuperJournal)
    refuse(database, QStringLiteral("the file '%1' its journal '%2' names is no file the database engine wrote")
                         .arg(name, journal));
  for (const QByteArray& entry : list.split('\0')) {
    if (entry.isEmpty()) continue;
    const QString child = QFile::decodeName(entry);
    const Found found = lookAt(child);
    if (!namedInFolder(child, folder, journalPattern) || found.kind == FileKind::Other)
      refuse(database, QStringLiteral("the file '%1' its journal '%2' names lists '%3', which is no journal of a "
                                      "database beside it")
                           .arg(name, journal, child));
  }
}

}  // namespace

void checkCompanionFiles(const QString& path) {
  const QString folder = canonicalFolder(path);
  QStringList bases{QFileInfo(path).absoluteFilePath()};
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty() && canonical != bases.first()) bases << canonical;
  for (const QString& base : bases) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      const QString companion = base + QLatin1String(suffix);
      const Found found = lookAt(companion);
      if (found.kind == FileKind::Other)
        refuse(path, QStringLiteral("'%1' beside it is %2, not a file the database engine wrote (it would be opened "
                                    "as one)")
                         .arg(companion, found.what));
    }
  }
  // The engine reads the journal beside the file as it resolves it.
  const QString journal = (canonical.isEmpty() ? bases.first() : canonical) + QStringLiteral("-journal");
  if (lookAt(journal).kind == FileKind::Regular) checkSuperJournal(path, journal, folder);
}

namespace {

// The journals a super-journal lists; nullopt when it cannot be read whole.
std::optional<QStringList> listedJournals(const QString& superJournal) {
  QFile f(superJournal);
  if (f.size() > kLongestSuperJournal || !f.open(QIODevice::ReadOnly)) return std::nullopt;
  QStringList out;
  for (const QByteArray& entry : f.readAll().split('\0'))
    if (!entry.isEmpty()) out << QFile::decodeName(entry);
  return out;
}

}  // namespace

void removeLeftJournals(Database& db) {
  if (!db.isOpen() || db.isReadOnly() || db.inTransaction()) return;
  const QFileInfo file(db.path());
  const QString journal = file.absoluteFilePath() + QStringLiteral("-journal");
  static const QRegularExpression superJournal(QStringLiteral("^.+-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
  QStringList supers;
  const QDir folder = file.absoluteDir();
  for (const QString& name : folder.entryList({file.fileName() + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden))
    if (superJournal.match(name).hasMatch() && lookAt(folder.filePath(name)).kind == FileKind::Regular)
      supers << folder.filePath(name);
  const bool journalThere = lookAt(journal).kind == FileKind::Regular;
  if (!journalThere && supers.isEmpty()) return;
  // Under the write lock, taken without waiting: no other connection is
  // writing, so no journal beside the file is in use, and one the engine
  // found hot it has rolled back as the lock was taken. Another station at
  // work now leaves everything for a later opening.
  sqlite3_busy_timeout(db.handle(), 0);
  try {
    db.beginImmediate();
  } catch (const StoreError&) {
    sqlite3_busy_timeout(db.handle(), busyTimeout());
    return;
  }
  if (lookAt(journal).kind == FileKind::Regular) ::unlink(QFile::encodeName(journal).constData());
  for (const QString& super : supers) {
    const std::optional<QStringList> listed = listedJournals(super);
    const bool needed = !listed || std::any_of(listed->begin(), listed->end(), [](const QString& j) {
      return lookAt(j).kind != FileKind::Missing;
    });
    if (!needed) ::unlink(QFile::encodeName(super).constData());
  }
  try {
    db.rollback();
  } catch (const StoreError&) {
    // Nothing was written in the transaction: the connection ends it when it closes.
  }
  sqlite3_busy_timeout(db.handle(), busyTimeout());
}

QString ownershipText(const QString& path) {
  struct stat st = {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
  return QStringLiteral("owner %1, group %2, permissions %3")
      .arg(accountName(st.st_uid), groupName(st.st_gid),
           QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
}

}  // namespace store
