#include "admin/admin_tools.h"

#include "app/core/items.h"
#include "app/core/textfmt.h"
#include "app/store/schema.h"


namespace vel::admintools {

namespace {

QString q(const char* name) { return store::quoteName(QLatin1String(name)); }

constexpr const char* kArchiveAlias = "VelArc";

const char* readingsTable(ReadingKind k) { return k == ReadingKind::Gauges ? "GaugeSave" : "InstrumentSave"; }
const char* readingsNumber(ReadingKind k) { return k == ReadingKind::Gauges ? "FixedGaugeNum" : "InstrumentNum"; }

// A cell as the grid shows a field: text as stored, numbers in plain decimals,
// Null empty.
QString cellText(const QVariant& v) {
  if (v.isNull()) return QString();
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

}  // namespace

const RecycleKind& recycleKind(int kind) {
  static const RecycleKind kinds[3] = {
      {"Masters", "InstrumentNumber", "Recycle - Masters", "Recycle back to - MASTERS",
       "<Inst. Number|<Status|<Cal Freq."},
      {"FixedGauges", "FixedGaugeNum", "Recycle - Gauges", "Recycle back to - GAUGES",
       "<Gauge Number|<Status|<Cal Freq."},
      {"Instruments", "InstrumentNum", "Recycle - Instruments", "Recycle back to - INSTRUMENTS",
       "<Inst. Number|<Status|<Cal Freq."},
  };
  return kinds[std::clamp(kind, 0, 2)];
}

std::vector<ArchivedItem> archivedItems(const QString& archivePath, int kind) {
  const RecycleKind& k = recycleKind(kind);
  store::DatabasePtr arc = store::Database::open(archivePath, QString(), true);
  // A file that is no archive is named as such, not met as a missing table.
  store::checkCustomerDatabase(*arc);
  // An archive an older version wrote may lack a column the list shows (the
  // newest, Status): it lists empty there, and a recycle adds the column.
  const QStringList present = arc->fieldNames(QLatin1String(k.table));
  auto shown = [&](const char* field) {
    return present.contains(QLatin1String(field), Qt::CaseInsensitive) ? q(field) : QStringLiteral("NULL");
  };
  auto rs = arc->openQuery(QStringLiteral("SELECT rowid, %1, %3, %4 FROM %2 ORDER BY %1, rowid")
                               .arg(q(k.numberField), q(k.table), shown("Status"), shown("CalibrationFrequency")));
  std::vector<ArchivedItem> out;
  for (; !rs->eof(); rs->moveNext())
    out.push_back({rs->value(0).toLongLong(), rs->text(1), rs->text(2), rs->text(3)});
  return out;
}

QString recycleNumberInUseText(int kind, const QString& number) {
  static const char* const items[3] = {"A Master", "A Gauge", "An Instrument"};
  return QStringLiteral("%1 with the number %2 already exists!\nThe archived item is left in the archive: nothing "
                        "was moved. Rename or archive the item in use first.")
      .arg(QLatin1String(items[std::clamp(kind, 0, 2)]), number);
}

namespace {
// The chosen archive row, while it still holds the number read from it, byte
// for byte.
bool stillArchived(store::Database& customer, int kind, const ArchivedItem& chosen) {
  const RecycleKind& k = recycleKind(kind);
  return customer
             .scalar(QStringLiteral("SELECT COUNT(*) FROM %1.%2 WHERE rowid = ? AND %3 = ? COLLATE BINARY")
                         .arg(q(kArchiveAlias), q(k.table), q(k.numberField)),
                     {chosen.rowId, chosen.number})
             .toInt() > 0;
}

// An item of the kind in the customer database carrying the number the
// archive row holds (as the number column compares, letter case ignored).
void refuseLiveRecycleNumber(store::Database& customer, int kind, const ArchivedItem& chosen) {
  const RecycleKind& k = recycleKind(kind);
  const QString number = q(k.numberField);
  if (customer
          .scalar(QStringLiteral("SELECT COUNT(*) FROM main.%1 WHERE %2 = (SELECT %2 FROM %3.%1 WHERE rowid = ?)")
                      .arg(q(k.table), number, q(kArchiveAlias)),
                  {chosen.rowId})
          .toInt() > 0)
    throw store::StoreError(kErrRecycleNumberInUse, recycleNumberInUseText(kind, chosen.number));
}

// The archived reading rows that are the chosen item's own and no other
// archived item's: bound ?1 is the chosen row's id. Decided while the item
// is still in the archive, as its letter-case twins there decide whose rows
// are whose.
QString ownArchivedReadings(int kind, ReadingKind r) {
  const RecycleKind& k = recycleKind(kind);
  const QString items = q(kArchiveAlias) + QLatin1Char('.') + q(k.table);
  const QString number = q(k.numberField);
  const QString reading = q(readingsTable(r)) + QLatin1Char('.') + q(readingsNumber(r));
  auto ownOf = [&](const QString& item) {
    const QString itemNumber = item + QLatin1Char('.') + number;
    return lists::ownRowsSql(reading, itemNumber, itemNumber, items, number);
  };
  return QStringLiteral("EXISTS (SELECT 1 FROM %1 AS chosen WHERE chosen.rowid = ?1 AND %2) AND "
                        "NOT EXISTS (SELECT 1 FROM %1 AS kept WHERE kept.rowid <> ?1 AND %3)")
      .arg(items, ownOf(QStringLiteral("chosen")), ownOf(QStringLiteral("kept")));
}
}  // namespace

int restoreItem(store::Database& customer, const QString& archivePath, int kind, const ArchivedItem& chosen) {
  const RecycleKind& k = recycleKind(kind);
  // The archive may have been put in place since its list was read.
  store::checkCustomerFile(archivePath);
  store::Attachment archive(customer, archivePath, QLatin1String(kArchiveAlias));
  // The write lock from the start: a transaction that has read waits for
  // no other station's lock when it comes to write, it gives up at once.
  store::Transaction tx(customer, store::Transaction::Lock::Write);
  // Moved back by another station since the list was read.
  if (!stillArchived(customer, kind, chosen)) return 0;
  refuseLiveRecycleNumber(customer, kind, chosen);
  auto moveBack = [&](const char* table, const QString& where) {
    return store::moveRows(customer, QLatin1String(kArchiveAlias), QStringLiteral("main"), table, where,
                           {chosen.rowId}, QStringLiteral("customer database"));
  };
  // Archiving took the gauge's or instrument's reading rows along: they come
  // back with it, or the restored item would have lost its certificates.
  if (kind == 1 || kind == 2) {
    const ReadingKind r = kind == 1 ? ReadingKind::Gauges : ReadingKind::Instruments;
    moveBack(readingsTable(r), ownArchivedReadings(kind, r));
  }
  const int moved = moveBack(k.table, QStringLiteral("rowid = ?1"));
  tx.commit();
  return moved;
}

QStringList itemNumbers(store::Database& db, ReadingKind kind) {
  const char* table = kind == ReadingKind::Gauges ? "FixedGauges" : "Instruments";
  auto rs = db.openQuery(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(q(readingsNumber(kind)), q(table)));
  QStringList out;
  for (; !rs->eof(); rs->moveNext()) out << rs->text(0);
  return out;
}

std::array<bool, 33> rowsWithEntries(store::Database& db, ReadingKind kind, const QString& number) {
  std::array<bool, 33> out{};
  auto rs = db.openQuery(QStringLiteral("SELECT DISTINCT \"GridNum\" FROM %1 WHERE %2 = ?")
                             .arg(q(readingsTable(kind)), q(readingsNumber(kind))),
                         {number});
  for (; !rs->eof(); rs->moveNext()) {
    const int n = rs->value(0).toInt();
    if (n >= 1 && n <= 32) out[size_t(n)] = true;
  }
  return out;
}

std::vector<Entry> entries(store::Database& db, ReadingKind kind, const QString& number, int row) {
  const bool g = kind == ReadingKind::Gauges;
  const QString sql =
      g ? QStringLiteral("SELECT rowid, \"FixedGaugeNum\", \"Date\", \"LeadGo\", \"LeadNoGo\" FROM \"GaugeSave\" "
                         "WHERE \"FixedGaugeNum\" = ? AND \"GridNum\" = ? ORDER BY \"FixedGaugeNum\", \"Date\", rowid")
        : QStringLiteral("SELECT rowid, \"InstrumentNum\", \"Page\", \"Date\", \"One\", \"Two\" FROM \"InstrumentSave\" "
                         "WHERE \"InstrumentNum\" = ? AND \"GridNum\" = ? "
                         "ORDER BY \"InstrumentNum\", \"Page\", \"Date\", rowid");
  auto rs = db.openQuery(sql, {number, row});
  std::vector<Entry> out;
  for (; !rs->eof(); rs->moveNext()) {
    Entry e;
    e.rowId = rs->value(0).toLongLong();
    for (int i = 1; i < rs->fieldCount(); ++i) {
      e.cells << cellText(rs->value(i));
      if (i > 1) e.values.push_back(rs->value(i));
    }
    out.push_back(e);
  }
  return out;
}

QString entriesFormat(ReadingKind kind) {
  return kind == ReadingKind::Gauges ? QStringLiteral("<Num|<Date|<LeadGo|<LeadNoGo")
                                     : QStringLiteral("<Num|<Page|<Date|<1st|<2nd");
}

std::vector<int> entriesWidths(ReadingKind kind) {
  return kind == ReadingKind::Gauges ? std::vector<int>{2200, 1400, 1500, 1500}
                                     : std::vector<int>{2000, 500, 1300, 1400, 1400};
}

int dateColumn(ReadingKind kind) { return kind == ReadingKind::Gauges ? 1 : 2; }

namespace {
// The entry shown, by its row id, while that row still is the entry shown:
// the item's number, the row number and the values shown (IS: a Null matches
// a Null). A row id the engine gave to another reading after a delete holds
// other values, or another item's number. 0 when it is gone.
qint64 findShownEntry(store::Database& db, ReadingKind kind, const QString& number, int row, const Entry& shown) {
  const bool g = kind == ReadingKind::Gauges;
  const QString sql =
      g ? QStringLiteral("SELECT rowid FROM \"GaugeSave\" WHERE rowid = ? AND \"FixedGaugeNum\" = ? AND "
                         "\"GridNum\" = ? AND \"Date\" IS ? AND \"LeadGo\" IS ? AND \"LeadNoGo\" IS ?")
        : QStringLiteral("SELECT rowid FROM \"InstrumentSave\" WHERE rowid = ? AND \"InstrumentNum\" = ? AND "
                         "\"GridNum\" = ? AND \"Page\" IS ? AND \"Date\" IS ? AND \"One\" IS ? AND \"Two\" IS ?");
  if (shown.values.size() != (g ? 3u : 4u)) return 0;
  store::Params params{shown.rowId, number, row};
  params.insert(params.end(), shown.values.begin(), shown.values.end());
  const QVariant id = db.scalar(sql, params);
  return id.isValid() && !id.isNull() ? id.toLongLong() : 0;
}
}  // namespace

QString entryGoneText() {
  return QStringLiteral("The entry is no longer stored as it was shown: another station changed or deleted it. "
                        "Nothing was changed; the entries of the row are shown again as they are stored now.");
}

bool deleteEntry(store::Database& db, ReadingKind kind, const QString& number, int row, const Entry& shown) {
  store::Transaction tx(db, store::Transaction::Lock::Write);
  const qint64 id = findShownEntry(db, kind, number, row, shown);
  if (id == 0) return false;
  db.execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q(readingsTable(kind))), {id});
  tx.commit();
  return true;
}

