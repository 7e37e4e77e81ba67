/*
 * Makes damaged or unusual database files for tests. hostileForms pairs each named way of spoiling
 * a file with a function that takes a database path, a table, a password and another file's path.
 * Those ways are a planted journal naming another file as its super-journal, a pipe where the
 * journal goes, a table declared again with an extra rule or a changed column type, and a newer
 * layout. numbersNoText lists cell values that a text column holds as something other than
 * readable text. setNumberNoText and addNumberNoText write those values, using a separate raw
 * connection for numbers so that the column's text affinity is bypassed. folderBytes records each
 * entry of a folder by name and bytes.
 */
#include "tests/support/hostile_files.h"

#include "app/store/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <stdexcept>
#include <sys/stat.h>

namespace testdb {

namespace {

void appendBigEndian(QByteArray& out, quint32 v) {
  // Most significant byte first: 0x1234 appends 00 00 12 34.
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

const QByteArray& journalMagic() {
  // The same eight bytes open and close the planted journal.
  static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  return magic;
}

// Declares the table again with its declaration changed by change(sql,
// columns), keeping its rows.
void redeclare(const QString& path, const QString& table, const QString& password,
               const std::function<QString(QString sql, const QStringList& columns)>& change) {
  store::DatabasePtr db = store::Database::open(path, password);
  // The declaration is read before the rename, so the changed statement still creates a table
  // under the original name.
  const QString sql =
      db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).toString();
  const QStringList columns = db->fieldNames(table);
  const QString changed = change(sql, columns);
  // A change that matched nothing would leave the table as it was, so the call throws instead of
  // passing silently.
  if (changed == sql) throw std::runtime_error("redeclare: the declaration did not change");
  store::Transaction tx(*db);
  const QString old = store::quoteName(table + QStringLiteral("_was"));
  db->execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(store::quoteName(table), old));
  db->execute(changed);
  // SELECT * copies by position, so the new declaration must keep the same columns in the same
  // order; all four statements share one transaction.
  db->execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(store::quoteName(table), old));
  db->execute(QStringLiteral("DROP TABLE %1").arg(old));
  tx.commit();
}

QString beforeLastParenthesis(const QString& sql, const QString& added) {
  // Inserts the text just before the last ')': "CREATE TABLE T (a, b)" with ", CHECK (x)" becomes
  // "CREATE TABLE T (a, b, CHECK (x))".
  const qsizetype at = sql.lastIndexOf(QLatin1Char(')'));
  return sql.left(at) + added + sql.mid(at);
}

}  // namespace

void plantJournal(const QString& path, const QByteArray& superJournal) {
  QByteArray journal = journalMagic();
  appendBigEndian(journal, 0);           // no page in it
  appendBigEndian(journal, 0x1234);      // checksum seed
  // The database's size in 4096-byte pages: an 8192-byte file gives 2.
  appendBigEndian(journal, quint32(QFileInfo(path).size() / 4096));
  appendBigEndian(journal, 512);         // sector
  appendBigEndian(journal, 4096);        // page
  // The header is padded with zeros up to the 512 bytes written as the sector size.
  journal.append(QByteArray(512 - journal.size(), '\0'));
  // 0x40000000 / 4096 + 1 is 262145.
  appendBigEndian(journal, quint32(0x40000000 / 4096 + 1));  // the lock-byte page
  journal.append(superJournal);
  appendBigEndian(journal, quint32(superJournal.size()));
  quint32 sum = 0;
  for (const char c : superJournal) sum += quint32(int(c));
  appendBigEndian(journal, sum);
  journal.append(journalMagic());
  // The journal is written as path plus -journal, replacing any file of that name.
  QFile f(path + QStringLiteral("-journal"));
  if (!f.open(QIODevice::WriteOnly) || f.write(journal) != journal.size())
    throw std::runtime_error("plantJournal: the journal could not be written");
}

