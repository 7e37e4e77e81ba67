#include "app/store/stored_numbers.h"

#include "app/store/schema.h"

#include <QStringList>

namespace store {

namespace {

struct NumberColumn {
  const char* table;
  const char* column;
  const char* kind;  // how the message names the number
};

// The columns that name an item: its own row, and a study's list. The rows
// of readings and of study details are found by an item's number; one whose
// number is no text is met by no item (every item's number is text, and a
// text's bytes are never another's), and is copied, archived and merged as
// its bytes. Those large tables are therefore not read at every opening.
constexpr NumberColumn kNumberColumns[] = {
    {"Masters", "InstrumentNumber", "master number"},
    {"FixedGauges", "FixedGaugeNum", "gauge number"},
    {"Instruments", "InstrumentNum", "instrument number"},
    {"RRList", "Instrument", "instrument number"},
};

QString bytesText(std::string_view bytes) {
  QStringList out;
  for (const char c : bytes) out << QStringLiteral("%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
  return out.join(QLatin1Char(' '));
}

}  // namespace

bool isUtf8Text(std::string_view bytes) {
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    const uchar c = uchar(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    char32_t cp = 0;
    char32_t lowest = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
      cp = c & 0x1F;
      lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
      lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
      lowest = 0x10000;
    } else {
      return false;  // a continuation byte alone, an overlong lead (C0, C1) or F5 to FF
    }
    if (n - i <= size_t(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const uchar d = uchar(bytes[i + size_t(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += size_t(more) + 1;
  }
  return true;
}

namespace {
QString notTextSaid(const NumberColumn& c, qint64 row, std::string_view bytes) {
  return QStringLiteral("the %1 in row %2 of its table %3 is stored as the bytes %4 (\"%5\" if read as Latin-1), "
                        "which are no text the program can read: it finds, saves and deletes items and their "
                        "readings by the number as stored, and would take this number for another. Correct the "
                        "number with the program that wrote it")
      .arg(QLatin1String(c.kind))
      .arg(row)
      .arg(QLatin1String(c.table), bytesText(bytes), QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
}
}  // namespace

std::optional<QString> undecodableNumberOfRow(Database& db, const QString& table, qint64 rowId) {
  for (const NumberColumn& c : kNumberColumns) {
    if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) != 0) continue;
    Statement st(db, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                         .arg(quoteName(QLatin1String(c.column)), quoteName(QLatin1String(c.table))),
                 {rowId});
    if (!st.step()) return std::nullopt;
    const std::string_view bytes = st.utf8(0).value_or(std::string_view());
    if (isUtf8Text(bytes)) return std::nullopt;
    return notTextSaid(c, rowId, bytes);
  }
  return std::nullopt;
}

std::optional<QString> undecodableItemNumber(Database& db) {
  for (const NumberColumn& c : kNumberColumns) {
    const QString table = QString::fromLatin1(c.table);
    const QString column = QString::fromLatin1(c.column);
    if (!db.tableExists(table) || !db.fieldNames(table).contains(column, Qt::CaseInsensitive)) continue;
    // Only a text with a character outside printable ASCII can be other
    // than UTF-8 (the engine reads any byte from 0x80 as such a character);
    // the engine leaves the others out, and each text it keeps is checked
    // byte by byte here.
    try {
      Statement st(db,
                   QStringLiteral("SELECT rowid, %1 FROM %2 WHERE typeof(%1) = 'text' AND %1 GLOB ? ORDER BY rowid")
                       .arg(quoteName(column), quoteName(table)),
                   {QStringLiteral("*[^ -~]*")});
      while (st.step()) {
        const std::string_view bytes = st.utf8(1).value_or(std::string_view());
        if (isUtf8Text(bytes)) continue;
        return notTextSaid(c, st.integer(0), bytes);
      }
    } catch (const StoreError&) {
      // A table the engine cannot read to its end is damage, not a number:
      // the full check of a file taken from outside names it, and every
      // other reading of the table meets it as the read it is. Rows it
      // cannot read, no window can open either.
    }
  }
  return std::nullopt;
}

}  // namespace store
