/*
 * Holds the rules behind the definitions panels that need no window: the look of each mode, the
 * fixed definitions of the list and grid panels, the checks and formatting of typed values, and
 * the reads and writes on a store recordset. readRows fills a panel in the recordset's own order
 * through one prepared statement. saveRecord adds or edits a row inside one write-locked
 * transaction; it refuses duplicate keys, and for an Edit with a snapshot it writes only the
 * fields changed since, after checking they are still stored as they were then. saveUser adds a
 * case-folded name test and hashes the password before handing the row to saveRecord.
 */
#include "definitions/panel_logic.h"

#include "app/core/password_hash.h"
#include "app/core/textfmt.h"
#include "app/ui/colors.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vel::defs {

PanelLook panelLook(PanelMode mode, const QString& title) {
  // Browse and the two busy modes are mirror images: Browse sets the first, second and fourth
  // flags, and the busy modes set the third and fifth. A busy mode turns the colour red and adds a
  // suffix to the title.
  switch (mode) {
    case PanelMode::Browse:
      return {true, true, false, true, false, kNavy, title};
    case PanelMode::BusyAdding:
      return {false, false, true, false, true, kRed, title + QStringLiteral(" - Busy Adding")};
    case PanelMode::BusyEditing:
      return {false, false, true, false, true, kRed, title + QStringLiteral(" - Busy Editing")};
  }
  // A mode value outside the three cases falls back to the Browse look.
  return {true, true, false, true, false, kNavy, title};
}

QString formatIfNumber(const QString& text, const QString& pattern) {
  // Text that is not numeric, or that parses to infinity or NaN, is returned unchanged instead of
  // being formatted.
  if (!fmt::isNumeric(text)) return text;
  const double v = fmt::val(text);
  return std::isfinite(v) ? fmt::number(v, pattern) : text;
}

namespace {

// A number box of a grid panel.
FieldDef numberField(const QString& box, const QString& column, const QString& pattern, const QString& message,
                     const QString& title, const QString& busyText, const QString& deleteText,
                     const QString& loadText, const QString& name) {
  // The same busyText fills both slots that follow the title.
  return {box, column, pattern, message, title, busyText, busyText, deleteText, loadText, name};
}

FieldDef textField(const QString& box, const QString& column, const QString& message, const QString& title,
                   const QString& loadText = QString()) {
  // A text field has no pattern, so firstNotNumber skips it and valuesToWrite writes it trimmed
  // but unformatted.
  return {box, column, QString(), message, title, QString(), QString(), QString(), loadText, QString()};
}

}  // namespace

const ListPanelDef& unitsPanel() {
  // Each panel definition is built once, on the first call, and shared after that. Only the units
  // panel passes false as its last value.
  static const ListPanelDef def{QStringLiteral("MeasurementUnits"),
                                QStringLiteral("Unit"),
                                QStringLiteral(" Define Measurement Units"),
                                QStringLiteral("Please Enter a Unit"),
                                QStringLiteral("No Unit"),
                                QStringLiteral("This Unit already exists."),
                                QStringLiteral("Please select a Unit to be deleted"),
                                QStringLiteral("No Unit Selected"),
                                QStringLiteral("To delete the Unit, press the OK button."),
                                QStringLiteral("Press the Cancel button if you don't want to delete the Unit."),
                                QStringLiteral("Delete Unit"),
                                false};
  return def;
}

const ListPanelDef& standardsPanel() {
  static const ListPanelDef def{QStringLiteral("Standards"),
                                QStringLiteral("Standards"),
                                QStringLiteral(" Define Standards"),
                                QStringLiteral("Please Enter a Standard"),
                                QStringLiteral("No Standard"),
                                QStringLiteral("This Standard already exists."),
                                QStringLiteral("Please select a Standard to be deleted"),
                                QStringLiteral("No Standard selected"),
                                QStringLiteral("To delete the Standard, press the OK button."),
                                QStringLiteral("Press the Cancel button if you don't want to delete the Standard."),
                                QStringLiteral("Delete Standard"),
                                true};
  return def;
}

const ListPanelDef& statusPanel() {
  static const ListPanelDef def{QStringLiteral("Status"),
                                QStringLiteral("Status"),
                                QStringLiteral(" Define Status"),
                                QStringLiteral("Please Enter a Status"),
                                QStringLiteral("No Status"),
                                QStringLiteral("This Status already exists."),
                                QStringLiteral("Please select a Status to be deleted"),
                                QStringLiteral("No Status Selected"),
                                QStringLiteral("To delete the Status, press the OK button."),
                                QStringLiteral("Press the Cancel button if you don't want to delete the Status."),
                                QStringLiteral("Delete Status"),
                                true};
  return def;
}

