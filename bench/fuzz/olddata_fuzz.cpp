// Fuzzing the old-data record readers: any bytes in, records or a fault out,
// never a crash, a hang or a leak; and a file that changes between the
// reader's two readings (judged, then split) gives no record holding a
// character the judging refuses.
//
// With clang: built as a libFuzzer target (-DVELTRANOR_FUZZ=ON with
// CMAKE_CXX_COMPILER=clang++). With another compiler: a bounded random
// driver that mutates the seed files for a given number of seconds under the
// address sanitizer (--smoke: each seed file as it is, then a fixed number of
// mutated inputs, whatever the time). See the README for the commands.
#include "admin/olddata.h"
#include "tests/support/changing_file.h"
#include "bench/fuzz/fuzz_driver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// No item holds a character the judging of the file refuses: a control
// character (a TAB and the line ends a quoted item holds aside), and a
// replacement character that the text read does not itself hold.
void checkItems(const vel::olddata::ReadResult& r, const QByteArray& read) {
  const bool replacementRead = read.contains("\xEF\xBF\xBD");
  for (const vel::olddata::Record& rec : r.records)
    for (const QString& item : rec.items)
      for (const QChar ch : item) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7f) std::abort();
        if (c == 0xFFFD && !replacementRead) std::abort();
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vel::olddata;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (Member m : kMembers) {
    const Layout& l = layout(m);
    const ReadResult r = readRecords(bytes, l.itemsPerRecord);
    for (const Record& rec : r.records) {
      if (rec.items.size() != l.itemsPerRecord) std::abort();  // a record is always whole
      for (const QString& item : rec.items)
        if (item.size() > 2 * kKeptCharacters) std::abort();  // a long item is kept by its start
      for (const auto& [index, characters] : rec.longItems)
        if (index < 0 || index >= rec.items.size() || characters < 0) std::abort();
      (void)checkRecord(l, rec);
      for (const FieldMap& f : l.fields) (void)fieldValue(rec.items.value(f.item - 1), f.take);
    }
    checkItems(r, bytes);
    // The same bytes turned round between the two readings.
    if (bytes.size() > 1) {
      const qsizetype turn = qsizetype(data[0]) % bytes.size();
      const QByteArray turned = bytes.mid(turn) + bytes.left(turn);
      testenv::ChangingFile file(bytes, turned);
      checkItems(readRecords(file, l.itemsPerRecord), turned);
    }
  }
  return 0;
}

#ifndef VELTRANOR_LIBFUZZER
// olddata_fuzz [--smoke] CORPUS_DIR [SECONDS]
int main(int argc, char** argv) {
  std::optional<bench::FuzzRun> run = bench::fuzzRun(argc, argv);
  if (!run) return 2;
  const bool smoke = run->smoke;
  const int seconds = run->seconds;
  constexpr long kSmokeInputs = 2000;
  std::vector<QByteArray>& seeds = run->seeds;
  if (seeds.empty()) seeds.push_back("a,b\n1,2\n");
  for (const QByteArray& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));
  std::mt19937_64 rng(20261214);
  const char alphabet[] = ",\"\r\n \t0123456789.-eE+abcXYZ\x1a\x7f\xb5\xc3\x00";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long runs = 0;
  while (smoke ? runs < kSmokeInputs : std::chrono::steady_clock::now() < end) {
    QByteArray input = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      const qsizetype at = input.isEmpty() ? 0 : qsizetype(rng() % size_t(input.size() + 1));
      const char c = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 4) {
        case 0: input.insert(at, c); break;
        case 1: if (at < input.size()) input[at] = c; break;
        case 2: if (at < input.size()) input.remove(at, 1 + qsizetype(rng() % 4)); break;
        default: input.insert(at, input.mid(qsizetype(rng() % size_t(input.size() + 1)), 16)); break;
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    ++runs;
  }
  if (smoke)
    std::printf("olddata_fuzz: %zu seeds and %ld inputs, no fault\n", seeds.size(), runs);
  else
    std::printf("olddata_fuzz: %ld inputs in %d s, no fault\n", runs, seconds);
  return 0;
}
#endif
