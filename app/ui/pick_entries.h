// The entries of a pick list, held compactly: their texts one after another
// in blocks of characters, and for each entry one number that says where its
// text lies. An entry costs its characters and 8 bytes, so that a list of
// millions of entries stays within a few hundred megabytes, and nothing is
// copied as the list grows (neither the blocks nor the places move).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vel {

class PickEntries {
 public:
  PickEntries() = default;
  explicit PickEntries(const QStringList& list);

  qsizetype size() const { return qsizetype(places_.size()); }
  bool isEmpty() const { return places_.empty(); }
  // The entry's text, valid until the entries change.
  QStringView at(qsizetype i) const;
  QString text(qsizetype i) const { return at(i).toString(); }
  QStringList toList() const;

  void append(QStringView text);
  // Empty entries put before entry `i` (at the end when i is size()).
  void insertEmpty(qsizetype i, qsizetype count);
  void remove(qsizetype i, qsizetype count);
  // The entry's text replaced; the old text's characters stay unused in
  // their block until the entries are emptied.
  void replace(qsizetype i, QStringView text);
  void clear();

  // The entries in the order given (each index once).
  PickEntries reordered(const std::vector<qsizetype>& order) const;
  // The memory the entries hold, in bytes.
  size_t bytesHeld() const;

 private:
  // A place: block (20 bits), start in it (20 bits), length (24 bits; all
  // ones for an entry that fills a block of its own).
  using Place = std::uint64_t;
  static constexpr qsizetype kBlockUnits = qsizetype(1) << 20;
  static constexpr std::uint64_t kWholeBlock = (std::uint64_t(1) << 24) - 1;
  Place put(QStringView text);

  struct Block {
    std::unique_ptr<char16_t[]> units;
    qsizetype used = 0;
    qsizetype capacity = 0;
  };
  std::vector<Block> blocks_;
  std::deque<Place> places_;
};

}  // namespace vel
