#include "app/store/database.h"

#include "app/store/companion_files.h"
#include "app/store/page_walk.h"
#include "app/store/station_lock.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sodium.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

// Triggers and views off per connection, the file's schema untrusted and
// defended: the engine must know each of these settings.
static_assert(SQLITE_VERSION_NUMBER >= 3031000, "SQLite 3.31 or later is needed");

namespace store {

namespace {

constexpr const char* kGuardTable = "_VelGuard";

QString sqliteMessage(sqlite3* db) {
  return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Database not open.");
}

int errorNumberFor(sqlite3* db, int rc) {
  if (!db) return errGeneric;
  const QString msg = sqliteMessage(db);
  if (msg.startsWith(QLatin1String("no such table"))) return errNoSuchTable;
  if (msg.startsWith(QLatin1String("no such column"))) return errItemNotFound;
  switch (rc & 0xff) {
    case SQLITE_CANTOPEN: return errFileNotFound;
    default: return errGeneric + (rc & 0xff);
  }
}

// The attached file of the connection that another station holds, each
// asked for the write lock by a connection of its own that does not wait.
// Empty when none refuses it: the main file is the one held.
QString lockedAttachedFile(sqlite3* db) {
  QStringList attached;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return {};
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    const auto* file = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
    if (!name || !file || !*file || qstrcmp(name, "temp") == 0 || qstrcmp(name, "main") == 0) continue;
    attached << QString::fromUtf8(file);
  }
  sqlite3_finalize(st);
  for (const QString& file : attached) {
    sqlite3* probe = nullptr;
    const QByteArray name = QFile::encodeName(file);
    bool refused = false;
    if (sqlite3_open_v2(name.constData(), &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      refused = (rc & 0xff) == SQLITE_BUSY;
      if (rc == SQLITE_OK) sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(probe);
    if (refused) return file;
  }
  return {};
}

// Why this account cannot write a file of the connection: the file itself;
// the journal beside it that a station of another account left (its write
// cut off under a narrow umask), which the engine must read to roll back
// before any read; or the folder, where the engine makes the file's journal.
QString whyNotWritable(const QString& file) {
  const QByteArray name = QFile::encodeName(file);
  const QString who = ownershipText(file);
  if (who.isEmpty()) return {};
  if (::access(name.constData(), W_OK) != 0)
    return QStringLiteral("'%1' cannot be written by this account (%2; %3)")
        .arg(file, QString::fromLocal8Bit(std::strerror(errno)), who);
  const QString journal = file + QStringLiteral("-journal");
  const QByteArray journalName = QFile::encodeName(journal);
  if (const QString journalWho = ownershipText(journal);
      !journalWho.isEmpty() && ::access(journalName.constData(), R_OK | W_OK) != 0)
    return QStringLiteral("the journal '%1' of '%2' cannot be read and written by this account (%3; %4)")
        .arg(journal, file, QString::fromLocal8Bit(std::strerror(errno)), journalWho);
  const QString folder = QFileInfo(file).absolutePath();
  if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
    return QStringLiteral("the folder '%1' of '%2' cannot be written by this account (%3), so no journal can be "
                          "made there")
        .arg(folder, file, QString::fromLocal8Bit(std::strerror(errno)));
  return {};
}

// The files of the connection that this account may not write (the engine
// opens such a file for reading only, and its first write is refused), each
// with the reason: the engine's own words name none.
QString readOnlyFilesText(sqlite3* db) {
  QStringList reasons;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA database_list", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* file = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      if (!file || !*file) continue;
      const QString why = whyNotWritable(QString::fromUtf8(file));
      if (!why.isEmpty()) reasons << why;
    }
  }
  sqlite3_finalize(st);
  if (reasons.isEmpty()) return {};
  return reasons.join(QStringLiteral("; ")) +
         QStringLiteral(". Nothing was written. Every account that works in the data folder must be able to write "
                        "the folder and its files: give them the group and permissions of the customer database.");
}

int bindValue(sqlite3_stmt* st, int idx, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    return sqlite3_bind_null(st, idx);
  }
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
      return sqlite3_bind_int64(st, idx, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return sqlite3_bind_double(st, idx, v.toDouble());
    case QMetaType::QByteArray: {
      const QByteArray b = v.toByteArray();
      return sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
      const QByteArray u = v.toString().toUtf8();
      return sqlite3_bind_text(st, idx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
  }
}

// A stored text as a QString, every character kept: QString::fromUtf8 takes
// a byte order mark at the start for no character and drops it, so a value
// read and written back would lose it (a number beginning with one would
// become another number).
QString decodeStored(const char* data, qsizetype size) {
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  QString out;
  while (size >= 3 && std::memcmp(data, kMark, 3) == 0) {
    out += QChar(char16_t(0xFEFF));
    data += 3;
    size -= 3;
  }
  return out.isEmpty() ? QString::fromUtf8(data, size) : out + QString::fromUtf8(data, size);
}

QVariant columnValue(sqlite3_stmt* st, int col) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, col));
    case SQLITE_TEXT:
      return QVariant(decodeStored(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                   sqlite3_column_bytes(st, col)));
    case SQLITE_BLOB:
      return QVariant(QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, col)),
                                 sqlite3_column_bytes(st, col)));
    default: return QVariant();
  }
}

