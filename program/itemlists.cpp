#include "program/itemlists.h"

#include "app/core/textfmt.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <cmath>
#include <numeric>
#include <utility>
#include <string>

namespace vel::lists {

namespace {

// The fields a load reads, in ItemFields order, per kind.
const char* const kReadFields[3][6] = {
    {"InstrumentNumber", "CalibrationItem", "ReferenceSTD", "Procedure", "LastTest", "CalibrationFrequency"},
    {"FixedGaugeNum", "CalibrationItem", "ReferenceSTD", "NominalMeasurement", "GaugeDate", "CalibrationFrequency"},
    {"InstrumentNum", "InstrumentType", "User", "Department", "InstDate", "CalibrationFrequency"},
};

// "dd/MM/yyyy", written directly (the loaders make one per item).
std::string_view dateText(const QDate& d, char (&out)[10]) {
  const int day = d.day(), month = d.month(), year = d.year();
  const char text[10] = {char('0' + day / 10),          char('0' + day % 10),          '/',
                         char('0' + month / 10),        char('0' + month % 10),        '/',
                         char('0' + year / 1000),       char('0' + (year / 100) % 10), char('0' + (year / 10) % 10),
                         char('0' + year % 10)};
  std::copy(std::begin(text), std::end(text), out);
  return std::string_view(out, 10);
}

RawField readRaw(const store::Statement& st, int col) {
  RawField f;
  const auto data = st.utf8(col);
  if (!data) return f;
  f.text = *data;
  f.null = false;
  return f;
}

// The texts of one column folded to one case, one after another in one
// buffer: the keys of the case-blind sorts.
class FoldedColumn {
 public:
  FoldedColumn(const Rows& rows, int column) {
    start(rows.size());
    const QString none;
    for (const Row& r : rows) add(column < r.size() ? r.at(column) : none);
  }
  FoldedColumn(const CellTexts& texts, const TextIds& ids, int column) {
    const size_t n = ids.size() / kGridCols;
    start(qsizetype(n));
    for (size_t i = 0; i < n; ++i) {
      const std::string_view t = texts.utf8(ids[i * kGridCols + size_t(column)]);
      if (std::all_of(t.begin(), t.end(), [](char c) { return uchar(c) < 0x80; })) {
        for (const char c : t) buffer_.push_back((c >= 'A' && c <= 'Z') ? char16_t(c + 32) : char16_t(c));
        offsets_.push_back(buffer_.size());
      } else {
        add(store::storedText(t));
      }
    }
  }
  std::u16string_view operator[](int i) const {
    return std::u16string_view(buffer_.data() + offsets_[size_t(i)], offsets_[size_t(i) + 1] - offsets_[size_t(i)]);
  }
  int size() const { return int(offsets_.size()) - 1; }

