#include "app/store/rebuild.h"

#include "app/store/schema.h"

#include <QLocale>
#include <sqlite3.h>

#include <limits>
#include <optional>
#include <set>

namespace store {

namespace {

constexpr qint64 kLowestRowId = std::numeric_limits<qint64>::min();
constexpr qint64 kHighestRowId = std::numeric_limits<qint64>::max();

// A step of a statement on the damaged file: a failure to read is an answer
// (a damaged page), never the end of the repair.
enum class SalvageStep { Row, Done, Unreadable };

SalvageStep salvageStep(Statement& st) {
  try {
    return st.step() ? SalvageStep::Row : SalvageStep::Done;
  } catch (const StoreError&) {
    return SalvageStep::Unreadable;
  }
}

// Row ids passed over by the reading in order, from and to (both included).
struct SkippedRowIds {
  qint64 from;
  qint64 to;
  bool holds(qint64 id) const { return id >= from && id <= to; }
};

// The rows of one table of the damaged file, copied into the rebuilt file.
class TableSalvage {
 public:
  // The rebuilt file's statement is made here: its failure ends the repair.
  TableSalvage(Database& src, Database& dst, const TableDef& def, const QStringList& present)
      : src_(src), table_(quoteName(QString::fromLatin1(def.name))) {
    QStringList cols{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
    for (const ColumnDef& c : def.columns) {
      const QString name = QString::fromLatin1(c.name);
      if (!present.contains(name, Qt::CaseInsensitive)) continue;  // an older layout: Null in the rebuilt file
      cols << quoteName(name);
      marks << QStringLiteral("?");
      knowsAColumn_ = true;
    }
    select_ = cols.join(QStringLiteral(", "));
    insert_ = std::make_unique<Statement>(
        dst, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, select_, marks.join(QStringLiteral(", "))));
    result_.name = QString::fromLatin1(def.name);
  }