bool ensureSodium() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

int& busyMilliseconds() {
  static int ms = 5000;
  return ms;
}

QString secondsText(int milliseconds) { return QString::number(milliseconds / 1000.0, 'g', 3); }

// What a failed first read of a file means. A lock held by another
// connection is said as it is. A journal left beside the file by a write that
// was cut off, which cannot be rolled back where it is (the file, the journal
// or the folder cannot be written), is named with what to keep. Anything else
// is a file that is no database.
StoreError openingFailure(const QString& path, const StoreError& e) {
  if (e.number() == errLocked) return e;
  const QString journal = path + QStringLiteral("-journal");
  const int code = e.number() - errGeneric;
  const bool rollbackFailed = code == SQLITE_READONLY || code == SQLITE_IOERR || code == SQLITE_CANTOPEN;
  if (rollbackFailed && QFileInfo(journal).size() > 0)
    return StoreError(e.number(),
                      QStringLiteral("'%1' was left unfinished by a write that was cut off, and its journal '%2' "
                                     "cannot be rolled back where it is (%3). Keep both files: once they can be "
                                     "written, the next opening puts the database right.")
                          .arg(path, journal, e.description()));
  return StoreError(e.number(), QStringLiteral("Unrecognized database format '%1' (%2).").arg(path, e.description()));
}

}  // namespace

void setBusyTimeout(int milliseconds) { busyMilliseconds() = std::max(0, milliseconds); }
int busyTimeout() { return busyMilliseconds(); }

QString quoteName(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

QVariant blankAsSpace(const QString& text) {
  return text.trimmed().isEmpty() ? QVariant(QStringLiteral(" ")) : QVariant(text);
}

QVariant nullIfBlank(const QString& text) {
  return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

// ---------------------------------------------------------------- Statement

Statement::Statement(const Database& db, const QString& sql, const Params& params) : db_(db) {
  if (!db.handle()) throw StoreError(errGeneric, QStringLiteral("Database not open."));
  const QByteArray u = sql.toUtf8();
  db.check(sqlite3_prepare_v2(db.handle(), u.constData(), int(u.size()), &st_, nullptr), sql);
  bindAll(params);
}

Statement::~Statement() { sqlite3_finalize(st_); }

void Statement::bind(int index, const QVariant& value) {
  const int rc = bindValue(st_, index, value);
  if (rc != SQLITE_OK) db_.check(rc);
}

void Statement::bindAll(const Params& params) {
  for (size_t i = 0; i < params.size(); ++i) bind(int(i) + 1, params[i]);
}

void Statement::bindColumn(int index, const Statement& from, int col) {
  const int rc = sqlite3_bind_value(st_, index, sqlite3_column_value(from.st_, col));
  if (rc != SQLITE_OK) db_.check(rc);
}

void Statement::clearBindings() { sqlite3_clear_bindings(st_); }

bool Statement::step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_.check(rc);
  return false;
}

void Statement::reset() { sqlite3_reset(st_); }

int Statement::execute(const Params& params) {
  reset();
  bindAll(params);
  while (step()) {
  }
  const int changed = sqlite3_changes(db_.handle());
  reset();
  return changed;
}

int Statement::columnCount() const { return sqlite3_column_count(st_); }
QString Statement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(st_, col)); }
bool Statement::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
QVariant Statement::value(int col) const { return columnValue(st_, col); }
QString Statement::text(int col) const {
  const auto t = utf8(col);
  return t ? decodeStored(t->data(), qsizetype(t->size())) : QString();
}
qint64 Statement::integer(int col) const { return sqlite3_column_int64(st_, col); }
double Statement::number(int col) const { return sqlite3_column_double(st_, col); }

std::optional<std::string_view> Statement::utf8(int col) const {
  const char* data = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  if (!data) return std::nullopt;
  return std::string_view(data, size_t(sqlite3_column_bytes(st_, col)));
}

QByteArray Statement::storedForm(int col) const {
  const int kind = sqlite3_column_type(st_, col);
  QByteArray form(1, char(kind));
  switch (kind) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_column_int64(st_, col);
      form.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v));
      break;
    }
    case SQLITE_FLOAT: {
      const double v = sqlite3_column_double(st_, col);
      form.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v));
      break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* data = kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st_, col))
                                             : sqlite3_column_blob(st_, col);
      const int size = sqlite3_column_bytes(st_, col);
      if (data && size > 0) form.append(static_cast<const char*>(data), qsizetype(size));
      break;
    }
    default: break;
  }
  return form;
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Database& db, Lock lock) : db_(db) {
  if (!db_.inTransaction()) {
    if (lock == Lock::Write) db_.beginImmediate();
    else db_.beginTransaction();
    return;
  }
  // The name is the program's own, unique among the savepoints open.
  static quint64 counter = 0;
  savepoint_ = QStringLiteral("vel_sp_%1").arg(++counter);
  db_.execute(QStringLiteral("SAVEPOINT ") + savepoint_);
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    if (savepoint_.isEmpty()) {
      db_.rollback();
    } else {
      db_.execute(QStringLiteral("ROLLBACK TO ") + savepoint_);
      db_.execute(QStringLiteral("RELEASE ") + savepoint_);
    }
  } catch (...) {
    // A destructor may not throw: a rollback that fails leaves nothing committed; the engine undoes the change when the
    // connection closes.
  }
}

