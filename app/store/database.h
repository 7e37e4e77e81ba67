// A small database layer over the SQLite C API: databases, recordsets
// (updatable dynasets and read-only snapshots), find, add / edit / update /
// delete, prepared statements with bound values, ATTACH, transactions that
// nest, compaction (a damaged customer database is rebuilt by rebuild.h). Table and field names come only from the program's own lists;
// every value travels as a bound parameter.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <string_view>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// A stored text (its UTF-8 bytes) as a QString, every character kept:
// QString::fromUtf8 takes a byte order mark at the start for no character and
// drops it, so that a number beginning with one would show, compare and be
// looked up as another number. Every place that shows or compares a stored
// text decodes it with this (as the recordsets and statements read it).
QString storedText(std::string_view utf8);

// Error numbers that callers test for.
enum ErrorNumber {
  errNoCurrentRecord = 3021,
  errFileNotFound = 3024,
  errNotValidPassword = 3031,
  errFileInUse = 3045,
  errStationLock = 3051,  // the station lock could not be taken (the lock file's permissions, a failing lock)
  errNoSuchTable = 3078,
  errItemNotFound = 3265,
  errNotUpdatable = 3027,
  errUnrecognizedFormat = 3343,
  errUpdateWithoutEdit = 3020,
  errGeneric = 3000,
  errLocked = 3005,  // another connection (another station) holds a lock on the file
  errChangedElsewhere = 3197,  // the row is not the one that was read: another connection changed it
};

// How long a connection opened from now on waits for a lock another
// connection holds before it gives up with errLocked (5000 ms unless set).
void setBusyTimeout(int milliseconds);
int busyTimeout();

class StoreError : public std::runtime_error {
 public:
  StoreError(int number, const QString& description)
      : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
  int number() const { return number_; }
  const QString& description() const { return description_; }

 private:
  int number_;
  QString description_;
};

using Params = std::vector<QVariant>;

// The refusal of a file marked with a layout version above the one this
// version of the program knows: "'<path>' was written by a newer version of
// the program (its layout <version>; ...)", then `then` (what was done).
StoreError newerLayoutError(const QString& path, int version, int known, const QString& then);
// The refusal of a write (or a rebuild) into such a file: newerLayoutError()
// with "Nothing was written: ...".
StoreError newerLayoutWriteRefusal(const QString& path, int version, int known);

class Database;
class Recordset;
class StationLock;

// Quotes a name from the program's own lists as an SQL identifier.
QString quoteName(const QString& name);

enum class RecordsetType { Dynaset, Snapshot };

// A criterion of FindFirst / FindNext: field compared with a bound value.
// Text compares by the column's own rule (the customer tables ignore case).
struct Criterion {
  QString field;
  QVariant value;
  QString op = QStringLiteral("=");  // "=", "<>", "<", "<=", ">", ">=", "LIKE"
};
using Criteria = std::vector<Criterion>;

class Database : public std::enable_shared_from_this<Database> {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing database file. A non-empty password must match the one
  // the file was protected with, and a file that carries no protection is
  // refused then; a protected file refuses a wrong or empty one.
  static std::shared_ptr<Database> open(const QString& path, const QString& password = QString(),
                                        bool readOnly = false);
  // Opens the file read-write as a station's database: the connection holds
  // the station's share of the file's station lock (station_lock.h), taken
  // before the file is opened, until it is closed. Throws StoreError as open
  // does, errFileInUse when another station kept the lock whole for longer
  // than a share waits, and errStationLock when this station cannot take a
  // share. A folder where this station cannot even make the lock's file
  // opens the file for reading only (nothing could be written there).
  static std::shared_ptr<Database> openForStation(const QString& path);
  // Creates a new, empty database file (refuses an existing one).
  static std::shared_ptr<Database> create(const QString& path, const QString& password = QString());

  const QString& path() const { return path_; }
  bool isOpen() const { return db_ != nullptr; }
  // True when the file was opened for reading only, or could only be opened
  // so (a read-only file or share): nothing can be written through it.
  bool isReadOnly() const;
  void close();

  // Runs one statement; returns the number of rows changed.
  int execute(const QString& sql, const Params& params = {});
  // The first column of the first row, or an invalid QVariant when none.
  QVariant scalar(const QString& sql, const Params& params = {});

  bool tableExists(const QString& table, const QString& schema = QStringLiteral("main"));
  QStringList tableNames(const QString& schema = QStringLiteral("main"));
  QStringList fieldNames(const QString& table, const QString& schema = QStringLiteral("main"));

  // Recordset on a whole table, optionally filtered and ordered.
  std::unique_ptr<Recordset> openTable(const QString& table, RecordsetType type = RecordsetType::Dynaset,
                                       const QString& where = QString(), const Params& params = {},
                                       const QString& orderBy = QString());
  // Read-only recordset on any SELECT statement.
  std::unique_ptr<Recordset> openQuery(const QString& sql, const Params& params = {});

