#include "rr/study_store.h"

#include "app/core/errors.h"
#include "app/core/items.h"
#include "app/store/schema.h"

namespace rr {

namespace {

using store::StoreError;

const QString kRRList = QStringLiteral("RRList");
const QString kRRDetails = QStringLiteral("RRDetails");

// A stored value that the window's choice lists cannot take.
constexpr int errInvalidPropertyValue = 380;

// The rows of a study that are the item's own. Where rows of the exact key,
// bound at ?1, are stored (in either table), they alone are the study,
// whether or not an item of the number in other letter case stands beside
// it now: a twin renamed or deleted at another station changes nothing of
// which rows a window read, checks, saves and deletes. Only where no row of
// the exact key is stored does a study under the key in other letter case
// count as the item's (lists::ownRowsSql()), and then only while no item of
// the kind carries the number in other letter case ("[x]-I12" beside
// "[X]-I12"). ?2 takes the item's number, the key without its last letter
// ("G" for a fixed gauge, else an instrument).
QString ownStudy() {
  const QString otherCase =
      QStringLiteral("(%1 OR %2)")
          .arg(vel::lists::ownRowsSql(QStringLiteral("Instrument"), QStringLiteral("?1"), QStringLiteral("?2"),
                                      QStringLiteral("FixedGauges"), QStringLiteral("FixedGaugeNum")) +
                   QStringLiteral(" AND substr(?1, -1) = 'G'"),
               vel::lists::ownRowsSql(QStringLiteral("Instrument"), QStringLiteral("?1"), QStringLiteral("?2"),
                                      QStringLiteral("Instruments"), QStringLiteral("InstrumentNum")) +
                   QStringLiteral(" AND substr(?1, -1) <> 'G'"));
  return QStringLiteral("(Instrument = ?1 COLLATE BINARY OR (NOT EXISTS (SELECT 1 FROM RRList AS exact_key WHERE "
                        "exact_key.Instrument = ?1 COLLATE BINARY) AND NOT EXISTS (SELECT 1 FROM RRDetails AS "
                        "exact_key WHERE exact_key.Instrument = ?1 COLLATE BINARY) AND %1))")
      .arg(otherCase);
}
store::Params ownStudyParams(const QString& key) { return {key, key.chopped(std::min<qsizetype>(1, key.size()))}; }

QVariant textValue(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

QString nonNullText(const store::Recordset& rs, const QString& field) {
  const QVariant v = rs.value(field);
  if (!v.isValid() || v.isNull()) throw StoreError(vel::kErrInvalidNull, vel::errorDescription(vel::kErrInvalidNull));
  return v.toString();
}

// A stored count as the choice list takes it: "2" or "3".
QString countText(const store::Recordset& rs, const QString& field) {
  const QString text = nonNullText(rs, field).trimmed();
  bool ok = false;
  const int n = text.toInt(&ok);
  if (!ok || (n != 2 && n != 3)) throw StoreError(errInvalidPropertyValue, QStringLiteral("Invalid property value"));
  return QString::number(n);
}

void step(const std::function<void(const QString&)>& progress, const QString& text) {
  if (progress) progress(text);
}

}  // namespace

bool StudyStore::tablesExist() {
  try {
    db_.openQuery(QStringLiteral("SELECT Instrument FROM RRList"))->close();
    db_.openQuery(QStringLiteral("SELECT Instrument FROM RRDetails"))->close();
    return true;
  } catch (const StoreError& e) {
    // Only a missing table is met as one; a lock or a damaged file is the
    // failure it is, for the caller to tell.
    if (e.number() == store::errNoSuchTable) return false;
    throw;
  }
}

void StudyStore::createMissingTables(const std::function<void(const QString&)>& progress) {
  for (const QString& name : {kRRList, kRRDetails}) {
    if (db_.tableExists(name)) continue;
    step(progress, name);
    store::createTable(db_, *store::findTable(name));
  }
}

QString studyChangedText() {
  return QStringLiteral("The R&R study was changed by another station since this window read it. Nothing was "
                        "written: open the study again and redo the change.");
}

StudyRows StudyStore::storedRows(const QString& key) {
  StudyRows rows;
  for (const QString& table : {kRRList, kRRDetails}) {
    store::Statement st(db_, QStringLiteral("SELECT rowid, * FROM %1 WHERE %2 ORDER BY rowid")
                                 .arg(store::quoteName(table), ownStudy()),
                        ownStudyParams(key));
    while (st.step()) {
      store::Params row{table};
      for (int c = 0; c < st.columnCount(); ++c) row.push_back(st.value(c));
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

namespace {
bool sameStudyRows(const StudyRows& a, const StudyRows& b) {
  if (a.size() != b.size()) return false;
  for (size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    for (size_t c = 0; c < a[r].size(); ++c) {
      const QVariant &x = a[r][c], &y = b[r][c];
      if (x.isValid() != y.isValid() || x.isNull() != y.isNull()) return false;
      if (x.isValid() && !x.isNull() && (x.typeId() != y.typeId() || x != y)) return false;
    }
  }
  return true;
}
}  // namespace

bool StudyStore::load(const QString& key, Study& study, const std::function<void(const QString&)>& progress) {
  // Taken before the rows are read: a change made while they are read is
  // one a later save finds.
  study.asRead = storedRows(key);
  auto header = db_.openQuery(
      QStringLiteral("SELECT Operators, Trials, Sig, RRDate FROM RRList WHERE %1 ORDER BY rowid").arg(ownStudy()),
      ownStudyParams(key));
  if (header->eof()) return false;
  auto rows = db_.openQuery(QStringLiteral("SELECT OName, Value1, Value2, Value3, Value4, Value5, Value6, Value7, "
                                           "Value8, Value9, Value10 FROM RRDetails WHERE %1 "
                                           "ORDER BY Operator, Trial, rowid")
                                .arg(ownStudy()),
                            ownStudyParams(key));
  if (rows->eof()) throw StoreError(errNoStudyReadings, QStringLiteral("Unable to append records to the database - RRDetails."));
  step(progress, QStringLiteral("Getting RR Information"));

  study.headerRows =
      db_.scalar(QStringLiteral("SELECT COUNT(*) FROM RRList WHERE %1").arg(ownStudy()), ownStudyParams(key)).toInt();
  study.header.operators = countText(*header, QStringLiteral("Operators"));
  study.header.trials = countText(*header, QStringLiteral("Trials"));
  study.header.sig = nonNullText(*header, QStringLiteral("Sig"));
  study.header.date = header->text(QStringLiteral("RRDate"));
  header->close();

  for (int r = 0; r < kOperators * kTrials; ++r) {
    const int o = r / kTrials, t = r % kTrials;
    if (t == 0) step(progress, QStringLiteral("Loading Operator%1").arg(o + 1));
    if (r > 0) rows->moveNext();
    if (rows->eof()) throw StoreError(store::errNoCurrentRecord, QStringLiteral("No current record."));
    OperatorRecord& rec = study.data[size_t(o)];
    if (t == 0) rec.Name = nonNullText(*rows, QStringLiteral("OName"));
    for (int p = 0; p < kParts; ++p)
      rec.Values[size_t(t)][size_t(p)] = nonNullText(*rows, QStringLiteral("Value%1").arg(p + 1));
  }
  return true;
}

void StudyStore::save(const QString& key, const StudyHeader& header, const OperatorData& data,
                      const std::function<void(const QString&)>& progress, const StudyRows* asRead) {
  store::Transaction tx(db_, store::Transaction::Lock::Write);
  if (asRead && !sameStudyRows(storedRows(key), *asRead))
    throw StoreError(store::errChangedElsewhere, studyChangedText());
  db_.execute(QStringLiteral("DELETE FROM RRList WHERE %1").arg(ownStudy()), ownStudyParams(key));
  db_.execute(QStringLiteral("DELETE FROM RRDetails WHERE %1").arg(ownStudy()), ownStudyParams(key));
  step(progress, QStringLiteral("Saving RR Information"));
  const int operators = header.operators.isEmpty() ? 2 : header.operators.toInt();
  const int trials = header.trials.isEmpty() ? 3 : header.trials.toInt();
  db_.execute(QStringLiteral("INSERT INTO RRList (Instrument, Trials, Operators, Sig, RRDate) VALUES (?, ?, ?, ?, ?)"),
              {key, trials, operators, textValue(header.sig), textValue(header.date)});
  store::Statement insert(db_, QStringLiteral("INSERT INTO RRDetails (Instrument, Operator, OName, Trial, Value1, "
                                              "Value2, Value3, Value4, Value5, Value6, Value7, Value8, Value9, "
                                              "Value10) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  for (int o = 0; o < kOperators; ++o) {
    step(progress, QStringLiteral("Saving Operator%1").arg(o + 1));
    const OperatorRecord& rec = data[size_t(o)];
    for (int t = 0; t < kTrials; ++t) {
      store::Params params{key, o, textValue(rec.Name), t};
      for (int p = 0; p < kParts; ++p) params.push_back(textValue(rec.Values[size_t(t)][size_t(p)]));
      insert.execute(params);
    }
  }
  tx.commit();
}

void openStudy(StudyStore& studies, const QString& key, Study& study,
               const std::function<void(const StoreError&)>& onSaveError,
               const std::function<void(const QString&)>& progress) {
  if (!studies.load(key, study, progress)) {
    clearRRData(study.data);
    try {
      // Only while the key still has no study: one another station stored
      // meanwhile is read, not replaced by a blank one.
      studies.save(key, study.header, study.data, {}, &study.asRead);
    } catch (const StoreError& e) {
      if (e.number() != store::errChangedElsewhere && onSaveError) onSaveError(e);
    }
    if (!studies.load(key, study, progress))
      throw StoreError(errNoStudyHeader, QStringLiteral("Unable to append records to the database - RRList."));
  }
}

QString errorMessage(const StoreError& e) {
  return QStringLiteral("Error: %1\r\n%2").arg(e.number()).arg(e.description());
}

}  // namespace rr
