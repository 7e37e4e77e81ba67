#include "admin/olddata_import.h"

#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"

#include "app/ui/input/event_rules.h"

#include <QBuffer>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace vel::olddata {

namespace {

constexpr const char* kNothingKept = "Nothing of the file was imported: the customer database is as it was before.";

QString insertSql(const QString& table, const QStringList& fields) {
  QStringList quoted, marks;
  for (const QString& f : fields) {
    quoted << store::quoteName(f);
    marks << QStringLiteral("?");
  }
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
      .arg(store::quoteName(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// The statements of one layout, prepared once for a whole file: the
// member's row, and for fixed gauges the reading rows.
class Writer {
 public:
  Writer(store::Database& db, const Layout& l) : db_(db), layout_(l) {
    QStringList names;
    for (const FieldMap& f : l.fields) {
      if (f.gaugeRow > 0) {
        if (rows_.size() < size_t(f.gaugeRow)) rows_.resize(size_t(f.gaugeRow));
        rows_[size_t(f.gaugeRow - 1)].push_back(&f);
        continue;
      }
      itemFields_.push_back(&f);
      names << QLatin1String(f.field);
    }
    if (l.todayField) names << QLatin1String(l.todayField);
    item_ = std::make_unique<store::Statement>(db, insertSql(QLatin1String(l.table), names));
    if (!rows_.empty()) {
      QStringList r = {QStringLiteral("FixedGaugeNum"), QStringLiteral("GridNum"), QStringLiteral("Date")};
      for (const FieldMap* f : rows_.front()) r << QLatin1String(f->field);
      reading_ = std::make_unique<store::Statement>(db, insertSql(QStringLiteral("GaugeSave"), r));
      savepoint_ = std::make_unique<store::Statement>(db, QStringLiteral("SAVEPOINT olddata_record"));
      release_ = std::make_unique<store::Statement>(db, QStringLiteral("RELEASE olddata_record"));
      rollbackTo_ = std::make_unique<store::Statement>(db, QStringLiteral("ROLLBACK TO olddata_record"));
    }
  }

  // Stores one record whole or not at all: a record of several rows (a gauge
  // with its readings) within a savepoint of its own, prepared once.
  void write(const Record& rec, const QString& today) {
    if (!reading_) {
      writeRows(rec, today);
      return;
    }
    savepoint_->execute({});
    try {
      writeRows(rec, today);
    } catch (const store::StoreError&) {
      // After a full disk the engine has undone the whole transaction, the
      // savepoint with it: the error is what the caller must hear.
      if (db_.inTransaction()) {
        rollbackTo_->execute({});
        release_->execute({});
      }
      throw;
    }
    release_->execute({});
  }

 private:
  void writeRows(const Record& rec, const QString& today) {
    // The reading rows go first, then the gauge they belong to.
    const QString number = fieldValue(rec.items.value(0), Take::Trimmed);
    for (size_t row = 0; row < rows_.size(); ++row) {
      store::Params r = {number, int(row + 1), today};
      for (const FieldMap* f : rows_[row]) r.push_back(fieldValue(rec.items.value(f->item - 1), f->take));
      reading_->execute(r);
    }
    store::Params values;
    for (const FieldMap* f : itemFields_) values.push_back(fieldValue(rec.items.value(f->item - 1), f->take));
    if (layout_.todayField) values.push_back(today);
    item_->execute(values);
  }

  store::Database& db_;
  const Layout& layout_;
  std::vector<const FieldMap*> itemFields_;
  std::vector<std::vector<const FieldMap*>> rows_;  // reading fields of rows 1..8
  std::unique_ptr<store::Statement> item_, reading_, savepoint_, release_, rollbackTo_;
};

// The instrument number a record of File1.bas stores, and searches for.
QString instrumentNumber(const Record& rec) { return fieldValue(rec.items.value(4), Take::SpaceWhenBlank); }

}  // namespace

namespace {

// Stores the records nextRecord gives, as importRecords() says.
ImportResult importEach(store::Database& db, const Layout& layout, const std::function<std::optional<Record>()>& nextRecord,
                        const QString& today, const ImportProgress& progress) {
  ImportResult out;
  store::Transaction file(db);
  std::unique_ptr<Writer> writer;
  std::unique_ptr<store::Statement> present;
  try {
    writer = std::make_unique<Writer>(db, layout);
    if (layout.member == Member::Instruments)
      present = std::make_unique<store::Statement>(
          db, QStringLiteral("SELECT 1 FROM \"Instruments\" WHERE \"InstrumentNum\" = ? LIMIT 1"));
  } catch (const store::StoreError& e) {
    // The table cannot take rows: not even the first record is stored.
    const std::optional<Record> first = nextRecord();
    out.fault = Fault{first ? first->number : 0, QStringLiteral("%1\n%2").arg(e.number()).arg(e.description())};
    return out;
  }
  int lastRead = 0;
  while (const std::optional<Record> read = nextRecord()) {
    const Record& rec = *read;
    lastRead = rec.number;
    if (progress && !progress(rec.charactersBefore + rec.items.value(0).size(), rec.number)) {
      // The program is ending: the file's transaction rolls back as this
      // returns, so no record stays half of a file's import.
      out = ImportResult();
      out.stopped = true;
      out.undone = true;
      return out;
    }
    if (isBlankRecord(rec)) {
      ++out.passedOver;
      continue;
    }
    if (auto fault = checkRecord(layout, rec)) {
      out.fault = fault;
      break;
    }
    try {
      if (present) {
        present->reset();
        present->bind(1, instrumentNumber(rec));
        if (present->step()) {
          ++out.alreadyPresent;
          continue;
        }
      }
      writer->write(rec, today);
      ++out.stored;
    } catch (const store::StoreError& e) {
      if (e.number() == store::errLocked) {
        // Another station holds the database: the file's work is given up
        // whole (its transaction rolls back as this returns), never committed
        // in part round the statement the lock stopped.
        out.fault = Fault{rec.number, QStringLiteral("%1\n%2").arg(e.number()).arg(e.description())};
        out.heldElsewhere = true;
        out.undone = true;
        out.stored = 0;
        return out;
      }
      out.fault = Fault{rec.number, QStringLiteral("%1\n%2").arg(e.number()).arg(e.description())};
      out.diskFull = e.number() == store::errGeneric + 13;
      // A full disk makes the engine undo the whole transaction: nothing of
      // the file was kept, and there is nothing left to commit.
      if (!db.inTransaction()) {
        out.undone = true;
        out.stored = 0;
        return out;
      }
      break;
    }
  }
  try {
    file.commit();
  } catch (const store::StoreError& e) {
    // The rows went to the file only now and did not fit: the transaction
    // is rolled back as it goes, and nothing of the file is kept.
    out.fault = Fault{lastRead, QStringLiteral("%1\n%2").arg(e.number()).arg(e.description())};
    out.atCommit = true;
    out.undone = true;
    out.stored = 0;
  }
  return out;
}

}  // namespace

ImportResult importRecords(store::Database& db, const Layout& layout, const QList<Record>& records,
                           const QString& today, const ImportProgress& progress) {
  qsizetype next = 0;
  return importEach(
      db, layout,
      [&]() -> std::optional<Record> {
        if (next >= records.size()) return std::nullopt;
        return records[next++];
      },
      today, progress);
}

ImportResult importFile(store::Database& db, Member member, const QByteArray& bytes, const QString& today,
                        const ImportProgress& progress) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return importFile(db, member, buffer, today, progress);
}

ImportResult importFile(store::Database& db, Member member, QIODevice& file, const QString& today,
                        const ImportProgress& progress) {
  const Layout& l = layout(member);
  RecordReader reader(file, l.itemsPerRecord);
  if (!reader.judge([&] { return !progress || progress(0, 0); })) {
    ImportResult out;
    out.stopped = true;
    out.undone = true;
    return out;
  }
  ImportResult out = importEach(db, l, [&] { return reader.next(); }, today, progress);
  if (!out.fault && !out.stopped && reader.fault()) out.fault = reader.fault();
  return out;
}

QString filePath(Member member) {
  return QDir(settings::oldDataFolder()).filePath(QLatin1String(layout(member).fileName));
}

QString missingFileText(Member member) {
  // Something by the file's name that is no regular file (a folder, a pipe,
  // a device) is named as such: it was found, and it is never opened.
  const QString path = filePath(member);
  const QFileInfo info(path);
  const QString what = info.exists() && !info.isFile() ? QStringLiteral("is no regular file (a folder, a pipe or a device)")
                                                       : QStringLiteral("was not found");
  return QStringLiteral("The old-data file %1 %2.\nPut %3 in the folder of the OldDataFolder setting "
                        "and press the button again. Nothing was imported.")
      .arg(QDir::toNativeSeparators(path), what, QLatin1String(layout(member).fileName));
}

QString faultText(const QString& file, const ImportResult& result) {
  const Fault f = result.fault.value_or(Fault{});
  if (result.heldElsewhere)
    return QStringLiteral("Another station holds the customer database (it is saving, archiving or copying it), so "
                          "the old-data file %1 could not be imported:\n%2\n%3 Try again once that station has "
                          "finished.")
        .arg(file, f.reason, QLatin1String(kNothingKept));
  if (result.atCommit)
    return QStringLiteral("The old-data file %1 was read to its end, but its records could not be saved:\n%2\n%3")
        .arg(file, f.reason, QLatin1String(kNothingKept));
  if (f.record == 0)
    return QStringLiteral("The header of the old-data file %1 was refused:\n%2\nNothing was imported.")
        .arg(file, f.reason);
  const int before = f.record - 1;
  QString kept;
  if (result.undone) {
    kept = QLatin1String(kNothingKept);
  } else if (before == 0) {
    kept = QStringLiteral("No record came before it: nothing was imported.");
  } else if (result.stored == before) {
    kept = before == 1 ? QStringLiteral("The 1 record before it was imported.")
                       : QStringLiteral("The %1 records before it were imported.").arg(before);
  } else {
    // Blank records and instruments already there were passed over.
    QStringList others;
    if (result.passedOver > 0) others << QStringLiteral("%1 blank").arg(result.passedOver);
    if (result.alreadyPresent > 0) others << QStringLiteral("%1 already in the database").arg(result.alreadyPresent);
    kept = QStringLiteral("Of the %1 records before it, %2 %3 imported")
               .arg(before)
               .arg(result.stored)
               .arg(result.stored == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    if (!others.isEmpty()) kept += QStringLiteral(" (passed over: %1)").arg(others.join(QStringLiteral(", ")));
    kept += QLatin1Char('.');
  }
  if (result.diskFull)
    return QStringLiteral("The disk is full: record %1 of the old-data file %2 could not be stored (the record itself "
                          "is sound):\n%3\n%4")
        .arg(f.record)
        .arg(file, f.reason, kept);
  return QStringLiteral("Record %1 of the old-data file %2 was refused:\n%3\n%4").arg(f.record).arg(file, f.reason, kept);
}

namespace {

// The busy pointer from when an import has run a while to its end.
class ImportBusyPointer {
 public:
  ImportBusyPointer() = default;
  ~ImportBusyPointer() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  ImportBusyPointer(const ImportBusyPointer&) = delete;
  ImportBusyPointer& operator=(const ImportBusyPointer&) = delete;
  void show() {
    if (shown_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
  }

 private:
  bool shown_ = false;
};

// How often a running import lets the window's events through (its bar, its
// count, a signal that ends the program), and from when it shows that it is
// busy.
constexpr qint64 kEventsEveryMs = 50;
constexpr qint64 kBusyAfterMs = 1000;

}  // namespace

void runImport(Member member, const ImportWindow& window, ImportReporter& reporter) {
  const QString path = filePath(member);
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) return;
  if (window.setBar) window.setBar(0);
  if (window.lockButtons) window.lockButtons();
  if (!reporter.confirm()) {
    if (window.enableButtons) window.enableButtons();
    return;
  }
  if (window.showStrip) window.showStrip(true);
  QCoreApplication::processEvents();

  std::optional<ImportResult> result;
  std::optional<store::StoreError> failure;
  QFile file(path);
  if (ProgramEnding()) {
    result = ImportResult();
    result->stopped = true;
  } else if (!vel::state().dbData || !vel::state().dbData->isOpen()) {
    failure = noCustomerDatabase();
  } else if (!file.open(QIODevice::ReadOnly)) {
    failure = store::StoreError(53, QStringLiteral("File not found: %1 (%2)").arg(path, file.errorString()));
  } else {
    // The file is judged as it is read: one that is no text stops at its
    // first such byte, however large it is. Its records are then read and
    // stored one after another; the bar, the count and the window's events
    // have their turn a few times a second.
    const qint64 size = file.size();
    const double scale = size <= 0 ? 0.0 : double(kStripTwips) / double(size);
    ImportBusyPointer busy;
    QElapsedTimer running;
    running.start();
    qint64 lastTurn = -kEventsEveryMs;
    int bar = -1;
    auto setBar = [&](qint64 characters) {
      const int twips = int(fmt::roundToInt(double(characters) * scale));
      if (twips != bar && window.setBar) window.setBar(twips);
      bar = twips;
    };
    qint64 lastCharacters = 0;
    bool recordSeen = false;
    try {
      result = importFile(*vel::state().dbData, member, file, fmt::today(), [&](qint64 characters, int records) {
        if (records > 0) lastCharacters = characters;
        const qint64 now = running.elapsed();
        // The first record has a turn of its own: its bar shows at once.
        const bool first = records > 0 && !recordSeen;
        if (records > 0) recordSeen = true;
        if (!first && now - lastTurn < kEventsEveryMs) return true;
        lastTurn = now;
        if (records > 0) setBar(characters);
        if (now >= kBusyAfterMs) {
          busy.show();
          if (window.showCount) window.showCount(records);
        }
        QCoreApplication::processEvents();
        // A signal that ends the program was seen: nothing more is read.
        return !ProgramEnding();
      });
    } catch (const store::StoreError& e) {
      failure = e;
    }
    if (result && !result->stopped) setBar(lastCharacters);
  }
  if (window.showStrip) window.showStrip(false);
  if (window.enableButtons) window.enableButtons();

  if (result && result->stopped) return;  // the program is ending: nobody is there to tell
  if (failure) {
    reporter.failed(*failure);
  } else if (result && result->fault) {
    reporter.partial(faultText(QDir::toNativeSeparators(path), *result));
  } else {
    reporter.finished();
  }
}

}  // namespace vel::olddata