  void attach(const QString& path, const QString& alias);
  void detach(const QString& alias);

  void beginTransaction();
  // Begins a transaction that takes the write lock at once (waiting for
  // another connection's lock as any write does), so that what it reads
  // cannot change under it before it writes.
  void beginImmediate();
  void commit();
  void rollback();
  bool inTransaction() const;

  // Writes a compacted copy of the whole database to a new file.
  void compactTo(const QString& destPath);
  // Writes a copy of the whole database, as one committed state, to a new
  // file: the engine's online backup, under one read transaction held from
  // the first page to the last. Another connection's commit waits for it
  // (its busy timeout) and never lands half in the copy. Throws StoreError
  // (the copy's own failure names destPath); a part-written destPath is
  // removed.
  void backupTo(const QString& destPath);
  // Runs the engine's full check, which also compares every index with its
  // table; returns its report, "ok" for a sound file. mostFindings > 0: the
  // check stops at that many findings (a sound file is still checked whole).
  QString integrityReport(int mostFindings = 0);
  sqlite3* handle() const { return db_; }
  void check(int rc, const QString& what = QString()) const;
  [[noreturn]] void raise(const QString& what = QString()) const;

  // Protects the file with a password (stored as a one-way hash).
  void setPassword(const QString& password);

  // From now on, refuses every write of this connection into a file (the
  // database or one attached) marked with a layout version above `known`:
  // a newer version of the program on another station has upgraded it, and
  // this one knows neither its columns nor its rules. A transaction that
  // takes the write lock checks every file of the connection as it begins;
  // any other write is checked as it commits, and its commit becomes a
  // rollback. Either way StoreError (errUnrecognizedFormat, newerLayoutError())
  // is thrown and nothing is written.
  void guardLayoutVersion(int known);
  // Throws that refusal now when a file of the connection is marked above
  // the guarded version: for a step that would make files of its own (an
  // archive) before its first write.
  void refuseNewerLayout() const;


 private:
  Database() = default;
  void openFile(const QString& path, int flags);
  // The refusal of the first file of the connection marked above the
  // guarded version; with writtenOnly, of the files this transaction writes.
  std::optional<StoreError> newerLayoutRefusal(bool writtenOnly) const;
  static int refuseNewerCommit(void* self);
  QString path_;
  int layoutGuard_ = 0;                // 0: writes are not guarded
  mutable QString commitRefusal_;      // why the guard turned the last commit into a rollback
  sqlite3* db_ = nullptr;
  std::unique_ptr<StationLock> station_;
};

using DatabasePtr = std::shared_ptr<Database>;

// Another database file attached to a connection under an alias for the life
// of the object (ATTACH on construction, DETACH, errors passed over, at the end).
class Attachment {
 public:
  Attachment(Database& db, const QString& path, const QString& alias);
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

 private:
  Database& db_;
  QString alias_;
};

// A transaction that rolls back unless commit() was called. Inside a
// transaction already open on the database it is a savepoint: committing it
// keeps its work for the outer transaction to commit or roll back; rolling
// it back drops its own work only. So a helper with a transaction of its own
// can run inside a larger one.
//
// A transaction made with Lock::Write takes the write lock as it begins: a
// check it reads (a number not yet used, a row as a window read it) stays
// true until it commits, whatever another connection on the file does. As
// a savepoint it runs under the lock its outer transaction holds.
class Transaction {
 public:
  enum class Lock { Deferred, Write };
  explicit Transaction(Database& db, Lock lock = Lock::Deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();
  // True when this transaction is a savepoint inside another.
  bool nested() const { return !savepoint_.isEmpty(); }

 private:
  Database& db_;
  QString savepoint_;
  bool done_ = false;
};

// A prepared statement: prepared once, then bound, stepped and reset as often
// as needed; values are always bound, never joined into the text. Column
// reads refer to the current row (after step() returned true).
class Statement {
 public:
  // Prepares sql on the database, binding params (1, 2, ...) when given.
  // Throws StoreError when the database is not open or the text is wrong.
  Statement(const Database& db, const QString& sql, const Params& params = {});
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds one value (index from 1; an invalid or null QVariant binds Null),
  // or every value from 1 on.
  void bind(int index, const QVariant& value);
  void bindAll(const Params& params);
  // Binds the value of a column of another statement's current row as it
  // is stored: its kind and its bytes, never decoded and encoded again (a
  // text keeps a leading byte order mark, a zero byte, bytes that are no
  // UTF-8).
  void bindColumn(int index, const Statement& from, int col);
  void clearBindings();
  // Runs to the next row: true when one is ready, false when the statement
  // is done. Throws StoreError on failure.
  bool step();
  // Makes the statement ready to run again; the bindings stay.
  void reset();
  // Binds params, runs the statement to its end and resets it; returns the
  // number of rows it changed.
  int execute(const Params& params);