const GridPanelDef& formatsPanel() {
  static const GridPanelDef def = [] {
    const QString p = QStringLiteral("0.00000");
    const QString zero = QStringLiteral("0.00000");
    GridPanelDef d;
    d.table = QStringLiteral("DataFormats");
    d.title = QStringLiteral(" Define Data Formats");
    d.duplicateMessage = QStringLiteral("This Data Format already exists.");
    d.noSelectionMessage = QStringLiteral("Please select a Data Format to be deleted");
    d.noSelectionTitle = QStringLiteral("No Format Selected");
    d.confirmFirst = QStringLiteral("To delete the Data Format, press the OK button.");
    d.confirmSecond = QStringLiteral("Press the Cancel button if you don't want to delete the Data Format.");
    d.confirmTitle = QStringLiteral("Delete Format");
    d.gridFormat = QStringLiteral("<Description|<Accuracy Class");
    d.gridWidths = {3000, 2175};
    d.gridSecondColumn = QStringLiteral("AccuracyClass");
    d.gridSecondPattern = p;
    d.enterCellFormats = false;
    d.editByKeyBox = true;
    // The order matters: the first field is the key that saveRecord reads from values.front(), and
    // the indexes match those of the panel's boxes.
    d.fields = {
        textField(QStringLiteral("txtFDescrip"), QStringLiteral("FormatDescription"),
                  QStringLiteral("Please Enter a Description"), QStringLiteral("No Description")),
        {QStringLiteral("txtFAcc"), QStringLiteral("AccuracyClass"), p, QStringLiteral("Please Enter a Accuracy Class"),
         QStringLiteral("No Accuracy Class"), QString(), zero, zero, QString(), QStringLiteral("Accuracy Class")},
        {QStringLiteral("txtFMean"), QStringLiteral("GraphRangeMean"), p, QStringLiteral("Please Enter a Mean"),
         QStringLiteral("No Mean"), QString(), zero, zero, QString(), QStringLiteral("Mean")},
        {QStringLiteral("txtFRange"), QStringLiteral("GraphRangeRange"), p, QStringLiteral("Please Enter a Range"),
         QStringLiteral("No Range"), QString(), zero, zero, QString(), QStringLiteral("Range")},
    };
    return d;
  }();
  return def;
}

const GridPanelDef& typesPanel() {
  static const GridPanelDef def = [] {
    const QString p = QStringLiteral("0.000");
    const QString busy = QStringLiteral("0000.000");
    const QString zero = QStringLiteral("0.000");
    // An optional field has no required message, so firstEmptyRequired skips it. It keeps the
    // pattern, so anything typed is still checked as a number.
    auto optional = [&](const QString& box, const QString& column, const char* name) {
      return numberField(box, column, p, QString(), QString(), busy, zero, zero, QString::fromLatin1(name));
    };
    GridPanelDef d;
    d.table = QStringLiteral("InstrumentTypes");
    d.title = QStringLiteral(" Define Instrument Types");
    d.duplicateMessage = QStringLiteral("This Instrument Type already exists.");
    d.noSelectionMessage = QStringLiteral("Please select an Instrument Type to be deleted");
    d.noSelectionTitle = QStringLiteral("No Instrument selected");
    d.confirmFirst = QStringLiteral("To delete the Type, press the OK button.");
    d.confirmSecond = QStringLiteral("Press the Cancel button if you don't want to delete the Type.");
    d.confirmTitle = QStringLiteral("Delete Instrument Type");
    d.gridFormat = QStringLiteral("<Instrument Type|<Dimensions");
    d.gridWidths = {4100, 965};
    d.gridSecondColumn = QStringLiteral("Dimensions");
    d.enterCellFormats = true;
    d.editByKeyBox = false;
    // Only the name, the dimensions, the unit and the 1st nominal standard are required; the other
    // six numbers may be left empty.
    d.fields = {
        textField(QStringLiteral("txtIName"), QStringLiteral("InstrumentName"),
                  QStringLiteral("Please Enter an Instrument Name"), QStringLiteral("No Name")),
        textField(QStringLiteral("txtIDimen"), QStringLiteral("Dimensions"),
                  QStringLiteral("Please Enter an Instrument Dimension"), QStringLiteral("No Dimension"),
                  QStringLiteral("0")),
        textField(QStringLiteral("cmbIUnit"), QStringLiteral("UnitType"), QStringLiteral("Please Enter a Measurement Unit"),
                  QStringLiteral("No Measurement Unit")),
        optional(QStringLiteral("txtIMin"), QStringLiteral("MeasurementWidthMin"), "Minimum"),
        optional(QStringLiteral("txtIMax"), QStringLiteral("MeasurementWidthMax"), "Maximum"),
        numberField(QStringLiteral("txtI1"), QStringLiteral("1stNomSTD"), p,
                    QStringLiteral("Please Enter a Nominal Standard"), QStringLiteral("No Nominal Standard"), busy,
                    zero, zero, QStringLiteral("1st Nominal Standard")),
        optional(QStringLiteral("txtI2"), QStringLiteral("2ndNomSTD"), "2nd Nominal Standard"),
        optional(QStringLiteral("txtI3"), QStringLiteral("3rdNomSTD"), "3rd Nominal Standard"),
        optional(QStringLiteral("txtI4"), QStringLiteral("4thNomSTD"), "4th Nominal Standard"),
        optional(QStringLiteral("txtI5"), QStringLiteral("5thNomSTD"), "5th Nominal Standard"),
    };
    return d;
  }();
  return def;
}

