// Which row of one table each row of another copy of it stands for. Two
// copies of a customer table (the disk's, carried to another site and back,
// and the station's own) hold rows that share a key: two entries under one
// row number, two items of one number, a study stored twice, numbers that
// differ only in letter case. The pairing decides, before anything is
// written, which row of the one copy each row of the other goes over, one to
// one, so that no row is written over another's and a row deleted on either
// side takes no other row with it.
#pragma once

#include "app/store/database.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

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
// (NOCASE) take for one. The same fold as the engine's lower() without ICU.
QByteArray foldedKey(QByteArray key);

// The digest of `count` columns of the statement's current row from
// `first` on: each value's kind and bytes, so that two rows give one digest
// only when they hold the same values of the same kinds.
QByteArray rowDigest(const Statement& st, int first, int count);

// Every row of a table with its key (over keyFields) and the digest of its
// first `wholeColumns` columns (of all when negative), in stored order.
QList<KeyedRow> keyedRows(Database& db, const QString& table, const QStringList& quotedKeyFields,
                          int wholeColumns = -1);

// The rows of a table one group of keys at a time (keys equal but for the
// letters A to Z's case, as foldedKey() folds them), the groups in the
// order of their folded keys (bytes compared as unsigned), each group's rows
// in stored order: the engine sorts the table (in its temporary files for a
// large one), so that only one group is held at a time. Two readers of the
// two copies of a table give their groups in the same order.
class KeyOrderedRows {
 public:
  KeyOrderedRows(Database& db, const QString& table, const QStringList& quotedKeyFields, int wholeColumns = -1);
  // The next group: false when none is left.
  bool next();
  const QByteArray& folded() const { return folded_; }
  const QList<KeyedRow>& rows() const { return rows_; }

 private:
  Statement st_;
  int whole_ = 0;
  bool pending_ = false;  // the statement stands on the first row of the next group
  bool done_ = false;
  QByteArray folded_;
  QList<KeyedRow> rows_;
};

// What the pairing knows beyond the rows of one key: whether a row of a
// rowid is held at all by either copy, how many values two rows differ in,
// and, when a record of the copy the disk's file started from was kept (the
// station's last copy to the disk), what each rowid held then.
struct PairingEvidence {
  // True when the record was kept: `sent` then answers for every rowid.
  bool recorded = false;
  // The digest a rowid held in the copy sent; nullopt when the copy had no
  // row of that rowid.
  std::function<std::optional<QByteArray>(qint64 rowid)> sent;
  std::function<bool(qint64 rowid)> fromHolds, intoHolds;
  // How many values of the `from` row differ from the `into` row's.
  std::function<int(qint64 fromRowid, qint64 intoRowid)> distance;
};

struct Pairing {
  QHash<qint64, qint64> over;  // a row of `from` to the row of `into` it goes over
  // Rows of `from` left out: with a record, every row unchanged since the
  // copy was sent (its own row here is as this side left it). The rest are
  // added.
  QSet<qint64> leftOut;
};

// The pairing of the rows of one group of keys that differ at most in
// letter case (the rows of `from` and of `into` of that group, each in
// stored order); the rules are pairRows()'.
Pairing pairGroup(const QList<KeyedRow>& from, const QList<KeyedRow>& into, const PairingEvidence& evidence);

// The row of `into` each row of `from` goes over (rowid to rowid); a row of
// `from` with none is added, or left out. Rows pair one to one, over each
// group of keys that differ at most in letter case, each rule in turn taking
// only rows no earlier rule took:
//   1. rows equal in every value (unchanged on both sides), under the same
//      rowid first, then in stored order;
//   2. the row of the same rowid, of the same key, then of a key differing
//      only in letter case (a copy made of the whole file keeps the rowids;
//      a number renamed keeps its rowid); with a record, only for a rowid
//      the copy sent held (a row added on each side may take one rowid),
//      and not for a changed row closer to a row of its key the disk's side
//      no longer holds than to the row of its rowid (the engine gives a
//      deleted rowid again to a row stored anew);
//   3. the closest row of the same key: the fewest values differing, ties
//      in stored order. With a record, only a row added on the disk's side
//      (its rowid unknown to the copy sent, or given again) goes over a row
//      the disk's side deleted (or stored again under another rowid); a row
//      the copy sent held whose own row here is gone is added, never
//      written over another;
//   4. without a record, the closest row of a key differing only in letter
//      case, but never a row whose exact key the disk's copy holds.
// With a record, a row the disk's side never changed since the copy was
// sent is then left out, whatever its partner: it brings nothing, and its
// row here stays as this side left it (changed, deleted or stored again).
// So a row deleted on either side takes no other row with it, and a copy
// brought back unchanged changes nothing.
Pairing pairRows(const QList<KeyedRow>& from, const QList<KeyedRow>& into, const PairingEvidence& evidence);

}  // namespace store
