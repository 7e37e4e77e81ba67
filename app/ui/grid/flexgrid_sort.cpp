/*
 * Sorts a block of grid rows in place. Keys are worked out once per row and column, and a
 * permutation of row offsets is stable-sorted on them. The model's cell references, row data and
 * format hashes are then rearranged with that permutation inside one layout change. Descending
 * orders invert each comparison rather than reversing the result, so equal rows still keep their
 * order.
 */
#include "app/ui/grid/flexgrid.h"

#include "app/ui/grid/flexgrid_detail.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vel {

using namespace flexgrid_detail;

namespace {

// One sort key of a row, worked out once before sorting.
struct SortKey {
  QString text;
  double number = 0;
  bool isNumber = false;
};

// Returns a sign. Generic orders compare "10" and "9" as numbers (10 after 9), but "10" and "abc"
// as case-sensitive text; numeric orders use fmt::val for every key.
int compareKey(const SortKey& a, const SortKey& b, SortOrder order) {
  auto cmpNum = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
  switch (order) {
    case SortOrder::GenericAscending:
    case SortOrder::GenericDescending:
      if (a.isNumber && b.isNumber) return cmpNum(a.number, b.number);
      return QString::compare(a.text, b.text, Qt::CaseSensitive);
    case SortOrder::NumericAscending:
    case SortOrder::NumericDescending:
      return cmpNum(a.number, b.number);
    case SortOrder::StringNoCaseAscending:
    case SortOrder::StringNoCaseDescending:
      return QString::compare(a.text, b.text, Qt::CaseInsensitive);
    case SortOrder::StringAscending:
    case SortOrder::StringDescending:
      return QString::compare(a.text, b.text, Qt::CaseSensitive);
  }
  return 0;
}

bool descending(SortOrder order) {
  return order == SortOrder::GenericDescending || order == SortOrder::NumericDescending ||
         order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;
}

}  // namespace

// ---------------------------------------------------------------- sort

void FlexGrid::sort(SortOrder order, int column) {
  const int f = model_->fixedRows_;
  if (rows() - f < 2) return;
  int r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
  // Row equal to RowSel sorts the whole body; otherwise the heading is cut off, so Row 0 and
  // RowSel 4 with one fixed row sorts rows 1 to 4.
  if (r1 == r2) {
    r1 = f;
    r2 = rows() - 1;
  }
  r1 = std::max(r1, f);
  if (r2 <= r1) return;
  int c1 = column, c2 = column;
  if (column < 0 || column >= cols()) {
    c1 = std::min(col_, colSel_);
    c2 = std::max(col_, colSel_);
  }
  const int nKeys = c2 - c1 + 1;
  const int n = r2 - r1 + 1;

  // The key for row offset i and key k sits at i*nKeys+k.
  std::vector<SortKey> keys(size_t(n) * size_t(nKeys));
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < nKeys; ++k) {
      SortKey& key = keys[size_t(i) * nKeys + k];
      key.text = model_->cell(r1 + i, c1 + k);
      if (order == SortOrder::GenericAscending || order == SortOrder::GenericDescending) {
        key.isNumber = fmt::isNumeric(key.text);
        if (key.isNumber) key.number = fmt::val(key.text);
      } else if (order == SortOrder::NumericAscending || order == SortOrder::NumericDescending) {
        key.number = fmt::val(key.text);
      }
    }
  }
  const bool desc = descending(order);
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  // perm[i] becomes the original offset of the row that ends up at r1+i: perm {2,0,1} moves row
  // r1+2 to r1.
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    for (int k = 0; k < nKeys; ++k) {
      const int c = compareKey(keys[size_t(a) * nKeys + k], keys[size_t(b) * nKeys + k], order);
      if (c != 0) return desc ? c > 0 : c < 0;
    }
    return false;
  });

  // The guard keeps currentChanged from moving the state while the view reacts to the layout
  // change; row numbers stay, and syncView reapplies them at the end.
  SyncGuard guard(syncing_);
  emit model_->layoutAboutToBeChanged();
  const size_t stride = size_t(cols());
  // Rows are gathered into a copy first, since copying in place would overwrite rows not yet
  // moved.
  std::vector<FlexGridModel::Ref> moved(size_t(n) * stride);
  for (int i = 0; i < n; ++i)
    std::copy_n(model_->cells_.begin() + qsizetype(r1 + perm[i]) * qsizetype(stride), stride,
                moved.begin() + qsizetype(i) * qsizetype(stride));
  std::copy(moved.begin(), moved.end(), model_->cells_.begin() + qsizetype(r1) * qsizetype(stride));
  std::vector<qint64> data(size_t(n), 0);
  for (int i = 0; i < n; ++i) data[size_t(i)] = model_->rowData_[size_t(r1 + perm[i])];
  std::copy(data.begin(), data.end(), model_->rowData_.begin() + r1);
  // Cell formats travel with their rows.
  std::vector<int> newRow(n);
  // newRow inverts perm: with perm {2,0,1} and r1 1, newRow is {2,3,1}, so formats on old row 1
  // move to row 2.
  for (int i = 0; i < n; ++i) newRow[perm[i]] = r1 + i;
  auto remap = [&](auto& hash) {
    // A fresh hash is built because rewriting keys in place could collide with keys not yet moved.
    std::remove_reference_t<decltype(hash)> out;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
      const int r = keyRow(it.key());
      const int nr = (r >= r1 && r <= r2) ? newRow[r - r1] : r;
      out.insert(cellKey(nr, keyCol(it.key())), it.value());
    }
    hash = std::move(out);
  };
  remap(model_->cellBack_);
  remap(model_->cellFore_);
  remap(model_->cellBold_);
  emit model_->layoutChanged();
  syncView();
}

}  // namespace vel
