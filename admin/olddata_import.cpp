#include "admin/olddata_import.h"

#include "app/core/settings.h"
#include "app/core/shared_state.h"
#include "app/core/textfmt.h"
#include "app/ui/ui_seam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vel::olddata {

namespace {

QString insertSql(const QString& table, const QStringList& fields) {
  QStringList quoted, marks;
  for (const QString& f : fields) {
    quoted << store::quoteName(f);
    marks << QStringLiteral("?");
  }
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
      .arg(store::quoteName(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// The statements of one layout: the member's row, and for fixed gauges the
// reading rows.
struct Writer {
  QString itemSql;
  std::vector<const FieldMap*> itemFields;
  QString readingSql;  // GaugeSave, when the layout has readings
  std::vector<std::vector<const FieldMap*>> rows;  // reading fields of rows 1..8

  explicit Writer(const Layout& l) {
    QStringList names;
    for (const FieldMap& f : l.fields) {
      if (f.gaugeRow > 0) {
        if (rows.size() < size_t(f.gaugeRow)) rows.resize(size_t(f.gaugeRow));
        rows[size_t(f.gaugeRow - 1)].push_back(&f);
        continue;
      }
      itemFields.push_back(&f);
      names << QLatin1String(f.field);
    }
    if (l.todayField) names << QLatin1String(l.todayField);
    itemSql = insertSql(QLatin1String(l.table), names);
    if (!rows.empty()) {
      QStringList r = {QStringLiteral("FixedGaugeNum"), QStringLiteral("GridNum"), QStringLiteral("Date")};
      for (const FieldMap* f : rows.front()) r << QLatin1String(f->field);
      readingSql = insertSql(QStringLiteral("GaugeSave"), r);
    }
  }

  void write(store::Database& db, const Layout& l, const Record& rec, const QString& today) const {
    store::Params values;
    for (const FieldMap* f : itemFields) values.push_back(fieldValue(rec.items.value(f->item - 1), f->take));
    if (l.todayField) values.push_back(today);
    // The reading rows go first, then the gauge they belong to.
    const QString number = fieldValue(rec.items.value(0), Take::Trimmed);
    for (size_t row = 0; row < rows.size(); ++row) {
      store::Params r = {number, int(row + 1), today};
      for (const FieldMap* f : rows[row]) r.push_back(fieldValue(rec.items.value(f->item - 1), f->take));
      db.execute(readingSql, r);
    }
    db.execute(itemSql, values);
  }
};

// The instrument number a record of File1.bas stores, and searches for.
QString instrumentNumber(const Record& rec) { return fieldValue(rec.items.value(4), Take::SpaceWhenBlank); }

}  // namespace

ImportResult importRecords(store::Database& db, const Layout& layout, const QList<Record>& records,
                           const QString& today, const std::function<void(qint64)>& progress) {
  ImportResult out;
  const Writer writer(layout);
  store::Transaction tx(db);
  for (const Record& rec : records) {
    if (progress) progress(rec.charactersBefore + rec.items.value(0).size());
    if (isBlankRecord(rec)) {
      ++out.passedOver;
      continue;
    }
    if (auto fault = checkRecord(layout, rec)) {
      out.fault = fault;
      break;
    }
    try {
      if (layout.member == Member::Instruments &&
          db.scalar(QStringLiteral("SELECT 1 FROM \"Instruments\" WHERE \"InstrumentNum\" = ? LIMIT 1"),
                    {instrumentNumber(rec)})
              .isValid()) {
        ++out.alreadyPresent;
        continue;
      }
      db.execute(QStringLiteral("SAVEPOINT olddata_record"));
      try {
        writer.write(db, layout, rec, today);
        db.execute(QStringLiteral("RELEASE olddata_record"));
      } catch (...) {
        db.execute(QStringLiteral("ROLLBACK TO olddata_record"));
        db.execute(QStringLiteral("RELEASE olddata_record"));
        throw;
      }
      ++out.stored;
    } catch (const store::StoreError& e) {
      out.fault = Fault{rec.number, QStringLiteral("%1\n%2").arg(e.number()).arg(e.description())};
      break;
    }
  }
  tx.commit();
  return out;
}

ImportResult importFile(store::Database& db, Member member, const QByteArray& bytes, const QString& today,
                        const std::function<void(qint64)>& progress) {
  const Layout& l = layout(member);
  const ReadResult read = readRecords(bytes, l.itemsPerRecord);
  ImportResult out = importRecords(db, l, read.records, today, progress);
  if (!out.fault && read.fault) out.fault = read.fault;
  return out;
}

QString filePath(Member member) {
  return QDir(settings::oldDataFolder()).filePath(QLatin1String(layout(member).fileName));
}

void runImport(Member member, const ImportWindow& window) {
  const QString path = filePath(member);
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) return;
  if (window.setBar) window.setBar(0);
  if (window.lockButtons) window.lockButtons();
  if (MsgBox(QStringLiteral("Are you sure you want to import the old data?"), vbQuestion | vbYesNo,
             QStringLiteral("Copy Data")) != vbYes) {
    if (window.enableButtons) window.enableButtons();
    return;
  }
  if (window.showStrip) window.showStrip(true);
  QCoreApplication::processEvents();

  std::optional<ImportResult> result;
  QString failure;
  QFile file(path);
  if (!Globals::dbData || !Globals::dbData->isOpen()) {
    failure = errorText(91, QStringLiteral("Object variable or With block variable not set"));
  } else if (!file.open(QIODevice::ReadOnly)) {
    failure = errorText(53, QStringLiteral("File not found: %1 (%2)").arg(path, file.errorString()));
  } else {
    const QByteArray bytes = file.readAll();
    const double scale = bytes.isEmpty() ? 0.0 : double(kStripTwips) / double(bytes.size());
    try {
      result = importFile(*Globals::dbData, member, bytes, fmt::today(), [&](qint64 characters) {
        if (window.setBar) window.setBar(int(fmt::roundToInt(double(characters) * scale)));
        QCoreApplication::processEvents();
      });
    } catch (const store::StoreError& e) {
      failure = errorText(e.number(), e.description());
    }
  }
  if (window.showStrip) window.showStrip(false);
  if (window.enableButtons) window.enableButtons();

  if (!failure.isEmpty()) {
    MsgBox(failure, vbCritical, QStringLiteral("Import Error"));
  } else if (result && result->fault) {
    const Fault& f = *result->fault;
    const QString where = f.record == 0 ? QStringLiteral("its header") : QStringLiteral("record %1").arg(f.record);
    MsgBox(QStringLiteral("The old-data file %1 could not be imported past %2:\n%3\n%4 record(s) before it were "
                          "imported.")
               .arg(QDir::toNativeSeparators(path), where, f.reason)
               .arg(result->stored),
           vbExclamation, QStringLiteral("Import Error"));
  } else {
    MsgBox(QStringLiteral("Finished importing old data."), vbInformation, QStringLiteral("Finished"));
  }
}

}  // namespace vel::olddata
