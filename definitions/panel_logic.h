// What the record panels of the definitions window do, apart from their
// controls: the three panel states and how each looks, the texts and fields of
// every panel, the required-field order, the number formats of the stored
// values, and the searches and writes behind Save and Delete.
#pragma once

#include "app/core/textfmt.h"
#include "app/store/database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vel::defs {

using fmt::trimSpaces;

// ------------------------------------------------------------ panel states

enum class PanelMode { Browse, BusyAdding, BusyEditing };


// How a record panel and the window's menu look in one state.
struct PanelLook {
  bool menuEnabled;      // the seven menu buttons and cmdBack
  bool commandsEnabled;  // the panel's Add, Edit and Delete
  bool cancelSaveEnabled;
  bool listEnabled;      // the record list or grid
  bool fieldsEnabled;
  quint32 labelColour;   // background of the header and section labels
  QString caption;       // of the header label
};
PanelLook panelLook(PanelMode mode, const QString& title);

// ------------------------------------------------------------ number texts

// A text that reads as a number in a fixed pattern ("0.00000", "0.000"); any
// other text unchanged.
QString formatIfNumber(const QString& text, const QString& pattern);

// --------------------------------------------------------- panel contents

// One-field list panels: Measurement Units, Standards, Status.
struct ListPanelDef {
  QString table;
  QString field;
  QString title;
  QString emptyMessage, emptyTitle;
  QString duplicateMessage;
  QString noSelectionMessage, noSelectionTitle;
  QString confirmFirst, confirmSecond, confirmTitle;
  bool sorted;
};
const ListPanelDef& unitsPanel();
const ListPanelDef& standardsPanel();
const ListPanelDef& statusPanel();

// One box of a grid panel and the table column it stands for.
struct FieldDef {
  QString box;            // object name of the box (text box or combo box)
  QString column;         // table column, in table order
  QString pattern;        // number format of the stored and shown value; empty: as typed
  QString requiredMessage, requiredTitle;  // empty: the field may stay empty
  QString addText, cancelText, deleteText, loadText;  // what the box shows after each
  QString name;           // the field as a box names it ("Accuracy Class")
};

// Grid panels: Data Formats, Instrument Types.
struct GridPanelDef {
  QString table;
  QString title;
  QString duplicateMessage;
  QString noSelectionMessage, noSelectionTitle;
  QString confirmFirst, confirmSecond, confirmTitle;
  QString gridFormat;                  // headings of the grid
  std::vector<int> gridWidths;         // twips
  QString gridSecondColumn;            // column shown beside the key
  QString gridSecondPattern;           // its format, empty: as stored
  bool enterCellFormats;               // moving by keys shows the numbers formatted too
  bool editByKeyBox;                   // Edit searches the key box's text, else the grid row's key
  std::vector<FieldDef> fields;        // fields[0] is the key
  const QString& keyColumn() const { return fields.front().column; }
};
const GridPanelDef& formatsPanel();
const GridPanelDef& typesPanel();

// The confirmation before a delete: two lines joined by CR (list panels) or
// CR LF (grid panels).
QString confirmPrompt(const QString& first, const QString& second, const QString& joint);

// The first required field (in check order) whose trimmed text is empty, or
// -1. values[i] is the text of fields[i].
int firstEmptyRequired(const GridPanelDef& def, const QStringList& values);
// The first number field whose text is neither empty nor a number (the
// number columns refuse it), or -1.
int firstNotNumber(const GridPanelDef& def, const QStringList& values);
// The engine's refusal of a text in a number column.
inline constexpr int kErrDataTypeConversion = 3421;

// The values Save writes for the texts of the boxes: trimmed, numbers in
// their field's pattern.
using FieldValues = std::vector<std::pair<QString, QVariant>>;
FieldValues valuesToWrite(const GridPanelDef& def, const QStringList& values);

// What a box shows of a stored value (formatted when asked and the field has a
// pattern).
QString shownValue(const FieldDef& field, const QString& stored, bool formatted);

