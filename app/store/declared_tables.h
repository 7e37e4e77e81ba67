// A file's own declarations of its tables and indexes compared with the
// program's. The engine acts on what a file declares (a conflict rule that
// deletes a row, a column type that turns "007" into 7, a check, a
// generated column, an index on an expression run at every write): a file
// whose tables the program uses is worked on only when they are declared as
// the program declares them.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace store {

class Database;

// A table as the program declares it: its name and each column's text
// ("\"Unit\" TEXT COLLATE NOCASE"). A file may hold the first
// fewestColumns columns or more of them, in this order (the upgrade adds the
// others at the end), and nothing else.
struct DeclaredTable {
  QString name;
  QStringList columns;
  int fewestColumns = 1;
};

// An index as the program makes it, as the engine keeps its text
// ("CREATE INDEX \"ixMasters\" ON \"Masters\" (\"InstrumentNumber\")").
struct DeclaredIndex {
  QString name;
  QString sql;
};

// What differs between the file's declarations and the program's, said for a
// message ("the table 'Masters' declares ..."); nullopt when none does. Every
// table of the file named as one of tables must be declared so; the file
// holds no virtual table and no index but one of indexes, declared so.
// Other tables are left alone. Nothing is written.
std::optional<QString> differingDeclaration(Database& db, const std::vector<DeclaredTable>& tables,
                                            const std::vector<DeclaredIndex>& indexes);

// Whether the text of a declaration from a file's own list ("table" or
// "index") declares one of tables or indexes as the program does, word for
// word, with no character outside ASCII but in a quoted name: compared as
// text, never made by the engine (the text may be anything a file holds).
bool isDeclaredAs(const QString& type, const QString& sql, const std::vector<DeclaredTable>& tables,
                  const std::vector<DeclaredIndex>& indexes);

}  // namespace store
