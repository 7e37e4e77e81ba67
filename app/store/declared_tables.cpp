#include "app/store/declared_tables.h"

#include "app/store/database.h"

#include <sqlite3.h>

#include <memory>

namespace store {

namespace {

// One word of an SQL text as the engine reads it: a name (quoted or not,
// compared as the engine compares names, without regard to ASCII case), a
// string, a number or a sign. Spaces and comments are no words.
struct Word {
  enum Kind { Name, String, Number, Sign } kind;
  QString text;
  qsizetype begin;
  qsizetype end;
  bool operator==(const Word& o) const { return kind == o.kind && text == o.text; }
};

QString asciiLower(QString s) {
  for (QChar& c : s)
    if (c.unicode() < 128) c = c.toLower();
  return s;
}

bool startsName(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 128; }
bool inName(QChar c) { return startsName(c) || c.isDigit() || c == QLatin1Char('$'); }

// The text between quotes from at (the opening quote), a doubled closing
// quote standing for itself; end is past the closing quote.
QString quoted(const QString& sql, qsizetype at, QChar close, qsizetype* end) {
  QString out;
  qsizetype i = at + 1;
  while (i < sql.size()) {
    if (sql[i] == close) {
      if (close != QLatin1Char(']') && i + 1 < sql.size() && sql[i + 1] == close) {
        out += close;
        i += 2;
        continue;
      }
      *end = i + 1;
      return out;
    }
    out += sql[i++];
  }
  *end = sql.size();
  return out;
}

// The engine's spaces between words: these five ASCII characters, no other
// (a no-break space or any other character from 0x80 is part of a name to it).
bool engineSpace(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') ||
         c == QLatin1Char('\r');
}

std::vector<Word> wordsOf(const QString& sql) {
  std::vector<Word> out;
  qsizetype i = 0;
  const qsizetype n = sql.size();
  while (i < n) {
    const QChar c = sql[i];
    if (engineSpace(c)) {
      ++i;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
      while (i < n && sql[i] != QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
      const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
      i = close < 0 ? n : close + 2;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
      qsizetype end = 0;
      const QString name = quoted(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : c, &end);
      out.push_back({Word::Name, asciiLower(name), i, end});
      i = end;
    } else if (c == QLatin1Char('\'')) {
      qsizetype end = 0;
      const QString text = quoted(sql, i, c, &end);
      out.push_back({Word::String, text, i, end});
      i = end;
    } else if (startsName(c)) {
      qsizetype end = i + 1;
      while (end < n && inName(sql[end])) ++end;
      out.push_back({Word::Name, asciiLower(sql.mid(i, end - i)), i, end});
      i = end;
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
      qsizetype end = i + 1;
      while (end < n && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('.'))) ++end;
      out.push_back({Word::Number, asciiLower(sql.mid(i, end - i)), i, end});
      i = end;
    } else {
      out.push_back({Word::Sign, QString(c), i, i + 1});
      ++i;
    }
  }
  return out;
}

bool isSign(const Word& w, char sign) { return w.kind == Word::Sign && w.text == QLatin1Char(sign); }
bool isWord(const Word& w, const char* name) { return w.kind == Word::Name && w.text == QLatin1String(name); }

// A CREATE TABLE text taken apart: the table's name, each item between its
// parentheses (columns, then any rules of the table), what follows them.
struct TableText {
  QString name;
  std::vector<std::vector<Word>> items;
  std::vector<Word> after;
  bool parsed = false;
};

TableText tableText(const QString& sql) {
  const std::vector<Word> w = wordsOf(sql);
  TableText t;
  if (w.size() < 4 || !isWord(w[0], "create") || !isWord(w[1], "table") || w[2].kind != Word::Name ||
      !isSign(w[3], '('))
    return t;
  t.name = w[2].text;
  int depth = 1;
  std::vector<Word> item;
  size_t i = 4;
  for (; i < w.size(); ++i) {
    if (isSign(w[i], '(')) ++depth;
    if (isSign(w[i], ')') && --depth == 0) break;
    if (depth == 1 && isSign(w[i], ',')) {
      t.items.push_back(item);
      item.clear();
      continue;
    }
    item.push_back(w[i]);
  }
  if (i == w.size()) return t;
  t.items.push_back(item);
  t.after.assign(w.begin() + qsizetype(i) + 1, w.end());
  t.parsed = true;
  return t;
}

QString textOf(const QString& sql, const std::vector<Word>& words) {
  if (words.empty()) return QString();
  return sql.mid(words.front().begin, words.back().end - words.front().begin).simplified();
}

// The first word of a CREATE INDEX text that names the index.
QString indexName(const std::vector<Word>& w) {
  size_t at = 1;
  if (at < w.size() && isWord(w[at], "unique")) ++at;
  return at + 1 < w.size() ? w[at + 1].text : QString();
}

const DeclaredTable* findDeclared(const std::vector<DeclaredTable>& tables, const QString& a, const QString& b) {
  for (const DeclaredTable& t : tables) {
    const QString own = asciiLower(t.name);
    if (own == asciiLower(a) || own == asciiLower(b)) return &t;
  }
  return nullptr;
}

std::optional<QString> differingTable(const DeclaredTable& own, const QString& sql) {
  const TableText file = tableText(sql);
  const QString table = own.name;
  if (!file.parsed)
    return QStringLiteral("the table '%1' is declared as '%2', which the program never declares").arg(table, sql);
  if (file.name != asciiLower(own.name))
    return QStringLiteral("the table '%1' is declared under the name '%2'").arg(table, file.name);
  for (size_t i = 0; i < file.items.size(); ++i) {
    const QString fileText = textOf(sql, file.items[i]);
    if (i >= size_t(own.columns.size()))
      return QStringLiteral("the table '%1' declares '%2', which the program does not declare (a newer version of "
                            "the program, or a rule of the file's own)")
          .arg(table, fileText);
    const QString& ownText = own.columns[qsizetype(i)];
    if (file.items[i] != wordsOf(ownText))
      return QStringLiteral("the table '%1' declares '%2' where the program declares '%3'").arg(table, fileText, ownText);
  }
  if (qsizetype(file.items.size()) < own.fewestColumns)
    return QStringLiteral("the table '%1' declares %2 columns where the program declares %3")
        .arg(table)
        .arg(file.items.size())
        .arg(own.columns.size());
  if (!file.after.empty())
    return QStringLiteral("the table '%1' declares '%2' after its columns, which the program never declares")
        .arg(table, textOf(sql, file.after));
  return std::nullopt;
}

// The first character outside ASCII in sql that is not within a quoted
// name, or -1. The engine reads such a character as part of a name, where
// a reader of the text sees a space, a letter or nothing: the program's
// declarations hold none.
qsizetype nonAsciiOutsideQuotedName(const QString& sql) {
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
      qsizetype end = 0;
      quoted(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : c, &end);
      i = end - 1;
    } else if (c == QLatin1Char('\'')) {
      // A string is no name: its characters are looked at as the rest.
      qsizetype end = 0;
      quoted(sql, i, c, &end);
      for (qsizetype k = i; k < end; ++k)
        if (sql[k].unicode() >= 128) return k;
      i = end - 1;
    } else if (c.unicode() >= 128) {
      return i;
    }
  }
  return -1;
}

