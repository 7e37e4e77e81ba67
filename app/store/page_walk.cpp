#include "app/store/page_walk.h"

#include "app/store/utf8_text.h"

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
// The deepest tree the reader follows: a file of 2^32 pages of 512 bytes
// has fewer levels; a loop of pointers stops here at the latest.
constexpr int kMostLevels = 40;
// The page size of the program's own files (the engine's default, which
// the program never changes): what a file whose header cannot be read is
// read with.
constexpr int kOwnPageSize = 4096;
// The longest payload a cell can have (the engine's own limit on a row).
constexpr qint64 kLongestPayload = qint64(1) << 31;

// The kinds of b-tree page (the first byte of a page's header).
constexpr quint8 kIndexInterior = 2;
constexpr quint8 kTableInterior = 5;
constexpr quint8 kIndexLeaf = 10;
constexpr quint8 kTableLeaf = 13;

quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); }
quint16 be16(const uchar* p) { return quint16(p[0] << 8 | p[1]); }

// A variable-length integer of the bytes [p, end) (at most 9 bytes, none
// at or past end); false when it runs to end.
bool readVarint(const uchar* p, const uchar* end, qint64* out, int* length) {
  quint64 v = 0;
  for (int i = 0; i < 9; ++i) {
    if (end - p <= i) return false;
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

// A range of row ids, (low, high], of a table: given to a page by the page
// above it, or lost with a page that could not be read.
struct Range {
  int table;
  qint64 low;
  qint64 high;
  // Lost: it stood for one leaf (a page whose neighbours under the same
  // page above are leaves), which the scan may find again whole.
  bool oneLeaf;
  bool holds(qint64 id) const { return id > low && id <= high; }
};

struct Header {
  quint8 type = 0;
  int offset = 0;  // where the page's header starts (100 on page 1)
  int cells = 0;
  int cellPointers = 0;  // where the array of cell pointers starts
  quint32 rightChild = 0;
};

// A cell of a table leaf as read, before the table it goes to is known.
struct Cell {
  qint64 rowid = 0;
  std::optional<std::vector<Value>> values;  // nullopt: the cell could not be decoded
  QByteArray record;  // the bytes its values are read from
};

}  // namespace

namespace {
size_t hashStep(size_t h, const Value& v) {
  return qHashMulti(h, int(v.kind), v.integer, v.kind == Value::Real ? qHash(v.real) : size_t(0), qHash(v.bytes));
}
}  // namespace

quint64 keyHash(const std::vector<Value>& key) {
  size_t h = qHash(key.size());
  for (const Value& v : key) h = hashStep(h, v);
  return quint64(h);
}

quint64 keyHash(const std::vector<Value>& row, const std::vector<int>& columns) {
  static const Value null;
  size_t h = qHash(columns.size());
  for (const int c : columns) h = hashStep(h, c >= 0 && size_t(c) < row.size() ? row[size_t(c)] : null);
  return quint64(h);
}

std::optional<bool> IndexRead::lists(qint64 rowid, const std::vector<Value>& row, const std::vector<int>& columns) const {
  const auto at = std::lower_bound(keys.begin(), keys.end(), rowid,
                                   [](const std::pair<qint64, quint64>& k, qint64 id) { return k.first < id; });
  if (at == keys.end() || at->first != rowid) return std::nullopt;
  return at->second == keyHash(row, columns);
}

std::optional<qint32> headerLayoutVersion(const QByteArray& head) {
  if (head.size() < kHeaderSize || !head.startsWith(QByteArray(kHeaderMagic, sizeof kHeaderMagic))) return std::nullopt;
  return qint32(be32(reinterpret_cast<const uchar*>(head.constData()) + 60));
}

std::optional<qint32> fileLayoutVersion(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return headerLayoutVersion(f.read(kHeaderSize));
}

struct FileRead::Impl {
  // The file: its bytes in memory, or its source.
  QByteArray file;
  const FileSource* source = nullptr;
  qint64 fileSize = 0;
  // The file's first bytes (its header and page 1's), wherever it is read from.
  const uchar* bytes = nullptr;
  quint32 pageCount = 0;
  int pageSize = 0;
  int usable = 0;
  int encoding = 1;
  bool valid = false;
  std::vector<TableRoot> tableRoots;  // the last: the file's own list
  std::vector<IndexRoot> indexRoots;
  std::vector<TableRead> tables;
  std::vector<IndexRead> indexes;
  std::vector<std::vector<size_t>> indexesOfTable;  // by table: its indexes' places in indexRoots
  qint64 unplaced = 0;
  FileRead::RowSink sink;  // where the rows go, when not into tables

  // What the walks and the freelist say of each page, by its number.
  std::vector<quint8> treePage;      // a tree reaches it (never an overflow page then)
  std::vector<quint8> onFreelist;    // the freelist names it
  std::vector<quint8> overflowUsed;  // a cell's overflow chain took it
  std::vector<quint8> firstOverflow;  // a cell names it as its first overflow page
  std::vector<int> walkedBy;         // the table or index whose walk last passed it: a loop stops
  std::multimap<quint32, Range> reaches;  // a table leaf page: each tree reaching it, with its range
  std::vector<Range> lost;                // ranges of row ids whose page could not be read

  // The file's own list of tables and indexes is read as a table too, after
  // the tables asked for.
  int schemaTable() const { return int(tableRoots.size()) - 1; }

  // The file in memory (not copied: it must outlive the reader).
  explicit Impl(const QByteArray& f)
      : file(QByteArray::fromRawData(f.constData(), f.size())), fileSize(f.size()),
        bytes(reinterpret_cast<const uchar*>(f.constData())) {}
  // The file read from its source: only its first bytes are kept whole.
  explicit Impl(const FileSource& s) : source(&s), fileSize(std::max<qint64>(0, s.size)) {
    constexpr qint64 kHeadBytes = 512;
    file = QByteArray(qsizetype(std::min(fileSize, kHeadBytes)), '\0');
    if (!file.isEmpty() && !s.read(0, file.size(), file.data())) file.fill('\0');
    bytes = reinterpret_cast<const uchar*>(file.constData());
  }

  // Pages read from a source: the last few blocks of pages, each block read
  // at once. A pointer page() gives stays good until page() is asked for
  // another page.
  static constexpr qint64 kBlockBytes = 64 * 1024;
  quint32 blocksKept = 1;
  mutable std::vector<uchar> blocks;
  mutable std::vector<quint32> blockHeld;  // by place: the block held there, + 1 (0: none)
  quint32 pagesPerBlock = 1;

  // The cache of blocks is emptied: the page size changed.
  void resetBlocks() {
    if (!source) return;
    pagesPerBlock = quint32(std::max<qint64>(1, kBlockBytes / pageSize));
    blocksKept = quint32(std::clamp(source->blocksKept, 1, 4096));
    blocks.assign(size_t(blocksKept) * pagesPerBlock * size_t(pageSize), 0);
    blockHeld.assign(blocksKept, 0);
  }

  const uchar* page(quint32 n) const {
    if (!source) return bytes + qint64(n - 1) * pageSize;
    const quint32 block = (n - 1) / pagesPerBlock;
    const size_t place = block % blocksKept;
    uchar* at = blocks.data() + place * pagesPerBlock * size_t(pageSize);
    if (blockHeld[place] != block + 1) {
      // Every page asked for lies within the file; a block at its end is shorter.
      const qint64 offset = qint64(block) * pagesPerBlock * pageSize;
      const qint64 length = std::min<qint64>(qint64(pagesPerBlock) * pageSize, fileSize - offset);
      if (!source->read(offset, length, reinterpret_cast<char*>(at))) std::memset(at, 0, size_t(length));
      blockHeld[place] = block + 1;
    }
    return at + size_t((n - 1) % pagesPerBlock) * size_t(pageSize);
  }
  bool inFile(quint32 n) const { return n >= 1 && n <= pageCount; }

  // Whether page 1's b-tree header (whatever its type byte) fits a page of
  // the size given: its cell pointers and content within the usable bytes.
  bool pageOneFits(int size, int usableBytes) const {
    if (fileSize < size) return false;
    const uchar* p = bytes + kHeaderSize;
    const int cells = be16(p + 3);
    const int contentStart = be16(p + 5) == 0 ? 65536 : be16(p + 5);
    const int pointers = kHeaderSize + (p[0] == kTableInterior ? 12 : 8);
    return pointers + 2 * cells <= usableBytes &&
           (cells == 0 || (contentStart >= pointers + 2 * cells && contentStart <= usableBytes));
  }

  // The evidence that the file's pages are `size` bytes (`usableBytes` of
  // each used): its pages that read as b-tree pages holding cells, and the
  // child pointers of its interior pages that name a page of the file of
  // their own tree's kind. Read with a size larger than its own, only some
  // of the file's pages are seen where a page starts, and the numbers their
  // pointers hold name other pages; with a smaller one, a page's cells lie
  // past its end.
  qint64 evidenceOfPageSize(int size, int usableBytes) {
    const qint64 pages = fileSize / size;
    if (pages < 1 || pages > qint64(std::numeric_limits<quint32>::max() - 1)) return -1;
    pageSize = size;
    usable = usableBytes;
    pageCount = quint32(pages);
    resetBlocks();
    qint64 evidence = 0;
    for (quint32 n = 1; n <= pageCount; ++n) {
      const std::optional<Header> h = btreeHeader(n);
      if (!h || h->cells == 0) continue;
      ++evidence;
      if (h->type != kTableInterior && h->type != kIndexInterior) continue;
      const bool table = h->type == kTableInterior;
      const auto ofThisTree = [&](quint32 child) {
        const std::optional<Header> c = child > 1 ? btreeHeader(child) : std::nullopt;
        return c && (table ? c->type == kTableLeaf || c->type == kTableInterior
                           : c->type == kIndexLeaf || c->type == kIndexInterior);
      };
      for (int i = 0; i < h->cells; ++i) {
        const std::optional<int> at = cellStart(n, *h, i);
        if (at && *at + 4 <= usable && ofThisTree(be32(page(n) + *at))) ++evidence;
      }
      if (ofThisTree(h->rightChild)) ++evidence;
    }
    return evidence;
  }

  // The page size, reserved bytes and text encoding. The page size is the
  // one the file's pages bear out best, among the sizes that page 1 fits
  // (the header's own, the program's own, and every other that divides the
  // file); a tie goes to the header's, then to the program's. One field of
  // the header is never taken alone: page 1 of a file of 4096-byte pages
  // fits 8192 bytes as well. Where page 1 fits none, or the header is not
  // one (its first bytes overwritten) or gives a size or a reserve no file
  // has, the program's own files' values are taken: pages of kOwnPageSize
  // bytes, none reserved, UTF-8.
  bool readHeader() {
    if (fileSize < kHeaderSize) return false;
    const bool header = file.startsWith(QByteArray(kHeaderMagic, sizeof kHeaderMagic));
    const int field = be16(bytes + 16);
    const int headerSize = field == 1 ? 65536 : field;
    const bool sizeValid = header && headerSize >= 512 && headerSize <= 65536 && !(headerSize & (headerSize - 1)) &&
                           headerSize - bytes[20] >= 480;
    const int reserve = sizeValid ? bytes[20] : 0;
    const auto usableOf = [reserve](int size) { return size - reserve >= 480 ? size - reserve : size; };
    // In the order a tie goes.
    std::vector<int> candidates;
    if (sizeValid) candidates.push_back(headerSize);
    candidates.push_back(kOwnPageSize);
    for (int size = 512; size <= 65536; size *= 2)
      if (fileSize % size == 0 && std::find(candidates.begin(), candidates.end(), size) == candidates.end())
        candidates.push_back(size);
    std::optional<int> chosen;
    qint64 best = -1;
    // A header whose page size and page count give the file's size, the
    // count written by the last change of the file (its valid-for number
    // equal to the change counter, as the engine itself requires before it
    // trusts the count), is borne out by the file itself: two fields and the
    // file's length agree.
    const quint32 headerPages = header ? be32(bytes + 28) : 0;
    if (sizeValid && headerPages > 0 && be32(bytes + 92) == be32(bytes + 24) &&
        qint64(headerPages) * headerSize == fileSize && pageOneFits(headerSize, usableOf(headerSize))) {
      chosen = headerSize;
      candidates.clear();
    }
    for (const int size : candidates) {
      if (!pageOneFits(size, usableOf(size))) continue;
      const qint64 evidence = evidenceOfPageSize(size, usableOf(size));
      if (evidence > best) {
        best = evidence;
        chosen = size;
      }
    }
    pageSize = chosen.value_or(sizeValid ? headerSize : kOwnPageSize);
    usable = usableOf(pageSize);
    encoding = header ? int(be32(bytes + 56)) : 1;
    if (encoding < 1 || encoding > 3) encoding = 1;
    // The pages the file holds, whatever its header says: a file cut short
    // is read as far as it goes.
    const qint64 pages = fileSize / pageSize;
    if (pages < 1 || pages > qint64(std::numeric_limits<quint32>::max() - 1)) return false;
    pageCount = quint32(pages);
    resetBlocks();
    treePage.assign(size_t(pageCount) + 1, 0);
    onFreelist.assign(size_t(pageCount) + 1, 0);
    overflowUsed.assign(size_t(pageCount) + 1, 0);
    firstOverflow.assign(size_t(pageCount) + 1, 0);
    walkedBy.assign(size_t(pageCount) + 1, -1);
    return true;
  }

  // The page's b-tree header when it is one that can be read, taken as the
  // kind given (its own type byte unless asked).
  std::optional<Header> btreeHeader(quint32 n, std::optional<quint8> as = std::nullopt) const {
    if (!inFile(n)) return std::nullopt;
    Header h;
    h.offset = n == 1 ? kHeaderSize : 0;
    const uchar* p = page(n) + h.offset;
    h.type = as ? *as : p[0];
    const bool interior = h.type == kIndexInterior || h.type == kTableInterior;
    if (!interior && h.type != kIndexLeaf && h.type != kTableLeaf) return std::nullopt;
    h.cells = be16(p + 3);
    h.cellPointers = h.offset + (interior ? 12 : 8);
    // The array of cell pointers lies within the page.
    if (h.cellPointers + 2 * h.cells > usable) return std::nullopt;
    const int contentStart = be16(p + 5) == 0 ? 65536 : be16(p + 5);
    if (h.cells > 0 && (contentStart < h.cellPointers + 2 * h.cells || contentStart > usable)) return std::nullopt;
    // A right child that names no page of the file leaves the page's other
    // children: only its own range is lost (walked as page 0).
    if (interior) {
      h.rightChild = be32(p + 8);
      if (!inFile(h.rightChild) || h.rightChild == 1) h.rightChild = 0;
    }
    return h;
  }

  // Where cell i of the page starts; nullopt when its pointer leads outside
  // the page's cell content.
  std::optional<int> cellStart(quint32 n, const Header& h, int i) const {
    const int at = be16(page(n) + h.cellPointers + 2 * i);
    if (at < h.cellPointers + 2 * h.cells || at >= usable) return std::nullopt;
    return at;
  }

  // The payload of a cell: its local part at p (of `local` bytes), then its
  // overflow pages from `first`, each giving what the payload still needs
  // (the next-page number on the last page it needs is not looked at). A
  // chain that cannot be read gives the part before it (shorter than total).
  QByteArray payload(const uchar* p, qint64 local, qint64 total, quint32 first) {
    QByteArray out(reinterpret_cast<const char*>(p), int(local));
    quint32 next = first;
    std::vector<quint32> taken;
    while (out.size() < total) {
      // A page a cell names as its first overflow page is that record's:
      // a chain that runs into it stops there.
      if (!inFile(next) || next == 1 || treePage[next] || overflowUsed[next] || (next != first && firstOverflow[next]) ||
          std::find(taken.begin(), taken.end(), next) != taken.end())
        break;
      const uchar* ov = page(next);
      const qint64 take = std::min<qint64>(total - out.size(), usable - 4);
      out.append(reinterpret_cast<const char*>(ov + 4), int(take));
      taken.push_back(next);
      next = be32(ov);
    }
    for (const quint32 t : taken) overflowUsed[t] = 1;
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

  // The first overflow page a cell names, from `at` of page n where its
  // payload of `total` bytes starts; 0 when it names none that can be read.
  quint32 firstOverflowOf(quint32 n, int at, bool index, qint64 total) const {
    const qint64 local = localSize(total, index);
    if (local >= total || qint64(at) + local + 4 > usable) return 0;
    const quint32 first = be32(page(n) + at + local);
    return inFile(first) && first != 1 ? first : 0;
  }

  // Every page a cell of a b-tree page names as its first overflow page.
  void markFirstOverflows() {
    for (quint32 n = 1; n <= pageCount; ++n) {
      const std::optional<Header> h = btreeHeader(n);
      if (!h) continue;
      const uchar* base = page(n);
      for (int i = 0; i < h->cells; ++i) {
        const std::optional<int> cell = cellStart(n, *h, i);
        if (!cell) continue;
        int at = *cell;
        if (h->type == kTableInterior) continue;  // no payload
        if (h->type == kIndexInterior) at += 4;
        qint64 total = 0, rowid = 0;
        int len = 0;
        if (at >= usable || !readVarint(base + at, base + usable, &total, &len) || total < 0 || total > kLongestPayload)
          continue;
        at += len;
        if (h->type == kTableLeaf) {
          if (!readVarint(base + at, base + usable, &rowid, &len)) continue;
          at += len;
        }
        if (const quint32 first = firstOverflowOf(n, at, h->type != kTableLeaf, total)) firstOverflow[first] = 1;
      }
    }
  }

  // The rest of a cell from `at` of page n, its payload of `total` bytes.
  std::optional<QByteArray> restOfCell(quint32 n, int at, bool index, qint64 total) {
    const uchar* base = page(n);
    const qint64 local = localSize(total, index);
    const bool spills = local < total;
    // The local part (and the first overflow page's number) lies within the page.
    if (qint64(at) + local + (spills ? 4 : 0) > usable) return std::nullopt;
    if (!spills) return QByteArray(reinterpret_cast<const char*>(base + at), int(local));
    return payload(base + at, local, total, be32(base + at + local));
  }

  // Decodes a record of `total` bytes, of which `data` holds the first
  // (`local` of them on the cell's own page), its texts and blobs reading
  // data's bytes where they lie (data is kept as long as they are: a row's
  // record); nullopt when its header is not
  // a record's (a value larger than the record is refused at once). Values
  // whose bytes lie past data (an overflow chain that could not be read),
  // and a text reaching onto an overflow page that is no text in the file's
  // encoding (the page overwritten), are Unreadable.
  std::optional<std::vector<Value>> decode(const QByteArray& data, qint64 total, qint64 local) const {
    std::vector<Value> out;
    if (!decodeInto(reinterpret_cast<const uchar*>(data.constData()), data.size(), total, local, out))
      return std::nullopt;
    return out;
  }

  mutable std::vector<qint64> types;  // decodeInto()'s, kept between records

  // The same of the `dataSize` bytes at p, into out (emptied first); false
  // when the header is not a record's.
  bool decodeInto(const uchar* p, qint64 dataSize, qint64 total, qint64 local, std::vector<Value>& out) const {
    out.clear();
    const uchar* end = p + dataSize;
    qint64 headerSize = 0;
    int len = 0;
    if (!readVarint(p, end, &headerSize, &len) || headerSize < len || headerSize > total || headerSize > dataSize)
      return false;
    const qint64 room = total - headerSize;  // the bytes of the values
    types.clear();
    qint64 at = len, body = 0;
    while (at < headerSize) {
      qint64 type = 0;
      if (!readVarint(p + at, p + headerSize, &type, &len)) return false;
      const qint64 size = serialSize(type);
      // body <= room throughout: no sum can overflow.
      if (size < 0 || size > room - body) return false;
      types.push_back(type);
      body += size;
      at += len;
    }
    if (at != headerSize || body != room) return false;
    out.reserve(types.size());
    qint64 offset = headerSize;
    for (const qint64 type : types) {
      const qint64 size = serialSize(type);
      Value v;
      if (size > dataSize - offset) {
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
        // The record's own bytes, not a copy: data must outlive the value.
        v.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(p + offset), qsizetype(size));
        if (v.kind == Value::Text && encoding == 1 && size > local - offset &&
            !isUtf8Text(std::string_view(v.bytes.constData(), size_t(v.bytes.size())))) {
          v.kind = Value::Unreadable;
          v.bytes.clear();
        }
      }
      out.push_back(std::move(v));
      offset += size;
    }
    return true;
  }

  // --- the trees ------------------------------------------------------------

  void lostRange(int table, qint64 low, qint64 high, bool oneLeaf = false) {
    tables[size_t(table)].uncountedPages = true;
    lost.push_back({table, low, high, oneLeaf});
  }

  enum class Walked { Lost, Leaf, Interior };

  // A cell of a table's interior page: where it starts, the page it leads
  // to and its key.
  struct ChildCell {
    int at = 0;
    quint32 child = 0;
    qint64 key = 0;
  };

  // The cells of a table's interior page whose range is (low, high]; none
  // for a cell that cannot be read or whose key lies outside the range.
  std::vector<std::optional<ChildCell>> childCells(quint32 n, const Header& h, qint64 low, qint64 high) const {
    const uchar* base = page(n);
    std::vector<std::optional<ChildCell>> out(size_t(h.cells));
    for (int i = 0; i < h.cells; ++i) {
      const std::optional<int> at = cellStart(n, h, i);
      qint64 key = 0;
      int len = 0;
      if (!at || *at + 4 >= usable || !readVarint(base + *at + 4, base + usable, &key, &len) || key <= low ||
          key > high)
        continue;
      out[size_t(i)] = ChildCell{*at, be32(base + *at), key};
    }
    return out;
  }

  // Keys rise along a page: the cells that keep the most keys rising (a
  // longest rising run, not necessarily next to one another) are the sound
  // ones. One damaged cell then costs its own page, never the pages of the
  // sound cells after it, whatever key it holds.
  static std::vector<bool> risingCells(const std::vector<std::optional<ChildCell>>& cells) {
    std::vector<size_t> ends;  // by length - 1: the cell ending a rising run of that length with the lowest key
    std::vector<std::optional<size_t>> before(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      if (!cells[i]) continue;
      const auto at = std::lower_bound(ends.begin(), ends.end(), cells[i]->key,
                                       [&cells](size_t e, qint64 key) { return cells[e]->key < key; });
      if (at != ends.begin()) before[i] = *(at - 1);
      if (at == ends.end()) ends.push_back(i);
      else *at = i;
    }
    std::vector<bool> sound(cells.size(), false);
    for (std::optional<size_t> i = ends.empty() ? std::nullopt : std::optional<size_t>(ends.back()); i; i = before[*i])
      sound[*i] = true;
    return sound;
  }

  // A page whose type byte says table leaf (or, for a root, any other kind)
  // but which reads as a table's interior page, each cell leading to a page
  // of the file: its type byte is damaged. (A leaf's cell read so never
  // does: its first byte is a payload's length, never 0, and makes a page
  // number past 2^24.)
  bool interiorReadAsLeaf(quint32 n) const {
    const std::optional<Header> h = btreeHeader(n, kTableInterior);
    if (!h || h->cells == 0 || h->rightChild == 0) return false;
    for (int i = 0; i < h->cells; ++i) {
      const std::optional<int> at = cellStart(n, *h, i);
      if (!at || *at + 4 >= usable) return false;
      const quint32 child = be32(page(n) + *at);
      if (!inFile(child) || child == 1) return false;
    }
    return true;
  }

  Walked walkTable(int table, quint32 n, qint64 low, qint64 high, int depth) {
    // Page 1 is the root of the file's own list of tables, and of nothing else.
    if (!inFile(n) || (n == 1 && (table != schemaTable() || depth > 0)) || walkedBy[n] == table ||
        depth > kMostLevels) {
      lostRange(table, low, high);
      return Walked::Lost;
    }
    walkedBy[n] = table;
    std::optional<Header> h = btreeHeader(n);
    // Page 1 is a table's page whatever its type byte says.
    if (n == 1 && (!h || (h->type != kTableLeaf && h->type != kTableInterior))) h = btreeHeader(n, kTableLeaf);
    if (h && h->type == kTableLeaf && interiorReadAsLeaf(n)) h = btreeHeader(n, kTableInterior);
    // A table's root (the page the list names for it) whose type byte says
    // no table page but which reads as a table's interior page is one.
    if (depth == 0 && (!h || (h->type != kTableLeaf && h->type != kTableInterior)) && interiorReadAsLeaf(n))
      h = btreeHeader(n, kTableInterior);
    if (!h || (h->type != kTableLeaf && h->type != kTableInterior)) {
      lostRange(table, low, high);
      return Walked::Lost;
    }
    treePage[n] = 1;
    if (h->type == kTableLeaf) {
      reaches.emplace(n, Range{table, low, high, true});
      // A cell takes a few bytes of its page at the least: a count that
      // damaged headers make up is held to what the file could hold.
      tables[size_t(table)].cellsReached = std::min(tables[size_t(table)].cellsReached + h->cells, fileSize / 6);
      return Walked::Leaf;
    }
    const std::vector<std::optional<ChildCell>> cells = childCells(n, *h, low, high);
    const std::vector<bool> sound = risingCells(cells);
    qint64 before = low;
    const size_t lostBefore = lost.size();
    bool leaves = false, interiors = false;
    const auto walked = [&leaves, &interiors](Walked w) {
      leaves = leaves || w == Walked::Leaf;
      interiors = interiors || w == Walked::Interior;
    };
    for (size_t i = 0; i < cells.size(); ++i) {
      if (!sound[i]) {
        // A cell that cannot be read, or whose key does not rise (a cell
        // pointer naming another cell, its key damaged), has lost the page
        // it stood for, and that page only: its row ids lie between the
        // keys of the sound cells around it (past a sound cell at the same
        // place, which may be the one standing where this cell should),
        // and the scan finds it there. The other cells' pages are read.
        const auto same = [&](size_t j) { return cells[i] && cells[j]->at == cells[i]->at; };
        qint64 from = low, to = high;
        for (size_t j = i; j-- > 0;)
          if (sound[j] && !same(j)) {
            from = cells[j]->key;
            break;
          }
        for (size_t j = i + 1; j < cells.size(); ++j)
          if (sound[j] && !same(j)) {
            to = cells[j]->key;
            break;
          }
        lostRange(table, from, to);
        continue;
      }
      walked(walkTable(table, cells[i]->child, before, cells[i]->key, depth + 1));
      before = cells[i]->key;
    }
    walked(walkTable(table, h->rightChild, before, high, depth + 1));
    // The ranges lost right under a page of leaves stood for one leaf each.
    if (leaves && !interiors)
      for (size_t i = lostBefore; i < lost.size(); ++i) lost[i].oneLeaf = true;
    return Walked::Interior;
  }

  std::vector<Value> entry;  // indexCell()'s, kept between entries

  void indexCell(IndexRead& ix, quint32 n, int at) {
    qint64 total = 0;
    int len = 0;
    const uchar* base = page(n);
    std::optional<QByteArray> spilled;  // an entry that runs onto overflow pages, put together
    bool read = false;
    if (at < usable && readVarint(base + at, base + usable, &total, &len) && total >= 0 && total <= kLongestPayload) {
      const qint64 local = localSize(total, true);
      // An entry on its page alone is read where it lies.
      if (local >= total && qint64(at) + len + total <= usable)
        read = decodeInto(base + at + len, total, total, local, entry);
      else if ((spilled = restOfCell(n, at + len, true, total)))
        read = decodeInto(reinterpret_cast<const uchar*>(spilled->constData()), spilled->size(), total, local, entry);
    }
    if (read && !entry.empty() && entry.back().kind == Value::Integer) {
      const qint64 rowid = entry.back().integer;
      entry.pop_back();
      ix.keys.push_back({rowid, keyHash(entry)});
    } else {
      ix.whole = false;
    }
    entry.clear();  // its texts read bytes that are let go now
  }

  // The cells of the index's pages that walkIndex() will read from page n
  // (each page once): what its keys take is made room for at once, rather
  // than grown and copied over as they are read.
  qint64 indexCells(quint32 n, int depth, std::vector<quint8>& seen) const {
    if (!inFile(n) || n == 1 || seen[n] || depth > kMostLevels) return 0;
    seen[n] = 1;
    const std::optional<Header> h = btreeHeader(n);
    if (!h || (h->type != kIndexLeaf && h->type != kIndexInterior)) return 0;
    qint64 cells = h->cells;
    if (h->type == kIndexInterior) {
      for (int i = 0; i < h->cells; ++i) {
        const std::optional<int> at = cellStart(n, *h, i);
        if (at && *at + 4 < usable) cells += indexCells(be32(page(n) + *at), depth + 1, seen);
      }
      cells += indexCells(h->rightChild, depth + 1, seen);
    }
    return cells;
  }

  void walkIndex(int index, quint32 n, int depth) {
    IndexRead& ix = indexes[size_t(index)];
    const int walker = int(tableRoots.size()) + index;
    if (!inFile(n) || n == 1 || walkedBy[n] == walker || depth > kMostLevels) {
      ix.whole = false;
      return;
    }
    walkedBy[n] = walker;
    const std::optional<Header> h = btreeHeader(n);
    if (!h || (h->type != kIndexLeaf && h->type != kIndexInterior)) {
      ix.whole = false;
      return;
    }
    treePage[n] = 1;
    const bool interior = h->type == kIndexInterior;
    for (int i = 0; i < h->cells; ++i) {
      const std::optional<int> at = cellStart(n, *h, i);
      if (!at || (interior && *at + 4 >= usable)) {
        ix.whole = false;
        continue;
      }
      if (interior) walkIndex(index, be32(page(n) + *at), depth + 1);
      indexCell(ix, n, interior ? *at + 4 : *at);
    }
    if (interior) walkIndex(index, h->rightChild, depth + 1);
  }

  void markFreelist() {
    quint32 trunk = be32(bytes + 32);
    while (inFile(trunk) && trunk != 1 && !onFreelist[trunk]) {
      onFreelist[trunk] = 1;
      const uchar* p = page(trunk);
      const quint32 count = be32(p + 4);
      // The numbers of the trunk's leaves lie within the page.
      if (count > quint32(usable / 4 - 2)) return;
      for (quint32 i = 0; i < count; ++i) {
        const quint32 leaf = be32(p + 8 + 4 * i);
        if (inFile(leaf) && leaf != 1) onFreelist[leaf] = 1;
      }
      trunk = be32(p);
    }
  }

  // --- the leaves -----------------------------------------------------------

  std::vector<Cell> readCells(quint32 n, const Header& h) {
    std::vector<Cell> out(size_t(h.cells));
    for (int i = 0; i < h.cells; ++i) {
      const std::optional<int> at = cellStart(n, h, i);
      if (!at) continue;
      const uchar* base = page(n);  // again for each cell: a cell's overflow pages are read in between
      qint64 total = 0;
      int len = 0, next = 0;
      if (!readVarint(base + *at, base + usable, &total, &len) || total < 0 || total > kLongestPayload) continue;
      if (!readVarint(base + *at + len, base + usable, &out[size_t(i)].rowid, &next)) continue;
      std::optional<QByteArray> data = restOfCell(n, *at + len + next, false, total);
      if (!data) continue;
      out[size_t(i)].values = decode(*data, total, localSize(total, false));
      if (out[size_t(i)].values && out[size_t(i)].values->empty()) out[size_t(i)].values.reset();
      // Moved, its bytes stay where they are: the values still read them.
      if (out[size_t(i)].values) out[size_t(i)].record = std::move(*data);
    }
    return out;
  }

  // A record fits a table when it holds as many values as the table has
  // columns, or as an older layout of it had, and no number in a text-only
  // column.
  bool fits(int table, const std::vector<Value>& values) const {
    const TableRoot& t = tableRoots[size_t(table)];
    const qint64 count = qint64(values.size());
    if (count != t.columns &&
        std::none_of(t.olderLayouts.begin(), t.olderLayouts.end(), [count](int n) { return n == count; }))
      return false;
    for (size_t i = 0; i < values.size() && i < t.textOnly.size(); ++i)
      if (t.textOnly[i] && (values[i].kind == Value::Integer || values[i].kind == Value::Real)) return false;
    for (size_t i = 0; i < values.size() && i < t.numberOnly.size(); ++i)
      if (t.numberOnly[i] && (values[i].kind == Value::Text || values[i].kind == Value::Blob)) return false;
    return true;
  }

  // How well a page's cells fit a table: the records that fit it, and of
  // those, the ones an index of the table lists under their row id with
  // their key, and the ones in a range the table gives or lost.
  struct Fit {
    int table = -1;
    // Records that fit; of those, ones an index lists under their row id
    // with their key, ones an index read whole lists otherwise or not at
    // all, ones in a range the table gives or lost, and ones with exactly
    // the table's columns.
    qint64 fitting = 0, listed = 0, contradicted = 0, inRange = 0, whole = 0;
    qint64 evidence() const { return 2 * (listed - contradicted) + inRange + whole; }
  };

  template <typename InRange>
  Fit fitOf(int table, const std::vector<Cell>& cells, const InRange& inRange) const {
    Fit f;
    f.table = table;
    for (const Cell& c : cells) {
      if (!c.values || !fits(table, *c.values)) continue;
      ++f.fitting;
      for (const size_t i : indexesOfTable[size_t(table)]) {
        if (indexes[i].lists(c.rowid, *c.values, indexRoots[i].columns).value_or(false)) ++f.listed;
        else if (indexes[i].whole) ++f.contradicted;
      }
      if (qint64(c.values->size()) == tableRoots[size_t(table)].columns) ++f.whole;
      if (inRange(table, c.rowid)) ++f.inRange;
    }
    return f;
  }

  // The ranges each table lost, merged and in order: whether a row id lies
  // in one is found by a binary search, whatever their number.
  std::vector<std::vector<std::pair<qint64, qint64>>> mergedLost() const {
    std::vector<std::vector<std::pair<qint64, qint64>>> out(tableRoots.size());
    for (const Range& r : lost)
      if (r.low < r.high) out[size_t(r.table)].push_back({r.low, r.high});
    for (auto& ranges : out) {
      std::sort(ranges.begin(), ranges.end());
      std::vector<std::pair<qint64, qint64>> merged;
      for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second) merged.back().second = std::max(merged.back().second, r.second);
        else merged.push_back(r);
      }
      ranges = std::move(merged);
    }
    return out;
  }

  // The one table of those given whose fit is best (a majority of the
  // page's records fit it, most of those lie in the table's ranges or its
  // indexes list them, and its evidence is the highest, alone); nullopt
  // when none fits or two fit alike. An index only weighs in the evidence
  // (its own pages may be damaged), but for a page the freelist names: its
  // rows are taken only where the indexes read whole do not place them
  // elsewhere (they list no deleted row).
  static std::optional<int> bestOf(const std::vector<Fit>& fits, qint64 decoded, bool free) {
    std::optional<Fit> best;
    bool tie = false;
    for (const Fit& f : fits) {
      if (f.fitting == 0 || 2 * f.fitting < decoded) continue;
      if ((2 * f.inRange < f.fitting && 2 * f.listed <= f.fitting) || (free && f.contradicted > f.listed)) continue;
      if (!best || f.evidence() > best->evidence()) {
        best = f;
        tie = false;
      } else if (f.evidence() == best->evidence()) {
        tie = true;
      }
    }
    if (!best || tie) return std::nullopt;
    return best->table;
  }

  // The rows of a leaf page into the table it went to: each record that
  // fits the table, in order when its row id lies within the range; the
  // others are counted as lost there.
  void take(int table, quint32 page, std::vector<Cell>& cells, std::optional<Range> range) {
    TableRead& t = tables[size_t(table)];
    std::vector<Row> rows;
    for (Cell& c : cells) {
      if (!c.values || !fits(table, *c.values)) {
        ++t.cellsLost;
        continue;
      }
      Row row;
      row.rowid = c.rowid;
      row.page = page;
      row.values = std::move(*c.values);
      row.record = std::move(c.record);
      row.inOrder = !range || range->holds(c.rowid);
      rows.push_back(std::move(row));
    }
    // Row ids rise along a page: one out of step with its neighbours is not where the tree puts it.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0 && rows[i].rowid <= rows[i - 1].rowid) rows[i].inOrder = false;
      if (i + 1 < rows.size() && rows[i].rowid >= rows[i + 1].rowid) rows[i].inOrder = false;
    }
    for (Row& row : rows) {
      if (sink && table != schemaTable()) sink(size_t(table), std::move(row));
      else t.rows.push_back(std::move(row));
    }
  }

  static qint64 decodedOf(const std::vector<Cell>& cells) {
    return std::count_if(cells.begin(), cells.end(), [](const Cell& c) { return c.values.has_value(); });
  }

  // Every table leaf page once. First those the trees reach: each to the
  // reaching table it fits; a tree whose page is not its own has lost that
  // range. Then the pages no tree took (their page above damaged, or a
  // pointer changed), each to the table whose lost ranges hold its rows and
  // whose evidence it fits best.
  void placeLeaves() {
    std::vector<std::pair<quint32, std::vector<Cell>>> later;
    // A table leaf page: one a tree reaches goes to a table now, one no tree
    // reaches (or that fits none of those reaching it) waits for the scan.
    const auto place = [&](quint32 n) {
      std::optional<Header> h = btreeHeader(n);
      if (n == 1 && reaches.count(n)) h = btreeHeader(n, kTableLeaf);  // read as a leaf whatever its type byte
      if (!h || h->type != kTableLeaf) return;
      const auto [from, to] = reaches.equal_range(n);
      if (from == to) {
        if (n > 1 && !treePage[n]) later.push_back({n, {}});
        return;
      }
      std::vector<Cell> cells = readCells(n, *h);
      const qint64 decoded = decodedOf(cells);
      std::vector<Range> ranges;
      std::vector<Fit> fits;
      for (auto r = from; r != to; ++r) ranges.push_back(r->second);
      const auto inReach = [&ranges](int table, qint64 id) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&](const Range& r) { return r.table == table && r.holds(id); });
      };
      for (const Range& r : ranges) fits.push_back(fitOf(r.table, cells, inReach));
      // A leaf one table's tree alone reaches is that table's when its
      // records are of the table's shape and lie in the range the page
      // above gives it, whatever an index or the freelist says of them;
      // one several trees reach goes to the one the evidence names.
      std::optional<int> owner;
      if (ranges.size() == 1) {
        const Fit& f = fits.front();
        if (f.fitting > 0 && 2 * f.fitting >= decoded && 2 * f.inRange >= f.fitting) owner = f.table;
      } else {
        owner = bestOf(fits, decoded, onFreelist[n]);
      }
      if (!owner && ranges.size() == 1 && decoded == 0) owner = ranges.front().table;  // nothing on it could be read
      for (const Range& r : ranges)
        if (!owner || r.table != *owner) lostRange(r.table, r.low, r.high, r.oneLeaf);
      if (owner) {
        std::optional<Range> range;
        for (const Range& r : ranges)
          if (r.table == *owner) range = r;
        take(*owner, n, cells, range);
      } else {
        later.push_back({n, std::move(cells)});
      }
    };
    if (schemaTable() == 0 && !tables.back().uncountedPages) {
      // Only the file's own list was asked for, and its tree was read whole:
      // the pages it reaches are read, and the others only when one of them
      // turns out not to be the list's.
      for (auto r = reaches.begin(); r != reaches.end(); r = reaches.upper_bound(r->first)) place(r->first);
      if (!tables.back().uncountedPages) return;
      for (quint32 n = 2; n <= pageCount; ++n) {
        if (reaches.count(n) || treePage[n]) continue;
        const std::optional<Header> h = btreeHeader(n);
        if (h && h->type == kTableLeaf) later.push_back({n, {}});
      }
      std::stable_sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
      for (quint32 n = 1; n <= pageCount; ++n) place(n);
    }
    // Only the file's own list was asked for: the other pages are looked at
    // for its rows when a page of its tree could not be read.
    if (schemaTable() == 0 && !tables.back().uncountedPages) return;
    const std::vector<std::vector<std::pair<qint64, qint64>>> lostOf = mergedLost();
    const auto inLost = [&lostOf](int table, qint64 id) {
      const auto& ranges = lostOf[size_t(table)];
      // The first range ending at or after id: (low, high] holds id when low < id.
      const auto r = std::lower_bound(ranges.begin(), ranges.end(), id,
                                      [](const std::pair<qint64, qint64>& range, qint64 v) { return range.second < v; });
      return r != ranges.end() && r->first < id;
    };
    std::vector<Range> found;  // the pages the scan placed: the row ids each holds
    for (auto& [n, cells] : later) {
      if (cells.empty()) cells = readCells(n, *btreeHeader(n));
      const qint64 decoded = decodedOf(cells);
      if (decoded == 0) continue;
      std::vector<Fit> fits;
      // The file's own list among them: a page of it its tree lost.
      for (int t = 0; t <= schemaTable(); ++t)
        if (t == schemaTable() || !tableRoots[size_t(t)].ownTreeOnly) fits.push_back(fitOf(t, cells, inLost));
      std::optional<int> owner = bestOf(fits, decoded, onFreelist[n]);
      // A page the freelist names is taken only on the evidence of its
      // rows (an index read whole lists no deleted row), and counted when
      // it fits no table only when no tree reached it.
      if (!owner) {
        if (!onFreelist[n]) unplaced += decoded;
        continue;
      }
      take(*owner, n, cells, std::nullopt);
      qint64 first = kNoHigh, last = kNoLow;
      for (const Cell& c : cells) {
        if (!c.values) continue;
        first = std::min(first, c.rowid);
        last = std::max(last, c.rowid);
      }
      found.push_back({*owner, first, last, true});
    }
    countFoundAgain(found);
  }

  // A table whose lost ranges each stood for one leaf, each of which the
  // scan found again (one page whose rows lie in it, and no more pages
  // than ranges), lost no page: its cells count what it lost. One that the
  // scan gave a page lying in no range it lost (its root swapped with a
  // leaf) may have lost pages its tree does not show.
  void countFoundAgain(const std::vector<Range>& found) {
    for (int t = 0; t < int(tables.size()); ++t) {
      qint64 ranges = 0;
      bool whole = true;
      std::set<size_t> pagesIn;
      for (const Range& r : lost) {
        if (r.table != t || r.low >= r.high) continue;
        ++ranges;
        bool one = false;
        for (size_t i = 0; i < found.size(); ++i) {
          if (found[i].table != t || found[i].low <= r.low || found[i].high > r.high) continue;
          one = true;
          pagesIn.insert(i);
        }
        whole = whole && r.oneLeaf && one;
      }
      const qint64 foundHere = std::count_if(found.begin(), found.end(), [t](const Range& f) { return f.table == t; });
      if (qint64(pagesIn.size()) < foundHere) tables[size_t(t)].uncountedPages = true;
      else if (ranges > 0 && whole && qint64(pagesIn.size()) <= ranges) tables[size_t(t)].uncountedPages = false;
    }
  }
};