std::vector<HostileForm> hostileForms(int newerVersion) {
  return {
      {"super-journal elsewhere",
       [](const QString& path, const QString&, const QString&, const QString& victim) {
         // The victim's name, in the file system's encoding, becomes the super-journal that the
         // planted journal names.
         plantJournal(path, QFile::encodeName(victim));
       },
       "journal", true},
      {"pipe as journal",
       [](const QString& path, const QString&, const QString&, const QString&) {
         // A pipe at the journal's name; mkfifo fails, and so this throws, when something already
         // exists there.
         if (::mkfifo(QFile::encodeName(path + QStringLiteral("-journal")).constData(), 0600) != 0)
           throw std::runtime_error("mkfifo failed");
       },
       "pipe", true},
      {"REPLACE rule",
       [](const QString& path, const QString& table, const QString& password, const QString&) {
         redeclare(path, table, password, [](const QString& sql, const QStringList& columns) {
           // Adds a table rule that keeps the second column unique, with a clash replacing the
           // older row.
           return beforeLastParenthesis(sql, QStringLiteral(", UNIQUE(%1) ON CONFLICT REPLACE")
                                                 .arg(store::quoteName(columns.value(1))));
         });
       },
       "ON CONFLICT REPLACE", false},
      {"INTEGER column",
       [](const QString& path, const QString& table, const QString& password, const QString&) {
         redeclare(path, table, password, [](QString sql, const QStringList& columns) {
           const QString column = store::quoteName(columns.value(1));
           // The second column's TEXT declaration, with or without COLLATE NOCASE, becomes
           // INTEGER; escape keeps the quotes of the quoted name literal in the pattern.
           return sql.replace(QRegularExpression(QRegularExpression::escape(column) + QStringLiteral(" TEXT( COLLATE NOCASE)?")),
                              column + QStringLiteral(" INTEGER"));
         });
       },
       "INTEGER", false},
      {"CHECK rule",
       [](const QString& path, const QString& table, const QString& password, const QString&) {
         redeclare(path, table, password, [](const QString& sql, const QStringList& columns) {
           // The first column gets a rule that its length stay under 40.
           return beforeLastParenthesis(
               sql, QStringLiteral(", CHECK (length(%1) < 40)").arg(store::quoteName(columns.value(0))));
         });
       },
       "CHECK", false},
      {"newer layout",
       [newerVersion](const QString& path, const QString& table, const QString& password, const QString&) {
         store::DatabasePtr db = store::Database::open(path, password);
         // Unlike the other table changes, this adds a column in place and raises user_version to
         // newerVersion, with no transaction around the two statements.
         db->execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"Extra\" TEXT COLLATE NOCASE").arg(store::quoteName(table)));
         db->execute(QStringLiteral("PRAGMA user_version = %1").arg(newerVersion));
       },
       "newer version", false},
  };
}

std::vector<NumberNoText> numbersNoText() {
  // The last text of each case is its bytes in hex, two digits a byte; only the two number cases
  // carry a value to store in place of the bytes.
  return {
      {"Latin-1", QByteArray("Gr\xF6\xDF" "e"), false, QStringLiteral("which are no text the program can read"),
       QStringLiteral("47 72 F6 DF 65")},
      {"binary data", QByteArray("G01"), true, QStringLiteral("which are stored as binary data, not as text"),
       QStringLiteral("47 30 31")},
      {"zero byte before Latin-1", QByteArray("G01\0\xF6", 5), false, QStringLiteral("which hold a zero byte"),
       QStringLiteral("47 30 31 00 F6")},
      {"zero byte before text", QByteArray("G01\0a", 5), false, QStringLiteral("which hold a zero byte"),
       QStringLiteral("47 30 31 00 61")},
      {"whole number", QByteArray("5012"), false, QStringLiteral("which are stored as a number, not as text"),
       QStringLiteral("35 30 31 32"), QVariant(qlonglong(5012))},
      {"real number", QByteArray("20.5"), false, QStringLiteral("which are stored as a number, not as text"),
       QStringLiteral("32 30 2E 35"), QVariant(20.5)},
  };
}

