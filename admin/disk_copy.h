// The copy of the customer database to and from the folder standing for the
// removable disk: plain, or zipped under the password of the settings. Both
// directions check what they wrote before they report it done: the copy to
// the disk reads it back (sizes, and the zip's entry read through); the copy
// from the disk lands in a temporary beside the customer database, must open
// as a customer database, and only then takes its place by a rename.
#pragma once

#include "admin/zip_archive.h"
#include "app/core/file_copy.h"

#include <QString>

#include <functional>

namespace vel::admin {

inline constexpr const char* kDiskZip = "Veltranor.zip";
// The temporary that a copy from the disk lands in before it replaces the
// customer database.
inline constexpr const char* kIncomingDb = "Veltranor.mdb.incoming";

// What the copies show while they run.
struct CopyProgress {
  // A new progress text ("!! Varifying Disk !!", ...).
  std::function<void(const QString& text)> stage;
  // Bytes done of the total during a zip or unzip; false stops it.
  ZipArchive::Progress bytes;
  // The plain copy's progress and its question before it replaces a file on
  // the disk; without it a file there is replaced with no question.
  FileCopyProgress* file = nullptr;
};

struct CopyOutcome {
  enum Kind {
    Done,
    CopyFailed,       // the copy (or the zip) could not be written or read back
    SizeDiffers,      // a plain copy's size differs from its source
    NoFiles,          // the disk holds neither file
    ExtractFailed,    // the zip could not be read (password, damage, no such entry)
    NotCustomerDb,    // what came from the disk is no customer database
  };
  Kind kind = Done;
  QString description;  // what went wrong, when known
  bool ok() const { return kind == Done; }
};

enum class DiskSource { None, Zip, Plain };

// The newer of the zip and the plain copy when the disk holds both (by their
// times of change; the zip at an equal time), else the one it holds, else
// none.
DiskSource sourceOnDisk(const QString& diskFolder);

// Copies dataFolder's customer database to the disk: Veltranor.mdb, or
// Veltranor.zip when zipped. The copy is written and read back under a work
// name of the program's own ("~Veltranor.mdb.part"), and only then renamed
// onto its final name; the other kind of copy, now older, leaves the disk
// after that. As From takes the newer kind, a copy cut off at any point
// leaves the disk giving either what it gave before or the new copy. Leftovers of the program's own work names are
// removed; nothing else on the disk is touched. The plain copy asks
// progress.file before it replaces a file on the disk and shows its progress
// there.
CopyOutcome copyToDisk(const QString& dataFolder, const QString& diskFolder, bool zipped, const QString& password,
                       const CopyProgress& progress);

// Brings the disk's database (from sourceOnDisk) into dataFolder in place of
// its customer database. A plain copy's journal, left by a writer that was
// cut off, comes along and is rolled back before the copy is checked.
// releaseDatabase is called just before the rename (the open connection must
// go first); the rename is then refused, with the customer database
// untouched, while another station has it open. On any failure before that
// releaseDatabase is not called and the customer database is untouched.
CopyOutcome copyFromDisk(const QString& dataFolder, const QString& diskFolder, DiskSource source,
                         const QString& password, const CopyProgress& progress,
                         const std::function<void()>& releaseDatabase);

// Called before each step of a copy to the disk (the writing of the work
// file, its sync, the rename, each removal of an older copy, each sync of the
// folder): a test stops the copy there as a power cut would. None by default.
void setPlacingStep(std::function<void()> step);

}  // namespace vel::admin