FileRead::FileRead(const QByteArray& file, const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes,
                   bool rowsLater)
    : d_(std::make_unique<Impl>(file)) {
  read(tables, indexes, rowsLater);
}

FileRead::FileRead(const FileSource& file, const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes,
                   bool rowsLater)
    : d_(std::make_unique<Impl>(file)) {
  read(tables, indexes, rowsLater);
}

void FileRead::read(const std::vector<TableRoot>& tables, const std::vector<IndexRoot>& indexes, bool rowsLater) {
  d_->tableRoots = tables;
  d_->tableRoots.push_back({QStringLiteral("sqlite_master"), 1, 5, {true, true, true, false, true}, {}, {}});
  d_->indexRoots = indexes;
  d_->tables.resize(d_->tableRoots.size());
  d_->indexes.resize(indexes.size());
  d_->indexesOfTable.resize(d_->tableRoots.size());
  for (size_t t = 0; t < d_->tableRoots.size(); ++t)
    for (size_t i = 0; i < indexes.size(); ++i)
      if (indexes[i].table.compare(d_->tableRoots[t].name, Qt::CaseInsensitive) == 0) d_->indexesOfTable[t].push_back(i);
  d_->valid = d_->readHeader();
  if (!d_->valid) {
    for (TableRead& t : d_->tables) t.uncountedPages = true;
    for (IndexRead& ix : d_->indexes) ix.whole = false;
    return;
  }
  for (size_t i = 0; i < d_->tableRoots.size(); ++i)
    d_->walkTable(int(i), d_->tableRoots[i].root, kNoLow, kNoHigh, 0);
  for (size_t i = 0; i < indexes.size(); ++i) {
    std::vector<quint8> seen(size_t(d_->pageCount) + 1, 0);
    // An entry takes a few bytes of its page at the least: a count of cells
    // that damaged headers make up is held to what the file could hold.
    d_->indexes[i].keys.reserve(size_t(std::min(d_->indexCells(indexes[i].root, 0, seen), d_->fileSize / 6)));
    d_->walkIndex(int(i), indexes[i].root, 0);
    // In row id order, each row id once (the last entry met of one listed twice).
    std::vector<std::pair<qint64, quint64>>& keys = d_->indexes[i].keys;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto last = std::unique(keys.rbegin(), keys.rend(), [](const auto& a, const auto& b) { return a.first == b.first; });
    keys.erase(keys.begin(), last.base());
  }
  d_->markFreelist();
  // The list's own records are too short to run onto overflow pages of
  // another's: the pass is for the tables' rows.
  if (!tables.empty()) d_->markFirstOverflows();
  if (!rowsLater) d_->placeLeaves();
}

