// The customer database of a given folder: the check that a file is one, and
// its opening into dbData.
#pragma once

#include <QString>

namespace vel::admin {

// The first few lines of an engine's check report, which for a badly damaged
// file lists hundreds of pages, and how many more there were.
QString fewLines(const QString& report);

// Empty when the engine's full check (pages, records and every index
// against its table) finds nothing wrong in the file; else what is wrong,
// naming the file, in a few lines.
QString integrityProblems(const QString& path);

// True when the file opens as a customer database (every table of the
// template) and the engine's full check finds nothing wrong in it. why
// receives the reason when it is not.
bool isCustomerDatabase(const QString& path, QString* why = nullptr);

// Closes the program state's dbData.
void closeCustomerDatabase();
// Opens folder's Veltranor.mdb into dbData, adds the columns its tables lack
// (upgradeCustomerDatabase) and creates the small list tables when missing. Throws store::StoreError (also for a file that is no customer
// database, which is left unwritten); dbData is then unset.
void openCustomerDatabaseIn(const QString& folder);

}  // namespace vel::admin
