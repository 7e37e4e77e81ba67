// The cell texts of the grids without the grids: a compact pool of texts
// that the list loaders fill and the grids then share.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The texts of many cells, UTF-8, one after another in one buffer; each is
// named by its number, 0 naming the empty text. Built once by a loader, then
// shared read-only by the grids that show it.
class CellTexts {
 public:
  using Id = quint32;
  static constexpr Id kEmpty = 0;
  // The largest number a text can get.
  static constexpr Id kMaxId = 0x7FFFFFFF;

  CellTexts();
  void reserve(size_t texts, size_t bytes);
  // Adds a text and returns its number (kEmpty for an empty text). Throws
  // std::length_error past 4 GB of text or kMaxId texts.
  Id add(std::string_view utf8);
  Id add(const QString& text);
  int count() const { return int(starts_.size()) - 1; }
  // An unknown number reads as the empty text.
  std::string_view utf8(Id id) const {
    if (id >= Id(count())) return {};
    return std::string_view(bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]);
  }
  // The text decoded as it is stored (store::storedText(): a byte order
  // mark at its start is kept).
  QString text(Id id) const;

 private:
  std::string bytes_;
  std::vector<quint32> starts_;  // text i: bytes starts_[i] up to starts_[i + 1]
};

// Rows of cells given as text numbers into one pool, row after row, cols
// numbers a row; rowData, when given, holds a number per row that the grid
// keeps with the row (the row id of the item a list row shows).
struct CellRows {
  std::shared_ptr<const CellTexts> texts;
  std::vector<CellTexts::Id> ids;
  int cols = 0;
  std::vector<qint64> rowData;
  int rows() const { return cols > 0 ? int(ids.size() / size_t(cols)) : 0; }
};

}  // namespace vel