QString updateRefusal(ReadingKind kind, const std::vector<Entry>& shown, int current) {
  if (kind == ReadingKind::Gauges) {
    if (shown.size() > 1)
      return QStringLiteral("You can only update the date if there are no duplicates.\nPlease delete the duplicates first.");
    return QString();
  }
  if (current < 0 || current >= int(shown.size())) return QString();
  const QString page = shown[size_t(current)].cells.value(1);
  for (int i = 0; i < int(shown.size()); ++i) {
    if (i != current && shown[size_t(i)].cells.value(1) == page)
      return QStringLiteral(
                 "You can only update the date if there are no duplicates.\nThere is more than one entry for page %1 ."
                 "\nPlease delete the duplicates first.")
          .arg(page);
  }
  return QString();
}

bool updateEntryDate(store::Database& db, ReadingKind kind, const QString& number, int row, const Entry& shown,
                     const QString& date) {
  // A reading's date is read back as a date everywhere (due dates, reports,
  // graphs): only a real date is stored, in the form every reading date has.
  const std::optional<QString> stored = fmt::normaliseDate(date.trimmed());
  if (!stored) return false;
  store::Transaction tx(db, store::Transaction::Lock::Write);
  const qint64 id = findShownEntry(db, kind, number, row, shown);
  if (id == 0) return false;
  db.execute(QStringLiteral("UPDATE %1 SET \"Date\" = ? WHERE rowid = ?").arg(q(readingsTable(kind))),
             {*stored, id});
  tx.commit();
  return true;
}

const RenamePanel& renamePanel(int panel) {
  static const RenamePanel panels[4] = {
      {" Standards", "Old Standard", "New Standard",
       {{"Masters", "ReferenceSTD"}, {"FixedGauges", "ReferenceSTD"}, {"Instruments", "Standards"}}},
      {" Data Formats", "Old Format", "New Format", {{"Instruments", "DataFormat"}}},
      {" Measurement Units", "Old Unit", "New Unit", {{"Masters", "MeasurementUnit"}, {"FixedGauges", "MeasurementUnit"}}},
      {" Instrument Types", "Old Standard", "New Standard", {{"Instruments", "InstrumentType"}}},
  };
  return panels[std::clamp(panel, 0, 3)];
}

int renameValues(store::Database& db, int panel, const QString& oldValue, const QString& newValue) {
  int changed = 0;
  store::Transaction tx(db);
  for (const auto& [table, column] : renamePanel(panel).columns)
    changed += db.execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(q(table), q(column)),
                          {newValue, oldValue});
  tx.commit();
  return changed;
}

}  // namespace vel::admintools