QString confirmPrompt(const QString& first, const QString& second, const QString& joint) {
  return first + joint + second;
}

int firstEmptyRequired(const GridPanelDef& def, const QStringList& values) {
  // Values shorter than the field list count as empty, because QStringList::value returns an empty
  // string past the end. For example, types values of "X" and "" give 1.
  for (size_t i = 0; i < def.fields.size(); ++i) {
    if (def.fields[i].requiredMessage.isEmpty()) continue;
    if (trimSpaces(values.value(int(i))).isEmpty()) return int(i);
  }
  return -1;
}

int firstNotNumber(const GridPanelDef& def, const QStringList& values) {
  // An empty value passes this test; whether a field is required is checked on its own. For
  // example, "abc" in the types panel's Minimum box gives 3.
  for (size_t i = 0; i < def.fields.size(); ++i) {
    if (def.fields[i].pattern.isEmpty()) continue;
    const QString v = trimSpaces(values.value(int(i)));
    if (!v.isEmpty() && !fmt::isNumeric(v)) return int(i);
  }
  return -1;
}

// Each value is paired with its column in the order of the definition and trimmed; a numeric value
// in a patterned field is rewritten to its pattern.
FieldValues valuesToWrite(const GridPanelDef& def, const QStringList& values) {
  FieldValues out;
  for (size_t i = 0; i < def.fields.size(); ++i) {
    const FieldDef& f = def.fields[i];
    const QString v = trimSpaces(values.value(int(i)));
    out.emplace_back(f.column, f.pattern.isEmpty() ? v : formatIfNumber(v, f.pattern));
  }
  return out;
}

QString shownValue(const FieldDef& field, const QString& stored, bool formatted) {
  // Stored text is formatted only when the caller asks for it and the field has a pattern.
  return (formatted && !field.pattern.isEmpty()) ? formatIfNumber(stored, field.pattern) : stored;
}

bool sortRows(std::vector<QStringList>& rows, const std::function<bool()>& stop) {
  // The cells are compared where they lie, not copied: a million rows sort
  // in a fraction of the time.
  static const QString none;
  // The function returns a reference to a static empty string instead of a temporary, which would
  // dangle. A missing cell therefore sorts as empty.
  const auto cell = [](const QStringList& row, qsizetype i) -> const QString& {
    return i < row.size() ? row.at(i) : none;
  };
  return sortUnlessStopped(
      rows,
      [&cell](const QStringList& a, const QStringList& b) {
        // Rows are ordered by their first cell, and by their second only when the first cells are
        // equal; both comparisons ignore letter case.
        const int c = QString::compare(cell(a, 0), cell(b, 0), Qt::CaseInsensitive);
        if (c != 0) return c < 0;
        return QString::compare(cell(a, 1), cell(b, 1), Qt::CaseInsensitive) < 0;
      },
      stop);
}

QString maskedPassword(const QString& stored) {
  // Every stored password shows as the same mask, whatever its length.
  return stored.isEmpty() ? QString() : QString::fromLatin1(kPasswordMask);
}

