// The tables of the customer database and of the password database, with
// their columns in the order every copy of the files keeps.
#pragma once

#include "app/store/database.h"

#include <QString>
#include <vector>

namespace store {

enum class ColumnKind { Text, Memo, Integer, Double };

struct ColumnDef {
  const char* name;
  ColumnKind kind;
};

struct TableDef {
  const char* name;
  std::vector<ColumnDef> columns;
  // Column holding the item number, or -1 when the table has none.
  int keyColumn = -1;
};

// Every table of the customer database, in a fixed order.
const std::vector<TableDef>& customerTables();
const TableDef* findTable(const QString& name);  // case-insensitive; nullptr when unknown
// The four tables the program creates itself when they are missing.
bool isCreatedByProgram(const QString& table);
// The template holds every table but those four.
const std::vector<TableDef>& templateTables();

// CREATE TABLE statement for a known table (text compares without regard to case).
QString createTableSql(const TableDef& table, const QString& schema = QStringLiteral("main"));
void createTable(Database& db, const TableDef& table, const QString& schema = QStringLiteral("main"));
// Helpful indexes on the item number columns (nothing relies on them).
void createIndexes(Database& db, const QString& schema = QStringLiteral("main"));
// The index an instrument's pages are read through (number, then page),
// made when missing.
void ensureReadingIndexes(Database& db, const QString& schema = QStringLiteral("main"));

// A customer database holds every table of the template. Throws StoreError
// (errUnrecognizedFormat, naming the file) for one that does not: an empty
// file, another kind of database. Nothing is written.
void checkCustomerDatabase(Database& db);
// The same for a file, opened read-only for the check; also refuses a file
// that is missing or is no database at all.
void checkCustomerFile(const QString& path);

// Makes a new customer template file (every table but the four).
void createTemplate(const QString& path);
// Makes the password database with an empty Passwords table.
void createPasswordDatabase(const QString& path, const QString& password);

}  // namespace store