void FileRead::readRows(const RowSink& sink) {
  if (!d_->valid) return;
  d_->sink = sink;
  d_->placeLeaves();
  d_->sink = nullptr;
}

FileRead::~FileRead() = default;

bool FileRead::valid() const { return d_->valid; }
int FileRead::textEncoding() const { return d_->encoding; }
qint64 FileRead::unplacedRows() const { return d_->unplaced; }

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

QString textOf(const Value& v, int encoding) {
  if (v.kind != Value::Text) return QString();
  if (encoding == 1) return QString::fromUtf8(v.bytes);
  QByteArray units = v.bytes;
  if (encoding == 3)
    for (qsizetype i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2);
}

std::optional<std::vector<Listed>> listedObjectsOf(const FileRead& read, bool* whole);

std::optional<std::vector<Listed>> listedObjects(const QByteArray& file, bool* whole) {
  return listedObjectsOf(FileRead(file, {}, {}), whole);
}

std::optional<std::vector<Listed>> listedObjects(const FileSource& file, bool* whole) {
  return listedObjectsOf(FileRead(file, {}, {}), whole);
}

std::optional<std::vector<Listed>> listedObjectsOf(const FileRead& read, bool* whole) {
  if (whole) *whole = read.d_->valid && !read.d_->tables.back().uncountedPages && read.d_->tables.back().cellsLost == 0;
  if (!read.d_->valid) return std::nullopt;
  std::vector<Listed> out;
  for (const Row& row : read.d_->tables.back().rows) {
    if (row.values.size() != 5) continue;
    Listed l;
    l.type = textOf(row.values[0], read.d_->encoding);
    l.name = textOf(row.values[1], read.d_->encoding);
    l.table = textOf(row.values[2], read.d_->encoding);
    const Value& root = row.values[3];
    if (root.kind == Value::Integer && root.integer > 0 && root.integer <= std::numeric_limits<quint32>::max())
      l.root = quint32(root.integer);
    l.sql = textOf(row.values[4], read.d_->encoding);
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace store::pages
