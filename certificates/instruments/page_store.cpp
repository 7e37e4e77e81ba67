#include "certificates/instruments/page_store.h"

#include "app/core/textfmt.h"
#include "certificates/common/number_rule.h"

namespace vel::inst {

StoredPage PageStore::load(const QString& key, int page) const {
  StoredPage out;
  auto rs = db_.openQuery(QStringLiteral("SELECT GridNum, Date, One, Two, Three, Four, Five, Mean, Range, PageName "
                                         "FROM InstrumentSave WHERE InstrumentNum=? AND Page=? ORDER BY GridNum"),
                          {key, page});
  bool named = false;
  for (; !rs->EOF_(); rs->moveNext()) {
    if (!named) {
      // The name of the page's first row, as the rows come.
      out.pageName = rs->value(9).toString();
      named = true;
    }
    const QVariant num = rs->value(0);
    if (num.isNull()) continue;
    const int r = num.toInt();
    if (r < 1 || r > kRows) continue;
    const QVariant date = rs->value(1);
    if (!date.isNull()) out.grid.at(r, cDate) = date.toString();
    for (int c = cOne; c <= cRange; ++c) {
      const QVariant v = rs->value(c - 1);
      if (!v.isNull()) out.grid.at(r, c) = cellText(v);
    }
  }
  return out;
}

namespace {
QVariant storedNumber(const QString& cell) {
  const QString t = certs::trim(cell);
  if (t.isEmpty()) return 0.0;
  if (!fmt::isNumeric(t)) return QVariant();
  return fmt::val(t);
}
}  // namespace

void PageStore::save(const QString& key, int page, const QString& pageName, const PageGrid& grid) {
  store::Transaction tx(db_);
  db_.execute(QStringLiteral("DELETE FROM InstrumentSave WHERE InstrumentNum=? AND Page=? AND GridNum BETWEEN 1 AND 30"),
              {key, page});
  const QString trimmedName = certs::trim(pageName);
  const QVariant named = trimmedName.isEmpty() ? QVariant() : QVariant(trimmedName);
  for (int r = 1; r <= kRows; ++r) {
    if (!fmt::isDate(certs::trim(grid.at(r, cDate)))) continue;
    store::Params p{key, page, named, r, grid.at(r, cDate)};
    for (int c = cOne; c <= cRange; ++c) p.push_back(storedNumber(grid.at(r, c)));
    db_.execute(QStringLiteral("INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two, "
                               "Three, Four, Five, Mean, Range) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                p);
  }
  tx.commit();
}

int PageStore::maxPage(const QString& key) const {
  const QVariant v = db_.scalar(QStringLiteral("SELECT MAX(Page) FROM InstrumentSave WHERE InstrumentNum=?"), {key});
  return v.isNull() ? 0 : v.toInt();
}

LastRow PageStore::lastRow(const QString& key) const {
  auto rs = db_.openQuery(QStringLiteral("SELECT Date FROM InstrumentSave WHERE InstrumentNum=? AND GridNum IS NOT NULL "
                                         "ORDER BY GridNum DESC, Page DESC, rowid DESC LIMIT 1"),
                          {key});
  LastRow out;
  if (rs->EOF_()) return out;
  out.found = true;
  out.date = rs->value(0);
  return out;
}

void PageStore::renumber(const QString& from, const QString& to) {
  db_.execute(QStringLiteral("UPDATE InstrumentSave SET InstrumentNum=? WHERE InstrumentNum=?"), {to, from});
}

}  // namespace vel::inst
