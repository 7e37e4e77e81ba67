/*
 * Keeps an item's row as it was read and writes into it only while it still matches that read.
 * read() loads every column's value, in the table's order, along with the UTF-8 bytes of each text
 * column. check() reads the row again and throws changedElsewhere() if the column list, any
 * value's validity, type or content, or any stored byte sequence differs. wrote() refreshes one
 * column after the window's own write. writeColumn() runs check, update and refresh inside one
 * write-locked transaction and restores the snapshot if anything throws.
 */
#include "certificates/common/row_as_read.h"

namespace vel::certs {

namespace {
// Only values read as QString get bytes, taken from the statement's UTF-8 text; every other column
// gets nullopt, so check() compares it by value alone.
std::optional<QByteArray> storedBytes(const store::Statement& st, int column, const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  const std::optional<std::string_view> text = st.utf8(column);
  if (!text) return std::nullopt;
  return QByteArray(text->data(), qsizetype(text->size()));
}

// A linear search, ignoring case, where the first match wins; -1 when no column has the name.
qsizetype columnAt(const QStringList& columns, const QString& name) {
  for (qsizetype i = 0; i < columns.size(); ++i)
    if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
}  // namespace

QString changedElsewhereText() {
  return QStringLiteral(
      "The item was changed or deleted by another station since this window read it. Nothing was written: open "
      "the item again and redo the change.");
}

store::StoreError changedElsewhere() { return store::StoreError(store::errChangedElsewhere, changedElsewhereText()); }

std::optional<RowAsRead> RowAsRead::read(store::Database& db, const QString& table, qint64 rowId) {
  // SELECT * yields the columns in stored order, so check() can compare the column lists position
  // by position.
  store::Statement st(db, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(store::quoteName(table)), {rowId});
  if (!st.step()) return std::nullopt;
  RowAsRead row;
  row.table_ = table;
  row.rowId_ = rowId;
  for (int c = 0; c < st.columnCount(); ++c) {
    row.columns_ << st.columnName(c);
    row.values_.push_back(st.value(c));
    row.bytes_.push_back(storedBytes(st, c, row.values_.back()));
  }
  return row;
}

QVariant RowAsRead::value(const QString& column) const {
  const qsizetype at = columnAt(columns_, column);
  return at < 0 ? QVariant() : values_.at(size_t(at));
}

void RowAsRead::check(store::Database& db) const {
  const std::optional<RowAsRead> now = read(db, table_, rowId_);
  if (!now || now->columns_ != columns_) throw changedElsewhere();
  for (size_t c = 0; c < values_.size(); ++c) {
    const QVariant& was = values_[c];
    const QVariant& is = now->values_[c];
    // An invalid (null) value matches only another invalid one; a valid pair must agree on type as
    // well as on value.
    if (was.isValid() != is.isValid() || (was.isValid() && (was.typeId() != is.typeId() || was != is)))
      throw changedElsewhere();
    // Compared even when the values are equal, because differing non-UTF-8 bytes can decode to the
    // same text.
    if (bytes_[c] != now->bytes_[c]) throw changedElsewhere();
  }
}

void RowAsRead::wrote(store::Database& db, const QString& column) {
  const qsizetype at = columnAt(columns_, column);
  // A column the row doesn't have leaves the snapshot untouched.
  if (at < 0) return;
  store::Statement st(db,
                      QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(store::quoteName(column),
                                                                              store::quoteName(table_)),
                      {rowId_});
  // If the row can't be read again, the column keeps its old value.
  if (st.step()) {
    values_[size_t(at)] = st.value(0);
    bytes_[size_t(at)] = storedBytes(st, 0, values_[size_t(at)]);
  }
}

void RowAsRead::writeColumn(store::Database& db, const QString& column, const QVariant& value) {
  const store::Params before = values_;
  const std::vector<std::optional<QByteArray>> bytesBefore = bytes_;
  try {
    store::Transaction tx(db, store::Transaction::Lock::Write);
    check(db);
    // Any count of updated rows other than one is treated as a change made by another station.
    if (db.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                       .arg(store::quoteName(table_), store::quoteName(column)),
                   {value, rowId_}) != 1)
      throw changedElsewhere();
    wrote(db, column);
    tx.commit();
  } catch (...) {
    // Nothing was written: the row as read stays as it was.
    values_ = before;
    bytes_ = bytesBefore;
    throw;
  }
}

}  // namespace vel::certs
