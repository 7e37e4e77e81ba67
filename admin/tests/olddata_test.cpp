#include "admin/customer_db.h"
#include "admin/olddata.h"
#include "admin/olddata_import.h"
#include "tests/support/changing_file.h"

#include "app/core/datafiles.h"
#include "app/core/settings.h"
#include "app/store/database.h"
#include "tests/support/customer_db.h"
#include "tests/support/ending.h"
#include "tests/support/shared_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <random>

using namespace vel::olddata;

namespace {

QStringList items(const ReadResult& r, int record) { return r.records.value(record - 1).items; }

// A gauge record of File8.bas: item k holds "i<k>" unless given.
QStringList gaugeItems(const QString& number) {
  QStringList it;
  for (int k = 1; k <= 70; ++k) it << QString::number(k) + ".5";
  it[0] = number;
  for (int k : {3, 4, 5, 6, 7, 8}) it[k - 1] = QStringLiteral("t%1").arg(k);
  it[8] = QStringLiteral("12");
  return it;
}

// A disk that fills just as a transaction's rows reach the database file:
// while the object lives, the databases opened after it was made cannot
// grow (a write past a database file's end fails as a full disk does), while
// their journals and writes within the file still go through. The engine's
// own file layer with the write of database files wrapped.
class DatabaseFilesCannotGrow {
 public:
  DatabaseFilesCannotGrow() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "vel-cannot-grow";
    vfs_.xOpen = &open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~DatabaseFilesCannotGrow() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  DatabaseFilesCannotGrow(const DatabaseFilesCannotGrow&) = delete;
  DatabaseFilesCannotGrow& operator=(const DatabaseFilesCannotGrow&) = delete;

 private:
  static inline sqlite3_vfs* base_ = nullptr;
  static inline sqlite3_vfs vfs_{};
  static inline const sqlite3_io_methods* real_ = nullptr;
  static inline sqlite3_io_methods wrapped_{};

  static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    sqlite3_int64 size = 0;
    if (real_->xFileSize(f, &size) == SQLITE_OK && offset + amount > size) return SQLITE_FULL;
    return real_->xWrite(f, data, amount, offset);
  }
  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    const int rc = base_->xOpen(base_, name, f, flags, outFlags);
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && f->pMethods) {
      real_ = f->pMethods;
      wrapped_ = *real_;
      wrapped_.xWrite = &write;
      f->pMethods = &wrapped_;
    }
    return rc;
  }
};

// What an import asked and reported, in order: "confirm", "finished", and
// the texts of "failed" and "partial"; confirm answers as told.
class Reports : public ImportReporter {
 public:
  bool confirm() override {
    calls << "confirm";
    return answer;
  }
  void failed(const store::StoreError& e) override {
    calls << "failed";
    text = QStringLiteral("%1\n%2").arg(e.number()).arg(e.description());
  }
  void partial(const QString& t) override {
    calls << "partial";
    text = t;
  }
  void finished() override { calls << "finished"; }

  bool answer = true;
  QStringList calls;
  QString text;  // of the failure or the partial import
};

QByteArray lines(const QList<QStringList>& rows) {
  QByteArray out;
  for (const QStringList& r : rows) {
    QStringList q;
    for (const QString& v : r) q << (v.contains(',') ? "\"" + v + "\"" : v);
    out += q.join(',').toUtf8() + "\r\n";
  }
  return out;
}

}  // namespace

TEST(OldDataReader, ItemsQuotesAndBlankLinesAsTheEarlierProgramWroteThem) {
  const ReadResult r = readRecords("\"Num\",\"Std\"\r\n\"A, 1\",  x  \r\n,\"\"\r\n\"B\",\"y\"\r\n\r\n", 2);
  ASSERT_FALSE(r.fault) << r.fault->reason.toStdString();
  ASSERT_EQ(r.records.size(), 3);
  EXPECT_EQ(items(r, 1), (QStringList{"A, 1", "  x  "}));
  EXPECT_EQ(items(r, 2), (QStringList{"", ""}));
  EXPECT_TRUE(isBlankRecord(r.records[1]));
  EXPECT_EQ(items(r, 3), (QStringList{"B", "y"}));
  // Characters before a record count the items' texts only, not separators.
  EXPECT_EQ(r.records[2].charactersBefore, 4 + 5);
}

TEST(OldDataReader, AStreamOfItemsWhenTheHeaderSpansLines) {
  // A header over two lines: line ends carry no meaning, items are counted.
  const ReadResult r = readRecords("h1\nh2,h3\na,b\nc\nd,e,f\n", 3);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(r.records.size(), 2);
  EXPECT_EQ(items(r, 1), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(items(r, 2), (QStringList{"d", "e", "f"}));
}

TEST(OldDataReader, FaultsNameTheRecordAndKeepTheRecordsBefore) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int per;
    int wholeRecords;
    int faultRecord;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"short last record", "a,b,c\n1,2,3\n4,5\n", 3, 1, 2, "ends inside this record"},
      {"extra item on a line", "a,b\n1,2\n3,4,5\n6,7\n", 2, 1, 2, "holds 3 items"},
      {"missing item on a line", "a,b\n1,2\n3\n4,5\n", 2, 1, 2, "holds 1 items"},
      {"quote never closed", "a,b\n1,2\n\"3,4\n5,6\n", 2, 1, 2, "never closed"},
      {"text after a closing quote", "a,b\n\"1\"x,2\n", 2, 0, 1, "follows a closing quote"},
      {"quote inside an item", "a\nab\"c\n", 1, 0, 1, "quote stands inside"},
      {"header cut short", "a,b", 3, 0, 0, "inside its header"},
      {"empty file", "", 1, 0, 0, "inside its header"},
      {"binary bytes", QByteArray("a,b\n1,\0\n", 8), 2, 0, 1, "not text"},
      {"null byte in record 2", QByteArray("Unit\nmm\ni\0n\ncm\n", 15), 1, 1, 2, "code 0 at byte 10"},
      {"null byte after a whole line", QByteArray("a,b\n1,2\n\0\n", 10), 2, 1, 2, "not text"},
      {"null byte in the header", QByteArray("a,\0\n1,2\n", 8), 2, 0, 0, "not text"},
      // Inside quotes the byte is named as outside them, not taken for a
      // quote left open.
      {"null byte inside a quoted item", QByteArray("a,b\n1,\"x\0y\"\n", 12), 2, 0, 1, "not text (code 0 at byte 9)"},
      {"unassigned byte inside a quoted item", "a,b\n\xb5,\"x\x81y\"\n", 2, 0, 1,
       "Windows-1252 code page (code 129 at byte 9)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = readRecords(c.bytes, c.per);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.records.size(), c.wholeRecords);
    EXPECT_EQ(r.fault->record, c.faultRecord);
    EXPECT_TRUE(r.fault->reason.contains(QLatin1String(c.reasonHas))) << r.fault->reason.toStdString();
  }
}

