/*
 * Turns a kind's table into report rows. Each read selects the six shown fields plus rowid through
 * a small prepared-statement wrapper, works out each row's due date through a cache, and appends
 * the row's texts as ids into the body's shared text pool. readDue filters rows by due day in
 * table order. readByValue filters in SQL and then sorts by number with sortBody. sortBody orders
 * a block of rows by a range of key columns, packing the first key into a number so that only rows
 * whose packed keys tie need the full case-folded comparison.
 */
#include "reports/report_builders.h"

#include "app/core/errors.h"
#include "app/core/shown_text.h"
#include "app/core/textfmt.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel::reports {

namespace {

using lists::kGridCols;
using lists::kKeyCol;
using TextId = CellTexts::Id;

// sortBody compares both this column and the key column by date, not as text.
constexpr int kDueCol = lists::kReportDueCol;

// The fields a report row shows, by kind: number, three fields, test date,
// calibration frequency.
const char* const kFields[3][6] = {
    {"InstrumentNumber", "CalibrationItem", "ReferenceSTD", "Procedure", "LastTest", "CalibrationFrequency"},
    {"FixedGaugeNum", "CalibrationItem", "ReferenceSTD", "NominalMeasurement", "GaugeDate", "CalibrationFrequency"},
    {"InstrumentNum", "InstrumentType", "User", "Department", "InstDate", "CalibrationFrequency"},
};

// Selects the six fields of kFields in order, then rowid. Result columns 4 and 5 are therefore the
// test date and frequency, and column 6 is the row id that appendRow reads.
QString selectFields(Kind kind) {
  QStringList cols;
  for (const char* name : kFields[kind]) cols << store::quoteName(QString::fromLatin1(name));
  return QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(",rowid FROM ") +
         store::quoteName(QString::fromLatin1(lists::info(kind).table));
}

// One statement over the SQLite C API, values bound in order.
class Query {
 public:
  // Throws when the database has no handle, and passes the prepare and each bind through db.check.
  // Values are bound as text at positions 1, 2 and on, in the order given. SQLITE_TRANSIENT makes
  // SQLite copy each value, which is needed because the QByteArray holding it is destroyed at the
  // end of its loop turn.
  Query(store::Database& db, const QString& sql, const store::Params& params = {}) : db_(db) {
    if (!db.handle()) throw objectNotSet();
    const QByteArray text = sql.toUtf8();
    db.check(sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &st_, nullptr));
    for (size_t i = 0; i < params.size(); ++i) {
      const QByteArray v = params[i].toString().toUtf8();
      db.check(sqlite3_bind_text(st_, int(i) + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT));
    }
  }
  ~Query() { sqlite3_finalize(st_); }
  // True while a row is available and false at the end; any other result code goes to db.check
  // before false is returned.
  bool step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_.check(rc);
    return false;
  }
  qint64 integer(int col) const { return sqlite3_column_int64(st_, col); }
  // A SQL NULL comes back as a null pointer and leaves the field default. Otherwise the view
  // points into SQLite's buffer, which lasts only until the next step, so callers must copy the
  // text before stepping. The byte count is read after the text, so it measures that UTF-8 text.
  lists::RawField field(int col) const {
    lists::RawField f;
    const char* data = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    if (!data) return f;
    f.null = false;
    f.text = std::string_view(data, size_t(sqlite3_column_bytes(st_, col)));
    return f;
  }

 private:
  store::Database& db_;
  sqlite3_stmt* st_ = nullptr;
};

// The due dates of the rows read, with their cell texts; most items share
// a test date and frequency, and many a due date.
class DueDates {
 public:
  // When known is false, no due date could be worked out, and date and key stay the empty text.
  struct Due {
    bool known = false;
    qint64 day = 0;  // Julian day
    TextId date = CellTexts::kEmpty;
    TextId key = CellTexts::kEmpty;
  };
  DueDates(Kind kind, CellTexts& texts) : kind_(kind), texts_(texts) {}

