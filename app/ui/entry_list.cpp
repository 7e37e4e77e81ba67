#include "app/ui/entry_list.h"

#include "app/core/shown_text.h"
#include "app/ui/pick_entries_model.h"
#include "app/ui/shown_start.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QItemSelectionModel>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

namespace vel {

namespace {

// Rows of one line, as wide as the list's widest entry: the view, whose
// rows are of one size, asks the size of one row only (its last), and gets
// that of all, whatever that row holds.
class WidestRowDelegate final : public ShownStartDelegate {
 public:
  explicit WidestRowDelegate(EntryList* list) : ShownStartDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    // A row of one letter with its margins, widened by the widest text.
    row.text = QStringLiteral("X");
    const QWidget* view = row.widget;
    QSize size = (view ? view->style() : QApplication::style())->sizeFromContents(QStyle::CT_ItemViewItem, &row,
                                                                                   QSize(), view);
    size.setWidth(size.width() - QFontMetrics(row.font).horizontalAdvance(row.text) + list_->widestShown(row.font));
    return size;
  }

 private:
  EntryList* list_;
};

// The part of an entry a list shows (as fmt::shownStart(), without a copy)
// and whether its start is followed by the ellipsis.
std::pair<QStringView, bool> shownPart(QStringView text) {
  if (text.size() <= fmt::kShownCharacters) return {text, false};
  qsizetype n = fmt::kShownCharacters;
  if (text.at(n - 1).isHighSurrogate()) --n;
  return {text.first(n), true};
}

}  // namespace

int widestShownEntry(const PickEntries& entries, const QFont& font) {
  const QFontMetrics metrics(font);
  std::vector<int> unitWidths(0x10000, -1);
  auto unitWidth = [&](char16_t u) {
    int& w = unitWidths[u];
    if (w < 0) w = metrics.horizontalAdvance(QChar(u));
    return w;
  };
  // The entries reckoned widest, the narrowest of them on top.
  constexpr size_t kMeasured = 32;
  using Reckoned = std::pair<int, qsizetype>;
  std::priority_queue<Reckoned, std::vector<Reckoned>, std::greater<>> widest;
  int reckoned = 0;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const auto [part, cut] = shownPart(entries.at(i));
    int w = cut ? unitWidth(u'\u2026') : 0;
    for (const QChar c : part) w += unitWidth(c.unicode());
    reckoned = std::max(reckoned, w);
    if (widest.size() < kMeasured) {
      widest.push({w, i});
    } else if (w > widest.top().first) {
      widest.pop();
      widest.push({w, i});
    }
  }
  // Measured as a row lays its text out, in fractions of a pixel, rounded up.
  const QFontMetricsF exact(font);
  int measured = 0;
  for (; !widest.empty(); widest.pop())
    measured = std::max(
        measured, int(std::ceil(exact.horizontalAdvance(fmt::shownStart(entries.text(widest.top().second))))));
  return std::max(reckoned, measured);
}

EntryList::EntryList(QWidget* parent) : QListView(parent), entries_(new PickEntriesModel(this)) {
  setModel(entries_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The rows are laid out as of one size (the delegate's, for every row).
  setUniformItemSizes(true);
  setItemDelegate(new WidestRowDelegate(this));
  auto forget = [this] { widestKnown_ = false; };
  connect(entries_, &QAbstractItemModel::modelReset, this, forget);
  connect(entries_, &QAbstractItemModel::rowsInserted, this, forget);
  connect(entries_, &QAbstractItemModel::rowsRemoved, this, forget);
  connect(entries_, &QAbstractItemModel::dataChanged, this, forget);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &EntryList::entrySelectionChanged);
}

void EntryList::setEntries(PickEntries entries, bool ordered) { entries_->replace(std::move(entries), ordered); }

void EntryList::setEntries(const QStringList& entries, bool ordered) { setEntries(PickEntries(entries), ordered); }

int EntryList::count() const { return entries_->rowCount(); }

QString EntryList::text(int row) const {
  return row >= 0 && row < count() ? entries_->entries().text(row) : QString();
}

QStringList EntryList::entries() const { return entries_->entries().toList(); }

int EntryList::findEntry(const QString& text) const {
  if (count() == 0) return -1;
  const QModelIndexList found =
      entries_->match(entries_->index(0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchCaseSensitive);
  return found.isEmpty() ? -1 : found.first().row();
}

int EntryList::currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void EntryList::setCurrentRow(int row) {
  if (row < 0 || row >= count()) {
    selectionModel()->clear();
    return;
  }
  selectionModel()->setCurrentIndex(entries_->index(row), QItemSelectionModel::ClearAndSelect);
}

QString EntryList::selectedText() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? QString() : text(selected.first().row());
}

QRect EntryList::entryRect(int row) const { return visualRect(entries_->index(row)); }

int EntryList::widestShown(const QFont& font) const {
  if (!widestKnown_ || widestFont_ != font) {
    widest_ = widestShownEntry(entries_->entries(), font);
    widestFont_ = font;
    widestKnown_ = true;
  }
  return widest_;
}

}  // namespace vel
