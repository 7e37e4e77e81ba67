#include "app/store/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace store {

namespace {
using K = ColumnKind;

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

const char* kindSql(ColumnKind k) {
  switch (k) {
    case K::Text:
    case K::Memo: return "TEXT COLLATE NOCASE";
    case K::Integer: return "INTEGER";
    case K::Double: return "REAL";
  }
  return "TEXT";
}
}  // namespace

const std::vector<TableDef>& customerTables() {
  static const std::vector<TableDef> tables = makeTables();
  return tables;
}

bool isCreatedByProgram(const QString& table) {
  static const QStringList own = {"Calibration", "InstrumentMake", "RRList", "RRDetails"};
  return own.contains(table, Qt::CaseInsensitive);
}

const std::vector<TableDef>& templateTables() {
  static const std::vector<TableDef> tables = [] {
    std::vector<TableDef> out;
    for (const TableDef& t : customerTables())
      if (!isCreatedByProgram(QString::fromLatin1(t.name))) out.push_back(t);
    return out;
  }();
  return tables;
}

const TableDef* findTable(const QString& name) {
  for (const TableDef& t : customerTables())
    if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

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

void createIndexes(Database& db, const QString& schema) {
  for (const TableDef& t : customerTables()) {
    if (t.keyColumn < 0) continue;
    const QString table = QString::fromLatin1(t.name);
    if (!db.tableExists(table, schema)) continue;
    const QString col = QString::fromLatin1(t.columns[size_t(t.keyColumn)].name);
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4)")
                   .arg(quoteName(schema), quoteName(QStringLiteral("ix") + table), quoteName(table), quoteName(col)));
  }
  ensureReadingIndexes(db, schema);
}

void ensureReadingIndexes(Database& db, const QString& schema) {
  if (!db.tableExists(QStringLiteral("InstrumentSave"), schema)) return;
  db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.\"ixInstrumentSavePage\" ON \"InstrumentSave\" "
                            "(\"InstrumentNum\", \"Page\")")
                 .arg(quoteName(schema)));
}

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

int addMissingColumns(Database& db, const QString& schema) {
  Transaction tx(db);
  int added = 0;
  for (const TableDef& t : customerTables()) added += addMissingColumns(db, t, schema);
  tx.commit();
  return added;
}

void checkCustomerDatabase(Database& db) {
  const QString path = db.path();
  auto refuse = [&path](const QString& why) {
    throw StoreError(errUnrecognizedFormat, QStringLiteral("'%1' is not a customer database: %2.").arg(path, why));
  };
  if (QFileInfo(path).size() == 0) refuse(QStringLiteral("the file is empty"));
  // The program makes no trigger and no view: one in a file came from
  // outside, and such a file is taken nowhere.
  Statement code(db, QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                    "ORDER BY rowid LIMIT 1"));
  if (code.step())
    refuse(QStringLiteral("it carries the %1 '%2', code that the program's own databases never hold (it was not run)")
               .arg(code.text(0), code.text(1)));
  for (const TableDef& t : templateTables()) {
    const QString name = QString::fromLatin1(t.name);
    if (!db.tableExists(name)) refuse(QStringLiteral("it holds no table '%1'").arg(name));
  }
}

void checkCustomerFile(const QString& path) {
  DatabasePtr db = Database::open(path, QString(), /*readOnly=*/true);
  checkCustomerDatabase(*db);
}

QString columnList(const TableDef& table) {
  QStringList cols;
  for (const ColumnDef& c : table.columns) cols << quoteName(QLatin1String(c.name));
  return cols.join(QStringLiteral(", "));
}

int moveRows(Database& db, const QString& from, const QString& to, const char* table, const QString& where,
             const Params& params, const QString& destination) {
  const TableDef* def = findTable(QLatin1String(table));
  if (!def) throw StoreError(errNoSuchTable, QStringLiteral("Unknown table %1.").arg(QLatin1String(table)));
  addMissingColumns(db, *def, from);
  addMissingColumns(db, *def, to);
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

void createTemplate(const QString& path) {
  DatabasePtr db = Database::create(path);
  Transaction tx(*db);
  for (const TableDef& t : templateTables()) createTable(*db, t);
  createIndexes(*db);
  tx.commit();
}

void createPasswordDatabase(const QString& path, const QString& password) {
  DatabasePtr db = Database::create(path);
  // Users, levels and hashes are their owner's alone: the file is made so
  // while it is still empty, and the engine writes it in place from then on.
  if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw StoreError(errGeneric, QStringLiteral("Could not make '%1' readable by its owner only.").arg(path));
  db->setPassword(password);
  db->execute(QStringLiteral("CREATE TABLE \"Passwords\" (\"User\" TEXT COLLATE NOCASE, "
                             "\"Password\" TEXT, \"Level\" TEXT COLLATE NOCASE)"));
}

}  // namespace store