  // Returns a reference into a cache; unordered_map keeps its elements in place as it grows, so
  // the reference survives later inserts. A null test date or frequency gets the shared unknown
  // entry and is not cached. Pairs that fail to work out are cached as unknown entries.
  const Due& of(const lists::RawField& last, const lists::RawField& freq) {
    if (last.null || freq.null) return unknown_;
    // Most rows: a stored date and a whole number of months, as one number.
    if (const auto packed = pack(last.text, freq.text)) {
      const auto found = seenPacked_.find(*packed);
      if (found != seenPacked_.end()) return found->second;
      return seenPacked_.emplace(*packed, compute(last, freq)).first->second;
    }
    // Any other pair is keyed by both strings joined by a NUL, so the split point is part of the
    // key. The lookup buffer is reused rather than built anew for each row.
    lookup_.assign(last.text);
    lookup_.push_back('\0');
    lookup_.append(freq.text);
    const auto found = seen_.find(lookup_);
    if (found != seen_.end()) return found->second;
    return seen_.emplace(lookup_, compute(last, freq)).first->second;
  }

 private:
  // "dd/MM/yyyy" and up to three digits of months: the digits, the number of
  // month digits and the months in one number.
  static std::optional<quint64> pack(std::string_view date, std::string_view months) {
    // Packs only exactly ten characters with slashes at 2 and 5, and one to three month
    // characters; anything else uses the string key.
    if (date.size() != 10 || date[2] != '/' || date[5] != '/' || months.empty() || months.size() > 3)
      return std::nullopt;
    // The eight date digits are read as one decimal number in the order ddMMyyyy, at most
    // 99999999, so the finished value stays below 4·10^11.
    quint64 v = 0;
    for (const int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
      if (date[size_t(i)] < '0' || date[size_t(i)] > '9') return std::nullopt;
      v = v * 10 + quint64(date[size_t(i)] - '0');
    }
    // The count of month digits sits in a slot of 4 between the date and the months, so "1" and
    // "01", and pairs whose digits would otherwise run together, stay apart. Example: "05/03/2024"
    // with "12" gives 5032024, then 5032024*4+2 = 20128098, then 2012809812.
    v = v * 4 + months.size();
    for (const char c : months) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + quint64(c - '0');
    }
    return v;
  }

  // Parses the test date, turns the frequency into months for this kind, and adds them. A failure
  // at any of the three steps gives an unknown Due.
  Due compute(const lists::RawField& last, const lists::RawField& freq) {
    if (const auto lastDate = lists::readDateUtf8(last.text))
      if (const auto months = lists::frequencyMonths(kind_, freq))
        if (const auto d = lists::dueDate(*lastDate, *months)) return forDay(*d);
    return {};
  }

  // Each distinct due day adds its shown date and its sort key to the text pool only once, and
  // later rows with that day reuse the ids. The entry is created unknown, filled on first use,
  // then returned as a copy.
  Due forDay(const QDate& d) {
    Due& due = byDay_[d.toJulianDay()];
    if (!due.known) {
      due.known = true;
      due.day = d.toJulianDay();
      due.date = texts_.add(fmt::date(d));
      due.key = texts_.add(lists::sortKey(d));
    }
    return due;
  }

  Kind kind_;
  CellTexts& texts_;
  const Due unknown_{};
  std::string lookup_;
  // Both caches hold copies of the Due values from byDay_, so they share the text ids.
  std::unordered_map<std::string, Due> seen_;
  std::unordered_map<quint64, Due> seenPacked_;
  std::unordered_map<qint64, Due> byDay_;
};

// Adds one grid row: the first four selected fields as new texts, then the due date and its key,
// and records the rowid from result column 6. It reads the current statement row, so it must run
// before the next step.
void appendRow(ReportBody& body, const Query& q, const DueDates::Due& due) {
  CellTexts& t = *body.texts;
  const TextId row[kGridCols] = {t.add(q.field(0).text), t.add(q.field(1).text), t.add(q.field(2).text),
                                 t.add(q.field(3).text), due.date, due.key};
  body.ids.insert(body.ids.end(), std::begin(row), std::end(row));
  body.rowIds.push_back(q.integer(6));
}

}  // namespace