namespace {

// A file of any size that is made as it is read (nothing held): its first
// bytes, then filler to its end; it counts the bytes it gave.
class MadeFile : public QIODevice {
 public:
  MadeFile(QByteArray start, char filler, qint64 size) : start_(std::move(start)), filler_(filler), size_(size) {
    open(QIODevice::ReadOnly);
  }
  qint64 size() const override { return size_; }
  qint64 given = 0;

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 at = pos();
    const qint64 n = std::min(most, size_ - at);
    for (qint64 k = 0; k < n; ++k) data[k] = at + k < start_.size() ? start_[at + k] : filler_;
    given += std::max<qint64>(n, 0);
    return std::max<qint64>(n, 0);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray start_;
  char filler_;
  qint64 size_;
};

}  // namespace

// A file is judged as it is read: a byte that is no text stops the reading
// there, however much follows, and whatever fault of another kind the rest
// would hold; only the text before it is read again.
TEST(OldDataReader, AFileIsJudgedAsItIsReadAndNotReadPastItsFirstByteThatIsNoText) {
  constexpr qint64 kLarge = qint64(256) * 1024 * 1024;
  constexpr qint64 kRead = 1024 * 1024;  // far less than the file
  const struct {
    const char* name;
    QByteArray start;
    char filler;
    int faultRecord;
    const char* reason;
  } cases[] = {
      {"zeros from byte 1", QByteArray(), '\0', 0, "not text (code 0 at byte 1)"},
      {"a null byte in record 2, then an open quote", QByteArray("Unit\nmm\ni\0n\n\"", 13), '\0', 2,
       "not text (code 0 at byte 10)"},
      {"an unassigned byte in a file that is no UTF-8", "Unit\n\xb5m\n\x8f", 'a', 2,
       "Windows-1252 code page (code 143 at byte 9)"},
      {"end-of-file marks with text after them", "Unit\nmm\n\x1a\x1a", 'a', 2, "not text (code 26 at byte 9)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MadeFile file(c.start, c.filler, kLarge);
    const ReadResult r = readRecords(file, 1);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->record, c.faultRecord);
    EXPECT_TRUE(r.fault->reason.contains(QLatin1String(c.reason))) << r.fault->reason.toStdString();
    EXPECT_LE(file.given, kRead);
  }
}

namespace {

// A valid old-data file of any size, made as it is read: a header line, then
// one-item records of recordBytes bytes each ("S00000001xxx...\r\n"); it
// counts the bytes it gave.
class MadeRecords : public QIODevice {
 public:
  MadeRecords(qint64 records, int recordBytes) : records_(records), recordBytes_(recordBytes) {
    open(QIODevice::ReadOnly);
  }
  static QByteArray item(qint64 number, int recordBytes) {
    return "S" + QByteArray::number(number).rightJustified(8, '0') + QByteArray(recordBytes - 11, 'x');
  }
  static constexpr qint64 kHeaderBytes = 5;  // "Std\r\n"
  qint64 size() const override { return kHeaderBytes + records_ * recordBytes_; }
  bool isSequential() const override { return false; }
  qint64 given = 0;

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 at = pos();
    const qint64 n = std::max<qint64>(0, std::min(most, size() - at));
    for (qint64 k = 0; k < n; ++k) {
      const qint64 p = at + k;
      if (p < kHeaderBytes) {
        data[k] = "Std\r\n"[p];
        continue;
      }
      const qint64 r = (p - kHeaderBytes) / recordBytes_;
      if (r != madeFor_) {
        made_ = item(r + 1, recordBytes_) + "\r\n";
        madeFor_ = r;
      }
      data[k] = made_[(p - kHeaderBytes) % recordBytes_];
    }
    given += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  qint64 records_;
  int recordBytes_;
  QByteArray made_;
  qint64 madeFor_ = -1;
};

}  // namespace

// The second reading judges what it reads as the first did: a file changed
// between the two stops at the first byte the first reading would have
// refused, and no record holds a zero byte, a control character or a
// replacement character.
TEST(OldDataReader, AFileChangedBetweenTheTwoReadingsIsJudgedAgain) {
  const struct {
    const char* name;
    QByteArray first, second;
    int records;  // whole records before the fault
  } cases[] = {
      {"a zero byte", QByteArray("Unit\nmm\nin\ncm\n"), QByteArray("Unit\nmm\ni\0\ncm\n", 14), 1},
      {"a control character", "Unit\nmm\nin\ncm\n", "Unit\nmm\nin\nc\x01\n", 2},
      {"no UTF-8 where the first reading found UTF-8", "Unit\nmm\n\xc2\xb5m\ncm\n", "Unit\nmm\n\xc2(m\ncm\n", 1},
      {"a byte no code page has", "Unit\nmm\n\xb5m\ncm\n", "Unit\nmm\n\x81m\ncm\n", 1},
      {"a character cut short at the end", "Unit\nmm\nab\xc2\xb5", "Unit\nmm\nabc\xc2", 1},
      {"an end-of-file mark", "Unit\nmm\nin\ncm\n", "Unit\nmm\nin\x1a\x1a\x1a\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.first.size(), c.second.size());
    ASSERT_FALSE(readRecords(c.first, 1).fault);
    testenv::ChangingFile file(c.first, c.second);
    const ReadResult r = readRecords(file, 1);
    ASSERT_TRUE(r.fault);
    EXPECT_TRUE(r.fault->reason.startsWith(QLatin1String("The file changed while it was imported"))) << r.fault->reason.toStdString();
    EXPECT_EQ(r.records.size(), c.records);
    for (const Record& rec : r.records)
      for (const QString& item : rec.items)
        for (const QChar ch : item)
          EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() != 0x7f && ch != QChar::ReplacementCharacter)
              << item.toStdString();
  }
}

