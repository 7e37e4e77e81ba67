// Where the data files live, and the opening of the customer database.
#pragma once

#include "app/store/database.h"

#include <QtGlobal>

#include <functional>
#include <optional>

class QFileDevice;

namespace vel {

inline constexpr const char* kCustomerDb = "Veltranor.mdb";
inline constexpr const char* kPasswordDb = "Veltranor.dat";
inline constexpr const char* kTemplateDb = "Vel.dat";
inline constexpr const char* kArchiveDb = "VelArc.mdb";
inline constexpr const char* kCompactDb = "Lenk.mdb";
inline constexpr const char* kProcFile = "Proc.dat";
inline constexpr const char* kDiskZip = "Veltranor.zip";
// The temporary that a copy from the disk lands in, in the data folder,
// before it replaces the customer database.
inline constexpr const char* kIncomingDb = "Veltranor.mdb.incoming";

// $VELTRANOR_HOME when set, else the user's data folder.
QString ProgramFolder();
// folder + "/" + file name.
QString pathIn(const QString& folder, const QString& fileName);

// True when a customer name can stand as one folder name: not empty, no
// path separator, not "." or "..".
bool isValidCustomerName(const QString& name);

// The data folder rule, from its inputs: the server path when server is not 0,
// else the program folder, or its sub-folder named after the trimmed customer.
// An unusable customer name gives an empty text (no folder).
QString DataFolderFor(int server, const QString& serverPath, const QString& programFolder,
                      const QString& customer);
// The same from the settings (Server, ServerPath) and the customer given:
// the current data folder is DataFolder(vel::state().customer).
QString DataFolder(const QString& customer);

// The archive database in a data folder ("" when the folder is empty).
QString archivePathIn(const QString& dataFolder);
// The copies on the removable disk (the DiskFolder setting): the plain
// customer database and the zipped one.
QString diskDatabasePath();
QString diskZipPath();
// The procedure list in the program folder.
QString procFilePath();
// Makes `target` (which must not exist) a copy of the template. The template
// must be a customer database; the copy is built under a temporary name, made
// writable by its owner whatever the template's mode, checked and only then
// given its name; a template written before a column was added gives a copy
// that has it (store::addMissingColumns). Throws store::StoreError and leaves
// nothing behind on failure (kErrDiskFull, naming the file, when the disk has
// no room for the copy).
void copyTemplate(const QString& templatePath, const QString& target);
// The same for a file that stations of a shared folder may make at once (the
// archive): the copy is built under a name of this process's own, given the
// group and permissions of `besideDatabase` (when not empty, as
// store::fitBesideDatabase()) and put in place by a rename that never
// replaces a file. Returns false, leaving nothing of its own behind, when
// `target` is there already or another station put it there meanwhile.
bool copyTemplateIfMissing(const QString& templatePath, const QString& target, const QString& besideDatabase);

// Lays down, when missing, what the program folder must hold: the password
// database with an empty Passwords table, the template and the program
// folder's own customer database (a copy of the template).
void EnsureDeliveredFiles();

// The one step by which the program's file copies write their bytes to an
// open file descriptor: ::write, unless a test has put another in its place
// (a disk that fills up). It returns what ::write returns, errno set on a
// failure. An empty step puts ::write back.
using WriteStep = std::function<qint64(int fd, const char* data, qint64 size)>;
void setWriteStep(WriteStep step);
// Writes every byte to the open file through its descriptor, past any buffer
// of the device, through the write step. False on a failure, with errno's
// value in *error.
bool writeAll(QFileDevice& file, const char* data, qint64 size, int* error);

// The step every opening of a customer database takes before the file is
// used: the columns its tables lack are added (store::addMissingColumns), so
// a file written before a field was added saves, archives and merges. A file
// that can only be read is left as it is (nothing is saved through it, and
// ReadOnlyDataWarning says so). What a write cut off left beside the file
// and no transaction needs (store::removeLeftJournals) goes as well. Throws
// store::StoreError when a writable file refuses a column.
void upgradeCustomerDatabase(store::Database& db);

// Removes the temporary of a copy from the disk (kIncomingDb) that a copy
// cut off before its rename left in the data folder: only that name, and
// only a plain file (never a link or a folder). Best effort: a file that
// cannot be removed stays, as it did before.
void clearIncomingLeftover(const QString& dataFolder);

// Closes the state's database (vel::state().dbData) and opens the customer
// database of the data folder of the state's customer into it, adds what its
// tables lack (upgradeCustomerDatabase), then EnsureListTables. The database is left unset when the file is missing,
// cannot be opened or is not a customer database (nothing is written into it
// then); the error is returned for the caller to show.
std::optional<store::StoreError> OpenCustomerDatabase();
// The error of a step that needs the open customer database when none is
// open: when the customer database of the state's customer is marked by a
// newer version of the program (its opening was refused for that), that
// refusal as a write's ("'<file>' was written by a newer version of the
// program ... Nothing was written: ..."), which names the file and the
// version; else error 91.
store::StoreError noCustomerDatabase();
// The warning to give at log-on when the customer setting (CurrCust) names no
// folder the data can be in: a name that is no single folder name
// ("../escape"). The program folder's own database is then used in its
// place, which the warning says. nullopt when the name is usable, empty, or
// not used (the data comes from the server path).
std::optional<QString> UnusableCustomerWarning(const QString& customer);
// The warning to give when the open customer database can be read but not
// written (a read-only file, folder or share); nullopt when it can be
// written or none is open.
std::optional<QString> ReadOnlyDataWarning();
// Creates Calibration and InstrumentMake in the state's database when
// missing.
void EnsureListTables();

}  // namespace vel
