#include "certificates/common/changed_columns.h"

#include <QStringList>

namespace vel::certs {

int updateChanged(store::Database& db, const QString& table, std::span<const char* const> columns,
                  const store::Params& values, std::span<const bool> changed, qint64 rowId) {
  QStringList sets;
  store::Params written;
  for (size_t c = 0; c < columns.size(); ++c) {
    if (!changed[c]) continue;
    sets << store::quoteName(QString::fromLatin1(columns[c])) + QStringLiteral(" = ?");
    written.push_back(values.at(c));
  }
  if (sets.isEmpty())
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid = ?").arg(store::quoteName(table)), {rowId})
        .toInt();
  written.push_back(rowId);
  return db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                        .arg(store::quoteName(table), sets.join(QStringLiteral(", "))),
                    written);
}

}  // namespace vel::certs
