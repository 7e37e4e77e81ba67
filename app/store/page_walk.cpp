#include "app/store/page_walk.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

namespace store::pages {

namespace {

constexpr qint64 kNoLow = std::numeric_limits<qint64>::min();
constexpr qint64 kNoHigh = std::numeric_limits<qint64>::max();
constexpr char kHeaderMagic[] = "SQLite format 3";

// The kinds of b-tree page (the first byte of a page's header).
constexpr quint8 kIndexInterior = 2;
constexpr quint8 kTableInterior = 5;
constexpr quint8 kIndexLeaf = 10;
constexpr quint8 kTableLeaf = 13;

quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); }
quint16 be16(const uchar* p) { return quint16(p[0] << 8 | p[1]); }

// A variable-length integer at p (at most 9 bytes, none past end); false when it runs past end.
bool readVarint(const uchar* p, const uchar* end, qint64* out, int* length) {
  quint64 v = 0;
  for (int i = 0; i < 9; ++i) {
    if (p + i >= end) return false;
    if (i == 8) {
      v = (v << 8) | p[i];
      *out = qint64(v);
      *length = 9;
      return true;
    }
    v = (v << 7) | (p[i] & 0x7f);
    if (!(p[i] & 0x80)) {
      *out = qint64(v);
      *length = i + 1;
      return true;
    }
  }
  return false;
}

// The bytes a value of the serial type takes; -1 for a type no record holds.
qint64 serialSize(qint64 type) {
  static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (type < 0) return -1;
  if (type < 10) return fixed[type];
  if (type < 12) return -1;
  return (type - 12) / 2;
}

// A region of row ids that a page no longer readable held (or the pages
// below it): (low, high], of a table.
struct LostRange {
  int table;
  qint64 low;
  qint64 high;
};

struct Header {
  quint8 type = 0;
  int offset = 0;  // where the page's header starts (100 on page 1)
  int cells = 0;
  int cellPointers = 0;  // where the array of cell pointers starts
  quint32 rightChild = 0;
};

}  // namespace

std::optional<qint32> headerLayoutVersion(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = f.read(100);
  if (head.size() < 100 || !head.startsWith(QByteArray(kHeaderMagic, sizeof kHeaderMagic))) return std::nullopt;
  return qint32(be32(reinterpret_cast<const uchar*>(head.constData()) + 60));
}

struct FileRead::Impl {
  const QByteArray& file;
  const uchar* bytes = nullptr;
  quint32 pageCount = 0;
  int pageSize = 0;
  int usable = 0;
  int encoding = 1;
  bool valid = false;
  std::vector<quint8> claimed;  // pages a tree or the freelist holds
  std::vector<TableRoot> tableRoots;
  std::vector<IndexRoot> indexRoots;
  std::vector<TableRead> tables;
  std::vector<IndexRead> indexes;
  std::vector<LostRange> lost;

  // The file's own list of tables and indexes is read as a table too (its
  // pages are then no other table's), after the tables asked for.
  int schemaTable() const { return int(tableRoots.size()) - 1; }

  explicit Impl(const QByteArray& f) : file(f), bytes(reinterpret_cast<const uchar*>(f.constData())) {}

  const uchar* page(quint32 n) const { return bytes + qint64(n - 1) * pageSize; }
  bool inFile(quint32 n) const { return n >= 1 && n <= pageCount; }