 private:
  void start(qsizetype rows) {
    offsets_.reserve(size_t(rows) + 1);
    offsets_.push_back(0);
    buffer_.reserve(size_t(rows) * 12);
  }
  void add(const QString& text) {
    for (QChar c : text) {
      const char16_t u = c.unicode();
      if (u < 0x80) buffer_.push_back((u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u);
      else buffer_.push_back(c.isSurrogate() ? u : char16_t(c.toCaseFolded().unicode()));
    }
    offsets_.push_back(buffer_.size());
  }

 public:

  // The row numbers in the order of their folded texts; equal texts keep
  // their order. ties, when given, gets the runs [first, last) of the result
  // whose texts are equal.
  std::vector<int> order(std::vector<std::pair<int, int>>* ties = nullptr) const {
    // Each row gets a number made of its first characters (8 bits each when
    // every character fits, else 16) that orders nearly every pair; a
    // stable radix sort orders the numbers, and only rows whose numbers are
    // equal are compared in full.
    const int n = size();
    bool narrow = true;
    for (char16_t c : buffer_)
      if (c > 0xFF) {
        narrow = false;
        break;
      }
    const size_t width = narrow ? 8 : 4;
    const int bits = narrow ? 8 : 16;
    struct Entry {
      quint64 key;
      int row;
    };
    std::vector<Entry> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::u16string_view t = (*this)[i];
      quint64 key = 0;
      for (size_t k = 0; k < width && k < t.size(); ++k) key |= quint64(t[k]) << (64 - bits * int(k + 1));
      a[size_t(i)] = {key, i};
    }
    // Least significant 16 bits first; a pass whose digit never varies is
    // skipped.
    std::vector<int> count(1 << 16);
    for (int shift = 0; shift < 64; shift += 16) {
      std::fill(count.begin(), count.end(), 0);
      for (const Entry& e : a) ++count[(e.key >> shift) & 0xFFFF];
      if (count[(a.front().key >> shift) & 0xFFFF] == n) continue;
      int sum = 0;
      for (int& c : count) sum += std::exchange(c, sum);
      for (const Entry& e : a) b[size_t(count[(e.key >> shift) & 0xFFFF]++)] = e;
      a.swap(b);
    }
    std::vector<int> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[size_t(i)] = a[size_t(i)].row;
    // Rows with equal numbers: in full.
    for (int i = 0; i < n;) {
      int j = i + 1;
      while (j < n && a[size_t(j)].key == a[size_t(i)].key) ++j;
      if (j - i > 1) {
        std::stable_sort(out.begin() + i, out.begin() + j, [this](int x, int y) { return (*this)[x] < (*this)[y]; });
        if (ties) {
          for (int k = i; k < j;) {
            int m = k + 1;
            while (m < j && (*this)[out[size_t(m)]] == (*this)[out[size_t(k)]]) ++m;
            if (m - k > 1) ties->emplace_back(k, m);
            k = m;
          }
        }
      }
      i = j;
    }
    return out;
  }

