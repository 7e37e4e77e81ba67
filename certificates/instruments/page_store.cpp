/*
 * Reads and writes the reading rows of one page in InstrumentSave. Each statement is prepared once
 * by prepared() into its own slot, then reused with reset and fresh binds. load gathers the rows
 * of a key and page into a StoredPage. save deletes the page's rows and inserts the grid's dated
 * rows in one transaction, keeping the stored values and name bytes of whatever the user left as
 * shown. The deletion covers either all rows or only those a StoredPage showed, by row id.
 * maxPage, lastRow and renumber query or move every row of a key.
 */
#include "certificates/instruments/page_store.h"

#include "certificates/common/changed_columns.h"

#include "app/core/items.h"
#include "app/core/textfmt.h"
#include "certificates/common/number_rule.h"

#include <limits>

namespace vel::inst {

PageStore::PageStore(store::Database& db) : db_(db) {}
PageStore::~PageStore() = default;

// The SQL is expanded and compiled only while the slot is empty, so a slot belongs to one SQL
// text: a later call with other SQL on the same slot still gets the first statement.
store::Statement& PageStore::prepared(std::unique_ptr<store::Statement>& slot, const char* sql) {
  if (!slot) {
    // "{own N}": the instrument's own rows, its number bound at ?N.
    QString text = QString::fromLatin1(sql);
    // Both placeholders are replaced, used or not; ownReadingRows gets the parameter index at
    // which the number is bound.
    for (int n = 1; n <= 2; ++n)
      text.replace(QStringLiteral("{own %1}").arg(n), lists::ownReadingRows(lists::kInstruments, n));
    slot = std::make_unique<store::Statement>(db_, text);
  }
  return *slot;
}

StoredPage PageStore::load(const QString& key, int page) {
  StoredPage out;
  store::Statement& st = prepared(load_,
                                  "SELECT GridNum, Date, One, Two, Three, Four, Five, Mean, Range, PageName, rowid "
                                  "FROM InstrumentSave WHERE {own 1} AND Page=?2 ORDER BY GridNum, rowid");
  // Reset first so a statement left mid-result by an earlier call starts afresh before the new
  // binds.
  st.reset();
  st.bindAll({key, page});
  bool named = false;
  while (st.step()) {
    // The name comes from the first row in GridNum, rowid order, and that row may have a Null
    // GridNum, since SQLite sorts Null first.
    if (!named) {
      // The name of the page's first row, as the rows come.
      out.pageName = st.text(9);
      if (const std::optional<std::string_view> bytes = st.utf8(9))
        out.pageNameBytes = QByteArray(bytes->data(), qsizetype(bytes->size()));
      named = true;
    }
    // A row with a Null or out-of-range GridNum can give the page name but never a grid row.
    if (st.isNull(0)) continue;
    const qint64 r = st.integer(0);
    if (r < 1 || r > kRows) continue;
    // Rows of one GridNum come in rowid order, so the later one wins: with rowids 10 and 12 both
    // numbered 4, row 4 shows rowid 12 and rowIds[4] is 12.
    if (out.stored[size_t(r)]) {
      // A later row of the same number is shown whole, none of its cells
      // filled from the earlier one.
      for (int c = cDate; c <= cRange; ++c) out.grid.at(int(r), c).clear();
      out.values[size_t(r)] = {};
    }
    out.stored[size_t(r)] = true;
    out.rowIds[size_t(r)] = st.integer(10);
    if (!st.isNull(1)) out.grid.at(int(r), cDate) = st.text(1);
    // Column c of the grid is SELECT index c - 1: cOne (3) reads One at 2, cRange (9) reads Range
    // at 8.
    for (int c = cOne; c <= cRange; ++c) {
      if (st.isNull(c - 1)) continue;
      const QVariant v = st.value(c - 1);
      out.grid.at(int(r), c) = cellText(v);
      out.values[size_t(r)][size_t(c)] = v;
    }
  }
  st.reset();
  return out;
}

namespace {
// What a cell's text is stored as: a blank is 0.0, the infinity text gives infinity back, and any
// other non-number gives an invalid QVariant.
QVariant storedNumber(const QString& cell) {
  const QString t = certs::trim(cell);
  if (t.isEmpty()) return 0.0;
  // A stored value beyond the largest double, as its cell shows it
  // (cellText()), is kept.
  for (const double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    if (t == fmt::notFiniteText(v)) return v;
  if (!fmt::isNumeric(t)) return QVariant();
  return fmt::val(t);
}
}  // namespace

// Only GridNum 1 to 30 go, so rows with a Null or other GridNum outlive any page save.
void PageStore::remove(const QString& key, int page) {
  prepared(delete_, "DELETE FROM InstrumentSave WHERE {own 1} AND Page=?2 AND GridNum BETWEEN 1 AND 30")
      .execute({key, page});
}

void PageStore::save(const QString& key, int page, const QString& pageName, const PageGrid& grid,
                     const StoredPage* shown) {
  // Deletes and inserts share this transaction; if a step throws, commit is never reached.
  store::Transaction tx(db_);
  if (shown) {
    // Matching key, page and GridNum as well as the row id means a shown row that has since moved
    // to another number or page is not deleted here.
    store::Statement& removeShown = prepared(
        deleteShown_, "DELETE FROM InstrumentSave WHERE rowid=?1 AND {own 2} AND Page=?3 AND GridNum BETWEEN 1 AND 30");
    for (int r = 1; r <= kRows; ++r)
      if (shown->rowIds[size_t(r)] != 0) removeShown.execute({shown->rowIds[size_t(r)], key, page});
  } else {
    // Without a shown page, every row 1 to 30 of the page is replaced.
    remove(key, page);
  }
  // A title the box still shows as it showed it (its start, when longer
  // than the box holds) keeps the bytes stored, bound as their bytes and
  // stored as text.
  const bool untouched = shown && shown->pageNameBytes && pageName == certs::asBoxShows(shown->pageName);
  // Stays invalid when the name is blank and was not left as shown.
  QVariant named;
  if (untouched) {
    named = *shown->pageNameBytes;
  } else if (const QString trimmedName = certs::trim(pageName); !trimmedName.isEmpty()) {
    named = trimmedName;
  }
  // The CASE turns a name bound as bytes back into text, so the column keeps a text type holding
  // the exact stored bytes.
  store::Statement& insert = prepared(
      insert_,
      "INSERT INTO InstrumentSave (InstrumentNum, Page, PageName, GridNum, Date, One, Two, Three, Four, Five, Mean, "
      "Range) VALUES (?1, ?2, CASE WHEN typeof(?3) = 'blob' THEN CAST(?3 AS TEXT) ELSE ?3 END, ?4, ?5, ?6, ?7, ?8, "
      "?9, ?10, ?11, ?12)");
  for (int r = 1; r <= kRows; ++r) {
    // Undated rows are not inserted; since the page's rows were deleted above, saving a row
    // without a date removes it.
    if (!fmt::isDate(certs::trim(grid.at(r, cDate)))) continue;
    store::Params p{key, page, named, r, grid.at(r, cDate)};
    for (int c = cOne; c <= cRange; ++c) {
      // A cell equal to what load showed keeps the stored value: a cell showing "1.0000" for a
      // stored 1.00003 stores 1.00003 again.
      const bool untouched = shown && shown->stored[size_t(r)] && grid.at(r, c) == shown->grid.at(r, c);
      p.push_back(untouched ? shown->values[size_t(r)][size_t(c)] : storedNumber(grid.at(r, c)));
    }
    insert.execute(p);
  }
  tx.commit();
}

int PageStore::maxPage(const QString& key) {
  store::Statement& st = prepared(max_, "SELECT MAX(Page) FROM InstrumentSave WHERE {own 1}");
  st.reset();
  st.bindAll({key});
  // MAX over no rows gives one Null row, read as page 0.
  const int page = st.step() && !st.isNull(0) ? int(st.integer(0)) : 0;
  st.reset();
  return page;
}

LastRow PageStore::lastRow(const QString& key) {
  // Rows with a Null GridNum never count; the highest row number wins over the page, so row 30 of
  // page 2 beats row 12 of page 9.
  store::Statement& st = prepared(last_,
                                  "SELECT Date FROM InstrumentSave WHERE {own 1} AND GridNum IS NOT NULL "
                                  "ORDER BY GridNum DESC, Page DESC, rowid DESC LIMIT 1");
  st.reset();
  st.bindAll({key});
  LastRow out;
  if (st.step()) {
    out.found = true;
    // found with an invalid date tells a last row whose date is Null apart from no row at all.
    out.date = st.isNull(0) ? QVariant() : QVariant(st.text(0));
  }
  st.reset();
  return out;
}

void PageStore::renumber(const QString& from, const QString& to) {
  // ?1 is the new number; the old one is bound at ?2 inside the own-rows condition.
  prepared(renumber_, "UPDATE InstrumentSave SET InstrumentNum=?1 WHERE {own 2}").execute({to, from});
}

}  // namespace vel::inst