  bool readHeader() {
    if (file.size() < 100 || !file.startsWith(QByteArray(kHeaderMagic, sizeof kHeaderMagic))) return false;
    const int size = be16(bytes + 16);
    pageSize = size == 1 ? 65536 : size;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1))) return false;
    usable = pageSize - bytes[20];
    if (usable < 480) return false;
    encoding = int(be32(bytes + 56));
    if (encoding < 1 || encoding > 3) encoding = 1;
    pageCount = quint32(file.size() / pageSize);
    claimed.assign(pageCount + 1, 0);
    return pageCount > 0;
  }

  // The page's b-tree header when it is one that can be read.
  std::optional<Header> btreeHeader(quint32 n) const {
    if (!inFile(n)) return std::nullopt;
    Header h;
    h.offset = n == 1 ? 100 : 0;
    const uchar* p = page(n) + h.offset;
    h.type = p[0];
    const bool interior = h.type == kIndexInterior || h.type == kTableInterior;
    if (!interior && h.type != kIndexLeaf && h.type != kTableLeaf) return std::nullopt;
    h.cells = be16(p + 3);
    h.cellPointers = h.offset + (interior ? 12 : 8);
    if (h.cellPointers + 2 * h.cells > usable) return std::nullopt;
    const int contentStart = be16(p + 5) == 0 ? 65536 : be16(p + 5);
    if (h.cells > 0 && (contentStart < h.cellPointers + 2 * h.cells || contentStart > usable)) return std::nullopt;
    if (interior) {
      h.rightChild = be32(p + 8);
      if (!inFile(h.rightChild) || h.rightChild == 1) return std::nullopt;
    }
    return h;
  }

  // The payload of a cell: its local part at p (of `local` bytes), then its
  // overflow pages from `first`. A chain that cannot be read gives the part
  // before it (shorter than total).
  QByteArray payload(const uchar* p, qint64 local, qint64 total, quint32 first) {
    QByteArray out(reinterpret_cast<const char*>(p), int(local));
    quint32 next = first;
    std::set<quint32> seen;
    while (out.size() < total) {
      if (!inFile(next) || next == 1 || claimed[next] || !seen.insert(next).second) return out;
      const uchar* ov = page(next);
      const quint32 after = be32(ov);
      const qint64 take = std::min<qint64>(total - out.size(), usable - 4);
      // The last page of a chain points nowhere; any other points on.
      if ((out.size() + take == total) != (after == 0)) return out;
      out.append(reinterpret_cast<const char*>(ov + 4), int(take));
      next = after;
    }
    for (quint32 s : seen) claimed[s] = 1;
    return out;
  }

  // The bytes of a cell's payload held on its page, by the format's rule.
  qint64 localSize(qint64 total, bool index) const {
    const qint64 x = index ? ((usable - 12) * 64 / 255) - 23 : usable - 35;
    if (total <= x) return total;
    const qint64 m = ((usable - 12) * 32 / 255) - 23;
    const qint64 k = m + ((total - m) % (usable - 4));
    return k <= x ? k : m;
  }

  // A cell's payload at offset `at` of page n (after the fields before it);
  // nullopt when the cell does not fit its page.
  std::optional<QByteArray> cellPayload(quint32 n, int at, bool index, qint64* total) {
    const uchar* base = page(n);
    const uchar* end = base + usable;
    int len = 0;
    if (!readVarint(base + at, end, total, &len) || *total < 0 || *total > (qint64(1) << 31)) return std::nullopt;
    at += len;
    return restOfCell(n, at, index, *total);
  }

  std::optional<QByteArray> restOfCell(quint32 n, int at, bool index, qint64 total) {
    const uchar* base = page(n);
    const qint64 local = localSize(total, index);
    const bool spills = local < total;
    if (at + local + (spills ? 4 : 0) > usable) return std::nullopt;
    if (!spills) return QByteArray(reinterpret_cast<const char*>(base + at), int(local));
    return payload(base + at, local, total, be32(base + at + local));
  }

  // Decodes a record; nullopt when its header is not a record's. Values past
  // the bytes there are (an overflow chain that could not be read) are Unreadable.
  std::optional<std::vector<Value>> decode(const QByteArray& data, qint64 total) const {
    const uchar* p = reinterpret_cast<const uchar*>(data.constData());
    const uchar* end = p + data.size();
    qint64 headerSize = 0;
    int len = 0;
    if (!readVarint(p, end, &headerSize, &len) || headerSize < len || headerSize > total || headerSize > data.size())
      return std::nullopt;
    std::vector<qint64> types;
    qint64 at = len, body = 0;
    while (at < headerSize) {
      qint64 type = 0;
      if (!readVarint(p + at, p + headerSize, &type, &len)) return std::nullopt;
      const qint64 size = serialSize(type);
      if (size < 0) return std::nullopt;
      types.push_back(type);
      body += size;
      at += len;
    }
    if (at != headerSize || headerSize + body != total) return std::nullopt;
    std::vector<Value> out;
    qint64 offset = headerSize;
    for (const qint64 type : types) {
      const qint64 size = serialSize(type);
      Value v;
      if (offset + size > data.size()) {
        v.kind = Value::Unreadable;
      } else if (type == 0) {
        v.kind = Value::Null;
      } else if (type <= 6) {
        qint64 x = (p[offset] & 0x80) ? -1 : 0;
        for (qint64 i = 0; i < size; ++i) x = qint64(quint64(x) << 8 | p[offset + i]);
        v.kind = Value::Integer;
        v.integer = x;
      } else if (type == 7) {
        quint64 bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | p[offset + i];
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v.kind = Value::Real;
        v.real = d;
      } else if (type == 8 || type == 9) {
        v.kind = Value::Integer;
        v.integer = type - 8;
      } else {
        v.kind = (type & 1) ? Value::Text : Value::Blob;
        v.bytes = data.mid(int(offset), int(size));
      }
      out.push_back(std::move(v));
      offset += size;
    }
    return out;
  }

  // --- tables -------------------------------------------------------------

  void lostPage(int table, qint64 low, qint64 high) {
    tables[size_t(table)].uncountedPages = true;
    lost.push_back({table, low, high});
  }

  void walkTable(int table, quint32 n, qint64 low, qint64 high, int depth) {
    // Page 1 is the root of the file's own list of tables, and of nothing else.
    if (!inFile(n) || (n == 1 && (table != schemaTable() || depth > 0)) || claimed[n] || depth > 40)
      return lostPage(table, low, high);
    const std::optional<Header> h = btreeHeader(n);
    if (!h || (h->type != kTableLeaf && h->type != kTableInterior)) return lostPage(table, low, high);
    claimed[n] = 1;
    if (h->type == kTableLeaf) return readLeaf(table, n, *h, low, high);
    const uchar* base = page(n);
    qint64 before = low;
    for (int i = 0; i < h->cells; ++i) {
      const int at = be16(base + h->cellPointers + 2 * i);
      qint64 key = 0;
      int len = 0;
      if (at < h->cellPointers + 2 * h->cells || at + 4 > usable ||
          !readVarint(base + at + 4, base + usable, &key, &len) || key < before || key > high) {
        // A cell of the page above that cannot be read: the page it
        // leads to is found among the pages no tree reached.
        lostPage(table, before, high);
        continue;
      }
      walkTable(table, be32(base + at), before, key, depth + 1);
      before = key;
    }
    walkTable(table, h->rightChild, before, high, depth + 1);
  }

  // The rows of a table's leaf page; (low, high] the range of row ids the
  // page above gives it.
  void readLeaf(int table, quint32 n, const Header& h, qint64 low, qint64 high) {
    TableRead& t = tables[size_t(table)];
    const uchar* base = page(n);
    const size_t first = t.rows.size();
    for (int i = 0; i < h.cells; ++i) {
      const int at = be16(base + h.cellPointers + 2 * i);
      if (at < h.cellPointers + 2 * h.cells || at >= usable) {
        ++t.cellsLost;
        continue;
      }
      qint64 total = 0, rowid = 0;
      int len = 0;
      if (!readVarint(base + at, base + usable, &total, &len) || total < 0 || total > (qint64(1) << 31)) {
        ++t.cellsLost;
        continue;
      }
      int next = 0;
      if (!readVarint(base + at + len, base + usable, &rowid, &next)) {
        ++t.cellsLost;
        continue;
      }
      const std::optional<QByteArray> data = restOfCell(n, at + len + next, false, total);
      std::optional<std::vector<Value>> values;
      if (data) values = decode(*data, total);
      if (!values || values->empty() || int(values->size()) > tableRoots[size_t(table)].columns) {
        ++t.cellsLost;
        continue;
      }
      Row row;
      row.rowid = rowid;
      row.values = std::move(*values);
      row.inOrder = rowid > low && rowid <= high;
      t.rows.push_back(std::move(row));
    }
    // Row ids rise along a page: one out of step with its neighbours is not where the tree puts it.
    for (size_t i = first; i < t.rows.size(); ++i) {
      if (i > first && t.rows[i].rowid <= t.rows[i - 1].rowid) t.rows[i].inOrder = false;
      if (i + 1 < t.rows.size() && t.rows[i].rowid >= t.rows[i + 1].rowid) t.rows[i].inOrder = false;
    }
  }

  // --- indexes ------------------------------------------------------------

  void indexCell(IndexRead& ix, quint32 n, int at) {
    qint64 total = 0;
    const std::optional<QByteArray> data = cellPayload(n, at, true, &total);
    std::optional<std::vector<Value>> values;
    if (data) values = decode(*data, total);
    if (!values || values->empty() || values->back().kind != Value::Integer) {
      ix.whole = false;
      return;
    }
    const qint64 rowid = values->back().integer;
    values->pop_back();
    ix.keys[rowid] = std::move(*values);
  }

  void walkIndex(IndexRead& ix, quint32 n, int depth) {
    if (!inFile(n) || n == 1 || claimed[n] || depth > 40) {
      ix.whole = false;
      return;
    }
    const std::optional<Header> h = btreeHeader(n);
    if (!h || (h->type != kIndexLeaf && h->type != kIndexInterior)) {
      ix.whole = false;
      return;
    }
    claimed[n] = 1;
    const uchar* base = page(n);
    const bool interior = h->type == kIndexInterior;
    for (int i = 0; i < h->cells; ++i) {
      const int at = be16(base + h->cellPointers + 2 * i);
      if (at < h->cellPointers + 2 * h->cells || at + (interior ? 4 : 0) >= usable) {
        ix.whole = false;
        continue;
      }
      if (interior) walkIndex(ix, be32(base + at), depth + 1);
      indexCell(ix, n, interior ? at + 4 : at);
    }
    if (interior) walkIndex(ix, h->rightChild, depth + 1);
  }

  // --- the freelist and the pages no tree reached ---------------------------

  void claimFreelist() {
    quint32 trunk = be32(bytes + 32);
    std::set<quint32> seen;
    while (inFile(trunk) && trunk != 1 && seen.insert(trunk).second) {
      claimed[trunk] = 1;
      const uchar* p = page(trunk);
      const quint32 count = be32(p + 4);
      if (count > quint32(usable / 4 - 2)) return;
      for (quint32 i = 0; i < count; ++i) {
        const quint32 leaf = be32(p + 8 + 4 * i);
        if (inFile(leaf) && leaf != 1) claimed[leaf] = 1;
      }
      trunk = be32(p);
    }
  }

  // A table leaf page no tree reached belongs to the table one of whose
  // lost ranges holds all of its row ids and whose columns its records fit;
  // a page that fits no table, or more than one, is left (the freelist's
  // own pages, when it could not be read, are such).
  void adoptOrphans() {
    if (lost.empty()) return;
    for (quint32 n = 2; n <= pageCount; ++n) {
      if (claimed[n]) continue;
      const std::optional<Header> h = btreeHeader(n);
      if (!h || h->type != kTableLeaf || h->cells == 0) continue;
      // Each table that lost a page reads it on trial: the one whose range and columns fit takes it.
      std::vector<int> owners;
      for (size_t t = 0; t < tables.size(); ++t) {
        bool fits = false;
        for (const LostRange& r : lost) fits = fits || r.table == int(t);
        if (fits) owners.push_back(int(t));
      }
      // A table whose column count every record has is preferred to one they only fit.
      std::optional<int> owner, exactOwner;
      int fitting = 0, exact = 0;
      for (const int t : owners) {
        TableRead saved = std::move(tables[size_t(t)]);
        tables[size_t(t)] = TableRead{};
        const std::vector<quint8> claimedBefore = claimed;
        readLeaf(t, n, *h, kNoLow, kNoHigh);
        TableRead scratch = std::move(tables[size_t(t)]);
        tables[size_t(t)] = std::move(saved);
        claimed = claimedBefore;
        if (scratch.rows.empty() || scratch.cellsLost > 0) continue;
        bool inRange = false;
        for (const LostRange& r : lost) {
          if (r.table != t) continue;
          bool all = true;
          for (const Row& row : scratch.rows) all = all && row.rowid > r.low && row.rowid <= r.high;
          inRange = inRange || all;
        }
        if (!inRange) continue;
        ++fitting;
        owner = t;
        bool full = true;
        for (const Row& row : scratch.rows) full = full && int(row.values.size()) == tableRoots[size_t(t)].columns;
        if (full) {
          ++exact;
          exactOwner = t;
        }
      }
      if (exact == 1) owner = exactOwner;
      else if (fitting != 1) continue;
      claimed[n] = 1;
      readLeaf(*owner, n, *h, kNoLow, kNoHigh);
    }
  }
};

