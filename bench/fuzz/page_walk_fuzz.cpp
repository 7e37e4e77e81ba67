// Fuzzing the page reader that Repair takes a damaged database's rows from:
// any bytes in, rows or pages counted as lost out, never a crash, a hang or
// a read outside the file.
//
// With clang: built as a libFuzzer target (-DVELTRANOR_FUZZ=ON with
// CMAKE_CXX_COMPILER=clang++). With another compiler: a bounded random
// driver that damages the seed files (small database files of 512-byte
// pages, damaged as disks and copies damage them) for a given number of
// seconds under the sanitizers (--smoke: each seed file as it is, then a
// fixed number of damaged inputs, whatever the time).
#include "app/store/page_walk.h"
#include "bench/fuzz/fuzz_driver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace store::pages;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<std::vector<Listed>> listed = listedObjects(bytes);
  if (!listed) return 0;
  // Every table and index the file lists, its columns guessed: the reader
  // must hold whatever the list says.
  std::vector<TableRoot> tables;
  std::vector<IndexRoot> indexes;
  for (const Listed& l : *listed) {
    if (l.type == QLatin1String("table")) tables.push_back({l.name, l.root, 3, {true, false, true}, {2}, {false, true, false}});
    if (l.type == QLatin1String("index")) indexes.push_back({l.table, l.root, {0}});
  }
  const FileRead read(bytes, tables, indexes);
  for (const TableRoot& t : tables)
    for (const Row& row : read.table(t.name).rows)
      if (row.values.empty() || row.values.size() > 3) std::abort();  // a row fits its table
  // The same file read where it lies, one block of pages kept at a time (as
  // Repair reads it): the same rows.
  FileSource source;
  source.size = bytes.size();
  source.blocksKept = 1;
  source.read = [&bytes](qint64 offset, qint64 length, char* to) {
    if (offset < 0 || length < 0 || offset > bytes.size() || length > bytes.size() - offset) std::abort();
    std::memcpy(to, bytes.constData() + offset, size_t(length));
    return true;
  };
  const FileRead fromSource(source, tables, indexes);
  for (const TableRoot& t : tables) {
    const std::vector<Row>& inMemory = read.table(t.name).rows;
    const std::vector<Row>& asRead = fromSource.table(t.name).rows;
    if (inMemory.size() != asRead.size()) std::abort();
    for (size_t i = 0; i < inMemory.size(); ++i)
      if (inMemory[i].rowid != asRead[i].rowid || inMemory[i].values != asRead[i].values) std::abort();
  }
  return 0;
}

#ifndef VELTRANOR_LIBFUZZER
// page_walk_fuzz [--smoke] CORPUS_DIR [SECONDS]
int main(int argc, char** argv) {
  std::optional<bench::FuzzRun> run = bench::fuzzRun(argc, argv);
  if (!run) return 2;
  const bool smoke = run->smoke;
  const int seconds = run->seconds;
  constexpr long kSmokeInputs = 300;
  std::vector<QByteArray>& seeds = run->seeds;
  if (seeds.empty()) {
    std::fprintf(stderr, "%s: no seed files in %s\n", argv[0], argv[1]);
    return 2;
  }
  for (const QByteArray& seed : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));
  std::mt19937_64 rng(20261216);
  constexpr int kPage = 512;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long runs = 0;
  while (smoke ? runs < kSmokeInputs : std::chrono::steady_clock::now() < end) {
    QByteArray input = seeds[rng() % seeds.size()];
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits && input.size() >= 2 * kPage; ++e) {
      const int pages = int(input.size() / kPage);  // whole pages: a cut may leave part of one
      const qsizetype page = qsizetype(rng() % size_t(pages)) * kPage;
      switch (rng() % 7) {
        case 0:  // a byte of a page header or of a cell pointer array
          input[page + qsizetype(rng() % 24)] = char(rng());
          break;
        case 1:  // any byte
          input[qsizetype(rng() % size_t(input.size()))] = char(rng());
          break;
        case 2: {  // a page number, anywhere
          const qsizetype at = qsizetype(rng() % size_t(input.size() - 4));
          const quint32 n = quint32(rng() % size_t(pages + 3));
          for (int i = 0; i < 4; ++i) input[at + i] = char(n >> (24 - 8 * i));
          break;
        }
        case 3: {  // two pages swapped
          const qsizetype other = qsizetype(rng() % size_t(pages)) * kPage;
          const QByteArray a = input.mid(page, kPage);
          input.replace(page, kPage, input.mid(other, kPage));
          input.replace(other, kPage, a);
          break;
        }
        case 4:  // a run of 0xFF
          input.replace(page + qsizetype(rng() % (kPage - 64)), 64, QByteArray(64, char(0xFF)));
          break;
        case 5:  // cut short, by whole pages or not
          input.truncate(std::max<qsizetype>(100, input.size() - qsizetype(rng() % size_t(3 * kPage))));
          break;
        default: {  // a varint's bytes made long
          const qsizetype at = qsizetype(rng() % size_t(input.size() - 9));
          for (int i = 0; i < 8; ++i) input[at + i] = char(0x80 | rng());
          break;
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    ++runs;
  }
  if (smoke)
    std::printf("page_walk_fuzz: %zu seeds and %ld inputs, no fault\n", seeds.size(), runs);
  else
    std::printf("page_walk_fuzz: %ld inputs in %d s, no fault\n", runs, seconds);
  return 0;
}
#endif
