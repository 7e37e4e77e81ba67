// The page reader on small files whose bytes were chosen: sizes, offsets,
// counts and page numbers read from a file are checked before use. The
// file's bytes lie just before a page that cannot be read, so that a read
// past the file ends the test program in any build, not only in the
// sanitised one.
#include "app/store/page_walk.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QtEndian>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

using namespace store::pages;

namespace {

constexpr int kSmallPage = 512;

// A file's bytes with a page no one may read right after them.
class GuardedBytes {
 public:
  explicit GuardedBytes(const QByteArray& data) {
    const size_t pg = size_t(sysconf(_SC_PAGESIZE));
    const size_t body = (size_t(data.size()) + pg - 1) / pg * pg;
    size_ = body + pg;
    base_ = static_cast<char*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    char* start = base_ + body - size_t(data.size());
    std::memcpy(start, data.constData(), size_t(data.size()));
    mprotect(base_ + body, pg, PROT_NONE);
    bytes_ = QByteArray::fromRawData(start, data.size());
  }
  ~GuardedBytes() { munmap(base_, size_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const QByteArray& bytes() const { return bytes_; }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
  QByteArray bytes_;
};

// A file of two pages of 512 bytes: page 1 lists the table T (a TEXT, b
// INTEGER, m TEXT), whose only page is page 2, the file's last.
QByteArray twoPageFile() {
  auto dir = testenv::scratch();
  const QByteArray path = QFile::encodeName(dir->filePath(QStringLiteral("small.db")));
  sqlite3* db = nullptr;
  sqlite3_open(path.constData(), &db);
  sqlite3_exec(db, "PRAGMA page_size = 512; CREATE TABLE T (a TEXT, b INTEGER, m TEXT); INSERT INTO T VALUES ('x', 1, 'y')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return testenv::readFile(QString::fromLocal8Bit(path));
}

const std::vector<TableRoot> kT = {{QStringLiteral("T"), 2, 3, {true, false, true}, {}, {}}};

// Page 2 made again as a table leaf of one cell, of the bytes given, at
// `at`; cells: the count its header gives.
QByteArray withLeaf(QByteArray file, const QByteArray& cell, int at, int cells = 1) {
  char* p = file.data() + kSmallPage;
  std::memset(p, 0, kSmallPage);
  p[0] = 13;
  qToBigEndian<quint16>(quint16(cells), p + 3);
  qToBigEndian<quint16>(quint16(at), p + 5);
  qToBigEndian<quint16>(quint16(at), p + 8);
  std::memcpy(p + at, cell.constData(), size_t(std::min<qsizetype>(cell.size(), kSmallPage - at)));
  return file;
}

QByteArray varint(quint64 v) {
  if (v > 0x00ffffffffffffffULL) {  // nine bytes: eight of seven bits, the last of eight
    QByteArray out(9, 0);
    out[8] = char(v & 0xff);
    v >>= 8;
    for (int i = 7; i >= 0; --i, v >>= 7) out[i] = char((v & 0x7f) | 0x80);
    return out;
  }
  QByteArray out;
  out.prepend(char(v & 0x7f));
  for (v >>= 7; v; v >>= 7) out.prepend(char((v & 0x7f) | 0x80));
  return out;
}

// A record header listing four texts of about 2^62 bytes each, an 8-byte
// integer, and a blob whose size brings the sum back, modulo 2^64, to the
// record's length: refused at once, the cell counted lost; no value is
// read from before or past the record.
TEST(PageWalk, ARecordWhoseValuesAddUpOnlyModulo2To64IsRefused) {
  const quint64 huge = (quint64(1) << 62) - 8;  // 4 * huge = 2^64 - 32
  const int body = 10;
  QByteArray types;
  for (int i = 0; i < 4; ++i) types += varint(2 * huge + 13);
  types += varint(6);
  types += varint(2 * quint64(body + 24) + 12);
  QByteArray record = varint(quint64(types.size() + 1)) + types + QByteArray(body, 'z');
  ASSERT_EQ(record.at(0), char(types.size() + 1));  // a one-byte header length
  const QByteArray cell = varint(quint64(record.size())) + varint(7) + record;
  const GuardedBytes file(withLeaf(twoPageFile(), cell, kSmallPage - int(cell.size())));
  const FileRead read(file.bytes(), kT, {});
  EXPECT_TRUE(read.table("T").rows.empty());
  EXPECT_EQ(read.table("T").cellsLost, 1);
}

// Each bound on what a page gives, met by a page that would lead the
// reader past the file's end: the count of cells, a cell's local payload
// and its first overflow page's number, an overflow chain's page number, a
// record header's size against the bytes read, a variable-length integer's
// end, a freelist trunk's count.
TEST(PageWalk, NothingIsReadPastTheFile) {
  const QByteArray sound = twoPageFile();
  const auto spilling = [](quint32 overflow) {
    // A payload of 2,000 bytes: its local part, then the first overflow page's number.
    QByteArray record = varint(4) + varint(2 * 1990 + 13) + varint(1) + varint(1) + QByteArray(2000 - 4, 'a');
    QByteArray cell = varint(2000) + varint(1);
    const qint64 local = [] {
      const qint64 usable = kSmallPage, m = ((usable - 12) * 32 / 255) - 23, x = usable - 35;
      const qint64 k = m + ((2000 - m) % (usable - 4));
      return k <= x ? k : m;
    }();
    cell += record.left(local);
    QByteArray next(4, 0);
    qToBigEndian<quint32>(overflow, next.data());
    return cell + next;
  };
  struct Case {
    const char* name;
    QByteArray file;
    std::vector<TableRoot> tables = kT;
  };
  std::vector<Case> cases;
  {
    // A leaf whose header counts 1,000 cells: their pointers would run past the page.
    QByteArray f = withLeaf(sound, varint(3) + varint(1) + varint(2) + varint(1) + "q", kSmallPage - 5, 1000);
    cases.push_back({"a count of cells past the page", f});
  }
  {
    // A cell 12 bytes before the page's end whose payload is 100 bytes on the page.
    cases.push_back({"a local payload past the page",
                     withLeaf(sound, varint(100) + varint(1) + varint(2) + varint(2 * 97 + 13), kSmallPage - 12)});
  }
  // Page 3, the one after the file's last, and one far past it.
  for (const quint32 overflow : {3u, 0x40000000u}) {
    const QByteArray cell = spilling(overflow);
    cases.push_back({"an overflow page past the file", withLeaf(sound, cell, kSmallPage - int(cell.size()))});
  }
  {
    // A spilling cell whose local part ends at the page's end: the first
    // overflow page's number would be the 4 bytes past the file.
    QByteArray cell = spilling(3);
    cell.chop(4);
    cases.push_back({"a first overflow page number past the page", withLeaf(sound, cell, kSmallPage - int(cell.size()))});
  }
  {
    // A payload of 1,000 bytes whose record header claims one byte more than
    // its local part of 39 holds, its overflow chain past the file: the
    // header is not read past the bytes read (whatever lies there, a zero
    // the last of 38 values).
    constexpr int kTotal = 1000, kLocal = 39;
    const QByteArray types = varint(2 * quint64(kTotal - kLocal - 1) + 13);
    QByteArray record = varint(kLocal + 1) + types + QByteArray(kLocal - 1 - int(types.size()), 0);
    ASSERT_EQ(record.size(), kLocal);
    QByteArray cell = varint(kTotal) + varint(1) + record + QByteArray(4, 0);
    qToBigEndian<quint32>(3, cell.data() + cell.size() - 4);
    cases.push_back({"a record header longer than the bytes read", withLeaf(sound, cell, kSmallPage - int(cell.size())),
                     {{QStringLiteral("T"), 2, kLocal - int(types.size()) + 1, {}, {}, {}}}});
  }
  // A cell whose payload length runs on to the page's end.
  cases.push_back({"a variable-length integer running to the page's end",
                   withLeaf(sound, QByteArray(3, char(0xFF)), kSmallPage - 3)});
  {
    // The freelist's trunk is page 2, counting 1,000 leaves.
    QByteArray f = sound;
    qToBigEndian<quint32>(2, f.data() + 32);
    std::memset(f.data() + kSmallPage, 0, kSmallPage);
    qToBigEndian<quint32>(1000, f.data() + kSmallPage + 4);
    cases.push_back({"a freelist trunk counting past its page", f});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.file.size(), 2 * kSmallPage);
    const GuardedBytes file(c.file);
    const FileRead read(file.bytes(), c.tables, {});
    EXPECT_TRUE(read.valid());
    EXPECT_TRUE(read.table("T").rows.empty());
  }
}

// A record takes the bytes it needs from its overflow chain: a stray
// next-page number on the last page it needs is not looked at.
TEST(PageWalk, AStrayNextPageOnAChainsLastPageIsIgnored) {
  QByteArray f = twoPageFile();
  const QByteArray memo(1000, 'm');
  const QByteArray types = varint(2 * 1 + 13) + varint(1) + varint(2 * quint64(memo.size()) + 13);
  const QByteArray record = varint(quint64(types.size() + 1)) + types + "x" + QByteArray(1, 5) + memo;
  const qint64 total = record.size();
  const qint64 m = ((kSmallPage - 12) * 32 / 255) - 23, x = kSmallPage - 35;
  const qint64 k = m + ((total - m) % (kSmallPage - 4));
  const qint64 local = k <= x ? k : m;
  QByteArray cell = varint(quint64(total)) + varint(9) + record.left(local) + QByteArray(4, 0);
  qToBigEndian<quint32>(3, cell.data() + cell.size() - 4);
  f = withLeaf(f, cell, kSmallPage - int(cell.size()));
  // The rest on pages 3, 4, ...; the last one's next-page number is stray.
  QByteArray rest = record.mid(local);
  quint32 page = 3;
  while (!rest.isEmpty()) {
    QByteArray ov(kSmallPage, 0);
    const QByteArray part = rest.left(kSmallPage - 4);
    rest.remove(0, part.size());
    qToBigEndian<quint32>(rest.isEmpty() ? 77 : page + 1, ov.data());
    std::memcpy(ov.data() + 4, part.constData(), size_t(part.size()));
    f += ov;
    ++page;
  }
  const GuardedBytes file(f);
  const FileRead read(file.bytes(), kT, {});
  ASSERT_EQ(read.table("T").rows.size(), 1u);
  const Row& row = read.table("T").rows.front();
  EXPECT_EQ(row.rowid, 9);
  ASSERT_EQ(row.values.size(), 3u);
  EXPECT_EQ(row.values[2].kind, Value::Text);
  EXPECT_EQ(row.values[2].bytes, memo);
}

// The layout version is read from a header's own bytes; anything that is
// no database header has none.
// Pages whose headers claim as many cells as their pointer arrays can hold,
// none of them readable: the room the reader makes for a table's rows and
// an index's keys before it reads them is held to what a file of that size
// could hold, not what the headers claim.
TEST(PageWalk, RoomMadeForRowsAndKeysIsHeldToTheFilesSize) {
  const QByteArray two = twoPageFile();
  const auto page = [](QByteArray& file, int n) { return file.data() + qint64(n - 1) * kSmallPage; };
  // A page of the kind given claiming every cell its pointers can hold.
  const auto full = [&page](QByteArray& file, int n, char type, quint32 rightChild = 0) {
    char* p = page(file, n);
    std::memset(p, 0, kSmallPage);
    p[0] = type;
    const int pointers = (type == 2 || type == 5) ? 12 : 8;
    qToBigEndian<quint16>(quint16((kSmallPage - pointers) / 2), p + 3);
    qToBigEndian<quint16>(quint16(kSmallPage), p + 5);
    if (rightChild) qToBigEndian<quint32>(rightChild, p + 8);
  };
  {
    // T: an interior root (page 2) over three such leaves.
    QByteArray file = two + QByteArray(3 * kSmallPage, '\0');
    char* root = page(file, 2);
    std::memset(root, 0, kSmallPage);
    root[0] = 5;
    qToBigEndian<quint16>(2, root + 3);
    qToBigEndian<quint16>(490, root + 5);
    qToBigEndian<quint32>(5, root + 8);
    qToBigEndian<quint16>(500, root + 12);
    qToBigEndian<quint16>(490, root + 14);
    qToBigEndian<quint32>(3, root + 500);
    root[504] = 10;
    qToBigEndian<quint32>(4, root + 490);
    root[494] = 20;
    for (int leaf = 3; leaf <= 5; ++leaf) full(file, leaf, 13);
    const GuardedBytes bytes(file);
    const FileRead read(bytes.bytes(), kT, {});
    EXPECT_GT(read.table(QStringLiteral("T")).cellsReached, 0);
    EXPECT_LE(read.table(QStringLiteral("T")).cellsReached, file.size() / 6);
  }
  {
    // An index of T: an interior root (page 3) over such a leaf (page 4).
    QByteArray file = two + QByteArray(2 * kSmallPage, '\0');
    full(file, 3, 2, 4);
    full(file, 4, 10);
    const GuardedBytes bytes(file);
    const FileRead read(bytes.bytes(), kT, {{QStringLiteral("T"), 3, {0}}});
    ASSERT_EQ(read.indexesOf(QStringLiteral("T")).size(), 1u);
    EXPECT_LE(qint64(read.indexesOf(QStringLiteral("T")).front()->keys.capacity()), file.size() / 6);
  }
}

TEST(PageWalk, TheLayoutVersionIsReadFromTheHeader) {
  QByteArray head = twoPageFile().left(kHeaderSize);
  qToBigEndian<qint32>(42, head.data() + 60);
  EXPECT_EQ(headerLayoutVersion(head), 42);
  EXPECT_EQ(headerLayoutVersion(head.left(kHeaderSize - 1)), std::nullopt);
  head[0] = 'X';
  EXPECT_EQ(headerLayoutVersion(head), std::nullopt);
}

}  // namespace
