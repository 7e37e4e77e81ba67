#include "certificates/gauges/gauge_pages.h"

#include "app/core/items.h"
#include "app/core/textfmt.h"
#include "certificates/common/changed_columns.h"
#include "certificates/common/row_as_read.h"
#include "certificates/common/entry_rules.h"

#include <algorithm>

namespace vel::gauges {

using namespace certs;

namespace {

// "{own N}" stands for the condition that a row is the gauge's own, its
// number bound at ?N (lists::ownReadingRows()).
const char* const kSql[] = {
    // Select
    "SELECT rowid, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo, FixedGaugeNum "
    "FROM GaugeSave WHERE {own 1} AND GridNum BETWEEN ?2 AND ?3 ORDER BY rowid",
    // Insert
    "INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, "
    "TrailNoGo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
    // LastId
    "SELECT last_insert_rowid()",
    // RemoveId
    "DELETE FROM GaugeSave WHERE rowid = ?",
    // MoveKey
    "UPDATE GaugeSave SET FixedGaugeNum = ?1 WHERE {own 2}",
    // MoveId
    "UPDATE GaugeSave SET FixedGaugeNum = ? WHERE rowid = ?",
    // CopyKey
    "INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo) "
    "SELECT ?1, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM GaugeSave "
    "WHERE {own 2} ORDER BY rowid",
    // Dates
    "SELECT GridNum, Date FROM GaugeSave WHERE {own 1} AND GridNum IS NOT NULL ORDER BY rowid",
    // DateId
    "SELECT Date FROM GaugeSave WHERE rowid = ?",
    // ReadId
    "SELECT FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM GaugeSave "
    "WHERE rowid = ?",
    // LatestId
    "SELECT max(rowid) FROM GaugeSave WHERE {own 1} AND GridNum = ?2",
};

bool sameValue(const QVariant& a, const QVariant& b) {
  if (a.isValid() != b.isValid()) return false;
  return !a.isValid() || (a.typeId() == b.typeId() && a == b);
}

// The first column of the first row, or an invalid value when none.
QVariant firstValue(store::Statement& st, const store::Params& params) {
  st.reset();
  st.bindAll(params);
  QVariant v = st.step() ? st.value(0) : QVariant();
  st.reset();
  return v;
}

}  // namespace

int pageOffset(int page) { return kRowsPerPage * (page - 1); }
int gridNum(int page, int row) { return pageOffset(page) + row; }

const std::array<const char*, kReadings>& readingFields() {
  static const std::array<const char*, kReadings> f{"LeadGo",     "LeadNoGo", "CentreGo",
                                                    "CentreNoGo", "TrailGo",  "TrailNoGo"};
  return f;
}

GaugeRow GaugeRow::cleared() {
  GaugeRow r;
  r.date = QString::fromLatin1(fmt::kEmptyDate);
  r.readings.fill(QString::fromLatin1(kEmptyReading));
  return r;
}

PageRows clearedPage() {
  PageRows p;
  p.fill(GaugeRow::cleared());
  return p;
}

bool rowInUse(const GaugeRow& row) {
  return formatDate(row.date.trimmed()).trimmed() != QLatin1String(fmt::kEmptyDate);
}

bool rowHoldsReadings(const GaugeRow& row) {
  return std::any_of(row.readings.begin(), row.readings.end(), [](const QString& cell) {
    const QString t = cell.trimmed();
    return fmt::isNumeric(t) && fmt::val(t) != 0.0;
  });
}

bool rowMarkedForDeletion(const GaugeRow& row) { return row.date.trimmed() == QLatin1String(kDeleteMark); }

GaugeRow rowAsStored(const GaugeRow& row) {
  GaugeRow s;
  s.date = store::blankAsSpace(formatDate(row.date.trimmed())).toString();
  for (int i = 0; i < kReadings; ++i)
    s.readings[size_t(i)] = store::blankAsSpace(formatReading(row.readings[size_t(i)].trimmed())).toString();
  return s;
}

// ---------------------------------------------------------------- GaugeReadings

GaugeReadings::GaugeReadings(store::Database& db, bool adding, const QString& key)
    : db_(&db), adding_(adding), key_(key) {}

GaugeReadings GaugeReadings::opened(store::Database& db, const QString& storedNumber) {
  return GaugeReadings(db, false, storedNumber);
}

GaugeReadings GaugeReadings::adding(store::Database& db) { return GaugeReadings(db, true, QString()); }

store::Statement& GaugeReadings::sql(Sql which) const {
  std::unique_ptr<store::Statement>& st = (*prepared_)[size_t(which)];
  if (!st) {
    QString text = QString::fromLatin1(kSql[which]);
    for (int n = 1; n <= 2; ++n)
      text.replace(QStringLiteral("{own %1}").arg(n), lists::ownReadingRows(lists::kGauges, n));
    st = std::make_unique<store::Statement>(*db_, text);
  }
  return *st;
}

PageRows GaugeReadings::loadPage(int page) {
  PageRows rows = clearedPage();
  if (adding_ && stored_.empty()) return rows;
  const int first = gridNum(page, 1);
  std::map<int, Shown> shown;
  store::Statement& st = sql(Select);
  st.reset();
  st.bindAll({key_, first, first + kRowsPerPage - 1});
  while (st.step()) {
    const int g = int(st.integer(1));
    if (adding_) {
      auto it = stored_.find(g);
      if (it == stored_.end() || it->second != st.integer(0)) continue;
    }
    GaugeRow& row = rows[size_t(g - first)];
    // A Null field leaves its cell as cleared.
    if (!st.isNull(2)) row.date = formatDate(st.text(2));
    for (int i = 0; i < kReadings; ++i)
      if (!st.isNull(3 + i)) row.readings[size_t(i)] = formatReading(st.text(3 + i));
    Shown& s = shown[g];
    s.id = st.integer(0);
    s.values = {st.value(9)};
    for (int c = 1; c <= 8; ++c) s.values.push_back(st.value(c));
    // What the cells show of the row: a reading longer than a cell holds
    // is shown by its start, and a cell still showing that start is
    // unchanged.
    s.texts = row;
    for (QString& reading : s.texts.readings) reading = certs::asBoxShows(reading);
  }
  st.reset();
  if (!adding_) {
    for (int g = first; g < first + kRowsPerPage; ++g) {
      shown_.erase(g);
      if (shown.count(g)) emptyShown_.erase(g);
      else emptyShown_.insert(g);
    }
    shown_.merge(shown);
    pagesShown_.insert(page);
  }
  return rows;
}

void GaugeReadings::ensureShown(int page) {
  if (!adding_ && !pagesShown_.count(page)) loadPage(page);
}

store::Params GaugeReadings::readRow(qint64 id) const {
  store::Statement& st = sql(ReadId);
  st.reset();
  st.bindAll({id});
  store::Params values;
  if (st.step())
    for (int c = 0; c < st.columnCount(); ++c) values.push_back(st.value(c));
  st.reset();
  return values;
}

void GaugeReadings::checkShown(const Shown& shown) const {
  const store::Params now = readRow(shown.id);
  if (now.size() != shown.values.size()) throw certs::changedElsewhere();
  for (size_t c = 0; c < now.size(); ++c)
    if (!sameValue(now[c], shown.values[c])) throw certs::changedElsewhere();
}

void GaugeReadings::savePage(int page, const PageRows& rows, const QString& number) {
  const GaugeReadings before = *this;
  try {
    ensureShown(page);
    store::Transaction tx(*db_, store::Transaction::Lock::Write);
    if (adding_ && key_ != number) moveTo(number, false);
    for (int r = 0; r < kRowsPerPage; ++r) {
      const GaugeRow& row = rows[size_t(r)];
      if (!rowInUse(row)) continue;
      writeRow(gridNum(page, r + 1), row);
    }
    tx.commit();
  } catch (...) {
    *this = before;
    throw;
  }
}

void GaugeReadings::discardAdded() {
  if (!adding_ || stored_.empty()) return;
  store::Transaction tx(*db_);
  for (const auto& [g, id] : stored_) sql(RemoveId).execute({id});
  tx.commit();
  stored_.clear();
}

std::map<int, QString> GaugeReadings::storedDates() const {
  std::map<int, QString> dates;
  if (adding_) {
    for (const auto& [g, id] : stored_) dates[g] = firstValue(sql(DateId), {id}).toString();
    return dates;
  }
  store::Statement& st = sql(Dates);
  st.reset();
  st.bindAll({key_});
  while (st.step()) dates[int(st.integer(0))] = st.text(1);
  st.reset();
  return dates;
}

void GaugeReadings::writeForSave(int page, const PageRows& rows, const QString& number, bool oldNumberStillUsed) {
  ensureShown(page);
  // The rows shown are checked before anything is written or copied.
  for (int r = 0; r < kRowsPerPage; ++r) {
    const auto it = shown_.find(gridNum(page, r + 1));
    if (it != shown_.end()) checkShown(it->second);
  }
  // Rows that another gauge of the old number keeps are copied before the
  // page is written; otherwise the page is written among the gauge's own
  // rows first, so that a move onto a number that another gauge carries
  // never replaces that gauge's rows.
  if (key_ != number && oldNumberStillUsed) moveTo(number, true);
  for (int r = 0; r < kRowsPerPage; ++r) {
    const GaugeRow& row = rows[size_t(r)];
    const int g = gridNum(page, r + 1);
    if (rowMarkedForDeletion(row)) {
      removeStored(g);
      continue;
    }
    if (!rowInUse(row)) continue;
    writeRow(g, row);
  }
  if (key_ != number) moveTo(number, oldNumberStillUsed);
}

void GaugeReadings::moveTo(const QString& number, bool copy) {
  if (adding_) {
    for (const auto& [g, id] : stored_) sql(MoveId).execute({number, id});
  } else {
    sql(copy ? CopyKey : MoveKey).execute({number, key_});
  }
  if (!adding_) {
    // The copies keep the order of the rows copied: the row shown under a
    // row number is the latest copy of that number.
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (copy) it->second.id = firstValue(sql(LatestId), {number, it->first}).toLongLong();
      it->second.values = readRow(it->second.id);
      if (it->second.values.empty()) it = shown_.erase(it);
      else ++it;
    }
  }
  key_ = number;
}

