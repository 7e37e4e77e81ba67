// Which row of one table each row of another copy of it stands for. Two
// copies of a customer table (the disk's, carried to another site and back,
// and the station's own) hold rows that share a key: two entries under one
// row number, two items of one number, a study stored twice, numbers that
// differ only in letter case. The pairing decides, before anything is
// written, which row of the one copy each row of the other goes over, one to
// one, so that no row is written over another's and a row deleted on one
// side does not take a row of the other side with it.
#pragma once

#include "app/store/database.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

namespace store {

// One row as the pairing sees it: its rowid, its key as rowKeySql() spells
// it, and a digest of every value it holds (each value's kind and bytes), so
// that a row unchanged on both sides is known as such.
struct KeyedRow {
  qint64 rowid = 0;
  QByteArray key;
  QByteArray whole;
};

// A row's key as the pairing compares it, in SQL over the given (quoted)
// fields: each field as the engine quotes it, so that its kind counts ('5'
// is no 5, NULL no ''), a number as a real (5 and 5.0 are one), joined by
// commas (a quoted field holds no bare comma).
QString rowKeySql(const QStringList& quotedFields);

// The key with the letters A to Z in lower case: two keys the text columns
// (NOCASE) take for one.
QByteArray foldedKey(QByteArray key);

// Every row of a table with its key (over keyFields) and the digest of its
// first `wholeColumns` columns (of all when negative), in stored order.
QList<KeyedRow> keyedRows(Database& db, const QString& table, const QStringList& quotedKeyFields,
                          int wholeColumns = -1);

// The row of `into` each row of `from` goes over (rowid to rowid; a row of
// `from` with none is one to add). Rows pair one to one, each rule in turn
// taking only rows no earlier rule took:
//   1. a row with one of the same key equal in every value (unchanged on
//      both sides), the first such left in stored order;
//   2. a row with the row of the same key under the same rowid (a copy made
//      of the whole file keeps the rowids);
//   3. a row with the first row left of the same key, in stored order;
//   4. and 5. as 2 and 3 for keys that differ only in letter case.
// So a row of `into` that `from` no longer holds stays alone, and the rows
// after it keep their partners.
QHash<qint64, qint64> pairRows(const QList<KeyedRow>& from, const QList<KeyedRow>& into);

}  // namespace store