std::optional<QString> nonAsciiDeclaration(const QString& what, const QString& sql) {
  const qsizetype at = nonAsciiOutsideQuotedName(sql);
  if (at < 0) return std::nullopt;
  return QStringLiteral("%1 ('%2') holds the character U+%3 outside a quoted name, which the database engine reads as "
                        "part of a name and the program never declares")
      .arg(what, sql.simplified(), QString::number(sql[at].unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// What the database engine itself reads of a table's columns and indexes in
// the schema "main" of a connection: for each column its declared type,
// collation, NOT NULL, default, key and whether it is hidden; for each index
// its origin, uniqueness, partial clause and, for each of its columns, the
// column, order, collation and whether it is a key.
struct EngineReading {
  QStringList columns;
  QStringList indexes;
};

QString asciiUpper(QString s) {
  for (QChar& c : s)
    if (c.unicode() < 128) c = c.toUpper();
  return s;
}

// The rows of a statement on a raw connection, each row's columns named by
// labels (a label's text, then the value; a value in quotes) and joined.
QStringList engineRows(sqlite3* db, const char* sql, const QString& bound, const QStringList& labels = {}) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return {QStringLiteral("(unreadable)")};
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
  const QByteArray name = bound.toUtf8();
  sqlite3_bind_text(st.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
  QStringList rows;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    QStringList row;
    for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
      const QString value = text ? QString::fromUtf8(text, sqlite3_column_bytes(st.get(), c)) : QString();
      if (c >= labels.size()) row << value;
      else row << labels[c] + (text ? QLatin1Char('\'') + value + QLatin1Char('\'') : QStringLiteral("none"));
    }
    rows << row.join(QStringLiteral(", "));
  }
  if (rc != SQLITE_DONE) rows << QStringLiteral("(unreadable)");
  return rows;
}

EngineReading engineReading(sqlite3* db, const QString& table) {
  EngineReading r;
  const QStringList names = engineRows(db, "SELECT name FROM pragma_table_xinfo(?1, 'main') ORDER BY cid", table);
  const QStringList described = engineRows(
      db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, 'main') ORDER BY cid",
      table,
      {QStringLiteral("column "), QStringLiteral("type "), QStringLiteral("not null "), QStringLiteral("default "),
       QStringLiteral("key "), QStringLiteral("hidden ")});
  const QByteArray tableName = table.toUtf8();
  for (qsizetype i = 0; i < described.size(); ++i) {
    QString column = described[i];
    const char* type = nullptr;
    const char* collation = nullptr;
    int notNull = 0, key = 0, autoIncrement = 0;
    const QByteArray columnName = names.value(i).toUtf8();
    if (sqlite3_table_column_metadata(db, "main", tableName.constData(), columnName.constData(), &type, &collation,
                                      &notNull, &key, &autoIncrement) == SQLITE_OK)
      column += QStringLiteral(", collation '%1'%2").arg(QString::fromUtf8(collation ? collation : ""),
                                                        autoIncrement ? QStringLiteral(", autoincrement") : QString());
    else
      column += QStringLiteral(", (no collation read)");
    r.columns << column;
  }
  const QStringList indexNames =
      engineRows(db, "SELECT name FROM pragma_index_list(?1, 'main') ORDER BY name COLLATE NOCASE", table);
  const QStringList indexes = engineRows(
      db, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1, 'main') ORDER BY name COLLATE NOCASE",
      table, {QStringLiteral("index "), QStringLiteral("unique "), QStringLiteral("origin "), QStringLiteral("partial ")});
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    const QStringList parts = engineRows(
        db, "SELECT seqno, cid, name, \"desc\", coll, \"key\" FROM pragma_index_xinfo(?1, 'main') ORDER BY seqno",
        indexNames.value(i),
        {QStringLiteral("#"), QStringLiteral("column number "), QStringLiteral("column "), QStringLiteral("descending "),
         QStringLiteral("collation "), QStringLiteral("key ")});
    r.indexes << indexes[i] + QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
  }
  return r;
}