void Transaction::commit() {
  if (savepoint_.isEmpty()) db_.commit();
  else db_.execute(QStringLiteral("RELEASE ") + savepoint_);
  done_ = true;
}

// ---------------------------------------------------------------- Database

Database::~Database() { close(); }

bool Database::isReadOnly() const { return db_ && sqlite3_db_readonly(db_, "main") == 1; }

void Database::close() {
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  station_.reset();
}


namespace {

// The file opened is no longer the one at its name: another file was put
// in its place (a compaction, repair or copy from the disk of another
// station), or the file or its folder was renamed, moved or removed.
QString movedText(const QString& path, const QString& reason) {
  if (QFileInfo::exists(path))
    return QStringLiteral("'%1' was replaced by another file while this station had it open (another station's "
                          "Compact, Repair or copy From the disk put a new file in its place; %2). Nothing was "
                          "written to it: log on again to work on the file now there.")
        .arg(path, reason);
  return QStringLiteral("'%1' is no longer there: its folder was renamed, moved or removed while the database was "
                        "open (%2). Nothing was written to it.")
      .arg(path, reason);
}

QString lockedText(const QString& file, const QString& reason) {
  return QStringLiteral("'%1' is locked by another station or program, which is working on it (%2; waited %3 s).")
      .arg(file, reason, secondsText(busyMilliseconds()));
}

}  // namespace

void Database::check(int rc, const QString& what) const {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
  // A commit the layout guard turned into a rollback: the newer file is what to say.
  if (!commitRefusal_.isEmpty() && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_COMMITHOOK) {
    QString refusal;
    refusal.swap(commitRefusal_);
    throw StoreError(errUnrecognizedFormat, refusal);
  }
  QString msg = sqliteMessage(db_);
  const int number = errorNumberFor(db_, rc);
  Q_UNUSED(what);
  // The engine's "database or disk is full" names neither: the disk it is.
  if ((rc & 0xff) == SQLITE_FULL)
    msg = QStringLiteral("The disk is full: no more can be written to '%1'.").arg(path_);
  // A lock is another station at work on the file, not a fault of the file.
  // With other files attached, the one named is the one held.
  if ((rc & 0xff) == SQLITE_BUSY) {
    const QString held = lockedAttachedFile(db_);
    msg = lockedText(held.isEmpty() ? path_ : held, msg);
  }
  // "Readonly" when the file is no longer where it was opened: its folder
  // was renamed or removed (a server folder gone), which is what to say.
  if ((rc & 0xff) == SQLITE_READONLY &&
      (sqlite3_extended_errcode(db_) == SQLITE_READONLY_DBMOVED || !QFileInfo::exists(path_)))
    msg = movedText(path_, msg);
  else if ((rc & 0xff) == SQLITE_READONLY || (rc & 0xff) == SQLITE_CANTOPEN) {
    const QString why = readOnlyFilesText(db_);
    if (!why.isEmpty()) msg = QStringLiteral("%1: %2").arg(msg, why);
  }
  throw StoreError(number, msg);
}

StoreError newerLayoutError(const QString& path, int version, int known, const QString& then) {
  return StoreError(errUnrecognizedFormat,
                    QStringLiteral("'%1' was written by a newer version of the program (its layout %2; this version "
                                   "knows the layouts up to %3). %4")
                        .arg(path)
                        .arg(version)
                        .arg(known)
                        .arg(then));
}

StoreError newerLayoutWriteRefusal(const QString& path, int version, int known) {
  return newerLayoutError(path, version, known,
                          QStringLiteral("Nothing was written: a station of that version has upgraded the shared "
                                         "files, and this station must be upgraded to it too."));
}

namespace {
// The layout version in a file's header, read through the engine's own
// handle of the file, so that no lock of the engine is touched; nullopt
// when there is none to read (a file not written yet).
std::optional<int> fileLayoutVersion(sqlite3* db, const char* schema) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return std::nullopt;
  QByteArray head(pages::kHeaderSize, '\0');
  if (file->pMethods->xRead(file, head.data(), pages::kHeaderSize, 0) != SQLITE_OK) return std::nullopt;
  return pages::headerLayoutVersion(head);
}
}  // namespace

std::optional<StoreError> Database::newerLayoutRefusal(bool writtenOnly) const {
  for (int i = 0; const char* schema = sqlite3_db_name(db_, i); ++i) {
    if (i == 1) continue;  // the connection's temporary tables
    if (writtenOnly && sqlite3_txn_state(db_, schema) != SQLITE_TXN_WRITE) continue;
    const std::optional<int> version = fileLayoutVersion(db_, schema);
    if (version && *version > layoutGuard_)
      return newerLayoutWriteRefusal(QString::fromUtf8(sqlite3_db_filename(db_, schema)), *version, layoutGuard_);
  }
  return std::nullopt;
}

