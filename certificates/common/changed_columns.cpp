/*
 * Builds the SQL behind Save's row writes from one RowWrite list: an UPDATE of only the columns
 * marked changed, or an INSERT of every column. Names go through store::quoteName, and values are
 * bound as parameters in the list's order.
 */
#include "certificates/common/changed_columns.h"

#include <QStringList>

namespace vel::certs {

int updateChanged(store::Database& db, const QString& table, const RowWrite& row, qint64 rowId) {
  QStringList sets;
  store::Params written;
  for (const ColumnWrite& c : row) {
    if (!c.changed) continue;
    sets << store::quoteName(QString::fromLatin1(c.column)) + QStringLiteral(" = ?");
    written.push_back(c.value);
  }
  // With no column to write, the row is only counted, so the caller still learns whether the row
  // id exists (0 when it is gone).
  if (sets.isEmpty())
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid = ?").arg(store::quoteName(table)), {rowId})
        .toInt();
  // The row id is bound last, after every SET value, to match the WHERE placeholder.
  written.push_back(rowId);
  return db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                        .arg(store::quoteName(table), sets.join(QStringLiteral(", "))),
                    written);
}

void insertRow(store::Database& db, const QString& table, const RowWrite& row) {
  QStringList columns;
  QStringList marks;
  store::Params values;
  for (const ColumnWrite& c : row) {
    columns << store::quoteName(QString::fromLatin1(c.column));
    marks << QStringLiteral("?");
    values.push_back(c.value);
  }
  db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(store::quoteName(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             values);
}

}  // namespace vel::certs
