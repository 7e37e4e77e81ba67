// Per-user settings: application "Lenk", group "ProgOps".
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vel::settings {

QString get(const QString& key, const QString& fallback = QString());
// Writing keeps the file its owner's alone (mode 0600, see keepPrivate).
// Only the key's own line changes: every other line of the file keeps its
// bytes (a hand-set value written otherwise than the program would write
// it reads the same next time).
void set(const QString& key, const QString& value);
void remove(const QString& key);

// The first key of the settings file whose value is not text (bytes that
// are not UTF-8, as another tool or code page can leave them): the key's
// name ("Section/Key" outside the program's own section); nullopt when every value is text or there is no file. The
// program refuses to start on such a file: reading it would change the value
// (a byte dropped, another replaced), and the next write would store that.
std::optional<QString> keyNotText();

// Why the settings file cannot be read as UTF-8 text, when it cannot: it
// is written in UTF-16 (it begins with a byte-order mark FF FE or FE FF, or
// holds the zero bytes of UTF-16 text without its mark: one in every pair
// of bytes, at one place of the pair, through its first pairs), so no key
// of it can be read (each reads as missing) and a write would append UTF-8
// lines to it; or it holds a zero (NUL) byte, which no text holds and which
// would cut its line short when read. The program refuses to start on such
// a file.
struct NotText {
  enum Kind { Utf16, ZeroByte } kind;
  qint64 offset = 0;  // ZeroByte: the first zero byte's offset from the file's start (the first byte is 0)
  qint64 line = 0;    // ZeroByte: its line, from 1
};
std::optional<NotText> fileNotText();

// The settings file (Lenk.conf).
QString filePath();
// The settings hold secrets (the administrator pair, the zip password, the
// password database's key): the file is readable and writable by its owner
// only. A missing file is made so, empty, when create is set (before the
// first write); an existing one loses any access of group and others.
void keepPrivate(bool create);

// The keys the program reads.
inline constexpr const char* kCurrCust = "CurrCust";
inline constexpr const char* kName = "Name";
inline constexpr const char* kServer = "Server";
inline constexpr const char* kServerPath = "ServerPath";
inline constexpr const char* kPasswordDbKey = "PasswordDbKey";
inline constexpr const char* kAdminUser = "AdminUser";
inline constexpr const char* kAdminPassword = "AdminPassword";
inline constexpr const char* kSameWordUser = "SameWordUser";
inline constexpr const char* kLevelUser = "LevelUser";
inline constexpr const char* kLevelUserPassword = "LevelUserPassword";
inline constexpr const char* kZipPassword = "ZipPassword";
inline constexpr const char* kDiskFolder = "DiskFolder";
inline constexpr const char* kOldDataFolder = "OldDataFolder";
inline constexpr const char* kPdfFolder = "PdfFolder";

QString currCust();
QString companyName();
// "Server" as a whole number: 0 when absent or not a number.
int server();
QString serverPath();

// Secrets the program needs; each can be changed in the settings.
QString passwordDbKey();
QString adminUser();
QString adminPassword();
QString sameWordUser();      // logs on with itself as the password
QString levelUser();
QString levelUserPassword();
QString zipPassword();

// A folder setting as the folder it names: a leading "~/" (or "~" alone)
// stands for the home folder, and a relative path is taken from the home
// folder, never from the folder the program was started in. An empty
// setting stays empty. ServerPath, DiskFolder, OldDataFolder and PdfFolder
// are read through it.
QString folderPath(const QString& setting);

// Folders standing for the removable disk and the old-data files. These and
// PdfFolder have a default, which a line left empty (or blank) means too.
QString diskFolder();
QString oldDataFolder();
// Folder for printouts when no printer is installed.
QString pdfFolder();

}  // namespace vel::settings