 private:
  std::vector<char16_t> buffer_;
  std::vector<size_t> offsets_;
};

// The due date of a row as a number that rises with the date, read from its
// key; a row without one gets the lowest.
qint64 dueRank(const CellTexts& texts, const TextId* row) {
  bool ok = false;
  const qint64 key = texts.text(row[kKeyCol]).toLongLong(&ok);
  return ok ? -key : std::numeric_limits<qint64>::min();
}

// Case-insensitive comparison of the cells of two rows from a column on; the
// due date (column dueCol, and the key) by date.
bool lessFrom(const CellTexts& texts, const TextId* a, const TextId* b, int firstCol, int dueCol) {
  for (int c = firstCol; c < kGridCols; ++c) {
    if (a[c] == b[c]) continue;
    if (dueCol >= 0 && (c == dueCol || c == kKeyCol)) {
      const qint64 da = dueRank(texts, a), db = dueRank(texts, b);
      if (da != db) return da < db;
      continue;
    }
    const int cmp = QString::compare(texts.text(a[c]), texts.text(b[c]), Qt::CaseInsensitive);
    if (cmp != 0) return cmp < 0;
  }
  return false;
}

void permute(Rows& rows, const std::vector<int>& order) {
  Rows out;
  out.reserve(rows.size());
  for (int i : order) out.push_back(std::move(rows[i]));
  rows = std::move(out);
}

void permute(std::vector<qint64>& ids, const std::vector<int>& order) {
  std::vector<qint64> out;
  out.reserve(ids.size());
  for (int i : order) out.push_back(ids[size_t(i)]);
  ids = std::move(out);
}

void permute(TextIds& ids, const std::vector<int>& order) {
  TextIds out(ids.size());
  auto to = out.begin();
  for (int i : order) to = std::copy_n(ids.begin() + qsizetype(i) * kGridCols, kGridCols, to);
  ids = std::move(out);
}

}  // namespace

void RowBuilder::build(const ItemFields& f, TextIds& list, TextIds& report, std::vector<CellError>& errors) {
  const Kind kind = kind_;
  // The due date is made once; a failure is reported at each due-date cell
  // and again at the key cell that reads it back. An item without a
  // frequency has no due date, and nothing is reported for it.
  CellError dueError{0, QString()};
  bool noFrequency = false;
  TextId due = CellTexts::kEmpty, key = CellTexts::kEmpty;
  // The texts of a date and frequency seen before are known.
  char seen[32];
  std::string_view seenKey;
  if (!f.lastDate.null && !f.frequency.null && !f.lastDate.isNumber && !f.frequency.isNumber &&
      f.lastDate.text.size() + f.frequency.text.size() < sizeof seen) {
    seen[0] = char(f.lastDate.text.size());
    char* end = std::copy(f.lastDate.text.begin(), f.lastDate.text.end(), seen + 1);
    end = std::copy(f.frequency.text.begin(), f.frequency.text.end(), end);
    seenKey = std::string_view(seen, size_t(end - seen));
  }
  const auto known = seenKey.empty() ? dueOf_.end() : dueOf_.find(seenKey);
  if (known != dueOf_.end()) {
    due = known->second.first;
    key = known->second.second;
  } else if (const auto months = frequencyMonths(kind, f.frequency); !months) {
    noFrequency = true;
  } else if (f.lastDate.null) {
    dueError = cellError(kErrInvalidNull);
  } else if (const auto last = f.lastDate.isNumber ? std::nullopt : readDateUtf8(f.lastDate.text); !last) {
    dueError = cellError(kErrTypeMismatch);
  } else if (const auto d = dueDate(*last, *months, &dueError)) {
    auto& texts = dueTexts_[d->toJulianDay()];
    if (texts.first == CellTexts::kEmpty) {
      char date[10];
      char number[24];
      const auto end = std::to_chars(std::begin(number), std::end(number), sortKeyNumber(*d)).ptr;
      texts = {texts_.add(dateText(*d, date)), texts_.add(std::string_view(number, size_t(end - number)))};
    }
    due = texts.first;
    key = texts.second;
    if (!seenKey.empty()) dueOf_.emplace(std::string(seenKey), texts);
  }

  // The failed cells of a grid's row, in the order the row is written.
  auto required = [&errors](const RawField& v) {
    if (v.null) errors.push_back(cellError(kErrInvalidNull));
  };
  auto dueCells = [&] {
    if (due != CellTexts::kEmpty || noFrequency) return;
    errors.push_back(dueError);
    errors.push_back(cellError(kErrTypeMismatch));
  };
  required(f.number);
  required(f.item);
  if (kind == kInstruments) required(f.ref);
  else dueCells();
  required(f.number);
  required(f.item);
  required(f.ref);
  dueCells();

  // A Null field leaves its cell empty; both grids name the same texts.
  const TextId number = texts_.add(f.number.text);
  const TextId item = texts_.add(f.item.text);
  const TextId ref = texts_.add(f.ref.text);
  const TextId extra = texts_.add(f.extra.text);
  constexpr TextId none = CellTexts::kEmpty;
  auto append = [](TextIds& ids, std::initializer_list<TextId> row) {
    const size_t at = ids.size();
    ids.resize(at + row.size());
    std::copy(row.begin(), row.end(), ids.begin() + qsizetype(at));
  };
  if (kind == kInstruments) append(list, {number, item, ref, extra, none, none});
  else append(list, {number, item, extra, due, none, key});
  append(report, {number, item, ref, extra, due, key});
}

void LoadedKind::resizeRows(int rows) {
  list.resize(size_t(std::max(rows, 0)) * kGridCols, CellTexts::kEmpty);
  report.resize(size_t(std::max(rows, 0)) * kGridCols, CellTexts::kEmpty);
  listIds.resize(size_t(std::max(rows, 0)), 0);
  reportIds.resize(size_t(std::max(rows, 0)), 0);
}

LoadedKind readKind(store::Database& db, Kind kind, int expectedRows) {
  if (!db.isOpen()) throw objectNotSet();
  QStringList cols;
  for (const char* name : kReadFields[kind]) cols << store::quoteName(QString::fromLatin1(name));
  store::Statement st(db, QStringLiteral("SELECT ") + cols.join(QLatin1Char(',')) + QStringLiteral(",rowid FROM ") +
                              store::quoteName(QString::fromLatin1(info(kind).table)) +
                              QStringLiteral(" ORDER BY rowid"));

  LoadedKind out;
  out.kind = kind;
  if (expectedRows > 0) {
    out.list.reserve(size_t(expectedRows) * kGridCols);
    out.report.reserve(size_t(expectedRows) * kGridCols);
    out.listIds.reserve(size_t(expectedRows));
    out.texts->reserve(size_t(expectedRows) * 4, size_t(expectedRows) * 48);
  }
  RowBuilder builder(kind, *out.texts);
  ItemFields f;
  while (st.step()) {
    f.number = readRaw(st, 0);
    f.item = readRaw(st, 1);
    f.ref = readRaw(st, 2);
    f.extra = readRaw(st, 3);
    f.lastDate = readRaw(st, 4);
    f.frequency = readRaw(st, 5);
    builder.build(f, out.list, out.report, out.errors);
    out.listIds.push_back(st.integer(6));
  }
  out.reportIds = out.listIds;
  return out;
}

void sortLoaded(LoadedKind& loaded) {
  const int n = loaded.rows();
  if (n < 2) return;
  // Both grids hold the same number in column 0: one order by it, then each
  // grid orders its equal numbers by its own following columns.
  const FoldedColumn folded(*loaded.texts, loaded.list, 0);
  std::vector<std::pair<int, int>> ties;
  const std::vector<int> byNumber = folded.order(&ties);
  const CellTexts& texts = *loaded.texts;
  auto orderGrid = [&](TextIds& ids, std::vector<qint64>& rowIds, int dueCol) {
    std::vector<int> order = byNumber;
    for (const auto& [first, last] : ties)
      std::stable_sort(order.begin() + first, order.begin() + last, [&](int a, int b) {
        return lessFrom(texts, ids.data() + size_t(a) * kGridCols, ids.data() + size_t(b) * kGridCols, 1, dueCol);
      });
    permute(ids, order);
    if (rowIds.size() == size_t(n)) permute(rowIds, order);
  };
  orderGrid(loaded.list, loaded.listIds, loaded.kind == kNoKind ? -1 : info(loaded.kind).listDueCol);
  orderGrid(loaded.report, loaded.reportIds, kReportDueCol);
}

void sortByColumn(Rows& rows, int column) {
  if (rows.size() < 2) return;
  permute(rows, columnOrder(rows, column));
}

std::vector<int> columnOrder(const Rows& rows, int column) {
  const int n = int(rows.size());
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  if (n < 2) return order;
  if (column == kKeyCol) {
    // The key falls as the due date rises: a larger key is an earlier date.
    std::vector<std::optional<qint64>> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      bool ok = false;
      const qint64 k = rows[i].value(column).trimmed().toLongLong(&ok);
      if (ok) keys[size_t(i)] = k;
    }
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
      const auto& ka = keys[size_t(a)];
      const auto& kb = keys[size_t(b)];
      if (!ka || !kb) return !ka && kb.has_value();
      return *ka > *kb;
    });
  } else {
    order = FoldedColumn(rows, column).order();
  }
  return order;
}

