#include "app/store/schema.h"

#include "app/store/declared_tables.h"
#include "app/store/stored_numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace store {

namespace {
using K = ColumnKind;

// The third value of an entry is the key column's position, which ownIndexes() turns into an "ix"
// index: Instruments' 1 picks InstrumentNum, giving ixInstruments on InstrumentNum.
// olderLayoutColumns() counts from the end of each column list, so a new column must be appended
// last, and it must be added there too.
std::vector<TableDef> makeTables() {
  return {
      {"Masters",
       {{"InstrumentNumber", K::Text}, {"CalibrationItem", K::Text}, {"ReferenceSTD", K::Text},
        {"Procedure", K::Text}, {"MeasurementUnit", K::Text}, {"MeasurementWidthMin", K::Text},
        {"MeasurementWidthMax", K::Text}, {"CalibrationFrequency", K::Text}, {"LastTest", K::Text},
        {"Status", K::Text}, {"MasterMemo", K::Memo}},
       0},
      {"FixedGauges",
       {{"FixedGaugeNum", K::Text}, {"Department", K::Text}, {"User", K::Text}, {"CalibrationItem", K::Text},
        {"Procedure", K::Text}, {"ReferenceSTD", K::Text}, {"MeasurementUnit", K::Text},
        {"CalibrationFrequency", K::Integer}, {"NominalMeasurement", K::Text}, {"GoDimensionsMax", K::Text},
        {"GoDimensionsMin", K::Text}, {"NoGoDimensionsMax", K::Text}, {"NoGoDimensionsMin", K::Text},
        {"GaugeMemo", K::Memo}, {"GaugeDate", K::Text}, {"Status", K::Text}},
       0},
      {"GaugeSave",
       {{"FixedGaugeNum", K::Text}, {"GridNum", K::Integer}, {"Date", K::Text}, {"LeadGo", K::Text},
        {"LeadNoGo", K::Text}, {"CentreGo", K::Text}, {"CentreNoGo", K::Text}, {"TrailGo", K::Text},
        {"TrailNoGo", K::Text}},
       0},
      {"Instruments",
       {{"InstrumentType", K::Text}, {"InstrumentNum", K::Text}, {"DataFormat", K::Text},
        {"InstrumentMake", K::Text}, {"Procedure", K::Text}, {"Department", K::Text}, {"User", K::Text},
        {"Standards", K::Text}, {"CalibrationFrequency", K::Text}, {"InstrumentMemo", K::Memo},
        {"InstDate", K::Text}, {"Status", K::Text}},
       1},
      {"InstrumentSave",
       {{"InstrumentNum", K::Text}, {"Page", K::Integer}, {"PageName", K::Text}, {"GridNum", K::Integer},
        {"Date", K::Text}, {"One", K::Double}, {"Two", K::Double}, {"Three", K::Double}, {"Four", K::Double},
        {"Five", K::Double}, {"Mean", K::Double}, {"Range", K::Double}},
       0},
      {"DataFormats",
       {{"FormatDescription", K::Text}, {"AccuracyClass", K::Text}, {"GraphRangeMean", K::Text},
        {"GraphRangeRange", K::Text}}},
      {"InstrumentTypes",
       {{"InstrumentName", K::Text}, {"Dimensions", K::Text}, {"UnitType", K::Text},
        {"MeasurementWidthMin", K::Text}, {"MeasurementWidthMax", K::Text}, {"1stNomSTD", K::Text},
        {"2ndNomSTD", K::Text}, {"3rdNomSTD", K::Text}, {"4thNomSTD", K::Text}, {"5thNomSTD", K::Text}}},
      {"MeasurementUnits", {{"Unit", K::Text}}},
      {"Standards", {{"Standards", K::Text}}},
      {"Status", {{"Status", K::Text}}},
      {"Deps", {{"Departments", K::Text}}},
      {"Users", {{"Users", K::Text}}},
      {"InstrumentMake", {{"Make", K::Text}}},
      {"Calibration", {{"CalItem", K::Text}}},
      {"RRList",
       {{"Instrument", K::Text}, {"Trials", K::Integer}, {"Operators", K::Integer}, {"Sig", K::Text},
        {"RRDate", K::Text}}},
      {"RRDetails",
       {{"Instrument", K::Text}, {"Operator", K::Integer}, {"OName", K::Text}, {"Trial", K::Integer},
        {"Value1", K::Text}, {"Value2", K::Text}, {"Value3", K::Text}, {"Value4", K::Text}, {"Value5", K::Text},
        {"Value6", K::Text}, {"Value7", K::Text}, {"Value8", K::Text}, {"Value9", K::Text},
        {"Value10", K::Text}}},
  };
}

// Text and Memo both compare without regard to letter case, in their columns and in any index on
// them. Binary is plain TEXT, which compares byte by byte. The return after the switch covers a
// value outside the enum.
const char* kindSql(ColumnKind k) {
  switch (k) {
    case K::Text:
    case K::Memo: return "TEXT COLLATE NOCASE";
    case K::Binary: return "TEXT";
    case K::Integer: return "INTEGER";
    case K::Double: return "REAL";
  }
  return "TEXT";
}
}  // namespace