// The engine's commit hook runs no statement of its own connection: it
// reads the files' headers, which no other connection can change while this
// one holds the write lock it commits under.
int Database::refuseNewerCommit(void* self) {
  auto* db = static_cast<Database*>(self);
  const std::optional<StoreError> refusal = db->newerLayoutRefusal(/*writtenOnly=*/true);
  if (!refusal) return 0;
  db->commitRefusal_ = refusal->description();
  return 1;
}

void Database::guardLayoutVersion(int known) {
  if (!db_) return;
  layoutGuard_ = known;
  sqlite3_commit_hook(db_, &Database::refuseNewerCommit, this);
}

void Database::refuseNewerLayout() const {
  if (!db_ || layoutGuard_ == 0) return;
  if (const std::optional<StoreError> refusal = newerLayoutRefusal(/*writtenOnly=*/false)) throw *refusal;
}

void Database::raise(const QString& what) const {
  throw StoreError(errGeneric, what.isEmpty() ? sqliteMessage(db_) : what);
}

void Database::openFile(const QString& path, int flags) {
  path_ = path;
  // What lies beside the file is checked before the engine looks at it.
  checkCompanionFiles(path);
  const QByteArray u = QFile::encodeName(path);
  // A connection is only ever used by the thread that opened it: SQLite's
  // own locking around every call is not needed.
  const int rc = sqlite3_open_v2(u.constData(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = sqliteMessage(db_);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw StoreError(rc == SQLITE_CANTOPEN ? errFileNotFound : errGeneric + rc,
                     QStringLiteral("Could not open '%1': %2").arg(path, msg));
  }
  sqlite3_extended_result_codes(db_, 0);
  // A name in double quotes is always a name: a field that a table lacks
  // is an error, never read as a text that matches nothing.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  // A file from outside (a customer's disk, a file put into a data folder by
  // hand) may carry triggers and views: code the program never wrote, which
  // would run inside its saves. No connection runs any, none trusts what a
  // file's schema names, and the schema is never written around the engine.
  const struct {
    int option;
    int value;
    const char* what;
  } guards[] = {{SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "triggers off"},
                {SQLITE_DBCONFIG_ENABLE_VIEW, 0, "views off"},
                {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "the file's schema untrusted"},
                {SQLITE_DBCONFIG_DEFENSIVE, 1, "the schema defended"}};
  for (const auto& g : guards) {
    int now = -1;
    if (sqlite3_db_config(db_, g.option, g.value, &now) != SQLITE_OK || now != g.value) {
      close();
      throw StoreError(errGeneric, QStringLiteral("Could not open '%1' with %2: the database engine refused it.")
                                       .arg(path, QLatin1String(g.what)));
    }
  }
  sqlite3_busy_timeout(db_, busyMilliseconds());
  // One file per database: no write-ahead log beside it. Every commit
  // reaches the disk before it returns, whatever the engine was built with.
  try {
    execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
    execute(QStringLiteral("PRAGMA synchronous=FULL"));
  } catch (const StoreError& e) {
    // The first read of the file's header: a file that is no database ends here.
    close();
    throw openingFailure(path, e);
  }
}

DatabasePtr Database::open(const QString& path, const QString& password, bool readOnly) {
  if (!QFileInfo(path).isFile())
    throw StoreError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
  // A commit cut off by a crash leaves its journal beside the file, and the
  // file is whole again only once the journal is rolled back. A connection
  // that may write does that at its first read; a read-only one refuses the
  // file. So before a read-only opening a writable connection reads the file
  // once, which rolls the journal back.
  // The same for a write-ahead log a writer left beside the file with its
  // last commits: the writable connection takes them into the file (its
  // opening turns the file back to one without a log) and removes the log
  // and its index.
  if (readOnly && (QFileInfo(path + QStringLiteral("-journal")).size() > 0 ||
                   QFileInfo::exists(path + QStringLiteral("-wal")))) {
    DatabasePtr writer(new Database);
    try {
      writer->openFile(path, SQLITE_OPEN_READWRITE);
      writer->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    } catch (const StoreError& e) {
      // Another station's lock, for which the writer waited already: the
      // read-only opening would wait as long again, and the message says
      // what was waited.
      if (e.number() == errLocked) throw;
      // Anything else: the read-only opening below tells what is wrong.
    }
  }
  // A journal that could not be rolled back (the file or its folder cannot
  // be written) ends the opening: the user is told to keep both.
  DatabasePtr db(new Database);
  // Reading the schema here also tells a damaged or foreign file at once.
  bool guarded = false;
  db->openFile(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  try {
    guarded = db->tableExists(QString::fromLatin1(kGuardTable));
  } catch (const StoreError& e) {
    throw openingFailure(path, e);
  }
  // A file that carries no protection (an empty file, a dropped guard) would
  // open with any password: opening with one refuses it. An empty one is
  // damaged rather than opened with the wrong password.
  if (!guarded && !password.isEmpty()) {
    const QStringList tables = db->tableNames();
    if (tables.isEmpty())
      throw StoreError(errUnrecognizedFormat,
                       QStringLiteral("The password database '%1' is damaged: the file is empty (it holds no tables). "
                                      "Restore it from a backup copy.")
                           .arg(path));
    // Another database in the password file's place: no password would open
    // it, and the user is told what the file is not.
    if (!tables.contains(QStringLiteral("Passwords"), Qt::CaseInsensitive))
      throw StoreError(errUnrecognizedFormat,
                       QStringLiteral("'%1' is not a password database: it holds no table 'Passwords'. Restore the "
                                      "password database from a backup copy.")
                           .arg(path));
    throw StoreError(errNotValidPassword, QStringLiteral("Not a valid password."));
  }
  if (guarded) {
    ensureSodium();
    const QVariant hash = db->scalar(QStringLiteral("SELECT Hash FROM %1").arg(QLatin1String(kGuardTable)));
    const QByteArray h = hash.toString().toUtf8();
    const QByteArray p = password.toUtf8();
    if (password.isEmpty() || h.isEmpty() ||
        crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) != 0)
      throw StoreError(errNotValidPassword, QStringLiteral("Not a valid password."));
  }
  return db;
}

DatabasePtr Database::openForStation(const QString& path) {
  if (!QFileInfo(path).isFile())
    throw StoreError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
  // Taken first: a file that another station is replacing is opened only
  // once the new one is in place.
  std::unique_ptr<StationLock> share = StationLock::share(path);
  // No share and no lock file: this account cannot write the folder (no
  // journal could be made there, so no write could start anyway).
  const bool readOnly = !share && !QFileInfo::exists(StationLock::lockFile(path));
  DatabasePtr db = open(path, QString(), readOnly);
  db->station_ = std::move(share);
  return db;
}

DatabasePtr Database::create(const QString& path, const QString& password) {
  if (QFileInfo::exists(path))
    throw StoreError(errGeneric, QStringLiteral("Database '%1' already exists.").arg(path));
  DatabasePtr db(new Database);
  db->openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!password.isEmpty()) db->setPassword(password);
  return db;
}