// A valid file far larger than what the reader may hold is read record by
// record: the reader holds its chunk of the file (as read and as decoded),
// never the records it handed on, and reads no further ahead of the records
// it handed on than one chunk.
TEST(OldDataReader, ALargeValidFileIsReadRecordByRecordHoldingOnlyItsChunk) {
  constexpr int kRecordBytes = 100;
  constexpr qint64 kRecords = qint64(32) * 1024 * 1024 / kRecordBytes;
  constexpr qint64 kChunk = 64 * 1024;
  constexpr qint64 kMostHeld = 4 * kChunk;
  MadeRecords file(kRecords, kRecordBytes);
  RecordReader reader(file, 1);
  ASSERT_TRUE(reader.judge());
  const qint64 judged = file.given;  // the first reading, to judge the bytes
  EXPECT_EQ(judged, file.size());
  qint64 handedOn = MadeRecords::kHeaderBytes;
  qint64 count = 0, mostHeld = 0, mostAhead = 0;
  while (const std::optional<Record> r = reader.next()) {
    ++count;
    handedOn += kRecordBytes;
    ASSERT_EQ(r->number, count);
    if (count % 4099 == 1) { ASSERT_EQ(r->items, QStringList{QString::fromLatin1(MadeRecords::item(count, kRecordBytes))}); }
    mostHeld = std::max(mostHeld, reader.heldBytes());
    mostAhead = std::max(mostAhead, file.given - judged - handedOn);
  }
  EXPECT_FALSE(reader.fault());
  EXPECT_EQ(count, kRecords);
  EXPECT_LE(mostHeld, kMostHeld);
  EXPECT_LE(mostAhead, kChunk);
}

// An item longer than any field is kept by its start, with its length noted:
// the blanks around its text never hide the text, so a record is taken or
// refused as the item whole would be.
TEST(OldDataReader, ALongItemIsKeptByItsStartAndItsLength) {
  const QByteArray blanks(3000, ' ');
  const struct {
    const char* name;
    QByteArray item;
    QString trimmedStart;
    qint64 trimmedCharacters;  // -1: not noted (kept whole)
  } cases[] = {
      {"blanks around a short text", blanks + "12" + blanks, "12", 2},
      {"a long text", QByteArray(3000, 'R'), QString(kKeptCharacters, u'R'), 3000},
      {"blanks and then a long text", blanks + QByteArray(5000, 'R'), QString(kKeptCharacters, u'R'), 5000},
      {"blanks only", blanks, QString(), 0},
      {"a text that fits", QByteArray(kKeptCharacters, 'R'), QString(kKeptCharacters, u'R'), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = readRecords("Std\r\n" + c.item + "\r\nnext\r\n", 1);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(r.records.size(), 2);
    const Record& rec = r.records.front();
    EXPECT_EQ(rec.items.front().trimmed(), c.trimmedStart);
    EXPECT_EQ(isBlankRecord(rec), c.trimmedStart.isEmpty());
    if (c.trimmedCharacters < 0) {
      EXPECT_TRUE(rec.longItems.isEmpty());
    } else {
      EXPECT_EQ(rec.longItems, (QList<QPair<int, qint64>>{{0, c.trimmedCharacters}}));
    }
    EXPECT_EQ(r.records[1].charactersBefore, c.item.size());
  }
}

// Files written from known records, larger than the reader's chunk: a
// character of several bytes, a line end of two, a quoted item, each falls
// across the chunks' edges somewhere, and every record reads back as it was
// written (random records from fixed seeds).
TEST(OldDataReader, RecordsWrittenReadBackWhereverTheChunksEnd) {
  const QStringList pieces = {"a", "Z", "7", " ", ".", QString::fromUtf8("\u00e9"), QString::fromUtf8("\u20ac"),
                              QString::fromUcs4(U"\U0001F600"), QString::fromUtf8("\u00df")};
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto text = [&](int most) {
      QString t;
      for (int n = int(rng() % unsigned(most)); n > 0; --n) t += pieces[qsizetype(rng() % unsigned(pieces.size()))];
      return t;
    };
    QByteArray file = "a,b,c\r\n";
    QList<QStringList> written;
    while (file.size() < 300 * 1024) {
      QStringList record;
      QStringList fields;
      for (int k = 0; k < 3; ++k) {
        if (rng() % 3 == 0) {  // quoted, with a comma or a line end inside
          const QString item = text(20) + (rng() % 2 ? "," : "\n") + text(20);
          record << item;
          fields << "\"" + item + "\"";
        } else {
          const QString item = text(30);
          record << item;
          fields << item;
        }
      }
      written << record;
      file += fields.join(',').toUtf8() + (rng() % 2 ? "\r\n" : "\n");
    }
    const ReadResult r = readRecords(file, 3);
    ASSERT_FALSE(r.fault) << r.fault->reason.toStdString();
    ASSERT_EQ(r.records.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) ASSERT_EQ(r.records[i].items, written[i]) << i;
  }
}

TEST(OldDataReader, LatinOneFilesAndTheEndOfFileMarkAreRead) {
  const ReadResult r = readRecords(QByteArray("Unit\n\xb5m\n\x1a"), 1);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(items(r, 1), QStringList{QString::fromUtf8("\xc2\xb5m")});
}

