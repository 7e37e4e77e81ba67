// An item's row as its window read it at opening: its row id and every
// column. A Save writes into that row only when, inside the Save's own
// transaction (which holds the write lock), the row with that id still holds
// exactly what was read: an item changed or deleted by another station, or a
// row id the engine gave to another item after a delete, is refused rather
// than overwritten.
#pragma once

#include "app/store/database.h"

#include <QString>

#include <QByteArray>

#include <optional>
#include <vector>

namespace vel::certs {

// The text of the refusal (error store::errChangedElsewhere).
QString changedElsewhereText();
store::StoreError changedElsewhere();

class RowAsRead {
 public:
  // The row now, all its columns in their stored order; nullopt when the
  // table holds no row with that id.
  static std::optional<RowAsRead> read(store::Database& db, const QString& table, qint64 rowId);

  qint64 rowId() const { return rowId_; }
  const QString& table() const { return table_; }
  int columnCount() const { return int(values_.size()); }
  const QVariant& value(int column) const { return values_.at(size_t(column)); }
  // A column by its name (letter case ignored); an invalid value when missing.
  QVariant value(const QString& column) const;

  // Throws changedElsewhere() when the row with this id is gone or holds
  // anything other than what was read. Call it inside the transaction of the
  // write that follows.
  void check(store::Database& db) const;
  // After the window's own write of one column: the row as read takes the
  // column as it is stored now.
  void wrote(store::Database& db, const QString& column);
  // Writes one column of the row at once (a pick list's green button), under
  // the rule of Save: inside one transaction that holds the write lock, the
  // row is checked (check()) and then written, and the row as read takes the
  // value written, so that the window's own Save later finds the row as it
  // now is. Throws changedElsewhere() and writes nothing when the row is no
  // longer as read; store::StoreError when the write fails.
  void writeColumn(store::Database& db, const QString& column, const QVariant& value);

 private:
  QString table_;
  qint64 rowId_ = 0;
  QStringList columns_;
  store::Params values_;
  // Each text column's bytes as stored: a text that is no UTF-8 (written by
  // another program) reads as the same replacement characters whatever its
  // bytes, so the check compares the bytes.
  std::vector<std::optional<QByteArray>> bytes_;
};

}  // namespace vel::certs
