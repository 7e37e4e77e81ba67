#include "app/store/row_pairing.h"

#include <QCryptographicHash>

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

QList<KeyedRow> keyedRows(Database& db, const QString& table, const QStringList& quotedKeyFields,
                          int wholeColumns) {
  QList<KeyedRow> out;
  Statement st(db, QStringLiteral("SELECT rowid, %1, * FROM %2 ORDER BY rowid")
                       .arg(rowKeySql(quotedKeyFields), quoteName(table)));
  const int columns = st.columnCount() - 2;
  const int whole = wholeColumns < 0 ? columns : std::min(wholeColumns, columns);
  while (st.step()) {
    const auto key = st.utf8(1);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (int c = 0; c < whole; ++c) {
      const QByteArray form = st.storedForm(c + 2);
      const qint64 size = form.size();
      digest.addData(QByteArrayView(reinterpret_cast<const char*>(&size), qsizetype(sizeof size)));
      digest.addData(form);
    }
    out.push_back({st.integer(0), key ? QByteArray(key->data(), qsizetype(key->size())) : QByteArray(),
                   digest.result()});
  }
  return out;
}

namespace {

// The rows of `into` that share one value (a key, a digest), in stored
// order; the ones before `next` are taken.
struct SharingRows {
  QList<qsizetype> at;
  qsizetype next = 0;
};
using RowsBy = QHash<QByteArray, SharingRows>;

class Pairing {
 public:
  Pairing(const QList<KeyedRow>& from, const QList<KeyedRow>& into)
      : from_(from), into_(into), taken_(size_t(into.size()), false) {
    for (qsizetype i = 0; i < into.size(); ++i) {
      byRowid_.insert(into[i].rowid, i);
      whole_[into[i].whole].at << i;
      exact_[into[i].key].at << i;
      folded_[foldedKey(into[i].key)].at << i;
    }
  }

  QHash<qint64, qint64> run() {
    // Unchanged on both sides: under the same rowid first, then any.
    eachAlone([&](const KeyedRow& r) { return sameRowid(r, [&](const KeyedRow& i) { return i.whole == r.whole; }); });
    eachAlone([&](const KeyedRow& r) { return firstLeft(whole_, r.whole, r); });
    eachAlone([&](const KeyedRow& r) { return sameRowid(r, [&](const KeyedRow& i) { return i.key == r.key; }); });
    eachAlone([&](const KeyedRow& r) { return firstLeft(exact_, r.key, r); });
    eachAlone([&](const KeyedRow& r) {
      return sameRowid(r, [&](const KeyedRow& i) { return foldedKey(i.key) == foldedKey(r.key); });
    });
    eachAlone([&](const KeyedRow& r) { return firstLeft(folded_, foldedKey(r.key), r); });
    return partner_;
  }

 private:
  template <typename Rule>
  void eachAlone(Rule rule) {
    for (const KeyedRow& r : from_)
      if (!partner_.contains(r.rowid)) rule(r);
  }
  void take(const KeyedRow& r, qsizetype i) {
    taken_[size_t(i)] = true;
    partner_.insert(r.rowid, into_[i].rowid);
  }
  template <typename Same>
  bool sameRowid(const KeyedRow& r, Same same) {
    const auto it = byRowid_.constFind(r.rowid);
    if (it == byRowid_.cend() || taken_[size_t(*it)] || !same(into_[*it])) return false;
    take(r, *it);
    return true;
  }
  bool firstLeft(RowsBy& by, const QByteArray& value, const KeyedRow& r) {
    const auto it = by.find(value);
    if (it == by.end()) return false;
    SharingRows& rows = *it;
    while (rows.next < rows.at.size() && taken_[size_t(rows.at[rows.next])]) ++rows.next;
    if (rows.next == rows.at.size()) return false;
    take(r, rows.at[rows.next++]);
    return true;
  }

  const QList<KeyedRow>& from_;
  const QList<KeyedRow>& into_;
  std::vector<bool> taken_;
  QHash<qint64, qsizetype> byRowid_;
  RowsBy whole_, exact_, folded_;
  QHash<qint64, qint64> partner_;
};

}  // namespace

QHash<qint64, qint64> pairRows(const QList<KeyedRow>& from, const QList<KeyedRow>& into) {
  return Pairing(from, into).run();
}

}  // namespace store