// The earlier program wrote Windows-1252: every byte from 0x80 to 0x9F is
// one of its typographic characters (read as Latin-1 each would be an
// invisible control character, and a trailing ellipsis trimmed away), or one
// of the five it leaves unassigned, which stops the file at its record.
TEST(OldDataReader, WindowsCodePageBytesAreItsCharactersAndItsUnassignedBytesStopTheFile) {
  const char16_t expected[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (int b = 0x80; b < 0xA0; ++b) {
    SCOPED_TRACE(b);
    // The byte ends the item, as "Caliper\x85" does; a byte above 0x9F makes
    // sure the file is no UTF-8 whatever the byte.
    const QByteArray file = QByteArray("Unit\nm\xb5\nCaliper") + char(b) + "\nlast\n";
    const ReadResult r = readRecords(file, 1);
    if (expected[b - 0x80] == 0) {
      ASSERT_TRUE(r.fault);
      EXPECT_EQ(r.fault->record, 2);
      EXPECT_EQ(r.records.size(), 1);
      EXPECT_TRUE(r.fault->reason.contains(QStringLiteral("Windows-1252 code page (code %1 at byte 16)").arg(b)))
          << r.fault->reason.toStdString();
      continue;
    }
    ASSERT_FALSE(r.fault) << r.fault->reason.toStdString();
    ASSERT_EQ(r.records.size(), 3);
    const QString item = QStringLiteral("Caliper") + QChar(expected[b - 0x80]);
    EXPECT_EQ(items(r, 2), QStringList{item});
    EXPECT_EQ(fieldValue(r.records[1].items.front(), Take::Trimmed), item);
  }
  // What a lab's file holds, as the lab typed it.
  const ReadResult words = readRecords("Text\nO\x92Neill\n0\x96" "25\n\x80" "5\n\x93" "A\x94\nGauge\x99\n", 1);
  ASSERT_FALSE(words.fault);
  QStringList all;
  for (int k = 1; k <= 5; ++k) all << items(words, k);
  EXPECT_EQ(all, (QStringList{QString::fromUtf8("O\u2019Neill"), QString::fromUtf8("0\u201325"),
                              QString::fromUtf8("\u20ac5"), QString::fromUtf8("\u201cA\u201d"),
                              QString::fromUtf8("Gauge\u2122")}));
  // A UTF-8 file keeps its continuation bytes, which lie in the same range.
  const ReadResult utf8 = readRecords(QString::fromUtf8("Text\n\u2026\u0141\n").toUtf8(), 1);
  ASSERT_FALSE(utf8.fault);
  EXPECT_EQ(items(utf8, 1), QStringList{QString::fromUtf8("\u2026\u0141")});
}

TEST(OldDataFields, BlankRulesAndNumberChecks) {
  EXPECT_EQ(fieldValue("  12.5  ", Take::ZeroWhenBlank), "12.5");
  EXPECT_EQ(fieldValue("   ", Take::ZeroWhenBlank), "0");
  EXPECT_EQ(fieldValue("", Take::SpaceWhenBlank), " ");
  EXPECT_EQ(fieldValue("  ", Take::Trimmed), "");

  Record rec;
  rec.number = 4;
  rec.items = {"Fmt", "1.5", "abc", ""};
  const auto fault = checkRecord(layout(Member::DataFormats), rec);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->record, 4);
  EXPECT_TRUE(fault->reason.contains("Item 3 (GraphRangeMean)")) << fault->reason.toStdString();
}

// What a number field takes: digits with a point and an exponent, of a
// finite value; a gauge's frequency only whole months in digits.
TEST(OldDataFields, NumbersAreWrittenInDigitsAndGaugeFrequenciesInWholeMonths) {
  struct Case {
    Member member;
    int item;
    const char* text;
    bool taken;
  };
  const Case cases[] = {
      {Member::DataFormats, 2, "1.5", true},     {Member::DataFormats, 2, "-.5E3", true},
      {Member::DataFormats, 2, "nan", false},    {Member::DataFormats, 2, "inf", false},
      {Member::DataFormats, 2, "-Infinity", false}, {Member::DataFormats, 2, "1e999", false},
      {Member::DataFormats, 2, "0x10", false},   {Member::DataFormats, 2, "abc", false},
      {Member::FixedGauges, 9, "12", true},      {Member::FixedGauges, 9, " 012 ", true},
      {Member::FixedGauges, 9, "", true},        {Member::FixedGauges, 9, "1.5", false},
      {Member::FixedGauges, 9, "nan", false},    {Member::FixedGauges, 9, "1e1", false},
      {Member::FixedGauges, 9, "-3", false},     {Member::FixedGauges, 21, "NaN", false},
  };
  for (const Case& c : cases) {
    Record rec;
    rec.number = 2;
    rec.items = c.member == Member::FixedGauges ? gaugeItems("G-1") : QStringList{"Fmt", "1", "2", "3"};
    rec.items[c.item - 1] = QString::fromLatin1(c.text);
    const auto fault = checkRecord(layout(c.member), rec);
    EXPECT_EQ(!fault, c.taken) << c.text;
    if (fault) { EXPECT_TRUE(fault->reason.startsWith(QStringLiteral("Item %1 (").arg(c.item))) << c.text; }
  }
  // A refused frequency names the rule it breaks.
  Record rec;
  rec.number = 2;
  rec.items = gaugeItems("G-1");
  rec.items[8] = QStringLiteral("-3");
  const auto fault = checkRecord(layout(Member::FixedGauges), rec);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->reason, "Item 9 (CalibrationFrequency) \"-3\" is not a whole number of months: a frequency is "
                           "whole months above 0, or 0 (or blank) where none is set.");
}

TEST(OldDataLayouts, GaugeReadingRowsTakeTheirItems) {
  const Layout& g = layout(Member::FixedGauges);
  auto itemOf = [&](int row, const char* field) {
    for (const FieldMap& f : g.fields)
      if (f.gaugeRow == row && QLatin1String(f.field) == QLatin1String(field)) return f.item;
    return -1;
  };
  EXPECT_EQ(itemOf(1, "LeadGo"), 21);
  EXPECT_EQ(itemOf(1, "LeadNoGo"), 26);
  EXPECT_EQ(itemOf(2, "LeadGo"), 29);
  EXPECT_EQ(itemOf(2, "LeadNoGo"), 32);
  EXPECT_EQ(itemOf(8, "TrailNoGo"), 70);
  EXPECT_EQ(itemOf(0, "NoGoDimensionsMax"), 24);
  EXPECT_EQ(itemOf(0, "NoGoDimensionsMin"), 25);
}

class OldDataImport : public testdb::OpenCustomerDb {
 protected:
  int count(const QString& table) { return testdb::count(db(), table); }
  QStringList row(const QString& sql, const store::Params& p = {}) {
    auto rs = db().openQuery(sql, p);
    QStringList out;
    if (!rs->eof())
      for (int i = 0; i < rs->fieldCount(); ++i) out << rs->text(i);
    return out;
  }
  // The member's file holding bytes, imported by its button (answered Yes);
  // the text of the partial import that ends it.
  QString partialImport(Member member, const QByteArray& bytes) {
    QDir().mkpath(testenv::home() + "/old");
    vel::settings::set(vel::settings::kOldDataFolder, testenv::home() + "/old");
    testenv::writeFile(filePath(member), bytes);
    Reports reports;
    runImport(member, {}, reports);
    EXPECT_EQ(reports.calls, (QStringList{"confirm", "partial"}));
    return reports.text;
  }
};