  // The damaged file's statements; false when the engine cannot even
  // prepare them (the table cannot be read at all).
  bool prepareReading() {
    try {
      if (!knowsAColumn_) throw StoreError(errNoSuchTable, table_);  // none of its columns is the program's
      fromRowId_ = std::make_unique<Statement>(
          src_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= ? ORDER BY rowid").arg(select_, table_));
      oneRow_ = std::make_unique<Statement>(src_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(select_, table_));
      return true;
    } catch (const StoreError&) {
      result_.countKnown = false;
      return false;
    }
  }

  // Reads the table in the order of its row ids; where a read fails, the
  // first row id from which reading works again is sought (by doubling the
  // step past the failure, then halving back), and reading goes on there.
  void copyInOrder() {
    qint64 start = kLowestRowId;
    for (;;) {
      Statement& rows = *fromRowId_;
      rows.reset();
      rows.bind(1, start);
      std::optional<qint64> last;
      SalvageStep step;
      while ((step = salvageStep(rows)) == SalvageStep::Row) {
        last = rows.integer(0);
        take(rows);
      }
      if (step == SalvageStep::Done) break;
      if (last && *last == kHighestRowId) break;
      const qint64 failedAt = last ? *last + 1 : start;
      const std::optional<qint64> next = firstReadableAfter(failedAt);
      skipped_.push_back({failedAt, next ? *next - 1 : kHighestRowId});
      if (!next) break;
      start = *next;
    }
  }

  // Counts what was passed over through the file's indexes of the table,
  // which list every row's id: each listed row id that was passed over is
  // read on its own (a row found so is kept), and each that fails to read
  // is counted. The count is exact when one index could be read whole.
  void countThroughIndexes(const QStringList& indexes) {
    if (skipped_.empty()) return;
    std::set<qint64> listed;
    bool wholeIndexRead = false;
    for (const QString& index : indexes) {
      QStringList order;
      try {
        Statement cols(src_, QStringLiteral("SELECT name FROM pragma_index_info(?)"), {index});
        while (cols.step()) order << quoteName(cols.text(0)) + QStringLiteral(" DESC");
      } catch (const StoreError&) {
        continue;  // an index the engine cannot describe lists nothing
      }
      // From its start, and from its end: a damaged page of the index hides
      // only what lies between the two.
      for (const bool backwards : {false, true}) {
        if (backwards && (wholeIndexRead || order.isEmpty())) continue;
        try {
          Statement ids(src_, QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2%3")
                                  .arg(table_, quoteName(index),
                                       backwards ? QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "))
                                                 : QString()));
          SalvageStep step;
          while ((step = salvageStep(ids)) == SalvageStep::Row)
            if (wasSkipped(ids.integer(0))) listed.insert(ids.integer(0));
          if (step == SalvageStep::Done && !backwards) wholeIndexRead = true;
        } catch (const StoreError&) {
          // An index the engine will not read this way lists nothing more.
        }
      }
    }
    for (const qint64 id : listed) {
      Statement& row = *oneRow_;
      row.reset();
      row.bind(1, id);
      switch (salvageStep(row)) {
        case SalvageStep::Row: take(row); break;
        case SalvageStep::Unreadable: ++result_.unreadable; break;
        case SalvageStep::Done: break;  // listed, but no longer in the table
      }
    }
    result_.countKnown = wholeIndexRead;
  }

  const RebuiltTable& result() const { return result_; }

 private:
  bool readsFrom(qint64 start) {
    Statement& rows = *fromRowId_;
    rows.reset();
    rows.bind(1, start);
    return salvageStep(rows) != SalvageStep::Unreadable;
  }

  // The lowest row id above failedAt from which the table can be read again
  // (its rows, or its end); nullopt when none can. Row ids are searched as
  // their distance from the lowest one, which no step can overflow.
  std::optional<qint64> firstReadableAfter(qint64 failedAt) {
    const auto asRowId = [](quint64 place) { return qint64(place ^ (quint64(1) << 63)); };
    const quint64 last = ~quint64(0);
    quint64 bad = quint64(failedAt) ^ (quint64(1) << 63);
    quint64 good = 0;
    for (quint64 stride = 1;; stride = stride < last / 2 ? stride * 2 : stride) {
      const quint64 probe = last - bad <= stride ? last : bad + stride;
      if (readsFrom(asRowId(probe))) {
        good = probe;
        break;
      }
      if (probe == last) return std::nullopt;
      bad = probe;
    }
    while (good - bad > 1) {
      const quint64 mid = bad + (good - bad) / 2;
      if (readsFrom(asRowId(mid))) good = mid;
      else bad = mid;
    }
    return asRowId(good);
  }

  bool wasSkipped(qint64 id) const {
    for (const SkippedRowIds& s : skipped_)
      if (s.holds(id)) return true;
    return false;
  }

  // The row the statement stands on (row id first, then the columns) into
  // the rebuilt file: its failure is the rebuilt file's and ends the repair.
  void take(const Statement& row) {
    Params values;
    for (int i = 0; i < row.columnCount(); ++i) values.push_back(row.value(i));
    insert_->execute(values);
    ++result_.kept;
  }

  Database& src_;
  QString table_;
  QString select_;  // the row id, then the columns the damaged file holds
  bool knowsAColumn_ = false;
  std::unique_ptr<Statement> fromRowId_;
  std::unique_ptr<Statement> oneRow_;
  std::unique_ptr<Statement> insert_;
  std::vector<SkippedRowIds> skipped_;
  RebuiltTable result_;
};

// The names of the damaged file's indexes of a table, as far as its list of
// them can be read.
QStringList indexesOf(Database& src, const QString& table) {
  QStringList out;
  try {
    Statement st(src, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                     "COLLATE NOCASE ORDER BY rowid"),
                 {table});
    while (salvageStep(st) == SalvageStep::Row) out << st.text(0);
  } catch (const StoreError&) {
    // No list of indexes: what was passed over is not counted.
  }
  return out;
}

bool isDamageError(const StoreError& e) {
  const int code = e.number() - errGeneric;
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Rebuilds the damaged file into destPath (see repairCustomerFile()).
void rebuildInto(Database& src, const QString& destPath, RepairOutcome& out) {
  QStringList held;
  try {
    held = src.tableNames();
  } catch (const StoreError&) {
    // The file's list of tables cannot be read: nothing can be.
  }
  bool anyHeld = false;
  for (const TableDef& t : customerTables()) anyHeld = anyHeld || held.contains(QLatin1String(t.name), Qt::CaseInsensitive);
  if (!anyHeld) {
    out.nothingRead = true;
    return;
  }
  DatabasePtr dst = Database::create(destPath);
  Transaction tx(*dst);
  for (const TableDef& t : customerTables()) {
    const QString name = QString::fromLatin1(t.name);
    const bool inTemplate = !isCreatedByProgram(name);
    if (!held.contains(name, Qt::CaseInsensitive) && !inTemplate) continue;
    createTable(*dst, t);
    if (!held.contains(name, Qt::CaseInsensitive)) {
      out.tables.push_back({name, 0, 0, true});
      continue;
    }
    QStringList present;
    try {
      present = src.fieldNames(name);
    } catch (const StoreError&) {
      // The file names the table but the engine cannot describe it: none of its rows can be read.
    }
    TableSalvage salvage(src, *dst, t, present);
    if (salvage.prepareReading()) {
      salvage.copyInOrder();
      salvage.countThroughIndexes(indexesOf(src, name));
    }
    out.tables.push_back(salvage.result());
  }
  createIndexes(*dst);
  markLayoutVersion(*dst, customerLayoutVersion());
  tx.commit();
  dst->close();
}

}  // namespace

RepairOutcome repairCustomerFile(const QString& path, const QString& destPath) {
  RepairOutcome out;
  DatabasePtr src;
  try {
    src = Database::open(path);
  } catch (const StoreError& e) {
    // A file whose first pages cannot be read: nothing of it can be.
    if (!isDamageError(e)) throw;
    out.report = e.description();
    out.nothingRead = true;
    return out;
  }
  try {
    out.report = src->integrityReport();
  } catch (const StoreError& e) {
    out.report = e.description();
  }
  out.sound = out.report == QLatin1String("ok");
  if (out.sound) src->compactTo(destPath);
  else rebuildInto(*src, destPath, out);
  return out;
}

QStringList rebuiltTableLines(const std::vector<RebuiltTable>& tables) {
  const QLocale numbers(QLocale::English, QLocale::UnitedStates);
  QStringList lines;
  for (const RebuiltTable& t : tables) {
    if (t.kept == 0 && !t.lostRows()) continue;
    QString line = QStringLiteral("%1: %2 kept").arg(t.name, numbers.toString(t.kept));
    if (t.countKnown && t.unreadable > 0)
      line += QStringLiteral(", %1 could not be read").arg(numbers.toString(t.unreadable));
    else if (!t.countKnown && t.unreadable > 0)
      line += QStringLiteral(", at least %1 could not be read").arg(numbers.toString(t.unreadable));
    else if (!t.countKnown)
      line += QStringLiteral(", some could not be read (how many is not known)");
    lines << line;
  }
  return lines;
}

}  // namespace store