void Database::setPassword(const QString& password) {
  ensureSodium();
  const QByteArray p = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw StoreError(errGeneric, QStringLiteral("Out of memory while protecting the database."));
  const QString guard = QString::fromLatin1(kGuardTable);
  execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Hash TEXT)").arg(guard));
  execute(QStringLiteral("DELETE FROM %1").arg(guard));
  execute(QStringLiteral("INSERT INTO %1 (Hash) VALUES (?)").arg(guard), {QString::fromLatin1(out)});
}

int Database::execute(const QString& sql, const Params& params) {
  if (!db_) throw StoreError(errGeneric, QStringLiteral("Object invalid or no longer set."));
  Statement st(*this, sql, params);
  while (st.step()) {
  }
  return sqlite3_changes(db_);
}

QVariant Database::scalar(const QString& sql, const Params& params) {
  if (!db_) throw StoreError(errGeneric, QStringLiteral("Object invalid or no longer set."));
  Statement st(*this, sql, params);
  if (st.step()) return columnValue(st.get(), 0);
  return QVariant();
}

bool Database::tableExists(const QString& table, const QString& schema) {
  return scalar(QStringLiteral("SELECT COUNT(*) FROM %1.sqlite_master WHERE type='table' AND name=? COLLATE NOCASE")
                    .arg(quoteName(schema)),
                {table})
             .toInt() > 0;
}

QStringList Database::tableNames(const QString& schema) {
  QStringList out;
  Statement st(*this,
          QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                         "AND name <> ? ORDER BY rowid")
              .arg(quoteName(schema)),
          {QString::fromLatin1(kGuardTable)});
  while (st.step()) out << columnValue(st.get(), 0).toString();
  return out;
}

QStringList Database::fieldNames(const QString& table, const QString& schema) {
  QStringList out;
  Statement st(*this, QStringLiteral("SELECT name FROM pragma_table_info(?, ?) ORDER BY cid"), {table, schema});
  while (st.step()) out << columnValue(st.get(), 0).toString();
  if (out.isEmpty())
    throw StoreError(errNoSuchTable, QStringLiteral("Cannot find the input table or query '%1'.").arg(table));
  return out;
}

std::unique_ptr<Recordset> Database::openTable(const QString& table, RecordsetType type, const QString& where,
                                               const Params& params, const QString& orderBy) {
  if (!db_) throw StoreError(errGeneric, QStringLiteral("Object invalid or no longer set."));
  std::unique_ptr<Recordset> rs(new Recordset);
  rs->db_ = shared_from_this();
  rs->table_ = table;
  rs->where_ = where;
  rs->params_ = params;
  rs->orderBy_ = orderBy;
  rs->updatable_ = type == RecordsetType::Dynaset;
  rs->fields_ = fieldNames(table);
  rs->loadKeys();
  return rs;
}

std::unique_ptr<Recordset> Database::openQuery(const QString& sql, const Params& params) {
  if (!db_) throw StoreError(errGeneric, QStringLiteral("Object invalid or no longer set."));
  std::unique_ptr<Recordset> rs(new Recordset);
  rs->db_ = shared_from_this();
  rs->sql_ = sql;
  rs->params_ = params;
  rs->updatable_ = false;
  {
    Statement st(*this, sql, params);
    const int n = sqlite3_column_count(st.get());
    for (int i = 0; i < n; ++i) rs->fields_ << QString::fromUtf8(sqlite3_column_name(st.get(), i));
  }
  rs->loadKeys();
  return rs;
}