TEST_F(OldDataImport, InstrumentsAreStoredOnceBySearchingTheTrimmedNumber) {
  QList<QStringList> rows;
  rows << QStringList(18, "h");
  QStringList rec(18, "");
  rec[0] = "1";
  rec[4] = " I-1";
  rec[5] = "Caliper";
  rows << rec;
  QStringList same = rec;
  same[4] = "i-1";  // the same number in other letters: already there
  rows << same;
  QStringList blank(18, "x");
  blank[0] = "  ";  // passed over whole
  rows << blank;
  const ImportResult r = importFile(db(), Member::Instruments, lines(rows), "14/12/2026");
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(r.alreadyPresent, 1);
  EXPECT_EQ(r.passedOver, 1);
  EXPECT_EQ(row("SELECT InstrumentNum, InstrumentType, InstrumentMake, InstDate, DataFormat IS NULL FROM Instruments"),
            (QStringList{"I-1", "Caliper", " ", "14/12/2026", "1"}));
  // A second run finds the stored (trimmed) number and adds nothing.
  EXPECT_EQ(importFile(db(), Member::Instruments, lines(rows), "15/12/2026").stored, 0);
  EXPECT_EQ(count("Instruments"), 1);
}

TEST_F(OldDataImport, AGaugeComesWithItsEightReadingRows) {
  QList<QStringList> rows;
  rows << QStringList(70, "h") << gaugeItems("G-1");
  QStringList blanks = gaugeItems("G-2");
  for (int k = 19; k <= 70; ++k) blanks[k - 1] = "  ";
  blanks[6] = "";  // NominalMeasurement
  blanks[8] = "";  // CalibrationFrequency
  rows << blanks;
  const ImportResult r = importFile(db(), Member::FixedGauges, lines(rows), "14/12/2026");
  ASSERT_FALSE(r.fault) << r.fault->reason.toStdString();
  EXPECT_EQ(r.stored, 2);
  EXPECT_EQ(count("GaugeSave"), 16);
  EXPECT_EQ(row("SELECT FixedGaugeNum, User, NominalMeasurement, CalibrationFrequency, GaugeDate, GoDimensionsMax, "
                "NoGoDimensionsMax, NoGoDimensionsMin, Status IS NULL FROM FixedGauges WHERE FixedGaugeNum='G-1'"),
            (QStringList{"G-1", "t3", "t7", "12", "14/12/2026", "19.5", "24.5", "25.5", "1"}));
  EXPECT_EQ(row("SELECT LeadGo, CentreGo, TrailGo, LeadNoGo, CentreNoGo, TrailNoGo, Date FROM GaugeSave "
                "WHERE FixedGaugeNum='G-1' AND GridNum=1"),
            (QStringList{"21.5", "22.5", "23.5", "26.5", "27.5", "28.5", "14/12/2026"}));
  EXPECT_EQ(row("SELECT LeadGo, LeadNoGo, TrailNoGo FROM GaugeSave WHERE FixedGaugeNum='G-1' AND GridNum=2"),
            (QStringList{"29.5", "32.5", "34.5"}));
  EXPECT_EQ(row("SELECT NominalMeasurement, CalibrationFrequency, GoDimensionsMax FROM FixedGauges "
                "WHERE FixedGaugeNum='G-2'"),
            (QStringList{" ", "0", "0"}));
  EXPECT_EQ(row("SELECT COUNT(*), MIN(GridNum), MAX(GridNum), MAX(LeadGo), MAX(TrailNoGo) FROM GaugeSave "
                "WHERE FixedGaugeNum='G-2'"),
            (QStringList{"8", "1", "8", "0", "0"}));
}

TEST_F(OldDataImport, AFaultStopsAtItsRecordAndKeepsWholeRecordsBefore) {
  // Record 2 holds a reading that is no number: record 1 stays, with all its
  // rows, and nothing of record 2 or after is stored.
  QList<QStringList> rows;
  rows << QStringList(70, "h") << gaugeItems("G-1");
  QStringList bad = gaugeItems("G-2");
  bad[40] = "1,2x";
  rows << bad << gaugeItems("G-3");
  const ImportResult r = importFile(db(), Member::FixedGauges, lines(rows), "14/12/2026");
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->record, 2);
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(count("FixedGauges"), 1);
  EXPECT_EQ(count("GaugeSave"), 8);

  // A file cut inside record 3: the two whole records are stored.
  QByteArray cut = lines({QStringList(4, "h"), {"F1", "1", "2", "3"}, {"F2", "", "", ""}}) + "F3,1\r\n";
  const ImportResult c = importFile(db(), Member::DataFormats, cut, "14/12/2026");
  ASSERT_TRUE(c.fault);
  EXPECT_EQ(c.fault->record, 3);
  EXPECT_EQ(c.stored, 2);
  EXPECT_EQ(row("SELECT FormatDescription, AccuracyClass FROM DataFormats WHERE FormatDescription='F2'"),
            (QStringList{"F2", "0"}));
}

TEST_F(OldDataImport, AGaugeFrequencyThatIsNoWholeNumberOfMonthsStopsTheImportWithItsBox) {
  QDir().mkpath(testenv::home() + "/old");
  vel::settings::set(vel::settings::kOldDataFolder, testenv::home() + "/old");
  QStringList bad = gaugeItems("G-2");
  bad[8] = "nan";
  QFile f(filePath(Member::FixedGauges));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(lines({QStringList(70, "h"), gaugeItems("G-1"), bad, gaugeItems("G-3")}));
  f.close();
  ImportWindow w{[] {}, [] {}, [](bool) {}, [](int) {}, [](int) {}};
  Reports reports;
  runImport(Member::FixedGauges, w, reports);
  EXPECT_EQ(reports.calls, (QStringList{"confirm", "partial"}));
  EXPECT_TRUE(reports.text.startsWith("Record 2 of the old-data file ")) << reports.text.toStdString();
  EXPECT_TRUE(reports.text.contains("\"nan\"")) << reports.text.toStdString();
  EXPECT_EQ(testdb::column(db(), "FixedGauges", "FixedGaugeNum"), QStringList{"G-1"});
  EXPECT_EQ(count("GaugeSave"), 8);
}