// The same name, such as "Overdue Test Dates", appears once per kind, so both the kind and the
// name must match; names are compared exactly, case included. A name that is not listed for this
// kind gives the default spec: type Unknown and empty strings.
ReportSpec reportSpec(Kind kind, const QString& name) {
  struct Named {
    Kind kind;
    const char* name;
    ReportType type;
    const char* selectWhat;
    const char* field;
    const char* toolTip;
  };
  static const Named kNamed[] = {
      {lists::kMasters, "All Masters", ReportType::All, "", "", ""},
      {lists::kMasters, "Overdue Test Dates", ReportType::Overdue, "", "", ""},
      {lists::kMasters, "Masters to be Tested", ReportType::DateRange, "", "", ""},
      {lists::kGauges, "All Fixed Gauges", ReportType::All, "", "", ""},
      {lists::kGauges, "Overdue Test Dates", ReportType::Overdue, "", "", ""},
      {lists::kGauges, "Gauges to be Tested", ReportType::DateRange, "", "", ""},
      {lists::kGauges, "Gauges by Department", ReportType::ByValue, "Dep", "Department", "Dep : "},
      {lists::kGauges, "Gauges by Users", ReportType::ByValue, "User", "User", "User : "},
      {lists::kInstruments, "All Instruments", ReportType::All, "", "", ""},
      {lists::kInstruments, "Overdue Test Dates", ReportType::Overdue, "", "", ""},
      {lists::kInstruments, "Istruments to be Tested", ReportType::DateRange, "", "", ""},
      {lists::kInstruments, "Instruments by Type", ReportType::ByValue, "InstType", "InstrumentType", "Type : "},
      {lists::kInstruments, "Instruments by Department", ReportType::ByValue, "Dep", "Department", "Dep : "},
      {lists::kInstruments, "Instruments by Users", ReportType::ByValue, "User", "User", "User : "},
      {lists::kInstruments, "Instruments by Status", ReportType::ByValue, "Status", "Status", "Status : "},
  };
  for (const Named& n : kNamed)
    if (n.kind == kind && name == QLatin1String(n.name))
      return {n.type, QLatin1String(n.selectWhat), QLatin1String(n.field), QLatin1String(n.toolTip)};
  return {};
}

// Only grows; a body already at or above count keeps its rows. rowIds is then brought to one entry
// per row, with 0 for each added row.
void ReportBody::padTo(int count) {
  if (rows() < count) ids.resize(size_t(count) * kGridCols, CellTexts::kEmpty);
  rowIds.resize(size_t(rows()), 0);
}

// first and last are Julian days. With no from, first is the lowest qint64, so no due day falls
// below it. Rows come in rowid order and are kept only when their due day is known and lies within
// [first, last], both ends included.
ReportBody readDue(store::Database& db, Kind kind, std::optional<QDate> from, const QDate& to) {
  ReportBody body;
  DueDates dues(kind, *body.texts);
  const qint64 last = to.toJulianDay();
  const qint64 first = from ? from->toJulianDay() : std::numeric_limits<qint64>::min();
  Query q(db, selectFields(kind) + QStringLiteral(" ORDER BY rowid"));
  while (q.step()) {
    const DueDates::Due& due = dues.of(q.field(4), q.field(5));
    if (!due.known || due.day > last || due.day < first) continue;
    appendRow(body, q, due);
  }
  return body;
}

ReportBody readByValue(store::Database& db, Kind kind, const QString& field, const QString& value) {
  ReportBody body;
  // A pick dismissed without a value matches no item (a blank is picked as
  // one space).
  if (value.isEmpty()) return body;
  // Values are bound in text order, so fmt::shownBlanks() goes to a placeholder inside the
  // shown-column expression and the trimmed value to the one after the equals sign.
  DueDates dues(kind, *body.texts);
  // The value is matched as the window shows the field: "MISSING " as
  // stored by an import is the status MISSING.
  Query q(db,
          selectFields(kind) + QStringLiteral(" WHERE ") + fmt::shownColumnSql(store::quoteName(field)) +
              QStringLiteral(" = ? COLLATE NOCASE"),
          {fmt::shownBlanks(), value.trimmed()});
  while (q.step()) appendRow(body, q, dues.of(q.field(4), q.field(5)));
  // Sorts by the number column alone, ignoring case. An empty result gives lastRow -1, and
  // sortBody returns at once.
  sortBody(body, 0, body.rows() - 1, 0, 0);
  return body;
}