int listSortColumn(Kind kind, int clicked) {
  return ((kind == kMasters || kind == kGauges) && clicked == 3) ? kKeyCol : clicked;
}

int reportSortColumn(int clicked) { return clicked == 4 ? kKeyCol : clicked; }

int findPrefix(const QStringList& numbers, const QString& text) {
  const QString wanted = text.toLower();
  const qsizetype len = wanted.size();
  for (int i = 0; i < numbers.size(); ++i) {
    const QString& cell = numbers[i];
    if (cell.size() < len) continue;
    if (cell.left(len).toLower() == wanted) return i;
  }
  return -1;
}

std::optional<QString> itemStatus(store::Database& db, Kind kind, qint64 rowId, const QString& number) {
  const KindInfo& k = info(kind);
  const QString table = store::quoteName(QLatin1String(k.table));
  QVariant status;
  if (rowId != 0)
    status = db.scalar(QStringLiteral("SELECT IFNULL(Status, '') FROM %1 WHERE rowid = ?").arg(table), {rowId});
  if (!status.isValid())
    status = db.scalar(QStringLiteral("SELECT IFNULL(Status, '') FROM %1 WHERE %2 = ? ORDER BY rowid LIMIT 1")
                           .arg(table, store::quoteName(QLatin1String(k.numberField))),
                       {number});
  if (!status.isValid()) return std::nullopt;
  return status.toString();
}

}  // namespace vel::lists