// The certificate windows' rule: a frequency that gives no due date from
// the import's date would bring boxes at every list load, so its record
// stops the import, for masters, instruments and gauges alike.
TEST_F(OldDataImport, AFrequencyThatGivesNoDueDateStopsTheImportAtItsRecord) {
  const struct {
    Member member;
    int items;
    int number;     // item of the number
    int frequency;  // item of the frequency
    const char* value;
    bool taken;
  } cases[] = {{Member::Masters, 9, 1, 8, "12", true},        {Member::Masters, 9, 1, 8, "1e999", false},
               {Member::Masters, 9, 1, 8, "99999", false},     {Member::Instruments, 18, 5, 10, "12", true},
               {Member::Instruments, 18, 5, 10, "1e999", false}, {Member::FixedGauges, 70, 1, 9, "999999999", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    db().execute("DELETE FROM " + QLatin1String(layout(c.member).table));
    QStringList rec = c.member == Member::FixedGauges ? gaugeItems("N-1") : QStringList(c.items, "x");
    rec[c.number - 1] = "N-1";
    rec[c.frequency - 1] = QString::fromLatin1(c.value);
    const ImportResult r = importFile(db(), c.member, lines({QStringList(c.items, "h"), rec}), "14/12/2026");
    EXPECT_EQ(!r.fault, c.taken);
    EXPECT_EQ(r.stored, c.taken ? 1 : 0);
    if (r.fault) { EXPECT_TRUE(r.fault->reason.contains("gives no due date")) << r.fault->reason.toStdString(); }
  }
}

TEST_F(OldDataImport, AStoreThatFailsTakesNothingOfItsRecord) {
  // The fifth reading row of the second gauge is refused: its first four rows
  // go too, the first gauge stays whole, and the error gives the engine's reason.
  testdb::addOwnTrigger(db(),
                        "CREATE TRIGGER refuse BEFORE INSERT ON GaugeSave WHEN NEW.FixedGaugeNum = 'G-2' AND "
                        "NEW.GridNum = 5 BEGIN SELECT RAISE(ABORT, 'row refused'); END");
  const ImportResult r = importFile(
      db(), Member::FixedGauges, lines({QStringList(70, "h"), gaugeItems("G-1"), gaugeItems("G-2")}), "14/12/2026");
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->record, 2);
  EXPECT_TRUE(r.fault->reason.contains("row refused"));
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(count("FixedGauges"), 1);
  EXPECT_EQ(count("GaugeSave"), 8);

  // A table that cannot take rows at all stores nothing.
  db().execute("DROP TABLE Standards");
  const ImportResult none = importFile(db(), Member::Standards, "Std\nA\n", "14/12/2026");
  ASSERT_TRUE(none.fault);
  EXPECT_EQ(none.fault->record, 1);
}

// Another station holds the customer database as the import begins (a save,
// Arc 99, a copy): nothing of the file is imported, and the box says that
// station holds it, not how the engine's transaction ended.
TEST_F(OldDataImport, AnotherStationsLockImportsNothingAndIsNamed) {
  const testdb::ShortLockWait shortWait;
  vel::OpenCustomerDatabase();  // a connection that meets the lock at once
  QStringList instrument(18, "");
  instrument[0] = "1";
  instrument[4] = "I-1";
  for (const Member member : {Member::Standards, Member::Instruments}) {
    SCOPED_TRACE(int(member));
    testdb::HeldLock other(db().path());
    const QString text = partialImport(member, member == Member::Standards
                                                   ? QByteArray("Std\nA\nB\n")
                                                   : lines({QStringList(18, "h"), instrument}));
    EXPECT_TRUE(text.startsWith("Another station holds the customer database")) << text.toStdString();
    EXPECT_TRUE(text.contains("Nothing of the file was imported")) << text.toStdString();
    EXPECT_FALSE(text.contains("in progress")) << text.toStdString();
    other.release();
    EXPECT_EQ(count("Standards"), 0);
    EXPECT_EQ(count("Instruments"), 0);
    EXPECT_FALSE(db().inTransaction());
  }
}

// The engine undoes the whole transaction when the disk fills up: nothing of
// the file stays, the fault gives the full disk as its reason, and no commit
// is tried on the transaction that is gone.
TEST_F(OldDataImport, AFullDiskTakesNothingOfTheFileAndSaysWhy) {
  db().execute("PRAGMA max_page_count = 1");  // no page more than the file has now
  QList<QStringList> gauges{QStringList(70, "h")};
  for (int i = 1; i <= 60; ++i) gauges << gaugeItems(QStringLiteral("G-%1").arg(i));
  const ImportResult g = importFile(db(), Member::FixedGauges, lines(gauges), "14/12/2026");
  ASSERT_TRUE(g.fault);
  EXPECT_GT(g.fault->record, 1);
  EXPECT_TRUE(g.undone);
  EXPECT_TRUE(g.diskFull);
  EXPECT_EQ(g.stored, 0);
  EXPECT_TRUE(g.fault->reason.contains("The disk is full")) << g.fault->reason.toStdString();
  EXPECT_EQ(count("FixedGauges"), 0);
  EXPECT_EQ(count("GaugeSave"), 0);
  EXPECT_FALSE(db().inTransaction());

  QByteArray units = "Unit\r\n";
  for (int i = 1; i <= 3000; ++i) units += QStringLiteral("Unit number %1 of a long list\r\n").arg(i).toUtf8();
  const QString text = partialImport(Member::MeasurementUnits, units);
  EXPECT_TRUE(text.startsWith("The disk is full: record ")) << text.toStdString();
  EXPECT_FALSE(text.contains("refused")) << text.toStdString();
  EXPECT_TRUE(text.contains(testdb::customerDbPath())) << text.toStdString();
  EXPECT_FALSE(text.contains("cannot commit")) << text.toStdString();
  EXPECT_TRUE(text.contains("Nothing of the file was imported: the customer database is as it was before.")) << text.toStdString();
  EXPECT_EQ(count("MeasurementUnits"), 0);
}

// The disk fills only as the last step, the commit, writes the rows to the
// file: the box says so, and that nothing of the file was kept.
TEST_F(OldDataImport, ADiskThatFillsAtTheCommitKeepsNothingAndSaysSo) {
  QByteArray units = "Unit\r\n";
  for (int i = 1; i <= 3000; ++i) units += QStringLiteral("Unit number %1 of a long list\r\n").arg(i).toUtf8();
  QString text;
  {
    DatabaseFilesCannotGrow full;
    vel::OpenCustomerDatabase();  // opened on the disk that cannot grow
    text = partialImport(Member::MeasurementUnits, units);
  }
  vel::OpenCustomerDatabase();
  EXPECT_TRUE(text.contains("was read to its end, but its records could not be saved")) << text.toStdString();
  EXPECT_TRUE(text.contains("The disk is full")) << text.toStdString();
  EXPECT_TRUE(text.contains("Nothing of the file was imported: the customer database is as it was before."))
      << text.toStdString();
  EXPECT_EQ(count("MeasurementUnits"), 0);
  EXPECT_EQ(db().scalar("PRAGMA integrity_check").toString(), "ok");
}

