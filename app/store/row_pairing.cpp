#include "app/store/row_pairing.h"

#include <QCryptographicHash>

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace store {

QString rowKeySql(const QStringList& quotedFields) {
  QStringList parts;
  for (const QString& f : quotedFields)
    parts << QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN quote(CAST(%1 AS REAL)) "
                            "ELSE quote(%1) END")
                 .arg(f);
  return parts.join(QStringLiteral(" || ',' || "));
}

QByteArray foldedKey(QByteArray key) {
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

QByteArray rowDigest(const Statement& st, int first, int count) {
  QCryptographicHash digest(QCryptographicHash::Sha256);
  for (int c = 0; c < count; ++c) {
    const QByteArray form = st.storedForm(first + c);
    const qint64 size = form.size();
    digest.addData(QByteArrayView(reinterpret_cast<const char*>(&size), qsizetype(sizeof size)));
    digest.addData(form);
  }
  return digest.result();
}

QList<KeyedRow> keyedRows(Database& db, const QString& table, const QStringList& quotedKeyFields,
                          int wholeColumns) {
  QList<KeyedRow> out;
  Statement st(db, QStringLiteral("SELECT rowid, %1, * FROM %2 ORDER BY rowid")
                       .arg(rowKeySql(quotedKeyFields), quoteName(table)));
  const int columns = st.columnCount() - 2;
  const int whole = wholeColumns < 0 ? columns : std::min(wholeColumns, columns);
  while (st.step()) {
    const auto key = st.utf8(1);
    out.push_back({st.integer(0), key ? QByteArray(key->data(), qsizetype(key->size())) : QByteArray(),
                   rowDigest(st, 2, whole)});
  }
  return out;
}

namespace {

// foldedKey() in SQL, so that the engine sorts by the very fold the pairing
// groups by (its own lower() may fold more letters).
void foldInSql(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const unsigned char* text = sqlite3_value_text(argv[0]);
  if (!text) {
    sqlite3_result_null(ctx);
    return;
  }
  const QByteArray folded =
      foldedKey(QByteArray(reinterpret_cast<const char*>(text), qsizetype(sqlite3_value_bytes(argv[0]))));
  sqlite3_result_blob(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

QString keyOrderedSql(Database& db, const QString& table, const QStringList& quotedKeyFields) {
  // Busy: another reader of the connection is running with the function,
  // which is already there.
  const int rc = sqlite3_create_function(db.handle(), "vel_folded_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                         nullptr, foldInSql, nullptr, nullptr);
  if (rc != SQLITE_BUSY) db.check(rc, QStringLiteral("vel_folded_key"));
  return QStringLiteral("SELECT rowid, %1, vel_folded_key(%1), * FROM %2 ORDER BY 3, rowid")
      .arg(rowKeySql(quotedKeyFields), quoteName(table));
}

}  // namespace

KeyOrderedRows::KeyOrderedRows(Database& db, const QString& table, const QStringList& quotedKeyFields,
                               int wholeColumns)
    : st_(db, keyOrderedSql(db, table, quotedKeyFields)) {
  const int columns = st_.columnCount() - 3;
  whole_ = wholeColumns < 0 ? columns : std::min(wholeColumns, columns);
}

bool KeyOrderedRows::next() {
  rows_.clear();
  if (done_) return false;
  if (!pending_ && !st_.step()) {
    done_ = true;
    return false;
  }
  auto bytes = [&](int col) {
    const auto text = st_.utf8(col);
    return text ? QByteArray(text->data(), qsizetype(text->size())) : QByteArray();
  };
  folded_ = bytes(2);
  do {
    if (bytes(2) != folded_) {
      pending_ = true;
      return true;
    }
    rows_.push_back({st_.integer(0), bytes(1), rowDigest(st_, 3, whole_)});
  } while (st_.step());
  pending_ = false;
  done_ = true;
  return true;
}

namespace {

// The most pairs of rows of one group whose values are compared.
constexpr size_t kMeasuredPairs = 4096;

// One row of a group with what the evidence says of it.
struct GroupRow {
  const KeyedRow* row;
  bool taken = false;
  bool sent = false;          // its rowid was held by the copy sent
  bool unchanged = false;     // (from) it holds what the copy sent held under its rowid
  bool goneOtherSide = false; // its rowid was sent and the other copy no longer holds it
  bool reused = false;        // (from) its rowid seems given again to a row stored anew
};

class GroupPairing {
 public:
  GroupPairing(const QList<KeyedRow>& from, const QList<KeyedRow>& into, const PairingEvidence& evidence)
      : ev_(evidence) {
    for (const KeyedRow& r : from) from_.push_back(classify(r, ev_.intoHolds));
    for (const KeyedRow& r : into) into_.push_back(classify(r, ev_.fromHolds));
  }

  Pairing run() {
    QHash<qint64, size_t> intoByRowid;
    QHash<QByteArray, QList<size_t>> intoByWhole;
    for (size_t i = 0; i < into_.size(); ++i) {
      intoByRowid.insert(into_[i].row->rowid, i);
      intoByWhole[into_[i].row->whole] << i;
    }
    // The `into` row of the same rowid, when not taken and `same`.
    auto sameRowid = [&](GroupRow& f, auto same) {
      const auto it = intoByRowid.constFind(f.row->rowid);
      if (it != intoByRowid.cend() && !into_[*it].taken && same(*into_[*it].row)) take(f, into_[*it]);
    };
    // 1. Equal in every value, over the whole group before any other rule:
    // under the same rowid first, then in stored order.
    for (GroupRow& f : from_) sameRowid(f, [&](const KeyedRow& i) { return i.whole == f.row->whole; });
    for (GroupRow& f : from_) {
      if (f.taken) continue;
      for (size_t i : intoByWhole.value(f.row->whole))
        if (!into_[i].taken) {
          take(f, into_[i]);
          break;
        }
    }
    // 2. The same rowid: of the same key, then of a key in other letter case.
    // With a record, a rowid the disk's side deleted may have been given
    // again to a row it stored anew (the engine takes the highest rowid
    // plus one): a changed row closer to a row that side no longer holds
    // than to the row of its rowid is left to the closest pairing.
    for (const bool exact : {true, false})
      for (GroupRow& f : from_) {
        if (f.taken || (ev_.recorded && !f.sent)) continue;
        const auto it = intoByRowid.constFind(f.row->rowid);
        if (it == intoByRowid.cend() || into_[*it].taken || (exact && into_[*it].row->key != f.row->key)) continue;
        if (ev_.recorded && !f.unchanged && closerElsewhere(f, into_[*it])) {
          f.reused = true;
          continue;
        }
        take(f, into_[*it]);
      }
    // 3. and 4. By the evidence, the closest first.
    closest(/*exact=*/true);
    if (!ev_.recorded) closest(/*exact=*/false);

    // A row the disk's side never changed since the copy was sent brings
    // nothing: it is written over no row (its own may have been changed,
    // deleted or stored again here since), though it kept its partner from
    // every other row.
    for (GroupRow& f : from_)
      if (ev_.recorded && f.unchanged) {
        out_.over.remove(f.row->rowid);
        out_.leftOut.insert(f.row->rowid);
      }
    return out_;
  }

 private:
  GroupRow classify(const KeyedRow& r, const std::function<bool(qint64)>& otherHolds) const {
    GroupRow g{&r};
    if (!ev_.recorded) return g;
    const std::optional<QByteArray> sent = ev_.sent(r.rowid);
    g.sent = sent.has_value();
    g.unchanged = g.sent && *sent == r.whole;
    g.goneOtherSide = g.sent && !otherHolds(r.rowid);
    return g;
  }
  void take(GroupRow& f, GroupRow& i) {
    f.taken = i.taken = true;
    out_.over.insert(f.row->rowid, i.row->rowid);
  }
  // Whether the `from` row may be written over the `into` row at all.
  bool mayPair(const GroupRow& f, const GroupRow& i, bool exact) const {
    if (exact != (f.row->key == i.row->key)) return false;
    // With a record, a row the copy sent held has its own row here under
    // its rowid, or none left (deleted or stored again here): it goes over
    // no other. A row added on the disk's side goes only over a row the
    // disk's side no longer holds (deleted, or stored again there).
    if (ev_.recorded) return (!f.sent || f.reused) && i.goneOtherSide;
    if (exact) return true;
    // Never over a row whose exact key the disk's copy still holds.
    for (const GroupRow& other : from_)
      if (other.row->key == i.row->key) return false;
    return true;
  }
  // Whether a row left here that the disk's side no longer holds, of the
  // `from` row's exact key, differs from it in fewer values than `own`.
  bool closerElsewhere(const GroupRow& f, const GroupRow& own) const {
    if (!ev_.distance) return false;
    std::optional<int> ownDistance;
    for (const GroupRow& i : into_) {
      if (i.taken || &i == &own || !i.goneOtherSide || i.row->key != f.row->key) continue;
      if (!ownDistance) ownDistance = ev_.distance(f.row->rowid, own.row->rowid);
      if (ev_.distance(f.row->rowid, i.row->rowid) < *ownDistance) return true;
    }
    return false;
  }
  // Pairs the closest rows that may pair, the fewest values differing first,
  // ties in stored order of `from`, then of `into`.
  void closest(bool exact) {
    struct Candidate {
      int distance;
      size_t f, i;
    };
    std::vector<Candidate> candidates;
    // Rows of one key are a few; a group of thousands (a key left blank in
    // every row) is paired in stored order, each distance taken as equal.
    size_t left = 0, leftHere = 0;
    for (const GroupRow& f : from_) left += f.taken ? 0 : 1;
    for (const GroupRow& i : into_) leftHere += i.taken ? 0 : 1;
    const bool measure = ev_.distance && left * leftHere <= kMeasuredPairs;
    for (size_t f = 0; f < from_.size(); ++f) {
      if (from_[f].taken) continue;
      for (size_t i = 0; i < into_.size(); ++i)
        if (!into_[i].taken && mayPair(from_[f], into_[i], exact))
          candidates.push_back({measure ? ev_.distance(from_[f].row->rowid, into_[i].row->rowid) : 0, f, i});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (const Candidate& c : candidates)
      if (!from_[c.f].taken && !into_[c.i].taken) take(from_[c.f], into_[c.i]);
  }

  const PairingEvidence& ev_;
  std::vector<GroupRow> from_, into_;
  Pairing out_;
};

}  // namespace

Pairing pairGroup(const QList<KeyedRow>& from, const QList<KeyedRow>& into, const PairingEvidence& evidence) {
  return GroupPairing(from, into, evidence).run();
}

Pairing pairRows(const QList<KeyedRow>& from, const QList<KeyedRow>& into, const PairingEvidence& evidence) {
  // The rows of each group of keys, in stored order.
  struct Group {
    QList<KeyedRow> from, into;
  };
  QHash<QByteArray, Group> groups;
  for (const KeyedRow& r : from) groups[foldedKey(r.key)].from.push_back(r);
  for (const KeyedRow& r : into) {
    const auto it = groups.find(foldedKey(r.key));
    if (it != groups.end()) it->into.push_back(r);
  }
  Pairing out;
  for (const Group& g : std::as_const(groups)) {
    Pairing p = pairGroup(g.from, g.into, evidence);
    out.over.insert(p.over);
    out.leftOut.unite(p.leftOut);
  }
  return out;
}

}  // namespace store
