// What the administration tests share: small customer databases with masters.
#pragma once

#include "app/store/database.h"
#include "app/store/schema.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace admintest {

// A customer database in folder holding the given masters (replacing one).
inline QString makeCustomerDb(const QString& folder, const QStringList& masters) {
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/Veltranor.mdb");
  QFile::remove(path);
  store::createTemplate(path);
  auto db = store::Database::open(path);
  for (const QString& m : masters)
    db->execute(QStringLiteral("INSERT INTO Masters (InstrumentNumber, Status) VALUES (?, ?)"),
                {m, QStringLiteral("FIT FOR USE")});
  return path;
}

// The master numbers of a database file, or of an open database, in order.
inline QStringList masterNumbers(store::Database& db) {
  auto rs = db.openQuery(QStringLiteral("SELECT InstrumentNumber FROM Masters ORDER BY InstrumentNumber"));
  QStringList out;
  for (; !rs->eof(); rs->moveNext()) out << rs->text(0);
  return out;
}
inline QStringList masterNumbers(const QString& path) {
  auto db = store::Database::open(path, QString(), true);
  return masterNumbers(*db);
}

}  // namespace admintest
