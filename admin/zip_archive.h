// The zipped copy of a customer database: a zip archive holding the one file
// under a password. Written with the traditional PKWARE encryption, which
// every unzip tool opens; read with that or AES. Only the named entry is ever
// read, and it is written to a name the caller gives, never to a name or
// path taken from the archive.
#pragma once

#include <QString>

#include <functional>

namespace vel::admin {

class ZipArchive {
 public:
  // Told the bytes done and the total as the work goes on; returns false
  // to stop it.
  using Progress = std::function<bool(qint64 done, qint64 total)>;

  static constexpr int kDefaultLevel = 6;

  // Writes archivePath holding the file sourcePath as its one entry
  // entryName, deflated at level (1 to 9) and encrypted under password. The
  // zip library builds the archive in a temporary beside archivePath, named
  // after it with six more letters or digits, and renames it over
  // archivePath only when complete; a writing killed before then leaves that
  // temporary behind. Throws AdminError; a write that found the disk full
  // throws kErrDiskFull.
  static void writeSingle(const QString& archivePath, const QString& sourcePath, const QString& entryName,
                          const QString& password, const Progress& progress = {}, int level = kDefaultLevel);

  // Reads the entry through to its end, which checks the password and the
  // data's checksum; returns its size. Throws AdminError.
  static qint64 testEntry(const QString& archivePath, const QString& entryName, const QString& password,
                          const Progress& progress = {});

  // Writes the entry's data to destPath (replaced only when the whole entry
  // has been read and checked). Throws AdminError; destPath is then as it was.
  // A destPath that could not be written for a full disk throws kErrDiskFull,
  // for another reason errDeviceIO.
  static void extractEntry(const QString& archivePath, const QString& entryName, const QString& password,
                           const QString& destPath, const Progress& progress = {});
};

}  // namespace vel::admin