// Sorts `items` stably by `less`, unless they are in order already (a
// comparison an item then). `stop` is asked at each comparison: once it says
// so, the sorting stops, the items are left in no particular order, and the
// answer is false.
template <class Items, class Less>
bool sortUnlessStopped(Items& items, Less less, const std::function<bool()>& stop = {}) {
  struct Stopped {};
  const auto checked = [&](const auto& a, const auto& b) {
    if (stop && stop()) throw Stopped{};
    return less(a, b);
  };
  try {
    if (!std::is_sorted(items.begin(), items.end(), checked)) std::stable_sort(items.begin(), items.end(), checked);
  } catch (const Stopped&) {
    return false;
  }
  return true;
}

// Grid rows sorted as the grid panels show them: by the first column, then by
// the second, letter case ignored; false when `stop` stopped the sorting.
bool sortRows(std::vector<QStringList>& rows, const std::function<bool()>& stop = {});

// ------------------------------------------------------------- the users

inline constexpr const char* kPasswordMask = "********";
// What the users grid shows for a stored password: never the value itself.
QString maskedPassword(const QString& stored);

// ------------------------------------------------------ searches and writes

// Finds the first row whose column equals value (letter case ignored by the
// table's own rule), from the first row; false when none or the set is empty.
bool findKey(store::Recordset& rs, const QString& column, const QString& value);

// Reads `columns` of every row a table recordset holds, in its order, through
// one statement (not a row at a time by row id, which takes a minute for a
// million rows): `row` is called for each with the statement on that row, its
// column 0 the row id and the columns from 1. A row another station has
// deleted since the recordset read its row ids is passed over; a row added
// since is not read (the recordset does not hold it). Asks `stop` between
// rows and returns false, having read no further, once it says so. Leaves
// the recordset past its last row. Throws store::StoreError; the rows handed
// to `row` before stay read.
bool readRows(store::Recordset& rs, const QStringList& columns, const std::function<void(const store::Statement&)>& row,
              const std::function<bool()>& stop = {});

enum class SaveResult {
  Added,             // a new row was written
  Updated,           // the row opened by Edit was rewritten
  DuplicateOnAdd,    // the key exists: nothing written
  DuplicateOnRename  // the new key of an edited row exists: nothing written
};

// An entry as its panel's Edit found it: what the boxes showed then, as Save
// would write it (a column missing, or holding an invalid value, counts as
// always changed), and the values stored then.
struct EditedRow {
  FieldValues shown;
  FieldValues stored;
};
// The stored values of the columns in the recordset's current row.
FieldValues storedValues(const store::Recordset& rs, const QStringList& columns);
// The text of the refusal of an edit (error store::errChangedElsewhere).
QString entryChangedText(const QString& key);

// Save of a record panel. values[0] is the key (trimmed). Adding writes a new
// row unless a row holds the key. Editing compares the key with oldKey as
// exact text: a changed key that a row holds (itself included, when only the
// letter case changed) is refused; otherwise the row found by oldKey is
// rewritten. With `edited`, only the fields whose value differs from what the
// boxes showed at Edit are written, and only while each of them is stored as
// it was then (else errChangedElsewhere, nothing written): a field another
// station changed meanwhile is kept, not overwritten with what this window
// showed. Throws StoreError when a step fails, and errNoCurrentRecord when
// the row of oldKey is gone; the recordset is left out of edit mode.
SaveResult saveRecord(store::Recordset& rs, bool editing, const QString& oldKey, const FieldValues& values,
                      const EditedRow* edited = nullptr);

// Deletes the first row whose column equals value; false when none.
bool deleteRecord(store::Recordset& rs, const QString& column, const QString& value);

// Finds the first user whose name is the name as the log-on compares names
// (userNameKey(): trimmed, letter case folded in full); false when none.
bool findUser(store::Recordset& rs, const QString& name);

// The Save of a user: the password is stored as its hash, never in the clear.
// A name another user holds (as findUser() compares names) is refused.
// Editing with `edited`, as saveRecord (the password, always typed anew, is
// always written).
SaveResult saveUser(store::Recordset& rs, bool editing, const QString& oldKey, const QString& name,
                    const QString& password, const QString& level, const EditedRow* edited = nullptr);

// The two error boxes of the window's handlers.
// Save and Delete: "Error number: " n, CR LF, "Description :" text.
QString saveErrorText(int number, const QString& description);
// The grid panels' switches: "Error Number: " n, CR LF, "Description: " text.
QString switchErrorText(int number, const QString& description);

}  // namespace vel::defs
