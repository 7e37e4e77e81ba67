/*
 * Keeps the certificate windows' pick lists in step with their lookup tables. PickListTable holds
 * a dynaset of one table ordered by its field, and adds, removes and reads its values. fillList
 * puts those values into a combo box. PickListUpkeep ties a combo box and its Save and Remove
 * buttons to a table: it refills the list after each change and hands a saved value to writeItem.
 * addToPickLists adds several values, reporting each store failure through a callback.
 */
#include "certificates/common/pick_lists.h"

#include "app/ui/input/event_rules.h"
#include "app/ui/pick_list.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "certificates/common/number_rule.h"

#include <QComboBox>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vel::certs {

PickListTable::PickListTable(store::Database& db, const PickListSpec& spec) : spec_(spec) {
  const QString field = QString::fromLatin1(spec.field);
  rs_ = db.openTable(QString::fromLatin1(spec.table), store::RecordsetType::Dynaset, QString(), {},
                     store::quoteName(field));
}

PickListTable::AddResult PickListTable::add(const QString& value) {
  // Values are trimmed of spaces first, so " A " and "A" are one entry; a blank value adds
  // nothing.
  const QString v = trim(value);
  if (v.isEmpty()) return AddResult::Nothing;
  const QString field = QString::fromLatin1(spec_.field);
  // findFirst only searches the recordset as last read. The locked query below then checks the
  // table itself, so a value another station stored since then is not added twice.
  if (rs_->findFirst({{field, v}})) return AddResult::Nothing;
  store::Database& db = rs_->database();
  store::Transaction tx(db, store::Transaction::Lock::Write);
  const QVariant stored = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                                        .arg(store::quoteName(QString::fromLatin1(spec_.table)), store::quoteName(field)),
                                    {v});
  // Found in the table: the recordset is requeried so it holds that row, and the caller is told to
  // refill as after an add.
  if (stored.isValid() && !stored.isNull()) {
    tx.commit();
    rs_->requery();
    return AddResult::AddedElsewhere;
  }
  rs_->addNew();
  rs_->setValue(field, v);
  rs_->update();
  tx.commit();
  return AddResult::Added;
}

bool PickListTable::remove(const QString& value) {
  if (!rs_->findFirst({{QString::fromLatin1(spec_.field), trim(value)}})) return false;
  rs_->deleteCurrent();
  return true;
}

std::optional<PickEntries> PickListTable::values() const { return values(EndingWatch()); }

// Returns nullopt when the ending watch reports the program is ending; other store errors are
// rethrown.
std::optional<PickEntries> PickListTable::values(const EndingWatch& ending) const {
  try {
    // The recordset says which rows the list holds and in what order; their
    // values are read through one statement in that same order, not a row
    // at a time by row id, so that a table of millions reads in seconds.
    const int count = rs_->recordCount();
    if (count == 0) return PickEntries();
    std::vector<qint64> keys;
    keys.reserve(size_t(count));
    for (rs_->moveFirst(); !rs_->EOF_(); rs_->moveNext()) keys.push_back(rs_->currentRowId());
    const QString field = store::quoteName(QString::fromLatin1(spec_.field));
    store::Statement st(rs_->database(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1, rowid")
                                             .arg(field, store::quoteName(QString::fromLatin1(spec_.table))));
    std::vector<qint64> rows;
    PickEntries read;
    while (st.step()) {
      if (ending.ended()) return std::nullopt;
      rows.push_back(st.integer(0));
      read.append(st.value(1).toString());
    }
    // The statement leaves out null values. When its rows match the recordset's rows in the same
    // order, the values read are already the answer.
    if (rows == keys) return read;
    // Rows added or deleted since the table was opened, or holding nothing:
    // each row of the recordset is looked up by its row id, and a row
    // another station has deleted is passed over.
    std::vector<qsizetype> byId(rows.size());
    std::iota(byId.begin(), byId.end(), qsizetype(0));
    // byId holds indexes into rows, sorted by row id, so each key is found by binary search.
    // Example: rows {7,3,5} give byId {1,2,0}, and key 5 lands on index 2.
    std::sort(byId.begin(), byId.end(), [&](qsizetype a, qsizetype b) { return rows[size_t(a)] < rows[size_t(b)]; });
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const qint64 key : keys) {
      const auto it = std::lower_bound(byId.begin(), byId.end(), key,
                                       [&](qsizetype i, qint64 k) { return rows[size_t(i)] < k; });
      if (it != byId.end() && rows[size_t(*it)] == key) order.push_back(*it);
    }
    // order holds read's indexes in the recordset's order; a key with no row read is absent from
    // it.
    return read.reordered(order);
  } catch (const store::StoreError&) {
    // A reading the ending cut short (store::StopWhen) gives nothing.
    if (ending.ended()) return std::nullopt;
    throw;
  }
}