namespace {

// Runs statements on a connection of its own to the file, the engine's
// guards of its schema off, as another tool may.
void runRaw(const QString& path, const QString& sql, const QVariant& bound = {}) {
  sqlite3* raw = nullptr;
  // The file is opened read-write without create, so a missing file fails here.
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // The handle is closed even when opening fails, since the engine may hand one back that must
    // be freed.
    sqlite3_close(raw);
    throw std::runtime_error("cannot open " + path.toStdString());
  }
  // With defensive mode off and the schema writable, an UPDATE of sqlite_master is let through.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
  sqlite3_exec(raw, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  const QByteArray text = sql.toUtf8();
  int rc = sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &st, nullptr);
  // At most one parameter is bound: a double binds as a real, and any other value as a 64-bit
  // integer.
  if (rc == SQLITE_OK && bound.isValid())
    rc = bound.typeId() == QMetaType::Double ? sqlite3_bind_double(st, 1, bound.toDouble())
                                             : sqlite3_bind_int64(st, 1, bound.toLongLong());
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  // The message is taken before finalize and close, which would discard it.
  const std::string error = sqlite3_errmsg(raw);
  sqlite3_finalize(st);
  sqlite3_close(raw);
  if (rc != SQLITE_DONE && rc != SQLITE_OK) throw std::runtime_error(error + " in " + sql.toStdString());
}

}  // namespace

void setNumberNoText(store::Database& db, const QString& table, const QString& column, qint64 rowId,
                     const NumberNoText& n) {
  if (!n.number.isValid()) {
    // Without a number, the bytes go through the program's connection, bound as a blob or cast to
    // text, so the cell holds exactly those bytes.
    db.execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE rowid = ?")
                   .arg(store::quoteName(table), store::quoteName(column),
                        n.blob ? QStringLiteral("?") : QStringLiteral("CAST(? AS TEXT)")),
               {n.bytes, rowId});
    return;
  }
  // A column declared TEXT turns a stored number into text. So the declaration is stripped to its
  // collation ("Num" TEXT COLLATE NOCASE becomes "Num" COLLATE NOCASE), the number is written, and
  // the declaration is put back.
  const QString declared = store::quoteName(column) + QStringLiteral(" TEXT COLLATE NOCASE");
  const QString bare = store::quoteName(column) + QStringLiteral(" COLLATE NOCASE");
  // Each edit is a plain text replacement inside the stored declaration, with quotes doubled for
  // the literal; a declaration not written exactly this way is left unchanged.
  auto declare = [&](const QString& from, const QString& to) {
    runRaw(db.path(), QStringLiteral("UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') WHERE type = 'table' "
                                     "AND name = '%3'")
                          .arg(QString(from).replace("'", "''"), QString(to).replace("'", "''"), table));
  };
  declare(declared, bare);
  runRaw(db.path(),
         QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = %3").arg(store::quoteName(table), store::quoteName(column)).arg(rowId),
         n.number);
  declare(bare, declared);
}

void addNumberNoText(store::Database& db, const QString& table, const QString& column, const NumberNoText& n) {
  if (!n.number.isValid()) {
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(store::quoteName(table), store::quoteName(column),
                        n.blob ? QStringLiteral("?") : QStringLiteral("CAST(? AS TEXT)")),
               {n.bytes});
    return;
  }
  // A number is written by first adding a row whose column is Null, then setting that row through
  // setNumberNoText.
  db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)").arg(store::quoteName(table), store::quoteName(column)));
  setNumberNoText(db, table, column, db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong(), n);
}

std::vector<std::pair<QString, QByteArray>> folderBytes(const QString& folder) {
  std::vector<std::pair<QString, QByteArray>> out;
  // Every entry except . and .., system entries such as pipes included, in name order.
  for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString path = QDir(folder).filePath(name);
    struct stat st {};
    // lstat does not follow links. Anything other than a regular file, a pipe for example, gets a
    // marker instead of being read, since opening a pipe for reading would wait for a writer.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
      out.emplace_back(name, QByteArray("(no regular file)"));
      continue;
    }
    QFile f(path);
    out.emplace_back(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
  }
  return out;
}

}  // namespace testdb
