// The administration window's work on files: the customers (sub-folders of
// the program folder), compaction and repair of a customer database, and the
// start of the external converter.
#pragma once

#include "app/store/rebuild.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vel::admin {

inline constexpr const char* kConverter = "KRDT.exe";
// Where repair keeps a damaged database it had to rebuild.
inline constexpr const char* kDamagedDb = "Veltranor.mdb.damaged";

// The customer list: one entry of a single space (the program folder's own
// database) and then every visible sub-folder of the program folder, sorted
// without regard to case.
QStringList customerEntries(const QString& programFolder);

// True when the trimmed name can be a customer: one folder name, not hidden.
bool isAcceptableCustomerName(const QString& name);

// Makes the customer's folder and copies the template into it as its
// customer database. Throws AdminError: a refused name, an existing folder,
// a missing template (the folder made stays, as the copy can be tried again).
void addCustomer(const QString& programFolder, const QString& name);

// Deletes the files of the customer's folder and then the folder. A blank
// name deletes nothing; a name that is no single folder name is refused.
// Only what lies inside the program folder goes: a customer folder that is a
// link is removed alone, and the folder it points to keeps every file; its
// target (as the link names it) is returned then, an empty text otherwise.
// Throws AdminError at the first file or folder that cannot be removed.
QString deleteCustomer(const QString& programFolder, const QString& name);

// Compacts folder's customer database into Lenk.mdb and, when that is
// complete and opens as a customer database, renames it over the customer
// database. The database must not be open. Throws AdminError or
// store::StoreError; the customer database is then unchanged.
void compactCustomerDatabase(const QString& folder);

// Checks folder's customer database and rebuilds it into a temporary from
// what can be read (store::repairCustomerFile(): every readable row, the
// program's own tables and indexes), which is checked as a customer database
// and then takes its place; a damaged original is kept
// beside it as Veltranor.mdb.damaged, or when that name is taken (by what an
// earlier repair kept, never replaced) as Veltranor.mdb.damaged-2, -3, ...;
// *kept receives the name, *tables what was kept and lost of each table,
// *unplaced the rows read that fit no table. A file the engine will not open
// is rebuilt from its bytes; only one whose first page (the list of its
// tables) cannot be read is refused. The
// database must not be open. Returns true when the check found it sound.
// Throws AdminError or store::StoreError; the customer database is then
// unchanged, and nothing the repair made is left beside it.
bool repairCustomerDatabase(const QString& folder, QString* report = nullptr, QString* kept = nullptr,
                            std::vector<store::RebuiltTable>* tables = nullptr, qint64* unplaced = nullptr);
// The box after a rebuild: what was kept and lost of each table, and where
// the damaged file is kept.
QString repairedText(const std::vector<store::RebuiltTable>& tables, const QString& kept, qint64 unplaced = 0);

// Starts the program folder's KRDT.exe without waiting for it. Throws
// AdminError when it is missing or cannot be started.
void startConverter(const QString& programFolder);

}  // namespace vel::admin
