#include "app/store/declared_tables.h"

#include "app/store/database.h"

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

std::vector<Word> wordsOf(const QString& sql) {
  std::vector<Word> out;
  qsizetype i = 0;
  const qsizetype n = sql.size();
  while (i < n) {
    const QChar c = sql[i];
    if (c.isSpace()) {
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

}  // namespace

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
    if (auto why = differingTable(*own, sql)) return why;
  }
  return std::nullopt;
}

}  // namespace store
