#include "program/disk_merge.h"

#include "admin/customer_db.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/settings.h"
#include "app/store/schema.h"
#include "app/store/stored_numbers.h"
#include "app/store/utf8_text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <vector>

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

// A row's key as the merge compares it, in SQL over the given (quoted)
// fields: each field as the engine quotes it, so that its kind counts
// ('5' is no 5, NULL no ''), a number as a real (5 and 5.0 are one),
// joined by commas (a quoted field holds no bare comma).
QString rowKeySql(const QStringList& quotedFields) {
  QStringList parts;
  for (const QString& f : quotedFields)
    parts << QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN quote(CAST(%1 AS REAL)) "
                            "ELSE quote(%1) END")
                 .arg(f);
  return parts.join(QStringLiteral(" || ',' || "));
}

// The key with the letters A to Z in lower case: two keys the text columns
// (NOCASE) take for one.
QByteArray foldedKey(QByteArray key) {
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

struct KeyedRow {
  qint64 rowid = 0;
  QByteArray key;
};

// Every row of a table with its key, in stored order.
QList<KeyedRow> keyedRows(store::Database& db, const QString& table, const QStringList& quotedFields) {
  QList<KeyedRow> out;
  store::Statement st(db, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                              .arg(rowKeySql(quotedFields), store::quoteName(table)));
  while (st.step()) {
    const auto key = st.utf8(1);
    out.push_back({st.integer(0), key ? QByteArray(key->data(), qsizetype(key->size())) : QByteArray()});
  }
  return out;
}

// The customer row each disk row goes over (by rowid; a disk row with none
// is added). Rows are paired one to one, so that no customer row takes two
// disk rows and no disk row is lost: first each disk row, in stored order,
// takes the first customer row left whose key is the same exactly; then each
// disk row still alone takes the first customer row left whose key differs
// only in letter case. Several rows sharing a key on both sides (two entries
// under one row number, two items of one number, a study stored twice) pair
// in stored order; a disk row of a key the customer holds more often goes
// over the first of them.
QHash<qint64, qint64> pairRows(const QList<KeyedRow>& disk, const QList<KeyedRow>& customer) {
  struct Rows {
    QList<qsizetype> at;  // indexes into customer, in stored order
    qsizetype next = 0;   // the rows before it are taken
  };
  QHash<QByteArray, Rows> exact, folded;
  for (qsizetype i = 0; i < customer.size(); ++i) {
    exact[customer[i].key].at << i;
    folded[foldedKey(customer[i].key)].at << i;
  }
  std::vector<bool> taken(size_t(customer.size()), false);
  QHash<qint64, qint64> partner;
  auto take = [&](QHash<QByteArray, Rows>& byKey, const QByteArray& key, qint64 diskRow) {
    const auto it = byKey.find(key);
    if (it == byKey.end()) return;
    Rows& rows = *it;
    while (rows.next < rows.at.size() && taken[size_t(rows.at[rows.next])]) ++rows.next;
    if (rows.next == rows.at.size()) return;
    const qsizetype i = rows.at[rows.next++];
    taken[size_t(i)] = true;
    partner.insert(diskRow, customer[i].rowid);
  };
  for (const KeyedRow& d : disk) take(exact, d.key, d.rowid);
  for (const KeyedRow& d : disk)
    if (!partner.contains(d.rowid)) take(folded, foldedKey(d.key), d.rowid);
  return partner;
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

MergeOutcome mergeCheckedFile(store::Database& db, const QString& diskPath, const MergeProgress& progress);

}  // namespace

MergeOutcome mergeFromDisk(store::Database& db, const QString& diskPath, const MergeProgress& progress) {
  // Only a customer database is merged, checked as the copy from the disk
  // checks it; the check also rolls back a journal a cut-off writer left
  // beside it. A file refused here is kept on the disk.
  if (!QFileInfo(diskPath).isFile())
    throw store::StoreError(store::errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(diskPath));
  QString why;
  if (!admin::isCustomerDatabase(diskPath, &why))
    throw store::StoreError(store::errUnrecognizedFormat,
                            QStringLiteral("The file on the disk cannot be merged: %1\n\nNothing was merged; the "
                                           "file is kept on the disk.")
                                .arg(why));
  try {
    return mergeCheckedFile(db, diskPath, progress);
  } catch (const store::StoreError& e) {
    // The transaction was rolled back: the customer database is as it was
    // (a full data folder, a failing disk, a row it refused).
    throw store::StoreError(e.number(), QStringLiteral("%1\n\nNothing was merged; the file is kept on the disk.")
                                            .arg(asSentence(e.description())));
  }
}

namespace {

MergeOutcome mergeCheckedFile(store::Database& db, const QString& diskPath, const MergeProgress& progress) {
  auto report = [&](const QString& caption) {
    if (progress) progress(caption);
  };
  MergeOutcome out;
  store::DatabasePtr disk = store::Database::open(diskPath, QString(), /*readOnly=*/true);
  // The write lock from the start: a transaction that has read waits for
  // no other station's lock when it comes to write, it gives up at once.
  store::Transaction tx(db, store::Transaction::Lock::Write);
  for (const QString& diskTable : disk->tableNames()) {
    const store::TableDef* def = store::findTable(diskTable);
    if (!def) continue;  // not a table of the customer database
    const QString table = QLatin1String(def->name);
    report(QStringLiteral("Working... [%1]").arg(table));
    ensureCustomerTable(db, *def);
    // The customer file takes the columns it lacks. The disk's copy is only
    // read: one written before a column was added holds the leading columns,
    // which are copied by position, and a row it updates keeps the values of
    // the columns the disk does not know.
    store::addMissingColumns(db, *def);
    const QStringList diskFields = disk->fieldNames(diskTable);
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
    QStringList targets;
    for (int i = 0; i < diskFields.size(); ++i) targets << store::quoteName(fields[i]);
    const QString quotedTable = store::quoteName(table);
    const QString keyName = diskFields[matchAt.first()];
    QStringList diskKey, customerKey;
    for (int pos : matchAt) {
      diskKey << store::quoteName(diskFields[pos]);
      customerKey << store::quoteName(fields[pos]);
    }
    // Which customer row each disk row goes over, decided before any row is
    // written, so that a row added here is no partner for a later one.
    const QHash<qint64, qint64> partner =
        pairRows(keyedRows(*disk, diskTable, diskKey), keyedRows(db, table, customerKey));

    // A text whose bytes are no UTF-8 (written by another program) is
    // copied as its bytes, never as the replacement characters it reads as:
    // its mark takes the bytes bound as they are, as text.
    store::Statement rows(*disk,
                          QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(store::quoteName(diskTable)));
    while (rows.step()) {
      store::Params values;
      QStringList marks;
      for (int i = 0; i < diskFields.size(); ++i) {
        const QVariant v = rows.value(i + 1);
        const auto bytes = v.typeId() == QMetaType::QString ? rows.utf8(i + 1) : std::nullopt;
        if (bytes && !store::isUtf8Text(*bytes)) {
          values.push_back(QByteArray(bytes->data(), qsizetype(bytes->size())));
          marks << QStringLiteral("CAST(? AS TEXT)");
        } else {
          values.push_back(v);
          marks << QStringLiteral("?");
        }
      }
      report(QStringLiteral("Working... [%1] %2='%3'").arg(table, keyName, rows.text(matchAt.first() + 1)));
      const auto over = partner.constFind(rows.integer(0));
      if (over != partner.cend()) {
        values.push_back(*over);
        db.execute(QStringLiteral("UPDATE %1 SET (%2) = (%3) WHERE rowid = ?")
                       .arg(quotedTable, targets.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values);
        ++out.rowsUpdated;
      } else {
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quotedTable, targets.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   values);
        ++out.rowsAdded;
      }
    }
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
