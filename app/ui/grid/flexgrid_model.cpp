/*
 * Stores the grid's cells in one flat, row-major vector of 32-bit references and turns them into
 * the view's text, alignment, colour and font values. A reference with kOwned clear is a text
 * number in the shared pool, where kEmpty means no text. With kOwned set, its low bits index
 * owned_, where setCell puts texts written one by one, reusing the places listed in freeOwned_
 * before growing. The fixed row is never a model row: rowCount subtracts fixedRows_, data adds it
 * back through gridRow, and headerData serves grid row 0.
 */
#include "app/ui/grid/flexgrid.h"

#include "app/ui/grid/flexgrid_detail.h"

#include "app/core/shown_text.h"

#include <QFont>

#include <algorithm>

namespace vel {

using namespace flexgrid_detail;

// ---------------------------------------------------------------- model

int FlexGridModel::rowCount(const QModelIndex& parent) const {
  // With rows_ 5 and fixedRows_ 1 the view sees 4 rows, and model row 0 is grid row 1.
  return parent.isValid() ? 0 : rows_ - fixedRows_;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QString FlexGridModel::text(Ref r) const {
  // Owned references are tested first, so an owned index never reaches the pool.
  if (r & kOwned) return owned_[r & ~kOwned];
  if (r == CellTexts::kEmpty || !pool_) return QString();
  return pool_->text(r);
}

QString FlexGridModel::cell(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return QString();
  return text(ref(row, col));
}

// Pool references are shared and never freed here; an owned place is blanked and listed for
// setCell to reuse.
void FlexGridModel::release(Ref r) {
  if (!(r & kOwned)) return;
  const quint32 i = r & ~kOwned;
  owned_[i] = QString();
  freeOwned_.push_back(i);
}

// ref() does not check bounds, so row and col must lie inside the grid.
void FlexGridModel::setCell(int row, int col, const QString& text) {
  Ref& r = ref(row, col);
  // An empty text frees any owned place rather than storing an empty string.
  if (text.isEmpty()) {
    release(r);
    r = CellTexts::kEmpty;
  } else if (r & kOwned) {
    owned_[r & ~kOwned] = text;
  } else {
    quint32 i;
    if (!freeOwned_.empty()) {
      i = freeOwned_.back();
      freeOwned_.pop_back();
      owned_[i] = text;
    } else {
      i = quint32(owned_.size());
      owned_.push_back(text);
    }
    r = kOwned | i;
  }
}

void FlexGridModel::releaseRows(int from, int to) {
  // When every owned place is free, no cell can hold an owned reference, so the scan is skipped.
  if (owned_.size() == freeOwned_.size()) return;  // no cell owns a text
  const auto end = cells_.begin() + qsizetype(to) * cols_;
  for (auto it = cells_.begin() + qsizetype(from) * cols_; it != end; ++it) release(*it);
}

void FlexGridModel::resizeRows(int n) {
  // Dropped rows must give back their owned texts before the vector is cut; row-major order means
  // growing appends blank rows at the end.
  if (n < rows_) releaseRows(n, rows_);
  cells_.resize(size_t(n) * size_t(cols_), CellTexts::kEmpty);
  rowData_.resize(size_t(n), 0);
  rows_ = n;
  // Once nothing is owned, both vectors are emptied so owned indices restart at 0.
  if (owned_.size() == freeOwned_.size()) {
    owned_.clear();
    freeOwned_.clear();
  }
}

void FlexGridModel::resizeCols(int n) {
  // Changing the column count changes the row stride, so every cell is copied: with 3 columns
  // going to 2, cell (1,1) moves from index 4 to 3, and column 2's owned texts are released.
  std::vector<Ref> out(size_t(rows_) * size_t(n), CellTexts::kEmpty);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      if (c < n) out[size_t(r) * size_t(n) + size_t(c)] = ref(r, c);
      else release(ref(r, c));
    }
  }
  cells_ = std::move(out);
  cols_ = n;
}

QString FlexGridModel::shownCell(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return QString();
  const Ref r = ref(row, col);
  if (r & kOwned) return fmt::shownStart(owned_[r & ~kOwned]);
  if (r == CellTexts::kEmpty || !pool_) return QString();
  return fmt::shownStart(pool_->utf8(r));
}

QVariant FlexGridModel::cellData(int row, int col, int role) const {
  switch (role) {
    // What the grid lays out of a cell is its start: a value of any length
    // is painted (and its alignment judged) in no time. textMatrix() gives
    // the whole text.
    case Qt::DisplayRole:
      return shownCell(row, col);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(displayAlignment(align_.value(col), shownCell(row, col)));
    case Qt::BackgroundRole: {
      const auto it = cellBack_.constFind(cellKey(row, col));
      return it == cellBack_.cend() ? QVariant() : QVariant(*it);
    }
    case Qt::ForegroundRole: {
      const auto it = cellFore_.constFind(cellKey(row, col));
      return it == cellFore_.cend() ? QVariant() : QVariant(*it);
    }
    case Qt::FontRole: {
      if (!cellBold_.value(cellKey(row, col))) return QVariant();
      QFont f;
      f.setBold(true);
      return f;
    }
  }
  return QVariant();
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  return cellData(gridRow(index), index.column(), role);
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and grids without a fixed row get no heading data.
  if (orientation != Qt::Horizontal || fixedRows_ == 0) return QVariant();
  return cellData(0, section, role);
}

}  // namespace vel
