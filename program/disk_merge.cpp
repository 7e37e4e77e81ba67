#include "program/disk_merge.h"

#include "admin/customer_db.h"
#include "admin/sent_record.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/settings.h"
#include "app/core/shown_text.h"
#include "app/store/row_pairing.h"
#include "app/store/schema.h"
#include "app/store/stored_numbers.h"
#include "app/store/utf8_text.h"

#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHash>

#include <optional>

namespace vel::cmds {

namespace {

constexpr int kPathFileAccessError = 75;

int indexOfField(const QStringList& fields, const QString& name) {
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Makes sure db has the table; only the tables the program creates itself
// may be created here.
void ensureCustomerTable(store::Database& db, const store::TableDef& def) {
  const QString name = QLatin1String(def.name);
  if (db.tableExists(name)) return;
  if (!store::isCreatedByProgram(name))
    throw store::StoreError(store::errNoSuchTable,
                            QStringLiteral("Cannot find the input table or query '%1'.").arg(name));
  store::createTable(db, def);
}

}  // namespace

QStringList mergeMatchFields(const QString& table) {
  const store::TableDef* def = store::findTable(table);
  if (!def) return {};
  const int key = def->keyColumn >= 0 ? def->keyColumn : 0;
  QStringList fields{QLatin1String(def->columns[size_t(key)].name)};
  const QString name = QLatin1String(def->name);
  if (name == QLatin1String("GaugeSave")) fields << QStringLiteral("GridNum");
  else if (name == QLatin1String("InstrumentSave")) fields << QStringLiteral("Page") << QStringLiteral("GridNum");
  else if (name == QLatin1String("RRDetails")) fields << QStringLiteral("Operator") << QStringLiteral("Trial");
  return fields;
}

namespace {

// Reports the progress at most once in each kProgressEveryMs of the clock:
// a caption for every row made the window manager fall behind by minutes on
// a large disk copy. The caption shown is the latest one due, made only when
// it is shown.
class ProgressRate {
 public:
  ProgressRate(const MergeProgress& progress, const ProgressClock& clock) : progress_(progress), clock_(clock) {
    if (!clock_) steady_.start();
  }
  template <typename Caption>
  void offer(Caption caption) {
    if (!progress_) return;
    const qint64 now = clock_ ? clock_() : steady_.elapsed();
    if (shown_ && now - last_ < kProgressEveryMs) return;
    shown_ = true;
    last_ = now;
    progress_(caption());
  }