FileRead::FileRead(const QByteArray& file, const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes)
    : d_(std::make_unique<Impl>(file)) {
  d_->tableRoots = tables;
  d_->tableRoots.push_back({QStringLiteral("sqlite_master"), 1, 5});
  d_->indexRoots = indexes;
  d_->tables.resize(d_->tableRoots.size());
  d_->indexes.resize(indexes.size());
  d_->valid = d_->readHeader();
  if (!d_->valid) {
    for (TableRead& t : d_->tables) t.uncountedPages = true;
    for (IndexRead& ix : d_->indexes) ix.whole = false;
    return;
  }
  // The freelist first: its pages are never taken for a table's.
  d_->claimFreelist();
  for (size_t i = 0; i < indexes.size(); ++i) d_->walkIndex(d_->indexes[i], indexes[i].root, 0);
  for (size_t i = 0; i < d_->tableRoots.size(); ++i)
    d_->walkTable(int(i), d_->tableRoots[i].root, kNoLow, kNoHigh, 0);
  d_->adoptOrphans();
}

FileRead::~FileRead() = default;

bool FileRead::valid() const { return d_->valid; }
int FileRead::textEncoding() const { return d_->encoding; }

const TableRead& FileRead::table(const QString& name) const {
  for (size_t i = 0; i + 1 < d_->tableRoots.size(); ++i)
    if (d_->tableRoots[i].name.compare(name, Qt::CaseInsensitive) == 0) return d_->tables[i];
  static const TableRead none;
  return none;
}

std::vector<const IndexRead*> FileRead::indexesOf(const QString& table) const {
  std::vector<const IndexRead*> out;
  for (size_t i = 0; i < d_->indexRoots.size(); ++i)
    if (d_->indexRoots[i].table.compare(table, Qt::CaseInsensitive) == 0) out.push_back(&d_->indexes[i]);
  return out;
}

}  // namespace store::pages