  int columnCount() const;
  QString columnName(int col) const;
  bool isNull(int col) const;
  QVariant value(int col) const;            // Null as an invalid QVariant
  QString text(int col) const;              // "" for Null
  qint64 integer(int col) const;
  double number(int col) const;
  // The column's text as UTF-8, nullopt for Null; valid until the next step,
  // reset or read of the same column in another form.
  std::optional<std::string_view> utf8(int col) const;
  // The column's value as stored: one byte of its kind (the engine's
  // SQLITE_INTEGER ... SQLITE_NULL), then its bytes (an integer or a real
  // as its eight bytes, a text or a blob as it is), so that two values give
  // the same form only when they are the same value of the same kind.
  QByteArray storedForm(int col) const;

 private:
  friend class Database;
  friend class Recordset;
  sqlite3_stmt* get() const { return st_; }
  const Database& db_;
  sqlite3_stmt* st_ = nullptr;
};

// A recordset keeps only the row ids of its rows (table recordsets) or a
// cursor on its statement (query recordsets); field values are fetched for the
// current row only. A table recordset reads its row ids when it is first
// moved past its first row, counted, searched or changed: opening one, or
// moving it to its first row, reads one row id only.
class Recordset {
 public:
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  bool isUpdatable() const { return updatable_; }
  bool BOF() const;
  bool EOF_() const;
  bool eof() const { return EOF_(); }
  bool bof() const { return BOF(); }
  int recordCount() const;
  int absolutePosition() const;
  void setAbsolutePosition(int pos);

  void moveFirst();
  void moveLast();
  void moveNext();
  void movePrevious();

  int fieldCount() const { return int(fields_.size()); }
  QString fieldName(int index) const { return fields_.value(index); }
  const QStringList& fieldNames() const { return fields_; }
  int fieldIndex(const QString& name) const;  // -1 when missing

  // Values of the current row (or of the edit buffer during AddNew / Edit).
  QVariant value(int index) const;
  QVariant value(const QString& name) const;
  // Text of a field: "" for Null.
  QString text(int index) const { return value(index).toString(); }
  QString text(const QString& name) const { return value(name).toString(); }
  void setValue(int index, const QVariant& v);
  void setValue(const QString& name, const QVariant& v);

  // Criteria search from the first row (FindFirst) or after the current row.
  bool findFirst(const Criteria& criteria);
  bool findNext(const Criteria& criteria);
  bool findLast(const Criteria& criteria);
  bool noMatch() const { return noMatch_; }

  void addNew();
  void edit();
  void update();
  void cancelUpdate();
  void deleteCurrent();
  bool editing() const { return editMode_ != EditMode::None; }
  // The row id of the current row of a table recordset, which finds that
  // very row again; throws errNoCurrentRecord when there is no current row.
  qint64 bookmark() const;
  // Makes the row with this row id the current one; returns false, and
  // leaves the current row, when the recordset holds no such row.
  bool setBookmark(qint64 rowId);

  // The row id of the current row of a table recordset (throws without one).
  qint64 currentRowId() const;
  // The current row is read again at its next use (after a write that went
  // round the recordset).
  void forgetCurrent() { cached_ = false; }

  // Runs the query again, keeping nothing of the old rows.
  void requery();
  void close();
  const QString& table() const { return table_; }
  // The database the recordset reads (for a transaction around its writes).
  Database& database() const { return *db_; }

 private:
  friend class Database;
  enum class EditMode { None, Add, Edit };
  Recordset() = default;
  void loadKeys();
  QString keysSql() const;
  void ensureKeys() const;
  void fetchCurrent() const;
  void ensureCurrent() const;
  void resetCursor() const;
  void stepCursorTo(int pos) const;
  int findFrom(int start, int step, const Criteria& criteria);
  QString criteriaSql(const Criteria& criteria, Params& params) const;

  DatabasePtr db_;
  QString table_;    // table recordsets
  QString where_;
  Params params_;
  QString orderBy_;
  QString sql_;      // query recordsets
  bool updatable_ = false;
  QStringList fields_;
  mutable std::vector<qint64> keys_;   // table recordsets: row ids in order
  mutable int count_ = 0;
  mutable bool keysPending_ = false;   // only the first row id is known yet
  qint64 firstKey_ = 0;
  mutable int pos_ = -1;
  bool deletedCurrent_ = false;  // the current row was deleted: no current record

  mutable sqlite3_stmt* cursor_ = nullptr;  // query recordsets
  mutable int cursorPos_ = -1;
  mutable bool cached_ = false;
  mutable int cachedPos_ = -2;
  mutable std::vector<QVariant> row_;
  std::vector<QVariant> buffer_;
  std::vector<bool> dirty_;
  EditMode editMode_ = EditMode::None;
  bool noMatch_ = true;
};

// Value helpers for the customer tables.
// A blank text is stored as one space; readers trim what they read.
QVariant blankAsSpace(const QString& text);
// A page title is stored as Null when blank.
QVariant nullIfBlank(const QString& text);

}  // namespace store