bool findKey(store::Recordset& rs, const QString& column, const QString& value) {
  // An empty recordset gives false without moving. Otherwise the search starts from the first
  // record, so the record that was current before does not matter.
  if (rs.recordCount() == 0) return false;
  rs.moveFirst();
  return rs.findFirst({{column, value}});
}

bool readRows(store::Recordset& rs, const QStringList& columns, const std::function<void(const store::Statement&)>& row,
              const std::function<bool()>& stop) {
  // An empty recordset counts as finished, and row is never called.
  if (rs.recordCount() == 0) return true;
  // The row ids in the recordset's order: they are read in one statement,
  // and walking them fetches no row.
  std::vector<qint64> keys;
  keys.reserve(size_t(rs.recordCount()));
  for (rs.moveFirst(); !rs.eof(); rs.moveNext()) keys.push_back(rs.currentRowId());
  QStringList quoted;
  for (const QString& c : columns) quoted << store::quoteName(c);
  // Column 0 of each row is the rowid; the requested columns follow from index 1.
  const QString select = QStringLiteral("SELECT rowid, %1 FROM %2").arg(quoted.join(QStringLiteral(", ")),
                                                                       store::quoteName(rs.table()));
  // This pass merges the table with the recordset's ids. For recordset ids 2, 5, 9 and table rows
  // 1, 2, 3, 5, 9, rows 1 and 3 are passed over, and 2, 5 and 9 reach row. An id the table no
  // longer holds is stepped past.
  if (std::is_sorted(keys.begin(), keys.end())) {
    // The recordset's order is the row ids' (a whole table opened without
    // an order): one pass over the table, beside the row ids.
    store::Statement st(rs.database(), select + QStringLiteral(" ORDER BY rowid"));
    size_t k = 0;
    while (k < keys.size() && st.step()) {
      // The stop test runs before each row, and a stop gives false.
      if (stop && stop()) return false;
      const qint64 id = st.integer(0);
      while (k < keys.size() && keys[k] < id) ++k;
      if (k < keys.size() && keys[k] == id) {
        row(st);
        ++k;
      }
    }
    return true;
  }
  // Another order: each row found by its id through the one statement,
  // prepared once.
  store::Statement st(rs.database(), select + QStringLiteral(" WHERE rowid = ?"));
  for (const qint64 key : keys) {
    if (stop && stop()) return false;
    st.reset();
    st.bind(1, key);
    if (st.step()) row(st);
  }
  return true;
}

namespace {

// This is the error number a StoreError carries when hashing a password throws.
constexpr int kOutOfMemory = 7;

void writeRow(store::Recordset& rs, const FieldValues& values) {
  // On any failure the pending add or edit is cancelled, so the recordset is not left mid-update,
  // and the exception goes on to the caller.
  try {
    for (const auto& [column, value] : values) rs.setValue(column, value);
    rs.update();
  } catch (...) {
    rs.cancelUpdate();
    throw;
  }
}

const QVariant* valueIn(const FieldValues& values, const QString& column) {
  // Columns are matched without regard to letter case; the first match wins, and an absent column
  // gives null.
  for (const auto& [c, v] : values)
    if (c.compare(column, Qt::CaseInsensitive) == 0) return &v;
  return nullptr;
}

bool sameStoredValue(const QVariant& a, const QVariant& b) {
  // Invalid and null values count as equal to each other. Other values must also have the same
  // type, so the integer 1 and the text "1" differ.
  const bool aNull = !a.isValid() || a.isNull(), bNull = !b.isValid() || b.isNull();
  if (aNull || bNull) return aNull == bNull;
  return a.typeId() == b.typeId() && a == b;
}

// The fields this window changed since Edit, each checked to be stored as it
// was then (throws errChangedElsewhere otherwise).
FieldValues changedSinceEdit(const store::Recordset& rs, const FieldValues& values, const EditedRow& edited,
                             const QString& key) {
  FieldValues changed;
  for (const auto& [column, value] : values) {
    const QVariant* shown = valueIn(edited.shown, column);
    // A value whose text equals what Edit showed is left out and not written.
    if (shown && shown->isValid() && shown->toString() == value.toString()) continue;
    const QVariant* stored = valueIn(edited.stored, column);
    // A column that is missing from the snapshot, or whose stored value has changed since Edit,
    // stops the whole Save with errChangedElsewhere.
    if (!stored || !sameStoredValue(rs.value(column), *stored))
      throw store::StoreError(store::errChangedElsewhere, entryChangedText(key));
    changed.emplace_back(column, value);
  }
  return changed;
}

}  // namespace

