#include "app/store/stored_numbers.h"

#include "app/store/schema.h"
#include "app/store/utf8_text.h"

#include <QStringList>

namespace store {

namespace {

struct NumberColumn {
  const char* table;
  const char* column;
  const char* kind;  // how the message names the number
};

// The columns that name an item: its own row, a study's list, and the rows
// found by an item's number (its readings, a study's trials). A reading row
// whose number is no text would be met by no item, or by the wrong one (the
// engine compares a text only up to a zero byte), so these are checked as
// well; the engine reads the reading tables through their number's index.
constexpr NumberColumn kNumberColumns[] = {
    {"Masters", "InstrumentNumber", "master number"},
    {"FixedGauges", "FixedGaugeNum", "gauge number"},
    {"Instruments", "InstrumentNum", "instrument number"},
    {"RRList", "Instrument", "instrument number"},
    {"GaugeSave", "FixedGaugeNum", "gauge number of a reading row"},
    {"InstrumentSave", "InstrumentNum", "instrument number of a reading row"},
    {"RRDetails", "Instrument", "instrument number of a study's trial"},
};

QString bytesText(std::string_view bytes) {
  QStringList out;
  for (const char c : bytes) out << QStringLiteral("%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
  return out.join(QLatin1Char(' '));
}

// The bytes read as Latin-1 for a message, a control character (a zero
// byte) shown as a middle dot, as a dump of bytes shows it, rather than
// cutting the message short; the bytes listed beside it name it exactly.
QString latin1Reading(std::string_view bytes) {
  QString out = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
  for (QChar& c : out)
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) c = QChar(char16_t(0xB7));
  return out;
}

}  // namespace

namespace {

// Why a stored number is no text the program works with, or nullopt when it
// is: stored as binary data or as a number (a whole number or a real equals
// no text the program binds, so the item's readings are never found and its
// Delete leaves them behind), holding a zero byte (the engine's comparison
// without regard to case and its LIKE stop there, so "G\0a" is taken for
// "G\0b"), or bytes that are no UTF-8. `kind` is the engine's typeof().
std::optional<QString> whyNotText(const QString& kind, std::string_view bytes) {
  if (kind == QLatin1String("blob")) return QStringLiteral("which are stored as binary data, not as text");
  if (kind == QLatin1String("integer") || kind == QLatin1String("real"))
    return QStringLiteral("which are stored as a number, not as text");
  if (bytes.find('\0') != std::string_view::npos)
    return QStringLiteral("which hold a zero byte, no text the program can read");
  if (!isUtf8Text(bytes)) return QStringLiteral("which are no text the program can read");
  return std::nullopt;
}

QString notTextSaid(const NumberColumn& c, qint64 row, std::string_view bytes, const QString& why) {
  return QStringLiteral("the %1 in row %2 of its table %3 is stored as the bytes %4 (\"%5\" if read as Latin-1), "
                        "%6: it finds, saves and deletes items and their readings by the number as stored, and "
                        "would take this number for another. Correct the number with the program that wrote it")
      .arg(QLatin1String(c.kind))
      .arg(row)
      .arg(QLatin1String(c.table), bytesText(bytes), latin1Reading(bytes), why);
}

// The number column read as its bytes, whatever its storage class.
std::string_view storedBytes(const Statement& st, int col) {
  return st.utf8(col).value_or(std::string_view());
}

}  // namespace

std::optional<QString> undecodableNumberOfRow(Database& db, const QString& table, qint64 rowId) {
  for (const NumberColumn& c : kNumberColumns) {
    if (table.compare(QLatin1String(c.table), Qt::CaseInsensitive) != 0) continue;
    Statement st(db, QStringLiteral("SELECT typeof(%1), %1 FROM %2 WHERE rowid = ?")
                         .arg(quoteName(QLatin1String(c.column)), quoteName(QLatin1String(c.table))),
                 {rowId});
    if (!st.step()) return std::nullopt;
    const std::string_view bytes = storedBytes(st, 1);
    if (const auto why = whyNotText(st.text(0), bytes)) return notTextSaid(c, rowId, bytes, *why);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<QString> undecodableItemNumber(Database& db) {
  for (const NumberColumn& c : kNumberColumns) {
    const QString table = QString::fromLatin1(c.table);
    const QString column = QString::fromLatin1(c.column);
    if (!db.tableExists(table) || !db.fieldNames(table).contains(column, Qt::CaseInsensitive)) continue;
    // The engine leaves out what cannot be other than text: a text of
    // printable ASCII alone with no zero byte (GLOB reads a text only up to
    // its first zero byte, instr() to its end). Every value it keeps is
    // checked byte by byte here.
    try {
      Statement st(db,
                   QStringLiteral("SELECT rowid, typeof(%1), %1 FROM %2 WHERE typeof(%1) IN ('blob', 'integer', "
                                  "'real') OR "
                                  "(typeof(%1) = 'text' AND (%1 GLOB ? OR instr(%1, char(0)) > 0)) ORDER BY rowid")
                       .arg(quoteName(column), quoteName(table)),
                   {QStringLiteral("*[^ -~]*")});
      while (st.step()) {
        const std::string_view bytes = storedBytes(st, 2);
        if (const auto why = whyNotText(st.text(1), bytes)) return notTextSaid(c, st.integer(0), bytes, *why);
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