 private:
  const MergeProgress& progress_;
  const ProgressClock& clock_;
  QElapsedTimer steady_;
  bool shown_ = false;
  qint64 last_ = 0;
};

MergeOutcome mergeCheckedFile(store::Database& db, store::Database& disk, const MergeProgress& progress,
                              const ProgressClock& clock);

}  // namespace

MergeOutcome mergeFromDisk(store::Database& db, const QString& diskPath, const MergeProgress& progress,
                           const ProgressClock& clock) {
  // Only a customer database is merged, checked as the copy from the disk
  // checks it, on the one connection the merge then reads, inside one read
  // transaction: what was checked is what is merged. The opening also rolls
  // back a journal a cut-off writer left beside it. A file refused here is
  // kept on the disk.
  if (!QFileInfo(diskPath).isFile())
    throw store::StoreError(store::errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(diskPath));
  auto refused = [](const QString& why) {
    return store::StoreError(store::errUnrecognizedFormat,
                             QStringLiteral("The file on the disk cannot be merged: %1\n\nNothing was merged; the "
                                            "file is kept on the disk.")
                                 .arg(why));
  };
  store::DatabasePtr disk;
  std::optional<store::Transaction> reading;
  try {
    disk = store::Database::open(diskPath, QString(), /*readOnly=*/true);
    reading.emplace(*disk);
    store::checkCustomerDatabase(*disk);
    // The full check: every index is compared with its table, which a copy
    // torn between two commits fails.
    const QString report = disk->integrityReport();
    if (report != QLatin1String("ok"))
      throw store::StoreError(store::errUnrecognizedFormat,
                              QStringLiteral("'%1' is damaged: %2").arg(diskPath, admin::fewLines(report)));
  } catch (const store::StoreError& e) {
    throw refused(e.description());
  }
  try {
    return mergeCheckedFile(db, *disk, progress, clock);
  } catch (const store::StoreError& e) {
    // The transaction was rolled back: the customer database is as it was
    // (a full data folder, a failing disk, a row it refused).
    throw store::StoreError(e.number(), QStringLiteral("%1\n\nNothing was merged; the file is kept on the disk.")
                                            .arg(asSentence(e.description())));
  }
}

namespace {

MergeOutcome mergeCheckedFile(store::Database& db, store::Database& disk, const MergeProgress& progress,
                              const ProgressClock& clock) {
  ProgressRate report(progress, clock);
  MergeOutcome out;
  // The record of this station's last copy to the disk, when kept and the
  // disk's copy comes from that copy: which rows each side changed, added or
  // deleted since.
  const std::unique_ptr<admin::SentRecord> sent = admin::SentRecord::open(QFileInfo(db.path()).absolutePath(), disk);
  // The write lock from the start: a transaction that has read waits for
  // no other station's lock when it comes to write, it gives up at once.
  store::Transaction tx(db, store::Transaction::Lock::Write);
  for (const QString& diskTable : disk.tableNames()) {
    const store::TableDef* def = store::findTable(diskTable);
    if (!def) continue;  // not a table of the customer database
    const QString table = QLatin1String(def->name);
    report.offer([&] { return QStringLiteral("Working... [%1]").arg(table); });
    ensureCustomerTable(db, *def);
    // The customer file takes the columns it lacks. The disk's copy is only
    // read: one written before a column was added holds the leading columns,
    // which are copied by position, and a row it updates keeps the values of
    // the columns the disk does not know.
    store::addMissingColumns(db, *def);
    const QStringList diskFields = disk.fieldNames(diskTable);
    const QStringList fields = db.fieldNames(table);
    if (diskFields.size() > fields.size())
      throw store::StoreError(store::errItemNotFound,
                              QStringLiteral("Item not found in this collection (table '%1' has more fields on "
                                             "the disk).")
                                  .arg(table));

    // Rows are copied by position, so each match field is compared at the
    // same position in both tables.
    QList<int> matchAt;
    for (const QString& f : mergeMatchFields(table)) {
      const int pos = indexOfField(diskFields, f);
      if (pos < 0)
        throw store::StoreError(store::errItemNotFound,
                                QStringLiteral("Item not found in this collection ('%1' of table '%2').")
                                    .arg(f, table));
      matchAt << pos;
    }
    QStringList targets, marks;
    for (int i = 0; i < diskFields.size(); ++i) {
      targets << store::quoteName(fields[i]);
      marks << QStringLiteral("?");
    }
    const QString quotedTable = store::quoteName(table);
    const QString keyName = diskFields[matchAt.first()];
    QStringList diskKey, customerKey;
    for (int pos : matchAt) {
      diskKey << store::quoteName(diskFields[pos]);
      customerKey << store::quoteName(fields[pos]);
    }
    // The two tables are read in the order of their keys, one group of
    // keys at a time (keys equal but for letter case), so that memory does
    // not grow with the disk's copy; which customer row each disk row of a
    // group goes over is decided before any row of it is written. Rows are
    // compared over the disk's columns.
    store::KeyOrderedRows diskGroups(disk, diskTable, diskKey);
    store::KeyOrderedRows customerGroups(db, table, customerKey, int(diskFields.size()));
    // Rows this merge adds take rowids above the highest one now: they are
    // no row the customer database held.
    const qint64 highest = db.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(quotedTable)).toLongLong();
    store::Statement diskRow(disk, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(store::quoteName(diskTable)));
    store::Statement customerRow(db, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quotedTable));
    auto holds = [](store::Statement& lookup, qint64 id) {
      lookup.bind(1, id);
      const bool found = lookup.step();
      lookup.reset();
      return found;
    };
    store::PairingEvidence evidence;
    evidence.fromHolds = [&](qint64 id) { return holds(diskRow, id); };
    evidence.intoHolds = [&](qint64 id) { return id <= highest && holds(customerRow, id); };
    evidence.distance = [&](qint64 from, qint64 into) {
      diskRow.bind(1, from);
      customerRow.bind(1, into);
      int differ = 0;
      if (diskRow.step() && customerRow.step())
        for (int c = 0; c < diskFields.size(); ++c) differ += diskRow.storedForm(c) != customerRow.storedForm(c);
      diskRow.reset();
      customerRow.reset();
      return differ;
    };
    if (sent && sent->holds(table)) {
      evidence.recorded = true;
      evidence.sent = [&](qint64 id) { return sent->digest(table, id); };
    }

