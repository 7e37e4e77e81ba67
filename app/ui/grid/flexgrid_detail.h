// What the parts of the grid share inside the widget layer: cell keys of
// the format tables, the default sizes, the alignment of a cell and the guard
// that holds the grid's own state while its model changes shape.
#pragma once

#include "app/core/textfmt.h"

#include <Qt>
#include <QString>

namespace vel::flexgrid_detail {

inline constexpr int kDefaultColTwips = 960;
inline constexpr int kRowTwips = 240;

inline qint64 cellKey(int row, int col) { return (qint64(row) << 20) | qint64(col); }
inline int keyRow(qint64 key) { return int(key >> 20); }
inline int keyCol(qint64 key) { return int(key & 0xFFFFF); }

inline Qt::Alignment displayAlignment(Qt::Alignment a, const QString& text) {
  if (a == Qt::Alignment()) a = fmt::isNumeric(text) ? Qt::AlignRight : Qt::AlignLeft;
  return a | Qt::AlignVCenter;
}

// Holds the grid's own state still while the model changes shape: the
// view's reactions (its current index moving off removed rows) are not the
// grid's current cell moving.
class SyncGuard {
 public:
  explicit SyncGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~SyncGuard() { flag_ = old_; }
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace vel::flexgrid_detail
