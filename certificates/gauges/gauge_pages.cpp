#include "certificates/gauges/gauge_pages.h"

#include "app/core/textfmt.h"
#include "certificates/gauges/entry_rules.h"

namespace vel::gauges {

namespace {

const QString kSelectRows = QStringLiteral(
    "SELECT rowid, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM GaugeSave "
    "WHERE FixedGaugeNum = ? AND GridNum BETWEEN ? AND ? ORDER BY rowid");
const QString kInsertRow = QStringLiteral(
    "INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo, CentreNoGo, TrailGo, "
    "TrailNoGo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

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

PageRows GaugeReadings::loadPage(int page) const {
  PageRows rows = clearedPage();
  if (adding_ && stored_.empty()) return rows;
  const int first = gridNum(page, 1);
  auto rs = db_->openQuery(kSelectRows, {key_, first, first + kRowsPerPage - 1});
  for (; !rs->eof(); rs->moveNext()) {
    const int g = rs->value(1).toInt();
    if (adding_) {
      auto it = stored_.find(g);
      if (it == stored_.end() || it->second != rs->value(0).toLongLong()) continue;
    }
    GaugeRow& row = rows[size_t(g - first)];
    // A Null field leaves its cell as cleared.
    if (!rs->value(2).isNull()) row.date = formatDate(rs->text(2));
    for (int i = 0; i < kReadings; ++i)
      if (!rs->value(3 + i).isNull()) row.readings[size_t(i)] = formatReading(rs->text(3 + i));
  }
  return rows;
}

void GaugeReadings::savePage(int page, const PageRows& rows, const QString& number) {
  const GaugeReadings before = *this;
  try {
    store::Transaction tx(*db_);
    if (adding_ && key_ != number) moveTo(number, false);
    for (int r = 0; r < kRowsPerPage; ++r) {
      const GaugeRow& row = rows[size_t(r)];
      if (!rowInUse(row)) continue;
      const int g = gridNum(page, r + 1);
      removeStored(g);
      insertRow(g, rowAsStored(row));
    }
    tx.commit();
  } catch (...) {
    *this = before;
    throw;
  }
}

std::optional<int> GaugeReadings::highestStored() const {
  if (adding_) {
    if (stored_.empty()) return std::nullopt;
    return stored_.rbegin()->first;
  }
  const QVariant v = db_->scalar(QStringLiteral("SELECT MAX(GridNum) FROM GaugeSave WHERE FixedGaugeNum = ?"), {key_});
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toInt();
}

QString GaugeReadings::storedDate(int g) const {
  QVariant v;
  if (adding_) {
    auto it = stored_.find(g);
    if (it == stored_.end()) return QString();
    v = db_->scalar(QStringLiteral("SELECT Date FROM GaugeSave WHERE rowid = ?"), {it->second});
  } else {
    v = db_->scalar(QStringLiteral("SELECT Date FROM GaugeSave WHERE FixedGaugeNum = ? AND GridNum = ? "
                                   "ORDER BY rowid DESC LIMIT 1"),
                    {key_, g});
  }
  return v.toString();
}

void GaugeReadings::writeForSave(int page, const PageRows& rows, const QString& number, bool oldNumberStillUsed) {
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
    removeStored(g);
    insertRow(g, rowAsStored(row));
  }
  if (key_ != number) moveTo(number, oldNumberStillUsed);
}

void GaugeReadings::moveTo(const QString& number, bool copy) {
  if (adding_) {
    for (const auto& [g, id] : stored_)
      db_->execute(QStringLiteral("UPDATE GaugeSave SET FixedGaugeNum = ? WHERE rowid = ?"), {number, id});
  } else if (copy) {
    db_->execute(QStringLiteral("INSERT INTO GaugeSave (FixedGaugeNum, GridNum, Date, LeadGo, LeadNoGo, CentreGo, "
                                "CentreNoGo, TrailGo, TrailNoGo) SELECT ?, GridNum, Date, LeadGo, LeadNoGo, "
                                "CentreGo, CentreNoGo, TrailGo, TrailNoGo FROM GaugeSave WHERE FixedGaugeNum = ? "
                                "ORDER BY rowid"),
                 {number, key_});
  } else {
    db_->execute(QStringLiteral("UPDATE GaugeSave SET FixedGaugeNum = ? WHERE FixedGaugeNum = ?"), {number, key_});
  }
  key_ = number;
}

void GaugeReadings::removeStored(int g) {
  if (adding_) {
    auto it = stored_.find(g);
    if (it == stored_.end()) return;
    db_->execute(QStringLiteral("DELETE FROM GaugeSave WHERE rowid = ?"), {it->second});
    stored_.erase(it);
    return;
  }
  db_->execute(QStringLiteral("DELETE FROM GaugeSave WHERE FixedGaugeNum = ? AND GridNum = ?"), {key_, g});
}

void GaugeReadings::insertRow(int g, const GaugeRow& s) {
  store::Params p{key_, g, s.date};
  for (const QString& v : s.readings) p.push_back(v);
  db_->execute(kInsertRow, p);
  if (adding_) stored_[g] = qint64(db_->scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong());
}

}  // namespace vel::gauges
