// The copy of the customer database to and from the folder standing for the
// removable disk: plain, or zipped under the password of the settings. Both
// directions check what they wrote before they report it done: the copy to
// the disk is of one committed state of the database (the engine's online
// backup into a temporary, another station's save waiting for it), and is
// read back from the disk (sizes, the zip's entry read through, and the
// engine's full check of the database read back); the copy from the disk
// lands in a temporary beside the customer database, must open as a
// customer database and pass the full check, and only then takes its place
// by a rename. Every open, write, sync and rename of these files is checked
// (app/core/file_faults.h lets a test fail each): a failure ends the copy
// with what was there before kept.
#pragma once

#include "admin/zip_archive.h"
#include "app/core/file_copy.h"

#include <QString>

#include <functional>

namespace vel::admin {

inline constexpr const char* kDiskZip = "Veltranor.zip";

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
    NewerLayout,      // the customer database was written by a newer version: the refusal of its every write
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
// Veltranor.zip when zipped. One committed state of the database is taken
// first into a temporary folder; that is what is written, synced, read back
// and checked on the disk under a work name of the program's own
// ("~Veltranor.mdb.part"), and only then renamed onto its final name and the
// folder synced; the other kind of copy, now older, leaves the disk after
// that. As From takes the newer kind, a copy cut off at any point leaves the
// disk giving either what it gave before or the new copy; a copy that fails
// (CopyFailed) leaves what the disk gave before, unless the disk failed to
// confirm the final rename, which the description says. Leftovers of the
// program's own work names are removed; nothing else on the disk is touched. The plain copy asks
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
// releaseDatabase is not called and the customer database is untouched. A
// failed sync of the new file or a failed rename keeps the customer database;
// a customer database marked by a newer version of the program is never
// replaced (NewerLayout, looked at before the copy and again with the file
// held whole);
// once renamed, the data folder is synced, and a failure of that is told.
CopyOutcome copyFromDisk(const QString& dataFolder, const QString& diskFolder, DiskSource source,
                         const QString& password, const CopyProgress& progress,
                         const std::function<void()>& releaseDatabase);

// Called before each step of a copy to the disk (the writing of the work
// file, its sync, the rename, each removal of an older copy, each sync of the
// folder): a test stops the copy there as a power cut would. None by default.
void setPlacingStep(std::function<void()> step);

}  // namespace vel::admin
