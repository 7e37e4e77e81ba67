/*
 * Presents a PickEntries as a one-column list model and tracks in inOrder_ whether the rows stand
 * in the sorted order PickList keeps. Edits through setData() and insertRows() drop that flag,
 * fill() and replace() take it from the caller, and emptying the list restores it. match() and
 * firstNotBefore() rely on the flag to find a whole text by halving instead of scanning from the
 * first row.
 */
#include "app/ui/pick_entries_model.h"

#include <limits>
#include <stdexcept>

namespace vel {

namespace {

// Qt models count rows in int. The check throws before any begin signal, so views never see a
// half-made change.
void checkLength(const PickEntries& entries) {
  if (entries.size() > std::numeric_limits<int>::max()) throw std::length_error("pick list too long");
}

}  // namespace

int PickEntriesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(entries_.size());
}

QVariant PickEntriesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= entries_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return entries_.text(index.row());
  return {};
}

Qt::ItemFlags PickEntriesModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool PickEntriesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return false;
  entries_.replace(index.row(), value.toString());
  // A renamed entry may no longer stand in sorted order.
  inOrder_ = false;
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

bool PickEntriesModel::insertRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || row > rowCount() || count <= 0) return false;
  beginInsertRows(QModelIndex(), row, row + count - 1);
  entries_.insertEmpty(row, count);
  inOrder_ = false;
  endInsertRows();
  return true;
}

bool PickEntriesModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) return false;
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  entries_.remove(row, count);
  // An empty list counts as sorted again.
  if (entries_.isEmpty()) inOrder_ = true;
  endRemoveRows();
  return true;
}

void PickEntriesModel::insertEntry(int row, QStringView text, bool ordered) {
  // The list stays sorted only if it was sorted and the caller placed this entry in order.
  inOrder_ = inOrder_ && ordered;
  beginInsertRows(QModelIndex(), row, row);
  entries_.insertEmpty(row, 1);
  entries_.replace(row, text);
  endInsertRows();
}

void PickEntriesModel::fill(PickEntries entries, bool ordered) {
  inOrder_ = ordered;
  // Rows 0 to n-1 are announced as inserted, so entries_ is expected to be empty. Empty input
  // leaves entries_ as it is and signals nothing.
  if (entries.isEmpty()) return;
  checkLength(entries);
  beginInsertRows(QModelIndex(), 0, int(entries.size()) - 1);
  entries_ = std::move(entries);
  endInsertRows();
}

void PickEntriesModel::replace(PickEntries entries, bool ordered) {
  checkLength(entries);
  beginResetModel();
  entries_ = std::move(entries);
  inOrder_ = ordered;
  endResetModel();
}

QModelIndexList PickEntriesModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                        Qt::MatchFlags flags) const {
  const Qt::MatchFlags type = flags & Qt::MatchTypeMask;
  // Only a findText kind of look-up takes this path: a string, matched whole, from a valid
  // top-level row, with no flags beyond case and wrap. Contains, starts-with and other roles go to
  // the base class.
  const bool textual = (role == Qt::DisplayRole || role == Qt::EditRole) && start.isValid() &&
                       !start.parent().isValid() && value.metaType() == QMetaType::fromType<QString>() &&
                       (type == Qt::MatchExactly || type == Qt::MatchFixedString) &&
                       !(flags & ~(Qt::MatchTypeMask | Qt::MatchCaseSensitive | Qt::MatchWrap));
  if (!textual) return QAbstractListModel::match(start, role, value, hits, flags);
  const QString text = value.toString();
  // MatchExactly is always case-sensitive; MatchFixedString ignores case unless MatchCaseSensitive
  // is added.
  const Qt::CaseSensitivity cs =
      type == Qt::MatchExactly || (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  QModelIndexList found;
  const int n = rowCount();
  int from = start.row();
  // In a sorted list the entries equal to a text but for letter case stand
  // together from the first not before it: the first such is found by
  // halving, and the look-up goes on from there.
  if (inOrder_ && from == 0 && hits == 1) from = firstNotBefore(text);
  // With wrap, k runs n steps and r visits every row once, starting from `from`: with n 5 and from
  // 3, the rows are 3, 4, 0, 1, 2.
  const int to = flags & Qt::MatchWrap ? from + n : n;
  for (int k = from; k < to && (hits == -1 || found.size() < hits); ++k) {
    const int r = k % n;
    const QStringView entry = entries_.at(r);
    // The case-blind order serves both the equality test and the early stop in a sorted list.
    const int order = entry.compare(text, Qt::CaseInsensitive);
    if (order == 0 && (cs == Qt::CaseInsensitive || entry == text)) found << index(r);
    else if (inOrder_ && order > 0 && start.row() == 0 && hits == 1) break;  // past the equal ones
  }
  return found;
}

int PickEntriesModel::firstNotBefore(QStringView text) const {
  // Lower bound by halving, assuming case-blind sorted entries; it gives rowCount() when every
  // entry comes before the text. For apple, Banana, cherry and b: mid 1, Banana is not before b,
  // so hi is 1; mid 0, apple is before b, so lo is 1; the result is 1.
  int lo = 0, hi = rowCount();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (entries_.at(mid).compare(text, Qt::CaseInsensitive) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace vel
