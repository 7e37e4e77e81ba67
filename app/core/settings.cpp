#include "app/core/settings.h"

#include "app/store/utf8_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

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

namespace {

constexpr const char* kSection = "ProgOps";

// One entry of the settings file as written: a section heading, a key's
// line (with the lines a trailing backslash carries it on to), or any other
// line (blank, comment); bytes holds its lines with their line ends.
struct SettingsLine {
  enum Kind { Heading, Entry, Other } kind = Other;
  QByteArray name;  // the section's or the key's, as written
  QByteArray value; // an entry's bytes after its '='
  QByteArray bytes;
};

QByteArray withoutLineEnd(QByteArray line) {
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  return line;
}

QList<SettingsLine> settingsLines(const QByteArray& file) {
  QList<SettingsLine> out;
  qsizetype at = 0;
  while (at < file.size()) {
    qsizetype end = file.indexOf('\n', at);
    end = end < 0 ? file.size() : end + 1;
    SettingsLine line;
    line.bytes = file.mid(at, end - at);
    at = end;
    const QByteArray text = withoutLineEnd(line.bytes).trimmed();
    if (text.startsWith('[') && text.endsWith(']')) {
      line.kind = SettingsLine::Heading;
      line.name = text.mid(1, text.size() - 2).trimmed();
    } else if (!text.isEmpty() && !text.startsWith(';') && !text.startsWith('#') && text.contains('=')) {
      // A value ending in a backslash goes on on the next line.
      while (withoutLineEnd(line.bytes).endsWith('\\') && at < file.size()) {
        qsizetype next = file.indexOf('\n', at);
        next = next < 0 ? file.size() : next + 1;
        line.bytes += file.mid(at, next - at);
        at = next;
      }
      const qsizetype eq = line.bytes.indexOf('=');
      line.kind = SettingsLine::Entry;
      line.name = line.bytes.left(eq).trimmed();
      line.value = withoutLineEnd(line.bytes.mid(eq + 1));
    }
    out << line;
  }
  return out;
}

QByteArray readSettingsFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The key's lines of the program's section in written (none when the key is
// not there).
QByteArray keyLines(const QByteArray& written, const QByteArray& name) {
  QByteArray out;
  QByteArray section;
  for (const SettingsLine& line : settingsLines(written)) {
    if (line.kind == SettingsLine::Heading) section = line.name;
    else if (line.kind == SettingsLine::Entry && section == kSection && line.name == name) out += line.bytes;
  }
  if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
  return out;
}

// before with the key's lines in the program's section replaced by
// replacement (which may be empty: the key goes); every other byte stays.
QByteArray withKeyLines(const QByteArray& before, const QByteArray& name, const QByteArray& replacement) {
  const QList<SettingsLine> lines = settingsLines(before);
  QByteArray out;
  QByteArray section;
  bool placed = replacement.isEmpty();
  qsizetype lastInSection = -1;  // where in out the program's section's last entry ends
  for (const SettingsLine& line : lines) {
    if (line.kind == SettingsLine::Heading) section = line.name;
    const bool ours = section == kSection;
    if (line.kind == SettingsLine::Entry && ours && line.name == name) {
      if (!placed) {
        out += replacement;
        placed = true;
        lastInSection = out.size();
      }
      continue;
    }
    out += line.bytes;
    if (ours && line.kind != SettingsLine::Other) {
      if (!out.endsWith('\n')) out += '\n';
      lastInSection = out.size();
    }
  }
  if (placed) return out;
  if (lastInSection >= 0) return out.insert(lastInSection, replacement);
  if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
  return out + '[' + QByteArray(kSection) + "]\n" + replacement;
}

// Writes the key through the settings themselves (which write their own
// way of quoting and escaping), then puts every other line of the file back
// as it was.
void writeKey(const QString& k, const QString* value) {
  keepPrivate(true);
  const QString path = filePath();
  const QByteArray before = readSettingsFile(path);
  {
    QSettings s = store();
    if (value) s.setValue(key(k), *value);
    else s.remove(key(k));
    s.sync();
  }
  const QByteArray written = readSettingsFile(path);
  const QByteArray name = k.toUtf8();
  const QByteArray kept = before.trimmed().isEmpty() ? written : withKeyLines(before, name, keyLines(written, name));
  if (kept != written) {
    // Should this write fail, the file is the one the settings wrote: every
    // value in it reads as it did, only written their way.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
      f.write(kept);
      f.commit();
    }
  }
  keepPrivate(false);
}

}  // namespace

void set(const QString& k, const QString& value) { writeKey(k, &value); }

void remove(const QString& k) { writeKey(k, nullptr); }

namespace {

bool isText(const QByteArray& bytes) { return store::isUtf8Text(std::string_view(bytes.constData(), size_t(bytes.size()))); }

}  // namespace

std::optional<QString> keyNotText() {
  QByteArray section;
  for (const SettingsLine& line : settingsLines(readSettingsFile(filePath()))) {
    if (line.kind == SettingsLine::Heading) section = line.name;
    if (line.kind == SettingsLine::Entry && !(isText(line.value) && isText(line.name)))
      return QString::fromUtf8(section.isEmpty() || section == kSection ? line.name : section + '/' + line.name);
  }
  return std::nullopt;
}

namespace {

// UTF-16 text without its mark, as far as its first pairs of bytes show:
// every pair (of the first 64) holds a zero byte at one place, the same in
// each pair, and a byte other than zero at the other (the text a settings
// file holds lies within the first 256 characters).
bool looksLikeUtf16(const QByteArray& bytes) {
  const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 64);
  if (pairs == 0) return false;
  for (int zeroAt : {0, 1}) {
    bool all = true;
    for (qsizetype i = 0; i < pairs && all; ++i)
      all = bytes.at(2 * i + zeroAt) == '\0' && bytes.at(2 * i + 1 - zeroAt) != '\0';
    if (all) return true;
  }
  return false;
}

}  // namespace

std::optional<NotText> fileNotText() {
  const QByteArray bytes = readSettingsFile(filePath());
  if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff") || looksLikeUtf16(bytes))
    return NotText{NotText::Utf16};
  const qsizetype zero = bytes.indexOf('\0');
  if (zero < 0) return std::nullopt;
  return NotText{NotText::ZeroByte, zero, bytes.left(zero).count('\n') + 1};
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