void GaugeReadings::removeStored(int g) {
  if (adding_) {
    auto it = stored_.find(g);
    if (it == stored_.end()) return;
    sql(RemoveId).execute({it->second});
    stored_.erase(it);
    return;
  }
  auto it = shown_.find(g);
  if (it == shown_.end()) return;
  checkShown(it->second);
  sql(RemoveId).execute({it->second.id});
  shown_.erase(it);
}

void GaugeReadings::writeRow(int g, const GaugeRow& row) {
  const GaugeRow s = rowAsStored(row);
  if (adding_) {
    removeStored(g);
    insertRow(g, s);
    return;
  }
  auto it = shown_.find(g);
  if (it == shown_.end()) {
    // A row number empty when shown: a row another station stored there
    // since is not doubled (one row number, one row).
    if (emptyShown_.count(g)) {
      const QVariant other = firstValue(sql(LatestId), {key_, g});
      if (other.isValid() && !other.isNull()) throw certs::changedElsewhere();
    }
    insertRow(g, s);
    return;
  }
  checkShown(it->second);
  // A reading the window shows as it showed it is no reading the user gave:
  // its stored text stays (a number the "0.0000" form would round or
  // lengthen, "1e999", a text another program wrote), as every field of an
  // item's record does.
  const Shown& shown = it->second;
  RowWrite write{{"FixedGaugeNum", key_, true}, {"GridNum", g, true}, {"Date", s.date, true}};
  for (int i = 0; i < kReadings; ++i)
    write.push_back({readingFields()[size_t(i)], s.readings[size_t(i)],
                     row.readings[size_t(i)] != shown.texts.readings[size_t(i)]});
  updateChanged(*db_, QStringLiteral("GaugeSave"), write, shown.id);
  it->second.values = readRow(it->second.id);
}

void GaugeReadings::insertRow(int g, const GaugeRow& s) {
  store::Params p{key_, g, s.date};
  for (const QString& v : s.readings) p.push_back(v);
  sql(Insert).execute(p);
  const qint64 id = firstValue(sql(LastId), {}).toLongLong();
  if (adding_) {
    stored_[g] = id;
  } else {
    shown_[g] = Shown{id, readRow(id), s};
    emptyShown_.erase(g);
  }
}

}  // namespace vel::gauges
