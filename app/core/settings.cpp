#include "app/core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vel::settings {

namespace {

QSettings store() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lenk"), QStringLiteral("Lenk"));
}

QString key(const QString& k) { return QStringLiteral("ProgOps/") + k; }

// Defaults of the secrets, kept in one place.
struct Defaults {
  const char* passwordDbKey = "Tolvek";
  const char* adminUser = "quab";
  const char* adminPassword = "zend";
  const char* sameWordUser = "KEVL";
  const char* levelUser = "pelm";
  const char* levelUserPassword = "wusk";
  const char* zipPassword = "pindrove";
};
const Defaults kDefaults;

QString homeFolder() { return QDir::homePath(); }

}  // namespace

QString filePath() { return store().fileName(); }

void keepPrivate(bool create) {
  const QString path = filePath();
  const QByteArray name = QFile::encodeName(path);
  if (!QFileInfo::exists(path)) {
    if (!create) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Made empty and private before the settings write their first byte: a
    // rewrite goes through a new file that takes this one's mode.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
    return;
  }
  struct stat st {};
  if (::stat(name.constData(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)))
    // A file the user cannot change the mode of is left as it is: the
    // settings are still read and written, only their mode is not ours.
    ::chmod(name.constData(), S_IRUSR | S_IWUSR);
}

QString get(const QString& k, const QString& fallback) {
  return store().value(key(k), fallback).toString();
}

void set(const QString& k, const QString& value) {
  keepPrivate(true);
  QSettings s = store();
  s.setValue(key(k), value);
  s.sync();
  keepPrivate(false);
}

void remove(const QString& k) {
  keepPrivate(true);
  QSettings s = store();
  s.remove(key(k));
  s.sync();
  keepPrivate(false);
}

QString currCust() { return get(QString::fromLatin1(kCurrCust)); }
QString companyName() { return get(QString::fromLatin1(kName)); }

int server() {
  bool ok = false;
  const int v = get(QString::fromLatin1(kServer)).trimmed().toInt(&ok);
  return ok ? v : 0;
}

QString serverPath() { return folderPath(get(QString::fromLatin1(kServerPath))); }

QString passwordDbKey() { return get(QString::fromLatin1(kPasswordDbKey), QString::fromLatin1(kDefaults.passwordDbKey)); }
QString adminUser() { return get(QString::fromLatin1(kAdminUser), QString::fromLatin1(kDefaults.adminUser)); }
QString adminPassword() { return get(QString::fromLatin1(kAdminPassword), QString::fromLatin1(kDefaults.adminPassword)); }
QString sameWordUser() { return get(QString::fromLatin1(kSameWordUser), QString::fromLatin1(kDefaults.sameWordUser)); }
QString levelUser() { return get(QString::fromLatin1(kLevelUser), QString::fromLatin1(kDefaults.levelUser)); }
QString levelUserPassword() {
  return get(QString::fromLatin1(kLevelUserPassword), QString::fromLatin1(kDefaults.levelUserPassword));
}
QString zipPassword() { return get(QString::fromLatin1(kZipPassword), QString::fromLatin1(kDefaults.zipPassword)); }

QString folderPath(const QString& setting) {
  if (setting.isEmpty()) return setting;
  const QDir home(homeFolder());
  if (setting == QLatin1String("~")) return home.path();
  if (setting.startsWith(QLatin1String("~/"))) return QDir::cleanPath(home.filePath(setting.mid(2)));
  return QDir::isRelativePath(setting) ? QDir::cleanPath(home.filePath(setting)) : setting;
}

namespace {

// A folder setting with a default: a line left empty (or blank) names no
// folder, so it means the default, as no line does.
QString folderOr(const char* k, const QString& fallback) {
  const QString value = get(QString::fromLatin1(k));
  return folderPath(value.trimmed().isEmpty() ? fallback : value);
}

}  // namespace

QString diskFolder() { return folderOr(kDiskFolder, homeFolder() + QStringLiteral("/VeltranorDisk")); }

QString oldDataFolder() { return folderOr(kOldDataFolder, homeFolder()); }

QString pdfFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = homeFolder();
  return folderOr(kPdfFolder, docs + QStringLiteral("/Veltranor Printouts"));
}

}  // namespace vel::settings
