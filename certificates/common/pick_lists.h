// The one-field pick lists that the certificate windows keep from their own
// header: departments, item users, instrument makes and calibration items.
// Beside each list a green Save button adds the typed value to its table at
// once, and a red Delete button removes the shown value after a question.
#pragma once

#include "app/store/database.h"
#include "app/ui/pick_entries.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;

namespace vel {
class Button;
class EndingWatch;
}

namespace vel::certs {

struct PickListSpec {
  const char* table;
  const char* field;
  const char* questionWord;  // "department '" in the Delete question
};
inline constexpr PickListSpec kDepartments{"Deps", "Departments", "department '"};
inline constexpr PickListSpec kUsers{"Users", "Users", "user '"};
inline constexpr PickListSpec kMakes{"InstrumentMake", "Make", "instrument make '"};
inline constexpr PickListSpec kCalItems{"Calibration", "CalItem", "calibration item '"};

// A list's table, opened once in the order of its values. It is not read
// again while open: walking it gives the rows loaded, then the rows added
// since in the order added, without the rows deleted since.
class PickListTable {
 public:
  // Throws store::StoreError when the table cannot be opened.
  PickListTable(store::Database& db, const PickListSpec& spec);
  const PickListSpec& spec() const { return spec_; }

  // The add rule: the value without leading and trailing spaces is added
  // unless a row already holds it (the store's comparison ignores case).
  // An empty value is never added. Another station may have stored the
  // value since the table was opened: the table as stored is asked, in one
  // transaction with the row's addition that holds the write lock, so two
  // stations adding one value store it once; the table is then read again
  // (AddedElsewhere), so that the list shows it.
  enum class AddResult { Nothing, Added, AddedElsewhere };
  AddResult add(const QString& value);
  // Deletes the first row holding the value (trimmed); true when one went.
  bool remove(const QString& value);
  // The rows' values; a row that another station has deleted since the
  // table was opened is passed over. The reading stops when the program is
  // asked to end (a signal, since `ending` began): then there are no values
  // at all, never the part read, and the caller shows and writes nothing.
  std::optional<PickEntries> values(const EndingWatch& ending) const;
  std::optional<PickEntries> values() const;

 private:
  PickListSpec spec_;
  std::unique_ptr<store::Recordset> rs_;
};

// The green and red buttons of one pick list, with the list's refill.
class PickListUpkeep : public QObject {
  Q_OBJECT
 public:
  // writeItem(v), when set, puts a saved value straight into the record of
  // the item on screen (edit mode); it may throw store::StoreError.
  PickListUpkeep(QComboBox* list, std::shared_ptr<PickListTable> table, bool sortedList,
                 std::function<void(const QString&)> writeItem = {}, QObject* parent = nullptr);

  // Connects the buttons' clicks; either may be null.
  void connectButtons(Button* save, Button* remove);

  // Empties the list (entries and text) and fills it from the table. False,
  // the list as it was, when the program was asked to end as the table was
  // read (PickListTable::values()).
  bool refill(const EndingWatch& ending);
  bool refill();
  // Green button: the typed value joins the table (the list is refilled
  // with the typed text kept), then writeItem. Blank text does nothing.
  // A failure shows its box, titled "Saving Error", and ends the step.
  void save();
  // Red button: asks "Are you sure you want to delete the" / "<word><t>' ?"
  // titled "Delete?"; on Yes deletes the value's first row and refills the
  // list, leaving its text empty (a delete the store refuses leaves the
  // text as it was shown). The focus goes back to the list.
  void remove();

  PickListTable* table() const { return table_.get(); }

 signals:
  // The red button's Yes deleted the value and emptied the list's text:
  // the empty text is the user's.
  void boxSet();

 private:
  QPointer<QComboBox> list_;
  std::shared_ptr<PickListTable> table_;
  bool sorted_;
  std::function<void(const QString&)> writeItem_;
};

// Fills the list with the table's values, its text kept (a sorted list's
// values in its order, letter case ignored). False, the list as it was, when
// the program was asked to end as the table was read.
bool fillList(QComboBox* list, const PickListTable& table, bool sorted, const EndingWatch& ending);

// The red Delete and green Save buttons beside a pick list: flat, with
// their tool tips, and never reached with Tab (`focus`: a click's, or none).
void styleListButtons(Button* remove, Button* save, Qt::FocusPolicy focus);

// Save's last step: each value typed into a pick list joins its list's table
// (the add rule above); a null table is passed over. A table that fails is
// reported through `failed` and the others still take their values.
void addToPickLists(const QList<std::pair<PickListTable*, QString>>& values,
                    const std::function<void(const store::StoreError&)>& failed);

}  // namespace vel::certs