void Database::attach(const QString& path, const QString& alias) {
  if (!QFileInfo(path).isFile())
    throw StoreError(errFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
  checkCompanionFiles(path);
  try {
    execute(QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoteName(alias)), {path});
  } catch (const StoreError& e) {
    // Attaching reads the file's tables: a station writing it out holds
    // that file, not this connection's own.
    if (e.number() != errLocked) throw;
    throw StoreError(errLocked, lockedText(path, sqliteMessage(db_)));
  }
}

void Database::detach(const QString& alias) {
  execute(QStringLiteral("DETACH DATABASE %1").arg(quoteName(alias)));
}

Attachment::Attachment(Database& db, const QString& path, const QString& alias) : db_(db), alias_(alias) {
  db_.attach(path, alias_);
}

Attachment::~Attachment() {
  try {
    db_.detach(alias_);
  } catch (const StoreError&) {
    // A destructor may not throw: a file that will not detach stays attached until the connection closes; nothing is
    // written to it.
  }
}

void Database::beginTransaction() { execute(QStringLiteral("BEGIN")); }
void Database::beginImmediate() {
  execute(QStringLiteral("BEGIN IMMEDIATE"));
  if (layoutGuard_ <= 0) return;
  // Every file of the connection is under this transaction's write lock now.
  if (const std::optional<StoreError> refusal = newerLayoutRefusal(/*writtenOnly=*/false)) {
    rollback();
    throw *refusal;
  }
}
void Database::commit() { execute(QStringLiteral("COMMIT")); }
void Database::rollback() { execute(QStringLiteral("ROLLBACK")); }
bool Database::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// ---------------------------------------------------------------- Recordset

Recordset::~Recordset() { close(); }

void Recordset::close() {
  if (cursor_) {
    sqlite3_finalize(cursor_);
    cursor_ = nullptr;
  }
  keys_.clear();
  keys_.shrink_to_fit();
  keysPending_ = false;
  count_ = 0;
  pos_ = -1;
  cached_ = false;
}

void Recordset::loadKeys() {
  cached_ = false;
  cachedPos_ = -2;
  deletedCurrent_ = false;
  editMode_ = EditMode::None;
  if (!table_.isEmpty()) {
    // The first row id only; the others are read when they are needed.
    keys_.clear();
    keysPending_ = false;
    Statement st(*db_, keysSql() + QStringLiteral(" LIMIT 1"), params_);
    if (st.step()) {
      firstKey_ = sqlite3_column_int64(st.get(), 0);
      keysPending_ = true;
      count_ = 1;
    } else {
      count_ = 0;
    }
  } else {
    if (cursor_) {
      sqlite3_finalize(cursor_);
      cursor_ = nullptr;
    }
    count_ = db_->scalar(QStringLiteral("SELECT COUNT(*) FROM (") + sql_ + QStringLiteral(")"), params_).toInt();
    cursorPos_ = -1;
  }
  pos_ = count_ > 0 ? 0 : -1;
  noMatch_ = true;
}

QString Recordset::keysSql() const {
  QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoteName(table_));
  if (!where_.isEmpty()) sql += QStringLiteral(" WHERE ") + where_;
  if (!orderBy_.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy_ + QStringLiteral(", rowid");
  else sql += QStringLiteral(" ORDER BY rowid");
  return sql;
}

void Recordset::ensureKeys() const {
  if (!keysPending_) return;
  keysPending_ = false;
  keys_.clear();
  Statement st(*db_, keysSql(), params_);
  while (st.step()) keys_.push_back(sqlite3_column_int64(st.get(), 0));
  count_ = int(keys_.size());
  // The first row stays the current one wherever it now stands; when it has
  // gone, the row now first takes its place.
  if (pos_ == 0) {
    const auto it = std::find(keys_.begin(), keys_.end(), firstKey_);
    if (it != keys_.end()) {
      pos_ = int(it - keys_.begin());
      if (cached_ && cachedPos_ == 0) cachedPos_ = pos_;
    } else {
      cached_ = false;
    }
  }
  if (count_ == 0) pos_ = -1;
}

bool Recordset::BOF() const {
  if (keysPending_) return pos_ < 0;
  return pos_ < 0 || count_ == 0;
}

bool Recordset::EOF_() const {
  if (keysPending_) return pos_ < 0;
  return pos_ >= count_ || count_ == 0;
}

int Recordset::recordCount() const {
  ensureKeys();
  return count_;
}

int Recordset::absolutePosition() const {
  ensureKeys();
  return (pos_ >= 0 && pos_ < count_) ? pos_ : -1;
}

void Recordset::requery() { loadKeys(); }

qint64 Recordset::currentRowId() const {
  if (table_.isEmpty()) throw StoreError(errGeneric, QStringLiteral("Operation is not supported for this type of object."));
  if (deletedCurrent_ || pos_ < 0 || (!keysPending_ && pos_ >= count_))
    throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  return keysPending_ ? firstKey_ : keys_[size_t(pos_)];
}