namespace {

// The texts of one key column of a block of rows, folded to one case, in
// one buffer.
class FoldedTexts {
 public:
  // Row i of the view is body row firstRow+i. Pure ASCII texts are lowered by hand, A to Z only,
  // which for ASCII agrees with Qt's case folding; any other text is decoded and case-folded by
  // Qt. offsets_ holds count+1 entries, so entries i and i+1 bound row i in the buffer.
  FoldedTexts(const ReportBody& body, int firstRow, int count, int col) {
    offsets_.reserve(static_cast<size_t>(count) + 1);
    offsets_.push_back(0);
    for (int r = firstRow; r < firstRow + count; ++r) {
      const std::string_view t = body.texts->utf8(body.ids[size_t(r) * kGridCols + size_t(col)]);
      if (std::all_of(t.begin(), t.end(), [](char c) { return uchar(c) < 0x80; })) {
        for (const char c : t) buffer_.push_back((c >= 'A' && c <= 'Z') ? char16_t(c + 32) : char16_t(c));
      } else {
        const QString folded = store::storedText(t).toCaseFolded();
        buffer_.insert(buffer_.end(), folded.utf16(), folded.utf16() + folded.size());
      }
      offsets_.push_back(buffer_.size());
    }
  }
  std::u16string_view operator[](int i) const {
    return {buffer_.data() + offsets_[size_t(i)], offsets_[size_t(i) + 1] - offsets_[size_t(i)]};
  }

 private:
  std::vector<char16_t> buffer_;
  std::vector<size_t> offsets_;
};

// The due dates of a block of rows as a number that rises with the date,
// from the key column; rows without a due date get the lowest number.
std::vector<qint64> dueOrder(const ReportBody& body, int firstRow, int count) {
  // A key text counts only when from_chars reads the whole of it as an integer, and that number is
  // stored negated. Empty or other texts keep the lowest value, so those rows sort first.
  std::vector<qint64> out(static_cast<size_t>(count), std::numeric_limits<qint64>::min());
  for (int i = 0; i < count; ++i) {
    const std::string_view t = body.texts->utf8(body.ids[size_t(firstRow + i) * kGridCols + kKeyCol]);
    qint64 key = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), key);
    if (ec == std::errc() && end == t.data() + t.size() && !t.empty()) out[size_t(i)] = -key;
  }
  return out;
}

}  // namespace