// Compares what the engine reads of the file's own tables with what it reads
// of the program's declarations of them (as many columns as the file has,
// and the indexes the file has), made in a database in memory.
std::optional<QString> differingReading(Database& db, const std::vector<DeclaredTable>& tables,
                                        const std::vector<DeclaredIndex>& indexes) {
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    throw StoreError(errGeneric, QStringLiteral("The program's own declarations could not be made in memory to be "
                                                "compared with the file's."));
  }
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> own(raw, sqlite3_close);
  auto run = [&own](const QString& sql) {
    return sqlite3_exec(own.get(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  std::vector<const DeclaredTable*> present;
  for (const DeclaredTable& t : tables) {
    const qsizetype count =
        engineRows(db.handle(), "SELECT name FROM pragma_table_xinfo(?1, 'main')", t.name).size();
    if (count == 0 || count > t.columns.size()) continue;
    if (!run(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(t.name), t.columns.mid(0, count).join(QStringLiteral(", ")))))
      throw StoreError(errGeneric, QStringLiteral("The program's declaration of the table '%1' could not be made in "
                                                  "memory to be compared with the file's.").arg(t.name));
    present.push_back(&t);
  }
  Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
  while (st.step()) {
    const QString name = st.text(0);
    for (const DeclaredIndex& ix : indexes)
      if (asciiLower(ix.name) == asciiLower(name) && !run(ix.sql))
        return QStringLiteral("it holds the index '%1' on a column the file's table does not declare").arg(name);
  }
  for (const DeclaredTable* t : present) {
    const EngineReading file = engineReading(db.handle(), t->name);
    const EngineReading program = engineReading(own.get(), t->name);
    // Names and words compare as the engine compares them, without regard
    // to ASCII case.
    for (qsizetype i = 0; i < std::max(file.columns.size(), program.columns.size()); ++i)
      if (asciiUpper(file.columns.value(i)) != asciiUpper(program.columns.value(i)))
        return QStringLiteral("the database engine reads the column %1 of the table '%2' as %3 where the program "
                              "declares %4")
            .arg(i + 1)
            .arg(t->name, file.columns.value(i, QStringLiteral("nothing")), program.columns.value(i, QStringLiteral("nothing")));
    if (asciiUpper(file.indexes.join(QLatin1Char('|'))) != asciiUpper(program.indexes.join(QLatin1Char('|'))))
      return QStringLiteral("the database engine reads the indexes of the table '%1' as %2 where the program makes %3")
          .arg(t->name, file.indexes.isEmpty() ? QStringLiteral("none") : file.indexes.join(QStringLiteral("; ")),
               program.indexes.isEmpty() ? QStringLiteral("none") : program.indexes.join(QStringLiteral("; ")));
  }
  return std::nullopt;
}

}  // namespace

