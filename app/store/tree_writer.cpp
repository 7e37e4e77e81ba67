#include "app/store/tree_writer.h"

#include "app/store/database.h"

#include <QFile>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace store::pages {

namespace {

constexpr unsigned char kIndexInterior = 0x02;
constexpr unsigned char kTableInterior = 0x05;
constexpr unsigned char kIndexLeaf = 0x0A;
constexpr unsigned char kTableLeaf = 0x0D;
// The page that holds the engine's lock bytes is never used.
constexpr qint64 kPendingByte = 0x40000000;
// A buffer of appended pages is written out once it holds this much.
constexpr size_t kFlushBytes = size_t(4) << 20;

// The engine's variable-length integers: 7 bits a byte, most significant
// first, the ninth byte whole.
int putVarint(unsigned char* p, quint64 v) {
  if (v & (quint64(0xff000000) << 32)) {
    p[8] = static_cast<unsigned char>(v);
    v >>= 8;
    for (int i = 7; i >= 0; --i) {
      p[i] = static_cast<unsigned char>((v & 0x7f) | 0x80);
      v >>= 7;
    }
    return 9;
  }
  unsigned char buf[10];
  int n = 0;
  do {
    buf[n++] = static_cast<unsigned char>((v & 0x7f) | 0x80);
    v >>= 7;
  } while (v != 0);
  buf[0] &= 0x7f;
  for (int i = 0, j = n - 1; j >= 0; --j, ++i) p[i] = buf[j];
  return n;
}

int varintLength(quint64 v) {
  unsigned char buf[9];
  return putVarint(buf, v);
}

void appendVarint(std::string& out, quint64 v) {
  unsigned char buf[9];
  out.append(reinterpret_cast<const char*>(buf), size_t(putVarint(buf, v)));
}

void put16(unsigned char* p, quint32 v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void put32(unsigned char* p, quint32 v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}
quint32 get32(const unsigned char* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The serial type of an integer, by the bytes it needs (0 and 1 take none).
quint64 integerType(qint64 i) {
  if (i == 0) return 8;
  if (i == 1) return 9;
  const quint64 u = i < 0 ? ~quint64(i) : quint64(i);
  if (u <= 127) return 1;
  if (u <= 32767) return 2;
  if (u <= 8388607) return 3;
  if (u <= 2147483647) return 4;
  if (u <= 140737488355327ULL) return 5;
  return 6;
}

int typeBytes(quint64 type) {
  static const int fixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
  if (type < 12) return fixed[type];
  return int((type - 12) / 2);
}

// The engine's case folding: ASCII letters only.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// A value as the index order compares it.
struct Field {
  int cls = 0;  // 0 Null, 1 number, 2 text, 3 blob
  bool real = false;
  qint64 i = 0;
  double r = 0;
  const unsigned char* bytes = nullptr;
  size_t size = 0;
};

// A value as compareFields() reads it (its bytes where they lie).
Field fieldOf(const Value& v) {
  Field f;
  switch (v.kind) {
    case Value::Integer:
      f.cls = 1;
      f.i = v.integer;
      break;
    case Value::Real:
      f.cls = 1;
      f.real = true;
      f.r = v.real;
      break;
    case Value::Text:
    case Value::Blob:
      f.cls = v.kind == Value::Text ? 2 : 3;
      f.bytes = reinterpret_cast<const unsigned char*>(v.bytes.constData());
      f.size = size_t(v.bytes.size());
      break;
    default: break;
  }
  return f;
}

int compareNumbers(const Field& a, const Field& b) {
  if (!a.real && !b.real) return a.i < b.i ? -1 : a.i > b.i;
  if (a.real && b.real) return a.r < b.r ? -1 : a.r > b.r;
  // An integer beside a real, exactly (a long double holds every 64-bit integer).
  const long double x = a.real ? (long double)a.r : (long double)a.i;
  const long double y = b.real ? (long double)b.r : (long double)b.i;
  return x < y ? -1 : x > y;
}

// The engine's NOCASE: letters' case aside, up to the shorter text, stopping
// where the first has a zero byte; then the shorter is the lesser.
int compareNoCase(const unsigned char* a, size_t na, const unsigned char* b, size_t nb) {
  const size_t n = std::min(na, nb);
  for (size_t k = 0; k < n; ++k) {
    if (a[k] == 0) return b[k] == 0 ? (na < nb ? -1 : na > nb) : -int(fold(b[k]));
    if (fold(a[k]) != fold(b[k])) return int(fold(a[k])) - int(fold(b[k]));
  }
  return na < nb ? -1 : na > nb;
}

int compareBytes(const unsigned char* a, size_t na, const unsigned char* b, size_t nb) {
  const size_t n = std::min(na, nb);
  if (n > 0)
    if (const int c = std::memcmp(a, b, n); c != 0) return c;
  return na < nb ? -1 : na > nb;
}

int compareFields(const Field& a, const Field& b, Collation collation) {
  if (a.cls != b.cls) return a.cls < b.cls ? -1 : 1;
  switch (a.cls) {
    case 0: return 0;
    case 1: return compareNumbers(a, b);
    case 2:
      return collation == Collation::NoCase ? compareNoCase(a.bytes, a.size, b.bytes, b.size)
                                            : compareBytes(a.bytes, a.size, b.bytes, b.size);
    default: return compareBytes(a.bytes, a.size, b.bytes, b.size);
  }
}

}  // namespace

std::optional<Value> storedValue(const Value& v, Affinity affinity) {
  switch (v.kind) {
    case Value::Null:
    case Value::Blob: return v;
    case Value::Unreadable: return std::nullopt;
    case Value::Text:
      if (affinity == Affinity::Text) return v;
      return std::nullopt;  // the engine reads a number in it
    case Value::Integer:
      if (affinity == Affinity::Integer) return v;
      // A real column keeps a whole number of up to six bytes as an integer.
      if (affinity == Affinity::Real && v.integer >= -140737488355328LL && v.integer <= 140737488355327LL) return v;
      return std::nullopt;
    case Value::Real: {
      if (affinity == Affinity::Text || !std::isfinite(v.real)) return std::nullopt;
      if (v.real != std::floor(v.real)) return v;
      const double bound = affinity == Affinity::Integer ? 9007199254740992.0 : 140737488355328.0;
      if (v.real > -bound && v.real < bound) {
        Value whole;
        whole.kind = Value::Integer;
        whole.integer = qint64(v.real);
        return whole;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void appendRecord(const std::vector<const Value*>& values, std::string& out) {
  quint64 types[64];
  std::vector<quint64> many;
  quint64* type = types;
  if (values.size() > 64) {
    many.resize(values.size());
    type = many.data();
  }
  qint64 header = 0;
  for (size_t k = 0; k < values.size(); ++k) {
    const Value& v = *values[k];
    switch (v.kind) {
      case Value::Integer: type[k] = integerType(v.integer); break;
      case Value::Real: type[k] = 7; break;
      case Value::Text: type[k] = 13 + 2 * quint64(v.bytes.size()); break;
      case Value::Blob: type[k] = 12 + 2 * quint64(v.bytes.size()); break;
      default: type[k] = 0; break;
    }
    header += varintLength(type[k]);
  }
  qint64 size = header + 1;
  while (varintLength(quint64(size)) + header != size) size = header + varintLength(quint64(size));
  appendVarint(out, quint64(size));
  for (size_t k = 0; k < values.size(); ++k) appendVarint(out, type[k]);
  for (size_t k = 0; k < values.size(); ++k) {
    const Value& v = *values[k];
    const quint64 t = type[k];
    if (t >= 1 && t <= 7) {
      const int n = typeBytes(t);
      quint64 u = 0;
      if (t == 7) std::memcpy(&u, &v.real, sizeof u);
      else u = quint64(v.integer);
      for (int b = n - 1; b >= 0; --b) out.push_back(char(static_cast<unsigned char>(u >> (8 * b))));
    } else if (t >= 12) {
      out.append(v.bytes.constData(), size_t(v.bytes.size()));
    }
  }
}

// ---------------------------------------------------------------------------

struct PageFile::Impl {
  QString path;
  int fd = -1;
  quint32 pageSize = 0;
  quint32 usable = 0;
  quint32 pageCount = 0;
  quint32 pendingPage = 0;
  std::string buffer;  // pages bufferFirst, bufferFirst + 1, ... not yet written
  quint32 bufferFirst = 0;
  std::vector<quint32> given;  // pages given back
  std::vector<unsigned char> scratch;  // one page, for the overflow pages made
  std::vector<quint32> chain;

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  [[noreturn]] void fail(int err) const {
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
      throw StoreError(errGeneric + SQLITE_FULL, QStringLiteral("The disk is full: no more can be written to '%1'.").arg(path));
    throw StoreError(errGeneric + SQLITE_IOERR,
                     QStringLiteral("'%1' could not be written: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
  }

  void writeAt(qint64 offset, const char* data, size_t size) const {
    while (size > 0) {
      const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail(n < 0 ? errno : ENOSPC);
      data += n;
      size -= size_t(n);
      offset += n;
    }
  }

  void readAt(qint64 offset, char* data, size_t size) const {
    while (size > 0) {
      const ssize_t n = ::pread(fd, data, size, off_t(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        throw StoreError(errGeneric + SQLITE_IOERR,
                         QStringLiteral("'%1' could not be read back: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO))));
      data += n;
      size -= size_t(n);
      offset += n;
    }
  }

  qint64 offsetOf(quint32 page) const { return qint64(page - 1) * pageSize; }

  void flush() {
    if (buffer.empty()) return;
    writeAt(offsetOf(bufferFirst), buffer.data(), buffer.size());
    buffer.clear();
  }

  quint32 allocate() {
    if (pageCount >= 0xfffffffeU)
      throw StoreError(errGeneric + SQLITE_FULL, QStringLiteral("'%1' cannot hold more pages.").arg(path));
    ++pageCount;
    if (pageCount == pendingPage) ++pageCount;
    return pageCount;
  }

  // A whole page's bytes (pageSize of them).
  void write(quint32 page, const unsigned char* data) {
    const quint32 buffered = quint32(buffer.size() / pageSize);
    if (!buffer.empty() && page != bufferFirst + buffered) flush();
    if (buffer.empty()) {
      bufferFirst = page;
      buffer.reserve(kFlushBytes + pageSize);
    }
    buffer.append(reinterpret_cast<const char*>(data), pageSize);
    if (buffer.size() >= kFlushBytes) flush();
  }

  void read(quint32 page, unsigned char* to) {
    const quint32 buffered = quint32(buffer.size() / pageSize);
    if (page >= bufferFirst && page < bufferFirst + buffered) {
      std::memcpy(to, buffer.data() + size_t(page - bufferFirst) * pageSize, pageSize);
      return;
    }
    readAt(offsetOf(page), reinterpret_cast<char*>(to), pageSize);
  }

  // The overflow chain of a payload's bytes past those kept on its page:
  // its first page.
  quint32 writeOverflow(const char* rest, size_t size) {
    const size_t chunk = usable - 4;
    chain.clear();
    for (size_t done = 0; done < size; done += chunk) chain.push_back(allocate());
    scratch.resize(pageSize);
    for (size_t k = 0; k < chain.size(); ++k) {
      const size_t n = std::min(chunk, size - k * chunk);
      put32(scratch.data(), k + 1 < chain.size() ? chain[k + 1] : 0);
      std::memcpy(scratch.data() + 4, rest + k * chunk, n);
      std::fill(scratch.begin() + qsizetype(4 + n), scratch.end(), 0);
      write(chain[k], scratch.data());
    }
    return chain.empty() ? 0 : chain.front();
  }

  // The bytes of a payload kept on its page; maxLocal: the most a cell of
  // the page's kind keeps there.
  size_t localSize(size_t payload, size_t maxLocal) const {
    if (payload <= maxLocal) return payload;
    const size_t minLocal = (size_t(usable - 12) * 32 / 255) - 23;
    const size_t k = minLocal + (payload - minLocal) % (usable - 4);
    return k <= maxLocal ? k : minLocal;
  }
  size_t tableMaxLocal() const { return usable - 35; }
  size_t indexMaxLocal() const { return (size_t(usable - 12) * 64 / 255) - 23; }

  // The part of a cell after its row id (tables) or child page (index
  // interiors): the payload's size (index cells), what of it stays on the
  // page, and its overflow chain's first page.
  void appendPayload(std::string& cell, const std::string& payload, size_t maxLocal) {
    const size_t local = localSize(payload.size(), maxLocal);
    cell.append(payload.data(), local);
    if (local < payload.size()) {
      unsigned char first[4];
      put32(first, writeOverflow(payload.data() + local, payload.size() - local));
      cell.append(reinterpret_cast<const char*>(first), 4);
    }
  }
};

namespace {

// A b-tree page being filled with cells, laid out as they come.
class PageBuilder {
 public:
  PageBuilder(const PageFile::Impl& file, unsigned char type)
      : usable_(file.usable), page_(file.pageSize, 0), type_(type) {
    clear();
  }
  size_t headerSize() const { return type_ == kTableLeaf || type_ == kIndexLeaf ? 8 : 12; }
  // A cell takes at least 4 bytes of the page.
  static size_t spaceOf(size_t cell) { return std::max<size_t>(cell, 4); }
  bool fits(size_t cell) const { return headerSize() + 2 * (sizes_.size() + 1) + spaceOf(cell) <= top_; }
  void add(const char* cell, size_t size) {
    top_ -= spaceOf(size);
    std::memcpy(&page_[top_], cell, size);
    put16(&page_[headerSize() + 2 * sizes_.size()], quint32(top_));
    sizes_.push_back(size);
  }
  void add(const std::string& cell) { add(cell.data(), cell.size()); }
  bool empty() const { return sizes_.empty(); }
  // Takes the last cell added off the page.
  std::string takeLast() {
    const size_t size = sizes_.back();
    std::string cell(reinterpret_cast<const char*>(&page_[top_]), size);
    sizes_.pop_back();
    put16(&page_[headerSize() + 2 * sizes_.size()], 0);
    std::fill(page_.begin() + qsizetype(top_), page_.begin() + qsizetype(top_ + spaceOf(size)), 0);
    top_ += spaceOf(size);
    return cell;
  }
  // The page's bytes.
  const unsigned char* bytes(quint32 rightChild = 0) {
    page_[0] = type_;
    put16(&page_[3], quint32(sizes_.size()));
    put16(&page_[5], top_ >= 65536 ? 0 : quint32(top_));
    if (headerSize() == 12) put32(&page_[8], rightChild);
    return page_.data();
  }
  void clear() {
    std::fill(page_.begin(), page_.end(), 0);
    sizes_.clear();
    top_ = usable_;
  }

 private:
  size_t usable_;
  std::vector<unsigned char> page_;
  unsigned char type_;
  std::vector<size_t> sizes_;
  size_t top_ = 0;
};

// A page of a tree and the row ids its subtree holds.
struct Node {
  quint32 page;
  qint64 low, high;
};

// Puts the content of the tree's top page where the engine placed its root,
// and gives the page it was written to back.
void moveToRoot(PageFile::Impl& f, quint32 top, quint32 root) {
  if (top == root) return;
  std::vector<unsigned char> page(f.pageSize);
  f.read(top, page.data());
  f.flush();
  f.writeAt(f.offsetOf(root), reinterpret_cast<const char*>(page.data()), f.pageSize);
  f.given.push_back(top);
}

}  // namespace

PageFile::PageFile(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
PageFile::~PageFile() = default;

std::unique_ptr<PageFile> PageFile::open(const QString& path) {
  auto d = std::make_unique<Impl>();
  d->path = path;
  d->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  if (d->fd < 0)
    throw StoreError(errGeneric + SQLITE_CANTOPEN,
                     QStringLiteral("'%1' could not be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  unsigned char h[100];
  d->readAt(0, reinterpret_cast<char*>(h), sizeof h);
  if (std::memcmp(h, "SQLite format 3", 16) != 0) return nullptr;
  const quint32 size = (quint32(h[16]) << 8 | h[17]) == 1 ? 65536 : (quint32(h[16]) << 8 | h[17]);
  if (size < 512 || size > 65536 || (size & (size - 1)) != 0) return nullptr;
  d->pageSize = size;
  d->usable = size - h[20];
  if (d->usable < 480) return nullptr;
  // A file in rollback mode, record format 4, UTF-8, no auto-vacuum, no
  // free pages, its page count its size.
  if (h[18] != 1 || h[19] != 1 || get32(h + 44) != 4 || get32(h + 56) != 1 || get32(h + 52) != 0 ||
      get32(h + 32) != 0 || get32(h + 36) != 0 || get32(h + 24) != get32(h + 92))
    return nullptr;
  d->pageCount = get32(h + 28);
  const off_t end = ::lseek(d->fd, 0, SEEK_END);
  if (end < 0 || qint64(end) != qint64(d->pageCount) * size) return nullptr;
  d->pendingPage = quint32(kPendingByte / size + 1);
  return std::unique_ptr<PageFile>(new PageFile(std::move(d)));
}

void PageFile::close() {
  Impl& f = *d_;
  // The pages given back: the first of them holds the others' numbers (the
  // freelist's trunk), the next trunk the next ones, as many as a trunk
  // page holds for every reader of the format.
  const size_t perTrunk = f.usable / 4 - 8;
  std::vector<unsigned char> page(f.pageSize);
  for (size_t k = 0; k < f.given.size();) {
    const size_t leaves = std::min(perTrunk, f.given.size() - k - 1);
    const size_t next = k + 1 + leaves;
    std::fill(page.begin(), page.end(), 0);
    put32(page.data(), next < f.given.size() ? f.given[next] : 0);
    put32(page.data() + 4, quint32(leaves));
    for (size_t l = 0; l < leaves; ++l) put32(page.data() + 8 + 4 * l, f.given[k + 1 + l]);
    f.flush();
    f.writeAt(f.offsetOf(f.given[k]), reinterpret_cast<const char*>(page.data()), f.pageSize);
    k = next;
  }
  f.flush();
  unsigned char h[100];
  f.readAt(0, reinterpret_cast<char*>(h), sizeof h);
  const quint32 counter = get32(h + 24) + 1;
  put32(h + 24, counter);
  put32(h + 92, counter);
  put32(h + 28, f.pageCount);
  put32(h + 32, f.given.empty() ? 0 : f.given.front());
  put32(h + 36, quint32(f.given.size()));
  f.writeAt(0, reinterpret_cast<const char*>(h), sizeof h);
  // The file's size is its page count's, the last page perhaps the pending byte's.
  if (::ftruncate(f.fd, off_t(qint64(f.pageCount) * f.pageSize)) != 0) f.fail(errno);
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0 && errno != EINTR) f.fail(errno);
}

// ---------------------------------------------------------------------------

struct TableTree::Impl {
  PageFile::Impl& file;
  quint32 root;
  PageBuilder leaf;
  qint64 leafLow = 0, leafHigh = 0;
  bool inRun = false;
  qint64 runLast = 0;
  std::vector<Node> leaves;
  std::vector<quint32> written;  // every page written for the table
  std::string cell;

  Impl(PageFile::Impl& f, quint32 r) : file(f), root(r), leaf(f, kTableLeaf) {}

  quint32 put(const unsigned char* page) {
    const quint32 n = file.allocate();
    file.write(n, page);
    written.push_back(n);
    return n;
  }

  void closeLeaf() {
    if (leaf.empty()) return;
    leaves.push_back({put(leaf.bytes()), leafLow, leafHigh});
    leaf.clear();
  }
};

TableTree::TableTree(PageFile& file, quint32 root) : d_(std::make_unique<Impl>(file.impl(), root)) {}
TableTree::~TableTree() = default;

void TableTree::startRun() {
  d_->closeLeaf();
  d_->inRun = false;
}

bool TableTree::add(qint64 rowid, const std::string& record) {
  Impl& d = *d_;
  if (d.inRun && rowid <= d.runLast) return false;
  d.cell.clear();
  appendVarint(d.cell, quint64(record.size()));
  appendVarint(d.cell, quint64(rowid));
  const size_t before = d.file.pageCount;
  d.file.appendPayload(d.cell, record, d.file.tableMaxLocal());
  for (quint32 p = quint32(before) + 1; p <= d.file.pageCount; ++p)
    if (p != d.file.pendingPage) d.written.push_back(p);
  if (!d.leaf.fits(d.cell.size())) d.closeLeaf();
  if (d.leaf.empty()) d.leafLow = rowid;
  d.leafHigh = rowid;
  d.leaf.add(d.cell);
  d.inRun = true;
  d.runLast = rowid;
  return true;
}

bool TableTree::finish() {
  Impl& d = *d_;
  d.closeLeaf();
  std::sort(d.leaves.begin(), d.leaves.end(), [](const Node& a, const Node& b) { return a.low < b.low; });
  for (size_t k = 1; k < d.leaves.size(); ++k)
    if (d.leaves[k].low <= d.leaves[k - 1].high) {
      drop();
      return false;
    }
  if (d.leaves.empty()) return true;  // the root stays the empty leaf it is
  std::vector<Node> level = std::move(d.leaves);
  // Each interior cell takes at most 4 + 9 bytes and its pointer 2.
  const size_t perPage = (d.file.usable - 12) / 15 + 1;
  while (level.size() > 1) {
    const size_t pages = (level.size() + perPage - 1) / perPage;
    std::vector<Node> up;
    size_t at = 0;
    for (size_t p = 0; p < pages; ++p) {
      const size_t n = level.size() / pages + (p < level.size() % pages ? 1 : 0);
      PageBuilder interior(d.file, kTableInterior);
      std::string c;
      for (size_t k = at; k + 1 < at + n; ++k) {
        c.clear();
        unsigned char child[4];
        put32(child, level[k].page);
        c.append(reinterpret_cast<const char*>(child), 4);
        appendVarint(c, quint64(level[k].high));
        interior.add(c);
      }
      up.push_back({d.put(interior.bytes(level[at + n - 1].page)), level[at].low, level[at + n - 1].high});
      at += n;
    }
    level = std::move(up);
  }
  moveToRoot(d.file, level.front().page, d.root);
  return true;
}

void TableTree::drop() {
  Impl& d = *d_;
  d.leaf.clear();
  d.leaves.clear();
  d.file.given.insert(d.file.given.end(), d.written.begin(), d.written.end());
  d.written.clear();
}

// ---------------------------------------------------------------------------

struct IndexTree::Impl {
  PageFile::Impl& file;
  quint32 root;
  std::vector<Collation> collations;
  // Each column's distinct values (by kind and bytes), numbered as met.
  struct Column {
    std::unordered_map<std::string, quint32> ids;
    std::vector<Value> values;
  };
  std::vector<Column> columns;
  // Each entry's values' numbers, a column after another, and its row id.
  std::vector<quint32> ids;
  std::vector<qint64> rowids;
  std::string keyBytes;

  Impl(PageFile::Impl& f, quint32 r, std::vector<Collation> c)
      : file(f), root(r), collations(std::move(c)), columns(collations.size()) {}

  quint32 idOf(size_t column, const Value& v) {
    keyBytes.assign(1, char(v.kind));
    if (v.kind == Value::Integer) keyBytes.append(reinterpret_cast<const char*>(&v.integer), sizeof v.integer);
    else if (v.kind == Value::Real) keyBytes.append(reinterpret_cast<const char*>(&v.real), sizeof v.real);
    else keyBytes.append(v.bytes.constData(), size_t(v.bytes.size()));
    Column& c = columns[column];
    const auto [at, added] = c.ids.try_emplace(keyBytes, quint32(c.values.size()));
    if (added) {
      Value own = v;
      own.bytes.detach();  // never the row's record
      c.values.push_back(std::move(own));
    }
    return at->second;
  }

  // Each value's place in the column's order: values that order alike
  // (texts that differ only in letters' case, where case is ignored) share
  // one.
  std::vector<quint32> ranks(size_t column) const {
    const Column& c = columns[column];
    std::vector<Field> fields;
    fields.reserve(c.values.size());
    for (const Value& v : c.values) fields.push_back(fieldOf(v));
    const auto compare = [&](quint32 x, quint32 y) { return compareFields(fields[x], fields[y], collations[column]); };
    std::vector<quint32> order(c.values.size());
    for (quint32 k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](quint32 x, quint32 y) { return compare(x, y) < 0; });
    std::vector<quint32> rank(c.values.size());
    quint32 r = 0;
    for (size_t k = 0; k < order.size(); ++k) {
      if (k > 0 && compare(order[k - 1], order[k]) != 0) ++r;
      rank[order[k]] = r;
    }
    return rank;
  }
};

IndexTree::IndexTree(PageFile& file, quint32 root, std::vector<Collation> collations)
    : d_(std::make_unique<Impl>(file.impl(), root, std::move(collations))) {}
IndexTree::~IndexTree() = default;

void IndexTree::expect(qint64 entries) {
  const size_t n = size_t(std::max<qint64>(0, entries));
  d_->ids.reserve(n * d_->columns.size());
  d_->rowids.reserve(n);
}

void IndexTree::add(const std::vector<const Value*>& key, qint64 rowid) {
  Impl& d = *d_;
  for (size_t k = 0; k < d.columns.size(); ++k) d.ids.push_back(d.idOf(k, *key[k]));
  d.rowids.push_back(rowid);
}

void IndexTree::drop() {
  d_->columns = std::vector<Impl::Column>(d_->collations.size());
  d_->ids = {};
  d_->rowids = {};
}

void IndexTree::finish() {
  Impl& d = *d_;
  PageFile::Impl& f = d.file;
  const size_t width = d.columns.size();
  const size_t n = d.rowids.size();
  if (n == 0) return;

  // The entries in the engine's order: by their values' places, column by
  // column, then by row id.
  std::vector<std::vector<quint32>> rank(width);
  for (size_t k = 0; k < width; ++k) rank[k] = d.ranks(k);
  struct Sorted {
    quint64 key;  // the first two columns' places
    qint64 rowid;
    quint32 entry;
  };
  std::vector<Sorted> order(n);
  for (size_t e = 0; e < n; ++e) {
    quint64 key = 0;
    for (size_t k = 0; k < std::min<size_t>(width, 2); ++k) key |= quint64(rank[k][d.ids[e * width + k]]) << (k == 0 ? 32 : 0);
    order[e] = {key, d.rowids[e], quint32(e)};
  }
  const auto less = [&](const Sorted& a, const Sorted& b) {
    if (a.key != b.key) return a.key < b.key;
    for (size_t k = 2; k < width; ++k) {
      const quint32 x = rank[k][d.ids[size_t(a.entry) * width + k]], y = rank[k][d.ids[size_t(b.entry) * width + k]];
      if (x != y) return x < y;
    }
    return a.rowid < b.rowid;
  };
  if (!std::is_sorted(order.begin(), order.end(), less)) std::sort(order.begin(), order.end(), less);
  rank.clear();

  // A cell of an entry: its payload's size, what of it stays on the page,
  // its overflow chain (written now: each entry goes on one page only).
  std::string payload;
  std::vector<const Value*> values(width + 1);
  Value id;
  id.kind = Value::Integer;
  values[width] = &id;
  const auto cellOf = [&](const Sorted& s) {
    for (size_t k = 0; k < width; ++k) values[k] = &d.columns[k].values[d.ids[size_t(s.entry) * width + k]];
    id.integer = s.rowid;
    payload.clear();
    appendRecord(values, payload);
    std::string cell;
    appendVarint(cell, payload.size());
    f.appendPayload(cell, payload, f.indexMaxLocal());
    return cell;
  };
  const auto put = [&f](const unsigned char* page) {
    const quint32 p = f.allocate();
    f.write(p, page);
    return p;
  };

  // The leaves, and between each two the entry that parts them (it goes
  // up a level). The last leaf never stays empty: when only the parting
  // entry would be left for it, the leaf before gives up its last entry
  // to part them and the entry left over fills the last leaf.
  std::vector<quint32> children;
  std::vector<std::string> parting;
  PageBuilder leaf(f, kIndexLeaf);
  for (size_t k = 0; k < n; ++k) {
    std::string cell = cellOf(order[k]);
    if (leaf.fits(cell.size())) {
      leaf.add(cell);
      continue;
    }
    if (k + 1 < n) {
      children.push_back(put(leaf.bytes()));
      leaf.clear();
      parting.push_back(std::move(cell));
    } else {
      std::string last = leaf.takeLast();
      children.push_back(put(leaf.bytes()));
      leaf.clear();
      parting.push_back(std::move(last));
      leaf.add(cell);
    }
  }
  children.push_back(put(leaf.bytes()));
  order = {};
  drop();

  // The levels above, the same way: each page's children and the entries
  // that part them as its cells, its last child on the right; the entry
  // after a page goes up. No page is left with a single child.
  const auto cellWith = [](quint32 child, const std::string& entry) {
    std::string c(4, '\0');
    put32(reinterpret_cast<unsigned char*>(c.data()), child);
    c += entry;
    return c;
  };
  PageBuilder interior(f, kIndexInterior);
  while (children.size() > 1) {
    std::vector<quint32> upChildren;
    std::vector<std::string> upParting;
    interior.clear();
    std::vector<quint32> pageChildren{children[0]};
    for (size_t k = 0; k < parting.size(); ++k) {
      const std::string cell = cellWith(pageChildren.back(), parting[k]);
      if (interior.fits(cell.size())) {
        interior.add(cell);
        pageChildren.push_back(children[k + 1]);
        continue;
      }
      // The page is full: this entry goes up, and children[k + 1] starts
      // the next page. When that would be the next page's only child, the
      // page gives up its last cell instead.
      if (k + 1 < parting.size()) {
        upChildren.push_back(put(interior.bytes(pageChildren.back())));
        upParting.push_back(parting[k]);
        interior.clear();
        pageChildren = {children[k + 1]};
      } else {
        interior.takeLast();
        pageChildren.pop_back();
        upChildren.push_back(put(interior.bytes(pageChildren.back())));
        upParting.push_back(parting[k - 1]);
        interior.clear();
        interior.add(cellWith(children[k], parting[k]));
        pageChildren = {children[k], children[k + 1]};
      }
    }
    upChildren.push_back(put(interior.bytes(pageChildren.back())));
    children = std::move(upChildren);
    parting = std::move(upParting);
  }
  moveToRoot(f, children.front(), d.root);
}

}  // namespace store::pages