// Clamps the rows to the body and the columns to the grid, and lastCol never falls below firstCol.
// With fewer than two rows, which includes an empty body and firstRow past lastRow, the body is
// left as it is.
void sortBody(ReportBody& body, int firstRow, int lastRow, int firstCol, int lastCol) {
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, body.rows() - 1);
  firstCol = std::clamp(firstCol, 0, kGridCols - 1);
  lastCol = std::clamp(lastCol, firstCol, kGridCols - 1);
  const int count = lastRow - firstRow + 1;
  if (count < 2) return;

  // Each key column compared as folded text, or by date for the due date
  // and its key; the folded texts of a column are made when first needed.
  struct Key {
    bool byDate = false;
    std::unique_ptr<FoldedTexts> texts;
    std::vector<qint64> dates;
  };
  std::vector<Key> keys;
  bool datesDone = false;
  std::vector<qint64> dates;
  // The due column and the key column use the same date order, computed once and copied into each
  // of their keys.
  for (int c = firstCol; c <= lastCol; ++c) {
    if (c == kDueCol || c == kKeyCol) {
      if (!datesDone) {
        dates = dueOrder(body, firstRow, count);
        datesDone = true;
      }
      keys.push_back({true, nullptr, dates});
    } else {
      keys.push_back({false, nullptr, {}});
    }
  }
  // A column's folded texts are built only when a comparison first reaches that column.
  auto folded = [&](size_t k) -> const FoldedTexts& {
    if (!keys[k].texts) keys[k].texts = std::make_unique<FoldedTexts>(body, firstRow, count, firstCol + int(k));
    return *keys[k].texts;
  };
  // Compares two block positions key by key. When all keys are equal it returns false, which lets
  // stable_sort keep their order.
  auto less = [&](int a, int b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      if (keys[k].byDate) {
        if (keys[k].dates[size_t(a)] != keys[k].dates[size_t(b)]) return keys[k].dates[size_t(a)] < keys[k].dates[size_t(b)];
        continue;
      }
      const FoldedTexts& t = folded(k);
      const int cmp = t[a].compare(t[b]);
      if (cmp != 0) return cmp < 0;
    }
    return false;
  };

  // The first key packed into a number (the date, or the first characters
  // of the folded text) orders nearly every pair; rows whose numbers are
  // equal are then compared in full.
  std::vector<std::pair<quint64, int>> packed(static_cast<size_t>(count));
  if (keys[0].byDate) {
    // Flipping the top bit maps signed order onto unsigned order: the lowest qint64, given to rows
    // without a date, becomes 0; -1 becomes 0x7FFFFFFFFFFFFFFF; and 0 becomes 0x8000000000000000.
    for (int i = 0; i < count; ++i) packed[size_t(i)] = {quint64(keys[0].dates[size_t(i)]) ^ (quint64(1) << 63), i};
  } else {
    const FoldedTexts& t = folded(0);
    // If every folded character of the first key fits in 8 bits, eight characters are packed at 8
    // bits each, otherwise four at 16 bits. The first character takes the top bits and short texts
    // are padded with zero, so "ab" packs to 0x6162000000000000 and sorts before "abc" at
    // 0x6162630000000000.
    bool narrow = true;
    for (int i = 0; i < count && narrow; ++i)
      for (char16_t c : t[i])
        if (c > 0xFF) {
          narrow = false;
          break;
        }
    const size_t width = narrow ? 8 : 4;
    const int bits = narrow ? 8 : 16;
    for (int i = 0; i < count; ++i) {
      const std::u16string_view text = t[i];
      quint64 key = 0;
      for (size_t c = 0; c < width && c < text.size(); ++c) key |= quint64(text[c]) << (64 - bits * int(c + 1));
      packed[size_t(i)] = {key, i};
    }
  }
  // Sorting the pairs leaves equal packed keys in ascending original index, so each run of ties
  // starts in the original order. Only those runs are then stable-sorted with the full comparison.
  std::sort(packed.begin(), packed.end());
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[size_t(i)] = packed[size_t(i)].second;
  for (int i = 0; i < count;) {
    int j = i + 1;
    while (j < count && packed[size_t(j)].first == packed[size_t(i)].first) ++j;
    if (j - i > 1) std::stable_sort(order.begin() + i, order.begin() + j, less);
    i = j;
  }

  // Rows are gathered into a copy first, because order refers to positions before any row moves.
  std::vector<TextId> sorted(static_cast<size_t>(count) * kGridCols);
  for (int i = 0; i < count; ++i)
    std::copy_n(body.ids.begin() + qsizetype(firstRow + order[size_t(i)]) * kGridCols, kGridCols,
                sorted.begin() + qsizetype(i) * kGridCols);
  std::copy(sorted.begin(), sorted.end(), body.ids.begin() + qsizetype(firstRow) * kGridCols);
  // rowIds is first brought to one entry per row, with 0 for any missing, and then permuted by the
  // same order so that each row keeps its item.
  body.rowIds.resize(size_t(body.rows()), 0);
  std::vector<qint64> rowIds(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) rowIds[size_t(i)] = body.rowIds[size_t(firstRow + order[size_t(i)])];
  std::copy(rowIds.begin(), rowIds.end(), body.rowIds.begin() + firstRow);
}

}  // namespace vel::reports
