// The tables of the customer database and of the password database, with
// their columns in the order every copy of the files keeps.
#pragma once

#include "app/store/database.h"

#include <QString>
#include <optional>
#include <vector>

namespace store {

// Text and Memo compare without regard to case; Binary is text compared as
// stored (the password database's hashes).
enum class ColumnKind { Text, Memo, Integer, Double, Binary };

struct ColumnDef {
  const char* name;
  ColumnKind kind;
};

// The most characters a Text column takes: the earlier program's text
// fields held at most 255. A Memo column has no limit. The files declare no
// length (the engine would not keep to one); what brings values in from
// outside (the old-data import) refuses a longer one.
inline constexpr int kTextFieldLength = 255;

struct TableDef {
  const char* name;
  std::vector<ColumnDef> columns;
  // Column holding the item number, or -1 when the table has none.
  int keyColumn = -1;
};

// Every table of the customer database, in a fixed order.
const std::vector<TableDef>& customerTables();
const TableDef* findTable(const QString& name);  // case-insensitive; nullptr when unknown
// The column of a known table (case-insensitive); nullptr when unknown.
const ColumnDef* findColumn(const TableDef& table, const QString& name);
// The most characters the column takes: kTextFieldLength for Text, 0 (no
// limit) for every other kind.
int fieldLength(const ColumnDef& column);
// The four tables the program creates itself when they are missing.
bool isCreatedByProgram(const QString& table);
// The template holds every table but those four.
const std::vector<TableDef>& templateTables();
// The table of the marks a copy of the customer database carries
// (admin/sent_record.h), declared as the program makes it: one column,
// `Token BLOB`. A customer database may hold it; no customer row is in it.
inline constexpr const char* kCopyMarksTable = "_VelSent";

// The column counts of the table's older layouts, newest first: an item
// table's rows written before its newest column was added (Masters: its
// newest two) hold fewer values. What a damaged file's rows are told apart
// by, with the table's own column count.
std::vector<int> olderLayoutColumns(const TableDef& table);

// An index the program makes: its name, its table, and the positions of the
// columns it orders by in that table.
struct IndexDef {
  QString name;
  QString table;
  std::vector<int> columns;
};
// Every index the program makes on the customer tables.
std::vector<IndexDef> customerIndexes();

// Whether a row of a file's own list of tables ("table" or "index", the
// declaration's text) declares a table or index as the program does, word
// for word: compared as text, nothing of it run.
bool isOwnCustomerDeclaration(const QString& type, const QString& sql);

// CREATE TABLE statement for a known table (text compares without regard to case).
QString createTableSql(const TableDef& table, const QString& schema = QStringLiteral("main"));
void createTable(Database& db, const TableDef& table, const QString& schema = QStringLiteral("main"));
// Helpful indexes on the item number columns (nothing relies on them).
void createIndexes(Database& db, const QString& schema = QStringLiteral("main"));
// The index an instrument's pages are read through (number, then page),
// made when missing.
void ensureReadingIndexes(Database& db, const QString& schema = QStringLiteral("main"));

// Adds to a table of the schema ("main" or an attached alias) every column of
// its definition the file lacks, at the end and in the definition's order,
// Null in every row: a file written before a column was added takes it. A
// definition only ever grows at its end, so the file keeps the positions the
// disk merge copies rows by. Nothing is written when no column is missing
// (nor when the table itself is missing). Returns the columns added; throws
// StoreError when the file refuses one (read-only, locked).
int addMissingColumns(Database& db, const TableDef& table, const QString& schema = QStringLiteral("main"));
// The same for every table of the customer database found in the schema, in
// one transaction: the step every opening of a customer, archive or template
// file takes, as it makes the missing list tables and reading index.
int addMissingColumns(Database& db, const QString& schema = QStringLiteral("main"));

// The columns of a known table, quoted and joined, in their fixed order.
QString columnList(const TableDef& table);

// Moves the rows of a known table that match the condition from one schema of
// the connection to another ("main" or an attached alias): copied by the
// table's column names, then deleted. Both copies of the table first take
// the columns they lack (addMissingColumns). Throws StoreError when the destination
// (named in the message, e.g. "archive") did not take every row. Returns the
// rows moved. Run it inside a transaction.
int moveRows(Database& db, const QString& from, const QString& to, const char* table, const QString& where,
             const Params& params, const QString& destination);

// The layout version of the customer files (customer databases, archives,
// the template), as this version of the program declares it. It is raised
// by one with every change of customerTables() or of the indexes the
// program makes (the tests pin customerLayoutText() for each version), so
// that an older version names a file this one wrote as newer. Every file the
// program writes is marked with it (PRAGMA user_version: the template when
// made, the others by the upgrade step addMissingColumns() and by
// moveRows()); 0 is a file of an older version, marked at its first upgrade.
// (Up to this layout, the version was the count of the columns.)
inline constexpr int kCustomerLayoutVersion = 99;
int customerLayoutVersion();
// The tables and indexes of the customer files as the program makes them,
// one CREATE statement a line: what the layout version stands for.
QString customerLayoutText();
// The password database's layout version (the file made by
// createPasswordDatabase()).
inline constexpr int kPasswordLayoutVersion = 1;
// The layout version a file (schema "main" or an attached alias) is marked with.
int layoutVersion(Database& db, const QString& schema = QStringLiteral("main"));
// Marks the file with the version when it is marked with a lower one.
void markLayoutVersion(Database& db, int version, const QString& schema = QStringLiteral("main"));
// Throws StoreError (errUnrecognizedFormat: "'...' was written by a newer
// version of the program") for a file marked with a version above known,
// and ("'...' is not a file of the program") for one marked below 0.
void checkLayoutVersion(Database& db, int known);
// What differs between the tables and indexes a file declares and the
// program's own (declared_tables.h), said for a message; nullopt when the
// file declares every customer table it holds as some layout of the program
// did, and no index but the program's.
std::optional<QString> differingCustomerDeclaration(Database& db);

// A customer database is of a layout this version knows, holds every table
// of the template, declares each table of the customer database it holds as
// the program declares it (differingCustomerDeclaration()), and holds no
// trigger or view (the program makes none: one in a file came from outside),
// and holds every item number as text (undecodableItemNumber()).
// Throws StoreError (errUnrecognizedFormat, naming the file, and what
// differs) for one that does not: an empty file, another kind of database, a
// file carrying code or rules of its own. Nothing is written. A connection
// that passes is guarded from then on against writing into a file of a
// newer layout (Database::guardLayoutVersion()).
void checkCustomerDatabase(Database& db);
// The same for a file, opened read-only for the check; also refuses a file
// that is missing or is no database at all.
void checkCustomerFile(const QString& path);

// Makes a new customer template file (every table but the four).
void createTemplate(const QString& path);
// Makes the password database with an empty Passwords table, readable and
// writable by its owner only (mode 0600), marked with its layout version.
void createPasswordDatabase(const QString& path, const QString& password);
// A password database is of a layout this version knows and declares its
// tables as createPasswordDatabase() does; throws StoreError naming the file
// and what differs. Nothing is written.
void checkPasswordDatabase(Database& db);
// Database::open() with the password, then checkPasswordDatabase().
DatabasePtr openPasswordDatabase(const QString& path, const QString& password);

}  // namespace store