void Recordset::resetCursor() const {
  if (!cursor_) {
    const QByteArray u = sql_.toUtf8();
    db_->check(sqlite3_prepare_v2(db_->handle(), u.constData(), int(u.size()), &cursor_, nullptr), sql_);
    for (size_t i = 0; i < params_.size(); ++i) bindValue(cursor_, int(i) + 1, params_[i]);
  } else {
    sqlite3_reset(cursor_);
  }
  cursorPos_ = -1;
}

void Recordset::stepCursorTo(int pos) const {
  if (!cursor_ || pos < cursorPos_) resetCursor();
  while (cursorPos_ < pos) {
    const int rc = sqlite3_step(cursor_);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) db_->check(rc);
      throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
    }
    ++cursorPos_;
  }
}

void Recordset::fetchCurrent() const {
  row_.assign(fields_.size(), QVariant());
  if (!table_.isEmpty()) {
    const qint64 key = keysPending_ ? firstKey_ : keys_[size_t(pos_)];
    Statement st(*db_, QStringLiteral("SELECT * FROM %1 WHERE rowid=?").arg(quoteName(table_)), {key});
    if (!st.step()) throw StoreError(errNoCurrentRecord, QStringLiteral("Record is deleted."));
    for (int i = 0; i < fields_.size(); ++i) row_[size_t(i)] = columnValue(st.get(), i);
  } else {
    stepCursorTo(pos_);
    for (int i = 0; i < fields_.size(); ++i) row_[size_t(i)] = columnValue(cursor_, i);
  }
  cached_ = true;
  cachedPos_ = pos_;
}

void Recordset::ensureCurrent() const {
  if (deletedCurrent_ || pos_ < 0 || pos_ >= count_)
    throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  if (!cached_ || cachedPos_ != pos_) fetchCurrent();
}

qint64 Recordset::bookmark() const {
  if (table_.isEmpty() || deletedCurrent_ || pos_ < 0 || pos_ >= count_)
    throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  return keysPending_ ? firstKey_ : keys_[size_t(pos_)];
}

bool Recordset::setBookmark(qint64 rowId) {
  if (table_.isEmpty()) throw StoreError(errGeneric, QStringLiteral("Operation is not supported for this type of object."));
  ensureKeys();
  const auto it = std::find(keys_.begin(), keys_.end(), rowId);
  if (it == keys_.end()) return false;
  pos_ = int(it - keys_.begin());
  deletedCurrent_ = false;
  return true;
}

void Recordset::setAbsolutePosition(int pos) {
  ensureKeys();
  if (pos < 0 || pos >= count_) throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  pos_ = pos;
  deletedCurrent_ = false;
}

void Recordset::moveFirst() {
  if (count_ == 0) throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  pos_ = 0;
  deletedCurrent_ = false;
}

void Recordset::moveLast() {
  ensureKeys();
  if (count_ == 0) throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  pos_ = count_ - 1;
  deletedCurrent_ = false;
}

void Recordset::moveNext() {
  ensureKeys();
  if (pos_ >= count_) throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  if (deletedCurrent_) deletedCurrent_ = false;  // the row after the deleted one is already here
  else ++pos_;
}

void Recordset::movePrevious() {
  ensureKeys();
  if (pos_ < 0) throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  deletedCurrent_ = false;
  --pos_;
}