bool isDeclaredAs(const QString& type, const QString& sql, const std::vector<DeclaredTable>& tables,
                  const std::vector<DeclaredIndex>& indexes) {
  if (nonAsciiOutsideQuotedName(sql) >= 0) return false;
  const std::vector<Word> words = wordsOf(sql);
  if (type == QLatin1String("index")) {
    for (const DeclaredIndex& ix : indexes)
      if (indexName(words) == asciiLower(ix.name) && words == wordsOf(ix.sql)) return true;
    return false;
  }
  if (type != QLatin1String("table") || words.size() < 3) return false;
  const DeclaredTable* own = findDeclared(tables, words[2].text, words[2].text);
  return own && !differingTable(*own, sql);
}

std::optional<QString> differingDeclaration(Database& db, const std::vector<DeclaredTable>& tables,
                                            const std::vector<DeclaredIndex>& indexes) {
  Statement st(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index') AND "
                                  "sql IS NOT NULL ORDER BY rowid"));
  while (st.step()) {
    const QString type = st.text(0);
    const QString name = st.text(1);
    const QString sql = st.text(2);
    const std::vector<Word> words = wordsOf(sql);
    if (type == QLatin1String("index")) {
      if (auto why = nonAsciiDeclaration(QStringLiteral("the index '%1'").arg(name), sql)) return why;
      bool own = false;
      for (const DeclaredIndex& ix : indexes)
        if (asciiLower(ix.name) == asciiLower(name) && indexName(words) == asciiLower(ix.name) &&
            words == wordsOf(ix.sql))
          own = true;
      if (!own)
        return QStringLiteral("it holds the index '%1' ('%2'), which the program never makes").arg(name, sql.simplified());
      continue;
    }
    if (words.size() > 1 && isWord(words[1], "virtual"))
      return QStringLiteral("it holds the virtual table '%1' ('%2'), which the program never makes")
          .arg(name, sql.simplified());
    const QString declaredName = words.size() > 2 ? words[2].text : QString();
    const DeclaredTable* own = findDeclared(tables, name, declaredName);
    if (!own) continue;
    if (auto why = nonAsciiDeclaration(QStringLiteral("the table '%1'").arg(own->name), sql)) return why;
    if (auto why = differingTable(*own, sql)) return why;
  }
  // The texts agree word for word; what the engine makes of them must too.
  return differingReading(db, tables, indexes);
}

}  // namespace store
