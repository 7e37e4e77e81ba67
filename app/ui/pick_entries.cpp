/*
 * Packs entry texts into shared blocks of UTF-16 units and keeps one 64-bit place per entry. put()
 * copies a text into the last block, or into a new one, and encodes where it landed; at() decodes
 * a place into a view on that block. Removed or replaced texts keep their characters until clear()
 * frees the blocks or reordered() copies only the live texts.
 */
#include "app/ui/pick_entries.h"

#include <cstring>
#include <new>

namespace vel {

PickEntries::PickEntries(const QStringList& list) {
  for (const QString& s : list) append(s);
}

QStringView PickEntries::at(qsizetype i) const {
  // A place of 0 is an empty text, since its low 24 bits give length 0. Example: (2 << 44) | (100
  // << 24) | 5 reads 5 units from unit 100 of block 2.
  const Place p = places_[size_t(i)];
  const std::uint64_t length = p & kWholeBlock;
  if (length == 0) return {};
  const Block& b = blocks_[size_t(p >> 44)];
  if (length == kWholeBlock) return {b.units.get(), b.used};
  return {b.units.get() + qsizetype((p >> 24) & 0xFFFFF), qsizetype(length)};
}

QStringList PickEntries::toList() const {
  QStringList out;
  out.reserve(size());
  for (qsizetype i = 0; i < size(); ++i) out << text(i);
  return out;
}

PickEntries::Place PickEntries::put(QStringView text) {
  const qsizetype n = text.size();
  if (n == 0) return 0;
  // Room for 2^20 blocks, a terabyte of text and more: what no memory holds.
  if (blocks_.size() >= (size_t(1) << 20)) throw std::bad_alloc();
  // Only texts shorter than a block share one, so a start below 2^20 and a length below 2^24 fit
  // their fields.
  if (n >= kBlockUnits) {
    // A text as long as a block or longer has a block of its own.
    Block own{std::make_unique_for_overwrite<char16_t[]>(size_t(n)), n, n};
    std::memcpy(own.units.get(), text.utf16(), size_t(n) * sizeof(char16_t));
    blocks_.push_back(std::move(own));
    return (Place(blocks_.size() - 1) << 44) | kWholeBlock;
  }
  // The room left at the end of a block too full for this text is never used again.
  if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n)
    blocks_.push_back({std::make_unique_for_overwrite<char16_t[]>(size_t(kBlockUnits)), 0, kBlockUnits});
  Block& b = blocks_.back();
  std::memcpy(b.units.get() + b.used, text.utf16(), size_t(n) * sizeof(char16_t));
  const Place p = (Place(blocks_.size() - 1) << 44) | (Place(b.used) << 24) | Place(n);
  b.used += n;
  return p;
}

void PickEntries::append(QStringView text) { places_.push_back(put(text)); }

void PickEntries::insertEmpty(qsizetype i, qsizetype count) {
  places_.insert(places_.begin() + i, size_t(count), Place(0));
}

void PickEntries::remove(qsizetype i, qsizetype count) {
  if (i == 0 && count == size()) return clear();
  places_.erase(places_.begin() + i, places_.begin() + i + count);
}

void PickEntries::replace(qsizetype i, QStringView text) { places_[size_t(i)] = put(text); }

void PickEntries::clear() {
  places_.clear();
  places_.shrink_to_fit();
  blocks_.clear();
  blocks_.shrink_to_fit();
}

PickEntries PickEntries::reordered(const std::vector<qsizetype>& order) const {
  PickEntries out;
  for (const qsizetype i : order) out.append(at(i));
  return out;
}

size_t PickEntries::bytesHeld() const {
  size_t bytes = places_.size() * sizeof(Place) + blocks_.capacity() * sizeof(Block);
  for (const Block& b : blocks_) bytes += size_t(b.capacity) * sizeof(char16_t);
  return bytes;
}

}  // namespace vel