    // Every value is bound as the disk stores it (its kind and its bytes):
    // a text is never decoded and encoded again on its way.
    const QString columns = targets.join(QStringLiteral(", "));
    const QString values = marks.join(QStringLiteral(", "));
    store::Statement update(db, QStringLiteral("UPDATE %1 SET (%2) = (%3) WHERE rowid = ?")
                                    .arg(quotedTable, columns, values));
    store::Statement insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedTable, columns, values));
    // Rows to add are noted (in the connection's own temporary store) and
    // added after the rows written over, in the disk's stored order.
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vel_merge_adds (id INTEGER PRIMARY KEY)"));
    db.execute(QStringLiteral("DELETE FROM temp.vel_merge_adds"));
    store::Statement noteAdd(db, QStringLiteral("INSERT INTO temp.vel_merge_adds (id) VALUES (?)"));
    // Writes the disk row of the rowid over the customer row `over`, or adds it.
    auto writeRow = [&](qint64 id, std::optional<qint64> over) {
      store::Statement& write = over ? update : insert;
      diskRow.bind(1, id);
      if (!diskRow.step())
        throw store::StoreError(store::errItemNotFound,
                                QStringLiteral("Item not found in this collection (a row of table '%1').").arg(table));
      for (int i = 0; i < diskFields.size(); ++i) write.bindColumn(i + 1, diskRow, i);
      // Read as text only once bound: the reading may convert the value.
      report.offer([&] {
        const auto key = diskRow.utf8(matchAt.first());
        return QStringLiteral("Working... [%1] %2='%3'").arg(table, keyName, key ? fmt::shownStart(*key) : QString());
      });
      if (over) {
        write.bind(int(diskFields.size()) + 1, *over);
        ++out.rowsUpdated;
      } else {
        ++out.rowsAdded;
      }
      write.step();
      write.reset();
      diskRow.reset();
    };
    bool customerLeft = customerGroups.next();
    while (diskGroups.next()) {
      while (customerLeft && customerGroups.folded() < diskGroups.folded()) customerLeft = customerGroups.next();
      const bool shared = customerLeft && customerGroups.folded() == diskGroups.folded();
      const store::Pairing pairing =
          store::pairGroup(diskGroups.rows(), shared ? customerGroups.rows() : QList<store::KeyedRow>(), evidence);
      for (const store::KeyedRow& r : diskGroups.rows()) {
        if (pairing.leftOut.contains(r.rowid)) {
          ++out.rowsLeftOut;
        } else if (const auto over = pairing.over.constFind(r.rowid); over != pairing.over.cend()) {
          writeRow(r.rowid, *over);
        } else {
          noteAdd.execute({r.rowid});
        }
      }
    }
    {
      store::Statement adds(db, QStringLiteral("SELECT id FROM temp.vel_merge_adds ORDER BY id"));
      while (adds.step()) writeRow(adds.integer(0), std::nullopt);
    }
    db.execute(QStringLiteral("DELETE FROM temp.vel_merge_adds"));
    out.tables << table;
  }
  tx.commit();
  return out;
}

}  // namespace

void removeDiskFile(const QString& diskPath) {
  if (QFile::remove(diskPath) || !QFileInfo::exists(diskPath)) return;
  throw store::StoreError(kPathFileAccessError,
                          QStringLiteral("Path/File access error: '%1' could not be deleted.").arg(diskPath));
}

}  // namespace vel::cmds