// A byte that is no text in the second record: the box names that record,
// and the one record before it is imported.
TEST_F(OldDataImport, ANullByteStopsAtItsRecordAndTheBoxCountsTheRecordsBefore) {
  const QString text =
      partialImport(Member::MeasurementUnits, QByteArray("Unit\r\nmm\r\ni\0n\r\ncm\r\n", 19));
  EXPECT_TRUE(text.startsWith("Record 2 of the old-data file ")) << text.toStdString();
  EXPECT_TRUE(text.contains(" was refused:\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nThe 1 record before it was imported.")) << text.toStdString();
  EXPECT_EQ(testdb::column(db(), "MeasurementUnits", "Unit"), QStringList{"mm"});
}

// The box names the record refused and counts the records before it as
// they went: a refused first record never reads as one imported.
TEST_F(OldDataImport, TheBoxNamesTheRecordRefusedAndWhatCameBeforeIt) {
  const struct {
    Fault fault;
    int stored, passedOver, alreadyPresent;
    bool undone;
    const char* text;
    bool diskFull = false;
  } cases[] = {
      {{1, "Item 2 is no number."}, 0, 0, 0, false,
       "Record 1 of the old-data file F was refused:\nItem 2 is no number.\nNo record came before it: nothing was "
       "imported."},
      {{2, "why"}, 1, 0, 0, false, "Record 2 of the old-data file F was refused:\nwhy\nThe 1 record before it was imported."},
      {{7, "why"}, 6, 0, 0, false, "Record 7 of the old-data file F was refused:\nwhy\nThe 6 records before it were imported."},
      {{7, "why"}, 3, 2, 1, false,
       "Record 7 of the old-data file F was refused:\nwhy\nOf the 6 records before it, 3 were imported (passed over: "
       "2 blank, 1 already in the database)."},
      {{3, "why"}, 1, 1, 0, false,
       "Record 3 of the old-data file F was refused:\nwhy\nOf the 2 records before it, 1 was imported (passed over: "
       "1 blank)."},
      {{5, "why"}, 0, 0, 0, true,
       "Record 5 of the old-data file F was refused:\nwhy\nNothing of the file was imported: the customer "
       "database is as it was before."},
      {{5, "The disk is full: no more can be written to 'C'."}, 0, 0, 0, true,
       "The disk is full: record 5 of the old-data file F could not be stored (the record itself is sound):\nThe disk "
       "is full: no more can be written to 'C'.\nNothing of the file was imported: the customer database is as it was "
       "before.",
       true},
      {{0, "The header has 2 items."}, 0, 0, 0, false,
       "The header of the old-data file F was refused:\nThe header has 2 items.\nNothing was imported."},
  };
  for (const auto& c : cases) {
    ImportResult r;
    r.fault = c.fault;
    r.stored = c.stored;
    r.passedOver = c.passedOver;
    r.alreadyPresent = c.alreadyPresent;
    r.undone = c.undone;
    r.diskFull = c.diskFull;
    EXPECT_EQ(faultText("F", r), QString::fromUtf8(c.text));
  }
}

// A file whose first record is refused: the box says so, and that nothing
// came before it.
TEST_F(OldDataImport, AFirstRecordRefusedIsNamedAndNothingCountedBeforeIt) {
  const QString text = partialImport(Member::DataFormats, "a,b,c,d\r\nCaliper,x,1,2\r\nGauge,1,2,3\r\n");
  EXPECT_TRUE(text.startsWith(QStringLiteral("Record 1 of the old-data file %1 was refused:\n")
                                  .arg(QDir::toNativeSeparators(filePath(Member::DataFormats)))))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nNo record came before it: nothing was imported.")) << text.toStdString();
  EXPECT_EQ(count("DataFormats"), 0);
}