FieldValues storedValues(const store::Recordset& rs, const QStringList& columns) {
  FieldValues out;
  for (const QString& c : columns) out.emplace_back(c, rs.value(c));
  return out;
}

QString entryChangedText(const QString& key) {
  return QStringLiteral("'%1' was changed by another station since Edit was pressed here. Nothing was written: the "
                        "list is shown again as it is stored now; edit the entry again.")
      .arg(key);
}

SaveResult saveRecord(store::Recordset& rs, bool editing, const QString& oldKey, const FieldValues& values,
                      const EditedRow* edited) {
  // The values must not be empty, and the first pair is the key column and its new value.
  const QString& keyColumn = values.front().first;
  const QString key = values.front().second.toString();
  // The key is looked up in the table as stored now, and the row written, in
  // one transaction that holds the write lock from its start: another
  // station cannot add the same entry, or rename one to it, in between.
  store::Transaction tx(rs.database(), store::Transaction::Lock::Write);
  // The requery happens inside the transaction, so the duplicate tests below see what is stored
  // now.
  rs.requery();
  if (!editing) {
    // A duplicate returns before commit, and nothing is written.
    if (findKey(rs, keyColumn, key)) return SaveResult::DuplicateOnAdd;
    rs.addNew();
    writeRow(rs, values);
    tx.commit();
    return SaveResult::Added;
  }
  // Keeping the same key skips the duplicate test; only a real rename is checked against the other
  // rows.
  if (key != oldKey && findKey(rs, keyColumn, key)) return SaveResult::DuplicateOnRename;
  if (!findKey(rs, keyColumn, oldKey))
    throw store::StoreError(store::errNoCurrentRecord,
                            QStringLiteral("No current record: '%1' is no longer in the list; another station "
                                           "renamed or deleted it since this list was shown. Nothing was written: "
                                           "the list is shown again as it is stored now.")
                                .arg(oldKey));
  // Without a snapshot every value is written. With one, only the changed values are written; when
  // none have changed, nothing is written, yet the result is still Updated.
  const FieldValues toWrite = edited ? changedSinceEdit(rs, values, *edited, oldKey) : values;
  if (!toWrite.empty()) {
    rs.edit();
    writeRow(rs, toWrite);
  }
  tx.commit();
  return SaveResult::Updated;
}

bool deleteRecord(store::Recordset& rs, const QString& column, const QString& value) {
  // This gives false when no row holds the value, and deletes the first match otherwise.
  if (!findKey(rs, column, value)) return false;
  rs.deleteCurrent();
  return true;
}

bool findUser(store::Recordset& rs, const QString& name) {
  if (rs.recordCount() == 0) return false;
  // Each stored name is folded with the same key as the one asked for, so the test ignores letter
  // case where the exact match in saveRecord would not.
  const QString key = userNameKey(name);
  for (rs.moveFirst(); !rs.eof(); rs.moveNext())
    if (userNameKey(rs.text(QStringLiteral("User"))) == key) return true;
  return false;
}

SaveResult saveUser(store::Recordset& rs, bool editing, const QString& oldKey, const QString& name,
                    const QString& password, const QString& level, const EditedRow* edited) {
  // A refused name must not cost a hash: test the key first. Names are
  // compared as the log-on compares them, their letter case folded in full.
  if (!editing && findUser(rs, name)) return SaveResult::DuplicateOnAdd;
  if (editing && name != oldKey && findUser(rs, name)) return SaveResult::DuplicateOnRename;
  QString hash;
  try {
    // A failure to hash is turned into a StoreError, so the Save box reports it like a store
    // error.
    hash = hashPassword(password);
  } catch (const std::exception& e) {
    throw store::StoreError(kOutOfMemory, QString::fromUtf8(e.what()));
  }
  const FieldValues values = {
      {QStringLiteral("User"), name}, {QStringLiteral("Password"), hash}, {QStringLiteral("Level"), level}};
  return saveRecord(rs, editing, oldKey, values, edited);
}

QString saveErrorText(int number, const QString& description) {
  // With number 5 and description "x", this gives "Error number: 5", a line break, then
  // "Description :x"; switchErrorText differs only in the letter case and in where the space
  // falls.
  return QStringLiteral("Error number: ") + QString::number(number) + QStringLiteral("\r\nDescription :") + description;
}

QString switchErrorText(int number, const QString& description) {
  return QStringLiteral("Error Number: ") + QString::number(number) + QStringLiteral("\r\nDescription: ") + description;
}

}  // namespace vel::defs