// Built on first use and kept for the life of the program, so the pointers findTable() and
// findColumn() return stay valid.
const std::vector<TableDef>& customerTables() {
  static const std::vector<TableDef> tables = makeTables();
  return tables;
}

// Matched case-insensitively: "rrlist" counts as the program's own too.
bool isCreatedByProgram(const QString& table) {
  static const QStringList own = {"Calibration", "InstrumentMake", "RRList", "RRDetails"};
  return own.contains(table, Qt::CaseInsensitive);
}

// The customer tables without the four the program makes itself, in the same order.
// checkCustomerDatabase() requires only these, so a file that lacks Calibration or RRList still
// passes.
const std::vector<TableDef>& templateTables() {
  static const std::vector<TableDef> tables = [] {
    std::vector<TableDef> out;
    for (const TableDef& t : customerTables())
      if (!isCreatedByProgram(QString::fromLatin1(t.name))) out.push_back(t);
    return out;
  }();
  return tables;
}

// A linear search that ignores case. It returns nullptr for a name the program does not define,
// and moveRows() turns that into errNoSuchTable.
const TableDef* findTable(const QString& name) {
  for (const TableDef& t : customerTables())
    if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

const ColumnDef* findColumn(const TableDef& table, const QString& name) {
  for (const ColumnDef& c : table.columns)
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

// Only Text columns get kTextFieldLength; Memo, Binary and the number kinds give 0.
int fieldLength(const ColumnDef& column) { return column.kind == ColumnKind::Text ? kTextFieldLength : 0; }

// Column types come from kindSql(). For Status in schema s this gives: CREATE TABLE "s"."Status"
// ("Status" TEXT COLLATE NOCASE).
QString createTableSql(const TableDef& table, const QString& schema) {
  QStringList cols;
  for (const ColumnDef& c : table.columns)
    cols << quoteName(QString::fromLatin1(c.name)) + QLatin1Char(' ') + QLatin1String(kindSql(c.kind));
  return QStringLiteral("CREATE TABLE %1.%2 (%3)")
      .arg(quoteName(schema), quoteName(QString::fromLatin1(table.name)), cols.join(QStringLiteral(", ")));
}

void createTable(Database& db, const TableDef& table, const QString& schema) {
  db.execute(createTableSql(table, schema));
}

namespace {
// An index the program makes: its name, its table and the columns it orders by.
struct OwnIndex {
  QString name;
  QString table;
  QStringList columns;
};

// The index an instrument's pages are read through.
OwnIndex readingIndex() {
  // Ordered by number, then page, so that one instrument's pages are found and sorted through the
  // index alone.
  return {QStringLiteral("ixInstrumentSavePage"), QStringLiteral("InstrumentSave"),
          {QStringLiteral("InstrumentNum"), QStringLiteral("Page")}};
}

// Every index the program makes: one on each item number column, and the
// reading pages' own.
std::vector<OwnIndex> ownIndexes() {
  // The key-column indexes come first, in table order, and the reading index comes last. Masters,
  // with key column 0, gets ixMasters on InstrumentNumber.
  std::vector<OwnIndex> out;
  for (const TableDef& t : customerTables()) {
    if (t.keyColumn < 0) continue;
    const QString table = QString::fromLatin1(t.name);
    out.push_back({QStringLiteral("ix") + table, table, {QString::fromLatin1(t.columns[size_t(t.keyColumn)].name)}});
  }
  out.push_back(readingIndex());
  return out;
}

// "\"ixName\" ON \"Table\" (\"Column\", ...)": what follows CREATE INDEX.
QString indexText(const OwnIndex& ix) {
  QStringList cols;
  for (const QString& c : ix.columns) cols << quoteName(c);
  return QStringLiteral("%1 ON %2 (%3)").arg(quoteName(ix.name), quoteName(ix.table), cols.join(QStringLiteral(", ")));
}

// An index whose table is absent from that schema is skipped rather than failing. IF NOT EXISTS
// makes a second call on the same file do nothing.
void createOwnIndex(Database& db, const OwnIndex& ix, const QString& schema) {
  if (!db.tableExists(ix.table, schema)) return;
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2").arg(quoteName(schema), indexText(ix)));
}
}  // namespace

void createIndexes(Database& db, const QString& schema) {
  for (const OwnIndex& ix : ownIndexes()) createOwnIndex(db, ix, schema);
}

void ensureReadingIndexes(Database& db, const QString& schema) { createOwnIndex(db, readingIndex(), schema); }

// Returns 0 for a table the schema lacks. Names are compared ignoring case, and each missing
// column is appended with ALTER TABLE, so rows already present hold Null in it. Example: a Masters
// table without MasterMemo gets one ALTER, and the call returns 1.
int addMissingColumns(Database& db, const TableDef& table, const QString& schema) {
  const QString name = QString::fromLatin1(table.name);
  if (!db.tableExists(name, schema)) return 0;
  const QStringList present = db.fieldNames(name, schema);
  int added = 0;
  for (const ColumnDef& c : table.columns) {
    const QString column = QString::fromLatin1(c.name);
    if (present.contains(column, Qt::CaseInsensitive)) continue;
    db.execute(QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3 %4")
                   .arg(quoteName(schema), quoteName(name), quoteName(column), QLatin1String(kindSql(c.kind))));
    ++added;
  }
  return added;
}

// The version mark is written in the same transaction as the added columns and committed with
// them.
int addMissingColumns(Database& db, const QString& schema) {
  Transaction tx(db);
  int added = 0;
  for (const TableDef& t : customerTables()) added += addMissingColumns(db, t, schema);
  markLayoutVersion(db, customerLayoutVersion(), schema);
  tx.commit();
  return added;
}

namespace {
constexpr const char* kPasswordsTable = "Passwords";
// The password database's one table, as it was always made.
const std::vector<ColumnDef>& passwordColumns() {
  static const std::vector<ColumnDef> columns = {{"User", K::Text}, {"Password", K::Binary}, {"Level", K::Text}};
  return columns;
}

// The table a protected file keeps its password's hash in (database.cpp).
DeclaredTable guardTable() { return {QStringLiteral("_VelGuard"), {QStringLiteral("Hash TEXT")}, 1}; }

DeclaredTable marksTable() { return {QLatin1String(kCopyMarksTable), {QStringLiteral("Token BLOB")}, 1}; }

// With `whole`, fewestColumns becomes the full column count (3 for Passwords); otherwise it stays
// 1, as it is for the guard and marks tables.
DeclaredTable declared(const QString& name, const std::vector<ColumnDef>& columns, bool whole) {
  DeclaredTable t{name, {}, 1};
  for (const ColumnDef& c : columns)
    t.columns << quoteName(QString::fromLatin1(c.name)) + QLatin1Char(' ') + QLatin1String(kindSql(c.kind));
  if (whole) t.fewestColumns = int(t.columns.size());
  return t;
}

std::vector<DeclaredIndex> ownIndexDeclarations() {
  std::vector<DeclaredIndex> out;
  for (const OwnIndex& ix : ownIndexes()) out.push_back({ix.name, QStringLiteral("CREATE INDEX ") + indexText(ix)});
  return out;
}

}  // namespace

// Worked through the lists above: Masters (11 columns) gives {10, 9}, which are MasterMemo and
// then Status. FixedGauges gives {15}, GaugeSave {8}, Instruments {11} and InstrumentSave {11};
// every other table gives none.
std::vector<int> olderLayoutColumns(const TableDef& table) {
  const QString name = QString::fromLatin1(table.name);
  const int n = int(table.columns.size());
  if (name == QLatin1String("Masters")) return {n - 1, n - 2};
  for (const char* item : {"FixedGauges", "GaugeSave", "Instruments", "InstrumentSave"})
    if (name == QLatin1String(item)) return {n - 1};
  return {};
}

// Maps each index's column names to positions in its table, ignoring case: ixInstrumentSavePage
// gives {0, 1}. A name the table lacks adds no position, and an index whose table is not defined
// is dropped.
std::vector<IndexDef> customerIndexes() {
  std::vector<IndexDef> out;
  for (const OwnIndex& ix : ownIndexes()) {
    const TableDef* t = findTable(ix.table);
    if (!t) continue;
    IndexDef def{ix.name, ix.table, {}};
    for (const QString& c : ix.columns)
      for (size_t i = 0; i < t->columns.size(); ++i)
        if (c.compare(QLatin1String(t->columns[i].name), Qt::CaseInsensitive) == 0) def.columns.push_back(int(i));
    out.push_back(def);
  }
  return out;
}

// One declaration (its type and SQL) is compared against the same set
// differingCustomerDeclaration() uses: every customer table (not whole), the guard and marks
// tables, and the program's own indexes.
bool isOwnCustomerDeclaration(const QString& type, const QString& sql) {
  std::vector<DeclaredTable> tables;
  for (const TableDef& t : customerTables())
    tables.push_back(declared(QString::fromLatin1(t.name), t.columns, /*whole=*/false));
  tables.push_back(guardTable());
  tables.push_back(marksTable());
  return isDeclaredAs(type, sql, tables, ownIndexDeclarations());
}

int customerLayoutVersion() { return kCustomerLayoutVersion; }

QString customerLayoutText() {
  QStringList out;
  for (const TableDef& t : customerTables()) out << createTableSql(t);
  for (const OwnIndex& ix : ownIndexes()) out << QStringLiteral("CREATE INDEX ") + indexText(ix);
  return out.join(QLatin1Char('\n'));
}

int layoutVersion(Database& db, const QString& schema) {
  return db.scalar(QStringLiteral("PRAGMA %1.user_version").arg(quoteName(schema))).toInt();
}

// Only raises the mark: a file marked 5 and asked to take 3 keeps 5.
void markLayoutVersion(Database& db, int version, const QString& schema) {
  if (layoutVersion(db, schema) >= version) return;
  db.execute(QStringLiteral("PRAGMA %1.user_version = %2").arg(quoteName(schema)).arg(version));
}

// A version equal to or below `known` passes; only a negative or a higher mark throws.
void checkLayoutVersion(Database& db, int known) {
  const int version = layoutVersion(db);
  // No version of the program marks a file below 0: such a mark was put
  // there by something else, and the file is not one of the program's.
  if (version < 0)
    throw StoreError(errUnrecognizedFormat,
                     QStringLiteral("'%1' is not a file of the program: it is marked with the layout %2, which no "
                                    "version of the program writes. It was not opened for work, and the file is "
                                    "kept as it is.")
                         .arg(db.path())
                         .arg(version));
  if (version > known)
    throw newerLayoutError(db.path(), version, known,
                           QStringLiteral("It was not opened for work, and the file is kept as it is: use it with "
                                          "that version."));
}

std::optional<QString> differingCustomerDeclaration(Database& db) {
  std::vector<DeclaredTable> tables;
  for (const TableDef& t : customerTables())
    tables.push_back(declared(QString::fromLatin1(t.name), t.columns, /*whole=*/false));
  tables.push_back(guardTable());
  tables.push_back(marksTable());
  return differingDeclaration(db, tables, ownIndexDeclarations());
}

// Layout is checked before triggers, tables and declarations, so that a file from a newer version
// is reported as newer and not as foreign.
void checkCustomerDatabase(Database& db) {
  const QString path = db.path();
  auto refuse = [&path](const QString& why) {
    throw StoreError(errUnrecognizedFormat, QStringLiteral("'%1' is not a customer database: %2.").arg(path, why));
  };
  if (QFileInfo(path).size() == 0) refuse(QStringLiteral("the file is empty"));
  // A newer layout is said as such before anything it declares is compared.
  checkLayoutVersion(db, customerLayoutVersion());
  // The program makes no trigger and no view: one in a file came from
  // outside, and such a file is taken nowhere.
  Statement code(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                    "ORDER BY rowid LIMIT 1"));
  // Only the first trigger or view, by rowid, is named in the refusal.
  if (code.step())
    refuse(QStringLiteral("it carries the %1 '%2', code that the program's own databases never hold (it was not run)")
               .arg(code.text(0), code.text(1)));
  for (const TableDef& t : templateTables()) {
    const QString name = QString::fromLatin1(t.name);
    if (!db.tableExists(name)) refuse(QStringLiteral("it holds no table '%1'").arg(name));
  }
  if (const auto why = differingCustomerDeclaration(db)) refuse(*why);
  // Refused with its own wording: the file has the right shape, but an item number in it cannot be
  // decoded.
  if (const auto why = undecodableItemNumber(db))
    throw StoreError(errUnrecognizedFormat,
                     QStringLiteral("'%1' was not opened for work, and the file is kept as it is: %2.").arg(path, *why));
  db.guardLayoutVersion(customerLayoutVersion());
}

void checkCustomerFile(const QString& path) {
  // Opened read-only with an empty password, so checking writes nothing to the file.
  DatabasePtr db = Database::open(path, QString(), /*readOnly=*/true);
  checkCustomerDatabase(*db);
}

QString columnList(const TableDef& table) {
  QStringList cols;
  for (const ColumnDef& c : table.columns) cols << quoteName(QLatin1String(c.name));
  return cols.join(QStringLiteral(", "));
}

// Both schemas first get any missing columns and the current layout mark, so that the one column
// list fits both sides. The program's columns are copied with INSERT ... SELECT, and the same
// `where` and `params` then delete them from `from`. No transaction is opened here. Example: a
// where that matches 3 rows copies 3 and removes 3, and the call returns 3; any mismatch throws.
int moveRows(Database& db, const QString& from, const QString& to, const char* table, const QString& where,
             const Params& params, const QString& destination) {
  const TableDef* def = findTable(QLatin1String(table));
  if (!def) throw StoreError(errNoSuchTable, QStringLiteral("Unknown table %1.").arg(QLatin1String(table)));
  addMissingColumns(db, *def, from);
  addMissingColumns(db, *def, to);
  markLayoutVersion(db, customerLayoutVersion(), from);
  markLayoutVersion(db, customerLayoutVersion(), to);
  const QString cols = columnList(*def);
  const QString name = quoteName(QLatin1String(table));
  const int copied = db.execute(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %3 FROM %4.%2 WHERE %5")
                                    .arg(quoteName(to), name, cols, quoteName(from), where),
                                params);
  const int removed = db.execute(QStringLiteral("DELETE FROM %1.%2 WHERE %3").arg(quoteName(from), name, where), params);
  if (copied != removed)
    throw StoreError(errGeneric,
                     QStringLiteral("The %1 did not take every row of %2.").arg(destination, QLatin1String(table)));
  return removed;
}

// Only the template tables are made; createIndexes() skips any index whose table is absent.
// Tables, indexes and the layout mark are committed in one transaction.
void createTemplate(const QString& path) {
  DatabasePtr db = Database::create(path);
  Transaction tx(*db);
  for (const TableDef& t : templateTables()) createTable(*db, t);
  createIndexes(*db);
  markLayoutVersion(*db, customerLayoutVersion());
  tx.commit();
}

// The owner-only permission is set right after creation, while the file is still empty, before any
// password, table or row goes in.
void createPasswordDatabase(const QString& path, const QString& password) {
  DatabasePtr db = Database::create(path);
  // Users, levels and hashes are their owner's alone: the file is made so
  // while it is still empty, and the engine writes it in place from then on.
  if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw StoreError(errGeneric, QStringLiteral("Could not make '%1' readable by its owner only.").arg(path));
  db->setPassword(password);
  const DeclaredTable table = declared(QLatin1String(kPasswordsTable), passwordColumns(), /*whole=*/true);
  db->execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(table.name), table.columns.join(QStringLiteral(", "))));
  markLayoutVersion(*db, kPasswordLayoutVersion);
}

// The version is checked first. The file must then declare exactly the whole Passwords table and
// the guard table, with no indexes.
void checkPasswordDatabase(Database& db) {
  checkLayoutVersion(db, kPasswordLayoutVersion);
  const auto why = differingDeclaration(
      db, {declared(QLatin1String(kPasswordsTable), passwordColumns(), /*whole=*/true), guardTable()}, {});
  if (why)
    throw StoreError(errUnrecognizedFormat,
                     QStringLiteral("'%1' is not a password database: %2. Restore the password database from a "
                                    "backup copy.")
                         .arg(db.path(), *why));
}

// The database is handed back only after it passes checkPasswordDatabase(); a failed check throws
// before it returns.
DatabasePtr openPasswordDatabase(const QString& path, const QString& password) {
  DatabasePtr db = Database::open(path, password);
  checkPasswordDatabase(*db);
  return db;
}

}  // namespace store