int Recordset::fieldIndex(const QString& name) const {
  for (int i = 0; i < fields_.size(); ++i)
    if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant Recordset::value(int index) const {
  if (index < 0 || index >= fields_.size())
    throw StoreError(errItemNotFound, QStringLiteral("Item not found in this collection."));
  if (editMode_ != EditMode::None) return buffer_[size_t(index)];
  ensureCurrent();
  return row_[size_t(index)];
}

QVariant Recordset::value(const QString& name) const {
  const int i = fieldIndex(name);
  if (i < 0) throw StoreError(errItemNotFound, QStringLiteral("Item not found in this collection."));
  return value(i);
}

void Recordset::setValue(int index, const QVariant& v) {
  if (editMode_ == EditMode::None)
    throw StoreError(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
  if (index < 0 || index >= fields_.size())
    throw StoreError(errItemNotFound, QStringLiteral("Item not found in this collection."));
  buffer_[size_t(index)] = v;
  dirty_[size_t(index)] = true;
}

void Recordset::setValue(const QString& name, const QVariant& v) {
  const int i = fieldIndex(name);
  if (i < 0) throw StoreError(errItemNotFound, QStringLiteral("Item not found in this collection."));
  setValue(i, v);
}

QString Recordset::criteriaSql(const Criteria& criteria, Params& params) const {
  static const QStringList ops = {"=", "<>", "<", "<=", ">", ">=", "LIKE"};
  QStringList parts;
  for (const Criterion& c : criteria) {
    if (fieldIndex(c.field) < 0)
      throw StoreError(errItemNotFound, QStringLiteral("Unknown field '%1' in criteria.").arg(c.field));
    const QString op = c.op.toUpper();
    if (!ops.contains(op)) throw StoreError(errGeneric, QStringLiteral("Syntax error in criteria."));
    parts << quoteName(c.field) + QLatin1Char(' ') + op + QStringLiteral(" ?");
    params.push_back(c.value);
  }
  return parts.join(QStringLiteral(" AND "));
}

int Recordset::findFrom(int start, int step, const Criteria& criteria) {
  ensureKeys();
  if (count_ == 0) return -1;
  Params p;
  const QString cond = criteriaSql(criteria, p);
  if (!table_.isEmpty()) {
    // The matching row ids, then the first of them in recordset order.
    std::unordered_set<qint64> hits;
    Statement st(*db_, QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(quoteName(table_), cond), p);
    while (st.step()) hits.insert(sqlite3_column_int64(st.get(), 0));
    if (hits.empty()) return -1;
    for (int i = start; i >= 0 && i < count_; i += step)
      if (hits.count(keys_[size_t(i)])) return i;
    return -1;
  }
  // Query recordsets: number the rows of the statement and pick the match.
  Params all = params_;
  all.insert(all.end(), p.begin(), p.end());
  all.push_back(start);
  const QString sql = QStringLiteral("SELECT n FROM (SELECT ROW_NUMBER() OVER () - 1 AS n, * FROM (") + sql_ +
                      QStringLiteral(")) WHERE ") + cond +
                      (step > 0 ? QStringLiteral(" AND n >= ? ORDER BY n LIMIT 1")
                                : QStringLiteral(" AND n <= ? ORDER BY n DESC LIMIT 1"));
  const QVariant v = db_->scalar(sql, all);
  return v.isValid() ? v.toInt() : -1;
}

bool Recordset::findFirst(const Criteria& criteria) {
  const int hit = findFrom(0, 1, criteria);
  noMatch_ = hit < 0;
  if (!noMatch_) {
    pos_ = hit;
    deletedCurrent_ = false;
  }
  return !noMatch_;
}

bool Recordset::findNext(const Criteria& criteria) {
  const int hit = findFrom(deletedCurrent_ ? pos_ : pos_ + 1, 1, criteria);
  noMatch_ = hit < 0;
  if (!noMatch_) {
    pos_ = hit;
    deletedCurrent_ = false;
  }
  return !noMatch_;
}

bool Recordset::findLast(const Criteria& criteria) {
  ensureKeys();
  const int hit = findFrom(count_ - 1, -1, criteria);
  noMatch_ = hit < 0;
  if (!noMatch_) {
    pos_ = hit;
    deletedCurrent_ = false;
  }
  return !noMatch_;
}

void Recordset::addNew() {
  ensureKeys();
  if (!updatable_) throw StoreError(errNotUpdatable, QStringLiteral("Database or object is read-only."));
  buffer_.assign(fields_.size(), QVariant());
  dirty_.assign(fields_.size(), false);
  editMode_ = EditMode::Add;
}

void Recordset::edit() {
  if (!updatable_) throw StoreError(errNotUpdatable, QStringLiteral("Database or object is read-only."));
  ensureCurrent();
  buffer_ = row_;
  dirty_.assign(fields_.size(), false);
  editMode_ = EditMode::Edit;
}

void Recordset::cancelUpdate() {
  editMode_ = EditMode::None;
  buffer_.clear();
  dirty_.clear();
}

void Recordset::update() {
  ensureKeys();
  if (editMode_ == EditMode::None)
    throw StoreError(errUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
  const EditMode mode = editMode_;
  QStringList names;
  Params p;
  for (int i = 0; i < fields_.size(); ++i) {
    if (!dirty_[size_t(i)]) continue;
    names << quoteName(fields_[i]);
    p.push_back(buffer_[size_t(i)]);
  }
  if (mode == EditMode::Add) {
    QString sql;
    if (names.isEmpty()) {
      sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table_));
    } else {
      QStringList marks;
      for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
      sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteName(table_), names.join(','), marks.join(','));
    }
    db_->execute(sql, p);
    keys_.push_back(sqlite3_last_insert_rowid(db_->handle()));
    ++count_;
    if (pos_ < 0) pos_ = 0;
  } else {
    if (!names.isEmpty()) {
      QStringList sets;
      for (const QString& n : names) sets << n + QStringLiteral("=?");
      p.push_back(keys_[size_t(pos_)]);
      db_->execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(quoteName(table_), sets.join(',')), p);
    }
  }
  editMode_ = EditMode::None;
  buffer_.clear();
  dirty_.clear();
  cached_ = false;
}

void Recordset::deleteCurrent() {
  ensureKeys();
  if (!updatable_) throw StoreError(errNotUpdatable, QStringLiteral("Database or object is read-only."));
  if (deletedCurrent_ || pos_ < 0 || pos_ >= count_)
    throw StoreError(errNoCurrentRecord, QStringLiteral("No current record."));
  db_->execute(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteName(table_)), {keys_[size_t(pos_)]});
  keys_.erase(keys_.begin() + pos_);
  --count_;
  deletedCurrent_ = true;
  cached_ = false;
}

QString storedText(std::string_view utf8) { return decodeStored(utf8.data(), qsizetype(utf8.size())); }

}  // namespace store
