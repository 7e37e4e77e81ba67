#include "app/core/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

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

QString get(const QString& k, const QString& fallback) {
  return store().value(key(k), fallback).toString();
}

void set(const QString& k, const QString& value) {
  QSettings s = store();
  s.setValue(key(k), value);
  s.sync();
}

void remove(const QString& k) {
  QSettings s = store();
  s.remove(key(k));
  s.sync();
}

QString currCust() { return get(QString::fromLatin1(kCurrCust)); }
QString companyName() { return get(QString::fromLatin1(kName)); }

int server() {
  bool ok = false;
  const int v = get(QString::fromLatin1(kServer)).trimmed().toInt(&ok);
  return ok ? v : 0;
}

QString serverPath() { return get(QString::fromLatin1(kServerPath)); }

QString passwordDbKey() { return get(QString::fromLatin1(kPasswordDbKey), QString::fromLatin1(kDefaults.passwordDbKey)); }
QString adminUser() { return get(QString::fromLatin1(kAdminUser), QString::fromLatin1(kDefaults.adminUser)); }
QString adminPassword() { return get(QString::fromLatin1(kAdminPassword), QString::fromLatin1(kDefaults.adminPassword)); }
QString sameWordUser() { return get(QString::fromLatin1(kSameWordUser), QString::fromLatin1(kDefaults.sameWordUser)); }
QString levelUser() { return get(QString::fromLatin1(kLevelUser), QString::fromLatin1(kDefaults.levelUser)); }
QString levelUserPassword() {
  return get(QString::fromLatin1(kLevelUserPassword), QString::fromLatin1(kDefaults.levelUserPassword));
}
QString zipPassword() { return get(QString::fromLatin1(kZipPassword), QString::fromLatin1(kDefaults.zipPassword)); }

QString diskFolder() {
  return get(QString::fromLatin1(kDiskFolder), homeFolder() + QStringLiteral("/VeltranorDisk"));
}

QString oldDataFolder() { return get(QString::fromLatin1(kOldDataFolder), homeFolder()); }

QString pdfFolder() {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = homeFolder();
  return get(QString::fromLatin1(kPdfFolder), docs + QStringLiteral("/Veltranor Printouts"));
}

}  // namespace vel::settings