// A text field takes at most 255 characters (a memo has no limit, and no
// file brings one): a longer value stops the import at its record, the box
// naming the file, the record, the field and the length; the value whole is
// never quoted.
TEST_F(OldDataImport, AValueLongerThanItsFieldTakesIsRefusedByFileRecordFieldAndLength) {
  const QString longest(255, QChar(0x00e9));
  // Characters, not bytes nor UTF-16 units: 255 letters beyond the BMP fit.
  QString wide;
  for (int k = 0; k < 255; ++k) wide += QString::fromUcs4(U"𝐀");
  const struct {
    Member member;
    const char* table;
    QByteArray file;
    int storedBefore;
    const char* reason;
  } cases[] = {
      {Member::Standards, "Standards", "Std\r\n" + longest.toUtf8() + "\r\n" + wide.toUtf8() + "\r\n" +
                                           QByteArray(256, 'S') + "\r\nafter\r\n",
       2, "Record 3 of the old-data file %1 was refused:\nItem 1 (Standards) holds 256 characters; the field takes at "
          "most 255.\nThe 2 records before it were imported."},
      {Member::Masters, "Masters", "a,b,c,d,e,f,g,h,i\r\nM1,x,Item,mm,0,1,Std,12,y\r\nM2,x,Item,mm,0,1," +
                                       QByteArray(10 * 1024 * 1024, 'R') + ",12,y\r\n",
       1, "Record 2 of the old-data file %1 was refused:\nItem 7 (ReferenceSTD) holds 10485760 characters; the field "
          "takes at most 255.\nThe 1 record before it was imported."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const QString text = partialImport(c.member, c.file);
    EXPECT_EQ(text, QString::fromLatin1(c.reason).arg(QDir::toNativeSeparators(filePath(c.member))));
    EXPECT_EQ(count(c.table), c.storedBefore);
  }
  EXPECT_EQ(row("SELECT Standards FROM Standards WHERE rowid = 2"), QStringList{wide});
}

// A large file is stored as it is read; an import the progress stops (the
// program ending) keeps nothing of the file, and the rows of an earlier one
// stay.
TEST_F(OldDataImport, ALargeFileIsStoredAsItIsReadAndAStoppedImportKeepsNothing) {
  constexpr qint64 kRecords = 20000;
  MadeRecords file(kRecords, 40);
  int calls = 0;
  const ImportResult all = importFile(db(), Member::Standards, file, "14/12/2026", [&](qint64, int) {
    ++calls;
    return true;
  });
  ASSERT_FALSE(all.fault) << all.fault->reason.toStdString();
  EXPECT_EQ(all.stored, kRecords);
  EXPECT_GT(calls, kRecords);  // each record, and each chunk as the file is judged
  EXPECT_EQ(count("Standards"), kRecords);
  EXPECT_EQ(row("SELECT Standards FROM Standards WHERE rowid = ?", {kRecords}),
            QStringList{QString::fromLatin1(MadeRecords::item(kRecords, 40))});

  for (const int stopAt : {0, 1, 5000}) {
    SCOPED_TRACE(stopAt);
    MadeRecords again(kRecords, 40);
    // Stopped as the file is judged (0), at the first record, or part-way.
    const ImportResult stopped = importFile(db(), Member::Standards, again, "15/12/2026",
                                            [&](qint64, int records) { return records < stopAt; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.undone);
    EXPECT_EQ(stopped.stored, 0);
    EXPECT_FALSE(stopped.fault);
    EXPECT_EQ(count("Standards"), kRecords);
    EXPECT_FALSE(db().inTransaction());
  }
}

// A gauge whose frequency stands between long runs of blanks is stored with
// the frequency, as the item whole reads.
TEST_F(OldDataImport, AnItemKeptByItsStartStoresWhatTheWholeItemHolds) {
  QStringList gauge = gaugeItems("G-1");
  gauge[8] = QString(3000, u' ') + "12" + QString(3000, u' ');
  gauge[0] = QString(2000, u' ') + "G-1";  // not blank, though its start is
  const ImportResult r =
      importFile(db(), Member::FixedGauges, lines({QStringList(70, "h"), gauge}), "14/12/2026");
  ASSERT_FALSE(r.fault) << r.fault->reason.toStdString();
  EXPECT_EQ(r.stored, 1);
  EXPECT_EQ(row("SELECT FixedGaugeNum, CalibrationFrequency FROM FixedGauges"), (QStringList{"G-1", "12"}));
}

// The system ends the program (SIGTERM, SIGHUP, SIGINT) while an import
// runs: the import sees it between two records, keeps nothing of the file
// (no gauge without its reading rows, none of the records before), tells
// nothing, and the program ends as Quit does.
TEST_F(OldDataImport, ASignalWhileAnImportRunsEndsTheProgramAndKeepsNothingOfTheFile) {
  QDir().mkpath(testenv::home() + "/old");
  vel::settings::set(vel::settings::kOldDataFolder, testenv::home() + "/old");
  testenv::writeFile(filePath(Member::FixedGauges),
                     lines({QStringList(70, "h"), gaugeItems("G-1"), gaugeItems("G-2"), gaugeItems("G-3")}));
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const testenv::EndingRecorder ending;
    Reports reports;
    bool raised = false;
    ImportWindow w;
    // The signal comes as the bar first moves, the first record read.
    w.setBar = [&](int twips) {
      if (twips > 0 && !raised) {
        raised = true;
        ASSERT_EQ(::raise(signal), 0);
      }
    };
    QObject context;
    QTimer::singleShot(0, &context, [&] {
      runImport(Member::FixedGauges, w, reports);
      QCoreApplication::exit(0);  // whatever happened, the loop ends
    });
    QCoreApplication::exec();
    testenv::runLoopsAgain();
    EXPECT_TRUE(raised);
    EXPECT_EQ(ending.quits(), 1);
    EXPECT_EQ(reports.calls, QStringList{"confirm"});
    EXPECT_EQ(count("FixedGauges"), 0);
    EXPECT_EQ(count("GaugeSave"), 0);
    EXPECT_FALSE(db().inTransaction());
  }
}

TEST_F(OldDataImport, TheButtonAsksImportsWithItsBarAndReportsHowItEnded) {
  QDir().mkpath(testenv::home() + "/old");
  vel::settings::set(vel::settings::kOldDataFolder, testenv::home() + "/old");
  Reports reports;  // the window's calls go in the same list
  QStringList& calls = reports.calls;
  std::vector<int> bars;
  ImportWindow w{[&] { calls << "lock"; }, [&] { calls << "enable"; },
                 [&](bool shown) { calls << (shown ? "strip" : "nostrip"); }, [&](int t) { bars.push_back(t); },
                 [&](int) { calls << "count"; }};

  // No file: nothing at all.
  runImport(Member::MeasurementUnits, w, reports);
  EXPECT_TRUE(calls.isEmpty());

  QFile f(filePath(Member::MeasurementUnits));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Unit\r\nmm\r\nin\r\n");
  f.close();

  reports.answer = false;
  runImport(Member::MeasurementUnits, w, reports);
  EXPECT_EQ(calls, (QStringList{"lock", "confirm", "enable"}));
  EXPECT_EQ(count("MeasurementUnits"), 0);

  calls.clear();
  bars.clear();
  reports.answer = true;
  runImport(Member::MeasurementUnits, w, reports);
  EXPECT_EQ(calls, (QStringList{"lock", "confirm", "strip", "nostrip", "enable", "finished"}));
  EXPECT_EQ(count("MeasurementUnits"), 2);
  // The bar: 0 first, then 2895 twips over the file's 14 bytes, after each first item.
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(bars.front(), 0);
  EXPECT_EQ(bars.back(), qRound(4 * 2895.0 / 14));

  // A damaged file: the partial import names the file and the record, and
  // nothing is reported finished.
  f.open(QIODevice::WriteOnly);
  f.write("Unit\r\ncm\r\n\"open\r\n");
  f.close();
  calls.clear();
  runImport(Member::MeasurementUnits, w, reports);
  EXPECT_EQ(calls, (QStringList{"lock", "confirm", "strip", "nostrip", "enable", "partial"}));
  EXPECT_TRUE(reports.text.contains("File6.bas")) << reports.text.toStdString();
  EXPECT_TRUE(reports.text.startsWith("Record 2 of the old-data file ")) << reports.text.toStdString();
  EXPECT_EQ(count("MeasurementUnits"), 3);

  // No open database: the import fails with the error of an unset object.
  vel::admin::closeCustomerDatabase();
  calls.clear();
  runImport(Member::MeasurementUnits, w, reports);
  EXPECT_EQ(calls, (QStringList{"lock", "confirm", "strip", "nostrip", "enable", "failed"}));
  EXPECT_EQ(reports.text, "91\nObject variable or With block variable not set");
}