bool fillList(QComboBox* list, const PickListTable& table, bool sorted, const EndingWatch& ending) {
  std::optional<PickEntries> values = table.values(ending);
  if (!values) return false;
  // A PickList takes the entries whole. A plain combo box gets the texts instead.
  if (auto* pick = qobject_cast<PickList*>(list)) {
    pick->setEntries(sorted ? PickList::sortedEntries(std::move(*values)) : std::move(*values));
    return true;
  }
  QStringList texts = values->toList();
  if (sorted) texts = PickList::sortedEntries(texts);
  // The shown text is taken before clear() empties the box, so showListValue can show it again.
  const QString kept = list->currentText();
  list->clear();
  list->addItems(texts);
  showListValue(list, kept);
  return true;
}

PickListUpkeep::PickListUpkeep(QComboBox* list, std::shared_ptr<PickListTable> table, bool sortedList,
                               std::function<void(const QString&)> writeItem, QObject* parent)
    : QObject(parent), list_(list), table_(std::move(table)), sorted_(sortedList), writeItem_(std::move(writeItem)) {}

void PickListUpkeep::connectButtons(Button* save, Button* remove) {
  if (save) connect(save, &Button::Click, this, &PickListUpkeep::save);
  if (remove) connect(remove, &Button::Click, this, &PickListUpkeep::remove);
}

bool PickListUpkeep::refill() { return refill(EndingWatch()); }

// A missing list counts as filled; false means only that the reading was cut short by the ending.
bool PickListUpkeep::refill(const EndingWatch& ending) {
  if (!list_) return true;
  if (!fillList(list_, *table_, sorted_, ending)) return false;
  showListValue(list_, QString());
  return true;
}

void PickListUpkeep::save() {
  if (!list_) return;
  const QString v = trim(list_->currentText());
  if (v.isEmpty()) return;
  try {
    // Nothing means the value is already stored, so no refill is needed. writeItem still runs
    // then, but not when the add threw.
    if (table_->add(v) != PickListTable::AddResult::Nothing) {
      const QString kept = list_->currentText();
      if (!refill()) return;  // the program is ending
      showListValue(list_, kept);
    }
    if (writeItem_) writeItem_(v);
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Saving Error"));
  }
}

void PickListUpkeep::remove() {
  if (!list_) return;
  const QString t = trim(list_->currentText());
  const QString question = QStringLiteral("Are you sure you want to delete the\r\n") +
                           QString::fromLatin1(table_->spec().questionWord) + t + QStringLiteral("' ?");
  if (MsgBox(question, vbQuestion | vbYesNo, QStringLiteral("Delete?")) == vbYes) {
    // A delete the store refused leaves the item's value as it was shown.
    QString refused;
    try {
      table_->remove(t);
    } catch (const store::StoreError& e) {
      refused = list_->currentText();
      MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Delete Error"));
    }
    try {
      if (!refill()) return;  // the program is ending
      if (!refused.isEmpty()) showListValue(list_, refused);
    } catch (const store::StoreError& e) {
      MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Delete Error"));
    }
    // boxSet is emitted unless the store refused the delete, including when no row held the value
    // and remove returned false.
    if (refused.isEmpty()) emit boxSet();
  }
  // Focus goes back to the list whether or not the user confirmed, unless the program is ending.
  list_->setFocus();
}

// Both buttons get border style 3 and the given focus policy. Each gets its own colour and
// tooltip.
void styleListButtons(Button* remove, Button* save, Qt::FocusPolicy focus) {
  for (Button* b : {remove, save}) {
    b->setBorderStyle(3);
    b->setFocusPolicy(focus);
  }
  remove->setBackColor(0x000000FF);
  remove->setToolTipTextEx(QStringLiteral("Delete"));
  save->setBackColor(0x0000FF00);
  save->setToolTipTextEx(QStringLiteral("Save"));
}

void addToPickLists(const QList<std::pair<PickListTable*, QString>>& values,
                    const std::function<void(const store::StoreError&)>& failed) {
  // Each value is tried on its own: a failure goes to failed and the remaining values are still
  // added. Null tables are passed over.
  for (const auto& [table, value] : values) {
    if (!table) continue;
    try {
      table->add(value);
    } catch (const store::StoreError& e) {
      failed(e);
    }
  }
}

}  // namespace vel::certs
