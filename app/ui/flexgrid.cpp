/*
 * Shows text cells in a table view, with an optional fixed first row appearing as the horizontal
 * header rather than as a model row. FlexGridModel stores each cell as a number in one row-major
 * vector: either an index into the grid's own texts (kOwned set, freed slots reused) or an id in a
 * shared CellTexts pool filled in bulk by setBodyCells; colours and bold sit in sparse hashes.
 * FlexGrid keeps the current cell and the selection's far corner in grid rows, changes them in
 * setState and pushes them to the view with syncView, under SyncGuard so that the view's reactions
 * are not read back.
 */
#include "app/ui/flexgrid.h"

#include "app/core/textfmt.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <numeric>
#include <vector>

namespace vel {

namespace {

// Width in twips for a column whose colTwips_ entry is -1 (see colWidth).
constexpr int kDefaultColTwips = 960;
// Row height in twips; the constructor raises it to the font's line height plus 2 pixels when that
// is taller.
constexpr int kRowTwips = 240;

// Packs a cell into one hash key, with the row above bit 20 and the column in the low 20 bits, so
// columns must stay below 1048576 for keys to stay distinct; row 3, column 5 gives 3145728 + 5 =
// 3145733.
qint64 cellKey(int row, int col) { return (qint64(row) << 20) | qint64(col); }
int keyRow(qint64 key) { return int(key >> 20); }
int keyCol(qint64 key) { return int(key & 0xFFFFF); }

// An unset column alignment follows the text: a numeric text (fmt::isNumeric) goes right and
// anything else left; vertical centring is always added.
Qt::Alignment displayAlignment(Qt::Alignment a, const QString& text) {
  if (a == Qt::Alignment()) a = fmt::isNumeric(text) ? Qt::AlignRight : Qt::AlignLeft;
  return a | Qt::AlignVCenter;
}

// One sort key of a row, worked out once before sorting.
struct SortKey {
  QString text;
  double number = 0;
  bool isNumber = false;
};

// Returns negative, zero or positive, always as if ascending. Generic orders compare by value only
// when both keys are numbers (so 9 sorts before 10), and otherwise as case-sensitive text; numeric
// orders compare each key's val() even for non-numbers.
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

// The caller flips the comparison for these orders, so compareKey itself never deals with
// direction.
bool descending(SortOrder order) {
  return order == SortOrder::GenericDescending || order == SortOrder::NumericDescending ||
         order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;
}

// Holds the grid's own state still while the model changes shape: the
// view's reactions (its current index moving off removed rows) are not the
// grid's current cell moving.
class SyncGuard {
 public:
  // Saves the flag's old value and restores it on leaving, so nested guards (setCols calling
  // applyColWidth) keep syncing_ raised until the outermost guard ends.
  explicit SyncGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~SyncGuard() { flag_ = old_; }
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

// ---------------------------------------------------------------- model

int FlexGridModel::rowCount(const QModelIndex& parent) const {
  // The fixed row is not a model row: model row 0 is grid row fixedRows_.
  return parent.isValid() ? 0 : rows_ - fixedRows_;
}

int FlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

// A reference with kOwned set indexes owned_; any other non-empty reference is an id in the pool,
// which clear() may have dropped.
QString FlexGridModel::text(Ref r) const {
  if (r & kOwned) return owned_[r & ~kOwned];
  if (r == CellTexts::kEmpty || !pool_) return QString();
  return pool_->text(r);
}

QString FlexGridModel::cell(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return QString();
  return text(ref(row, col));
}

// Empties an owned text's slot and puts it on the free list; a pool id needs nothing freed here.
void FlexGridModel::release(Ref r) {
  if (!(r & kOwned)) return;
  const quint32 i = r & ~kOwned;
  owned_[i] = QString();
  freeOwned_.push_back(i);
}

// Empty text becomes kEmpty rather than an owned slot. A cell that named a pool text gets an owned
// slot, a freed one first, and the pool entry itself is not changed.
void FlexGridModel::setCell(int row, int col, const QString& text) {
  Ref& r = ref(row, col);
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
  // When every owned slot is free, no cell can carry kOwned, so the scan is skipped.
  if (owned_.size() == freeOwned_.size()) return;  // no cell owns a text
  const auto end = cells_.begin() + qsizetype(to) * cols_;
  for (auto it = cells_.begin() + qsizetype(from) * cols_; it != end; ++it) release(*it);
}

void FlexGridModel::resizeRows(int n) {
  // Owned texts of the dropped rows are freed before the vector shrinks; otherwise their slots
  // would stay taken with no cell naming them.
  if (n < rows_) releaseRows(n, rows_);
  cells_.resize(size_t(n) * size_t(cols_), CellTexts::kEmpty);
  rows_ = n;
  // Once no owned slot is in use, the storage is dropped entirely, so a shrunken grid gives back
  // its texts' memory.
  if (owned_.size() == freeOwned_.size()) {
    owned_.clear();
    freeOwned_.clear();
  }
}

void FlexGridModel::resizeCols(int n) {
  // The vector is rebuilt because the row stride changes: going from 3 columns to 2, row 1 moves
  // from offset 3 to 2 and column 2's owned texts are released.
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

// Works in grid rows, fixed row included, so that data() and headerData() share it; a missing
// colour or bold entry gives an empty variant and the view's default applies.
QVariant FlexGridModel::cellData(int row, int col, int role) const {
  switch (role) {
    case Qt::DisplayRole:
      return cell(row, col);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(displayAlignment(align_.value(col), cell(row, col)));
    case Qt::BackgroundRole: {
      const auto it = cellBack_.constFind(cellKey(row, col));
      return it == cellBack_.cend() ? QVariant() : QVariant(*it);
    }
    case Qt::ForegroundRole: {
      const auto it = cellFore_.constFind(cellKey(row, col));
      return it == cellFore_.cend() ? QVariant() : QVariant(*it);
    }
    case Qt::FontRole: {
      // A default font with only bold set, which the view resolves against its own font.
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
  // Only the horizontal header shows anything, and only when there is a fixed row, whose cells
  // (grid row 0) give the captions, colours and bold.
  if (orientation != Qt::Horizontal || fixedRows_ == 0) return QVariant();
  return cellData(0, section, role);
}

// ---------------------------------------------------------------- grid

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
  // Cell storage for the model's starting rows_ and cols_ is made before the model reaches the
  // view.
  model_->cells_.resize(size_t(model_->rows_) * size_t(model_->cols_), CellTexts::kEmpty);
  model_->align_.resize(model_->cols_);
  // -1 marks each column as using the default width.
  colTwips_.fill(-1, model_->cols_);
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setTabKeyNavigation(false);
  setSortingEnabled(false);
  setWordWrap(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  // Rows have one fixed height: the row twips converted to pixels, or the font's line plus 2
  // pixels, whichever is taller.
  verticalHeader()->setDefaultSectionSize(std::max(fmt::twipsToPixels(kRowTwips), fontMetrics().height() + 2));
  QHeaderView* head = horizontalHeader();
  head->setStretchLastSection(false);
  head->setHighlightSections(false);
  head->setSectionsClickable(true);
  head->setMinimumSectionSize(0);
  head->setDefaultSectionSize(fmt::twipsToPixels(kDefaultColTwips));
  setCornerButtonEnabled(false);
  // A heading press selects nothing here: the heading is only clicked.
  disconnect(head, &QHeaderView::sectionPressed, this, nullptr);
  disconnect(head, &QHeaderView::sectionEntered, this, nullptr);
  connect(head, &QHeaderView::sectionClicked, this, [this](int col) {
    // A heading click reports grid row 0, the fixed row.
    mouseRow_ = 0;
    mouseCol_ = col;
    emit HeadingClick(col);
  });
  connect(head, &QHeaderView::sectionDoubleClicked, this, [this](int col) {
    mouseRow_ = 0;
    mouseCol_ = col;
    emit HeadingDblClick(col);
  });
  // A column the user widens or narrows keeps its new width in twips.
  connect(head, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    // Only user resizes are recorded; widths the grid sets itself arrive while syncing_ is raised
    // and are already held in twips, so a rounded pixel width never overwrites them.
    if (!syncing_ && col >= 0 && col < colTwips_.size()) colTwips_[col] = fmt::pixelsToTwips(size);
  });
  syncView();
}

int FlexGrid::rows() const { return model_->rows_; }

void FlexGrid::setRows(int n) {
  // Rows never drop below the fixed rows, so setRows(0) with a fixed row keeps that one row.
  n = std::max(n, model_->fixedRows_);
  const int old = rows();
  if (n == old) return;
  const int f = model_->fixedRows_;
  // The guard stops currentChanged from reading the view's index moves during insertion or removal
  // as a new current cell.
  SyncGuard guard(syncing_);
  if (n > old) {
    // Model rows are grid rows minus the fixed rows: growing from 5 to 8 rows with one fixed row
    // inserts model rows 4 to 6.
    model_->beginInsertRows(QModelIndex(), old - f, n - 1 - f);
    model_->resizeRows(n);
    model_->endInsertRows();
  } else {
    model_->beginRemoveRows(QModelIndex(), n - f, old - 1 - f);
    model_->resizeRows(n);
    // Formats of removed rows are dropped so that a later grow does not show them again on fresh
    // empty cells.
    dropFormats([n](int r, int) { return r >= n; });
    model_->endRemoveRows();
  }
  // clampState pulls the current cell and the selection back inside the new size before the view
  // is synced.
  clampState();
  syncView();
}

int FlexGrid::cols() const { return model_->cols_; }

void FlexGrid::setCols(int n) {
  // At least one column always remains.
  n = std::max(n, 1);
  const int old = model_->cols_;
  if (n == old) return;
  SyncGuard guard(syncing_);
  if (n > old) {
    model_->beginInsertColumns(QModelIndex(), old, n - 1);
    model_->resizeCols(n);
    model_->align_.resize(n);
    // New columns start at the default width.
    colTwips_.resize(n, -1);
    model_->endInsertColumns();
  } else {
    model_->beginRemoveColumns(QModelIndex(), n, old - 1);
    model_->resizeCols(n);
    model_->align_.resize(n);
    colTwips_.resize(n);
    dropFormats([n](int, int c) { return c >= n; });
    model_->endRemoveColumns();
  }
  for (int c = 0; c < n; ++c) applyColWidth(c);
  clampState();
  syncView();
}

int FlexGrid::fixedRows() const { return model_->fixedRows_; }

void FlexGrid::setFixedRows(int n) {
  // Only zero or one fixed row is kept; any larger number becomes 1.
  n = std::clamp(n, 0, 1);
  if (n == model_->fixedRows_) return;
  SyncGuard guard(syncing_);
  // A reset, since every model row index shifts by one when the fixed row comes or goes.
  model_->beginResetModel();
  // A grid with no rows gets one, so that the new fixed row has cells.
  if (rows() < n) model_->resizeRows(n);
  model_->fixedRows_ = n;
  model_->endResetModel();
  // The header shows exactly when there is a fixed row to caption it.
  horizontalHeader()->setVisible(n > 0);
  for (int c = 0; c < cols(); ++c) applyColWidth(c);
  clampState();
  syncView();
}

bool FlexGrid::validCell(int row, int col) const { return row >= 0 && row < rows() && col >= 0 && col < cols(); }

QString FlexGrid::textMatrix(int row, int col) const { return validCell(row, col) ? model_->cell(row, col) : QString(); }

// Out-of-range writes are logged and ignored, never growing the grid.
void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  if (!validCell(row, col)) {
    qWarning("FlexGrid %s: cell (%d, %d) outside %d x %d", qPrintable(objectName()), row, col, rows(), cols());
    return;
  }
  model_->setCell(row, col, text);
  cellChanged(row, col, Qt::DisplayRole);
}

void FlexGrid::setRowTexts(int row, const QStringList& texts) {
  if (row < 0 || row >= rows()) {
    qWarning("FlexGrid %s: row %d outside %d rows", qPrintable(objectName()), row, rows());
    return;
  }
  // Texts beyond the last column are ignored, and columns past the list's end keep their texts.
  const int n = std::min(int(texts.size()), cols());
  for (int c = 0; c < n; ++c) model_->setCell(row, c, texts[c]);
  // Writing the fixed row changes captions, so the header is told instead of the cells.
  if (row < model_->fixedRows_) {
    emit model_->headerDataChanged(Qt::Horizontal, 0, cols() - 1);
  } else {
    const int vr = row - model_->fixedRows_;
    emit model_->dataChanged(model_->index(vr, 0), model_->index(vr, cols() - 1));
  }
}

void FlexGrid::setBodyRows(QVector<QVector<QString>>&& body) {
  // The texts go into a pool of their own; a text UTF-8 cannot hold as it
  // stands (a lone surrogate) is kept as the cell's own text.
  auto pool = std::make_shared<CellTexts>();
  // rows.ids is row-major at the grid's current column count; a short row leaves its missing cells
  // kEmpty, and extra cells are ignored.
  CellRows rows;
  rows.cols = cols();
  rows.ids.resize(size_t(body.size()) * size_t(rows.cols), CellTexts::kEmpty);
  struct Odd {
    int row, col;
    QString text;
  };
  std::vector<Odd> odd;
  for (int r = 0; r < body.size(); ++r) {
    const QVector<QString>& cells = body[r];
    for (int c = 0; c < std::min(int(cells.size()), rows.cols); ++c) {
      // isValidUtf16 fails on unpaired surrogates; such texts are set aside and written after the
      // pool is installed.
      if (cells[c].isValidUtf16()) rows.ids[size_t(r) * size_t(rows.cols) + size_t(c)] = pool->add(cells[c]);
      else odd.push_back({r, c, cells[c]});
    }
  }
  // The caller's rows are emptied because their texts now live in the pool.
  body.clear();
  rows.texts = std::move(pool);
  setBodyCells(std::move(rows));
  // The set-aside cells are body rows, so their grid row is offset by the fixed rows.
  for (const Odd& o : odd) setTextMatrix(model_->fixedRows_ + o.row, o.col, o.text);
}

void FlexGrid::setBodyCells(CellRows&& body) {
  const int f = model_->fixedRows_;
  const int n = cols();
  const int count = body.rows();
  SyncGuard guard(syncing_);
  model_->beginResetModel();
  // The fixed rows keep their texts, as their own, whatever pool the body
  // shows; every other text of the grid goes.
  QStringList fixed;
  // The fixed rows are copied out as strings first, since clearing owned_ below would lose them.
  for (int r = 0; r < f; ++r)
    for (int c = 0; c < n; ++c) fixed << model_->cell(r, c);
  model_->owned_.clear();
  model_->freeOwned_.clear();
  model_->cells_.clear();
  // Room for both parts is reserved once, so appending the body does not reallocate.
  model_->cells_.reserve(size_t(f + count) * size_t(n));
  model_->cells_.resize(size_t(f) * size_t(n), CellTexts::kEmpty);
  model_->rows_ = f;
  // Fixed texts return as owned texts: entry i is row i / n, column i % n, which with one fixed
  // row is simply column i.
  for (int i = 0; i < fixed.size(); ++i) model_->setCell(i / n, i % n, fixed[i]);
  // With matching widths the ids are appended in one go; otherwise each row copies its first
  // min(n, body.cols) ids and leaves extra grid columns kEmpty.
  if (body.cols == n) {
    model_->cells_.insert(model_->cells_.end(), body.ids.begin(), body.ids.begin() + qsizetype(count) * n);
  } else {
    model_->cells_.resize(size_t(f + count) * size_t(n), CellTexts::kEmpty);
    const int m = std::min(n, body.cols);
    for (int r = 0; r < count; ++r)
      std::copy_n(body.ids.begin() + qsizetype(r) * body.cols, m, model_->cells_.begin() + qsizetype(f + r) * n);
  }
  // Numbers naming pool texts only: the grid's own texts are never named.
  for (auto it = model_->cells_.begin() + qsizetype(f) * n; it != model_->cells_.end(); ++it)
    if (*it & FlexGridModel::kOwned) *it = CellTexts::kEmpty;
  model_->rows_ = f + count;
  // The grid takes the pool over from body, which also gives up its ids.
  model_->pool_ = std::move(body.texts);
  body.ids = {};
  // Body-cell formats are dropped; the fixed row keeps its colours and bold.
  dropFormats([f](int r, int) { return r >= f; });
  model_->endResetModel();
  clampState();
  syncView();
}

// Removes each format entry whose cell the predicate picks, across the background, foreground and
// bold hashes.
void FlexGrid::dropFormats(const std::function<bool(int, int)>& drop) {
  auto sweep = [&drop](auto& hash) {
    for (auto it = hash.begin(); it != hash.end();) {
      if (drop(keyRow(it.key()), keyCol(it.key()))) it = hash.erase(it);
      else ++it;
    }
  };
  sweep(model_->cellBack_);
  sweep(model_->cellFore_);
  sweep(model_->cellBold_);
}

// Empties every cell and format, captions included, but keeps the size, column widths and
// alignments, current cell and selection.
void FlexGrid::clear() {
  SyncGuard guard(syncing_);
  model_->beginResetModel();
  std::fill(model_->cells_.begin(), model_->cells_.end(), CellTexts::kEmpty);
  model_->owned_.clear();
  model_->freeOwned_.clear();
  model_->pool_.reset();
  model_->cellBack_.clear();
  model_->cellFore_.clear();
  model_->cellBold_.clear();
  model_->endResetModel();
  syncView();
}

// Only the part before the first ';' is read; it is split on '|' into one segment per column,
// growing the grid when there are more segments than columns.
void FlexGrid::setFormatString(const QString& format) {
  formatString_ = format;
  const QString columnsPart = format.section(QLatin1Char(';'), 0, 0);
  const QStringList segments = columnsPart.split(QLatin1Char('|'));
  if (segments.size() > cols()) setCols(int(segments.size()));
  for (int c = 0; c < segments.size(); ++c) {
    QString seg = segments[c];
    Qt::Alignment a;
    if (!seg.isEmpty()) {
      // A leading '<', '>' or '^' sets the column's alignment and is removed; otherwise the
      // alignment stays unset and cells align by content. For example, ">Amount" aligns right and
      // captions "Amount".
      switch (seg.front().unicode()) {
        case '<': a = Qt::AlignLeft; break;
        case '>': a = Qt::AlignRight; break;
        case '^': a = Qt::AlignHCenter; break;
      }
      if (a != Qt::Alignment()) seg.remove(0, 1);
    }
    model_->align_[c] = a;
    // The rest of the segment becomes the caption only when there is a fixed row; without one it
    // is dropped.
    if (model_->fixedRows_ > 0) setTextMatrix(0, c, seg);
  }
  // With no body rows, index() would give invalid indexes, so the signal goes out only when there
  // is at least one.
  if (rows() > model_->fixedRows_)
    emit model_->dataChanged(model_->index(0, 0), model_->index(rows() - model_->fixedRows_ - 1, cols() - 1),
                             {Qt::TextAlignmentRole});
  emit model_->headerDataChanged(Qt::Horizontal, 0, cols() - 1);
}

QString FlexGrid::formatString() const { return formatString_; }

// Width in twips: the stored one, kDefaultColTwips where -1 is stored, and 0 for a column that
// does not exist.
int FlexGrid::colWidth(int col) const {
  if (col < 0 || col >= colTwips_.size()) return 0;
  return colTwips_[col] < 0 ? kDefaultColTwips : colTwips_[col];
}

void FlexGrid::setColWidth(int col, int twips) {
  if (col < 0 || col >= cols()) {
    qWarning("FlexGrid %s: column %d outside %d columns", qPrintable(objectName()), col, cols());
    return;
  }
  // Negative widths become 0, which hides the column.
  colTwips_[col] = std::max(twips, 0);
  applyColWidth(col);
}

void FlexGrid::applyColWidth(int col) {
  const int twips = colWidth(col);
  // Guarded so that the header's sectionResized does not write the pixel width back, rounded, over
  // the twips value.
  SyncGuard guard(syncing_);
  setColumnHidden(col, twips == 0);
  if (twips > 0) setColumnWidth(col, fmt::twipsToPixels(twips));
}

void FlexGrid::setColAlignment(int col, Qt::Alignment a) {
  if (col < 0 || col >= cols()) return;
  // Only the horizontal part is kept; displayAlignment adds vertical centring.
  model_->align_[col] = a & Qt::AlignHorizontal_Mask;
  if (rows() > model_->fixedRows_)
    emit model_->dataChanged(model_->index(0, col), model_->index(rows() - model_->fixedRows_ - 1, col),
                             {Qt::TextAlignmentRole});
  emit model_->headerDataChanged(Qt::Horizontal, col, col);
}

void FlexGrid::setFlexSelection(FlexSelection mode) {
  selection_ = mode;
  syncView();
}

int FlexGrid::row() const { return row_; }
int FlexGrid::col() const { return col_; }
int FlexGrid::rowSel() const { return rowSel_; }
int FlexGrid::colSel() const { return colSel_; }

// The fixed row counts as a valid row here: setRow(0) with a fixed row is accepted, and syncView
// then clears the view's selection.
void FlexGrid::setRow(int r) {
  if (r < 0 || r >= rows()) {
    qWarning("FlexGrid %s: row %d outside %d rows", qPrintable(objectName()), r, rows());
    return;
  }
  // Moving the current cell collapses the selection onto it.
  moveCurrent(r, col_);
}

void FlexGrid::setCol(int c) {
  if (c < 0 || c >= cols()) {
    qWarning("FlexGrid %s: column %d outside %d columns", qPrintable(objectName()), c, cols());
    return;
  }
  moveCurrent(row_, c);
}

// Out-of-range values are dropped without a warning, unlike setRow and setCol.
void FlexGrid::setRowSel(int r) {
  if (r < 0 || r >= rows()) return;
  setState(row_, col_, r, colSel_);
}

void FlexGrid::setColSel(int c) {
  if (c < 0 || c >= cols()) return;
  setState(row_, col_, rowSel_, c);
}

void FlexGrid::moveCurrent(int r, int c) { setState(r, c, r, c); }

void FlexGrid::extendSelection(int r, int c) { setState(row_, col_, r, c); }

// The grid's position changes only here: the state is stored and the view synced before any
// signal, so handlers read the new values. EnterCell and RowColChange fire only when the current
// cell moved; SelChange also fires when only the far corner did.
void FlexGrid::setState(int r, int c, int rs, int cs) {
  const bool cellChanged = r != row_ || c != col_;
  const bool selChanged = cellChanged || rs != rowSel_ || cs != colSel_;
  row_ = r;
  col_ = c;
  rowSel_ = rs;
  colSel_ = cs;
  syncView();
  if (cellChanged) {
    emit EnterCell();
    emit RowColChange();
  }
  if (selChanged) emit SelChange();
}

// The lowest allowed row is the first body row when there is one, else 0: with one fixed row and 4
// rows, rows clamp into 1..3, and with only the fixed row everything goes to 0.
void FlexGrid::clampState() {
  const int last = rows() - 1;
  const int lowest = rows() > model_->fixedRows_ ? model_->fixedRows_ : 0;
  auto clampRow = [&](int r) { return std::clamp(r, lowest, std::max(last, lowest)); };
  auto clampCol = [&](int c) { return std::clamp(c, 0, cols() - 1); };
  const int r = clampRow(row_), c = clampCol(col_);
  const int rs = clampRow(rowSel_), cs = clampCol(colSel_);
  // setState is called only on a real change, so a resize sends no needless signals.
  if (r != row_ || c != col_ || rs != rowSel_ || cs != colSel_) setState(r, c, rs, cs);
}

void FlexGrid::syncView() {
  QItemSelectionModel* sm = selectionModel();
  if (!sm) return;
  const int f = model_->fixedRows_;
  const int body = rows() - f;
  SyncGuard guard(syncing_);
  // With no body rows, or the current cell on the fixed row, the view shows nothing selected.
  if (body <= 0 || row_ < f) {
    sm->clear();
  } else {
    const QModelIndex current = model_->index(row_ - f, col_);
    // The selection's top is kept off the fixed row: row_ 3 and rowSel_ 0 with one fixed row
    // select model rows 0 to 2.
    const int r1 = std::max(std::min(row_, rowSel_), f) - f;
    const int r2 = std::max(row_, rowSel_) - f;
    int c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    // A by-row selection spans every column, whatever col_ and colSel_ hold.
    if (selection_ == FlexSelection::ByRow) {
      c1 = 0;
      c2 = cols() - 1;
    }
    // NoUpdate moves the view's current index without selecting; the select call then replaces the
    // whole selection.
    sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    sm->select(QItemSelection(model_->index(r1, c1), model_->index(r2, c2)), QItemSelectionModel::ClearAndSelect);
  }
}

// rowAt(0) is the model row at the top of the viewport; when there is none, the first body row
// number is returned.
int FlexGrid::topRow() const {
  const int vr = QTableView::rowAt(0);
  return vr < 0 ? model_->fixedRows_ : vr + model_->fixedRows_;
}

void FlexGrid::setTopRow(int r) {
  const int vr = r - model_->fixedRows_;
  if (vr < 0 || vr >= model_->rowCount()) return;
  // Geometries are updated first so that the scroll bar's range covers the row; with per-item
  // scrolling, its value is the model row at the top.
  updateGeometries();
  verticalScrollBar()->setValue(vr);
}

QString FlexGrid::text() const { return textMatrix(row_, col_); }

// Converts a viewport y to a grid row, or -1 where no row lies; the fixed row is never returned,
// since the header is outside the viewport.
int FlexGrid::rowAt(int y) const {
  const int vr = QTableView::rowAt(y);
  return vr < 0 ? -1 : vr + model_->fixedRows_;
}

// Sorts the body rows between row_ and rowSel_, or all body rows when those are the same row; the
// fixed row never moves. An out-of-range column makes the columns from col_ to colSel_ the keys,
// leftmost first.
void FlexGrid::sort(SortOrder order, int column) {
  const int f = model_->fixedRows_;
  if (rows() - f < 2) return;
  int r1 = std::min(row_, rowSel_), r2 = std::max(row_, rowSel_);
  if (r1 == r2) {
    r1 = f;
    r2 = rows() - 1;
  }
  r1 = std::max(r1, f);
  // Fewer than two rows in range leaves nothing to sort.
  if (r2 <= r1) return;
  int c1 = column, c2 = column;
  if (column < 0 || column >= cols()) {
    c1 = std::min(col_, colSel_);
    c2 = std::max(col_, colSel_);
  }
  const int nKeys = c2 - c1 + 1;
  const int n = r2 - r1 + 1;

  // Keys are read and parsed once into a flat array, with row i's keys at i * nKeys, so
  // comparisons never parse text again.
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
  // Row indices are sorted; stable_sort keeps equal rows in their present order in both
  // directions, since descending flips only unequal results.
  std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
    for (int k = 0; k < nKeys; ++k) {
      const int c = compareKey(keys[size_t(a) * nKeys + k], keys[size_t(b) * nKeys + k], order);
      if (c != 0) return desc ? c > 0 : c < 0;
    }
    return false;
  });

  SyncGuard guard(syncing_);
  emit model_->layoutAboutToBeChanged();
  const size_t stride = size_t(cols());
  // Whole rows of references move, so owned and pool texts travel with them unchanged; the row
  // landing at r1 + i came from r1 + perm[i].
  std::vector<FlexGridModel::Ref> moved(size_t(n) * stride);
  for (int i = 0; i < n; ++i)
    std::copy_n(model_->cells_.begin() + qsizetype(r1 + perm[i]) * qsizetype(stride), stride,
                moved.begin() + qsizetype(i) * qsizetype(stride));
  std::copy(moved.begin(), moved.end(), model_->cells_.begin() + qsizetype(r1) * qsizetype(stride));
  // Cell formats travel with their rows.
  std::vector<int> newRow(n);
  // newRow inverts perm: the row that was at r1 + perm[i] is now at r1 + i.
  for (int i = 0; i < n; ++i) newRow[perm[i]] = r1 + i;
  auto remap = [&](auto& hash) {
    // A new hash is built, because rekeying in place could overwrite an entry not yet moved.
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

// An invalid colour removes the entry, so the view's default background shows again.
void FlexGrid::setCellBackColor(int row, int col, const QColor& c) {
  if (!validCell(row, col)) return;
  if (c.isValid()) model_->cellBack_.insert(cellKey(row, col), c);
  else model_->cellBack_.remove(cellKey(row, col));
  cellChanged(row, col, Qt::BackgroundRole);
}

void FlexGrid::setCellForeColor(int row, int col, const QColor& c) {
  if (!validCell(row, col)) return;
  if (c.isValid()) model_->cellFore_.insert(cellKey(row, col), c);
  else model_->cellFore_.remove(cellKey(row, col));
  cellChanged(row, col, Qt::ForegroundRole);
}

void FlexGrid::setCellFontBold(int row, int col, bool bold) {
  if (!validCell(row, col)) return;
  if (bold) model_->cellBold_.insert(cellKey(row, col), true);
  else model_->cellBold_.remove(cellKey(row, col));
  cellChanged(row, col, Qt::FontRole);
}

// The fixed row lives in the header, so changes there are sent as header changes.
void FlexGrid::cellChanged(int row, int col, int role) {
  if (row < model_->fixedRows_) {
    emit model_->headerDataChanged(Qt::Horizontal, col, col);
  } else {
    const QModelIndex i = model_->index(row - model_->fixedRows_, col);
    emit model_->dataChanged(i, i, {role});
  }
}

// ---------------------------------------------------------------- mouse and keys

void FlexGrid::mousePressEvent(QMouseEvent* e) {
  // Replaces the view's press handling: the grid's state is set directly and the event is not
  // passed on, so the view's selection logic never runs.
  const QPoint pos = e->position().toPoint();
  const QModelIndex idx = indexAt(pos);
  const int f = model_->fixedRows_;
  // mouseRow_ and mouseCol_ hold grid coordinates, or -1 when the press missed the cells.
  mouseRow_ = idx.isValid() ? idx.row() + f : -1;
  mouseCol_ = idx.isValid() ? idx.column() : -1;
  pressInCells_ = idx.isValid();
  if (e->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton && idx.isValid()) {
    const int r = idx.row() + f;
    const bool byRow = selection_ == FlexSelection::ByRow;
    // Shift keeps the current cell and moves the far corner; a by-row selection always reaches the
    // last column.
    if (e->modifiers() & Qt::ShiftModifier) extendSelection(r, byRow ? cols() - 1 : idx.column());
    else if (byRow) setState(r, 0, r, cols() - 1);
    else moveCurrent(r, idx.column());
    // dragging_ lets move events extend the selection until release.
    dragging_ = true;
  }
  e->accept();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) {
    QTableView::mouseMoveEvent(e);
    return;
  }
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (idx.isValid()) {
    const int r = idx.row() + model_->fixedRows_;
    // By-row drags keep colSel_, which the press set to the last column.
    extendSelection(r, selection_ == FlexSelection::ByRow ? colSel_ : idx.column());
  }
  e->accept();
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const QModelIndex idx = indexAt(pos);
  mouseRow_ = idx.isValid() ? idx.row() + model_->fixedRows_ : -1;
  mouseCol_ = idx.isValid() ? idx.column() : -1;
  dragging_ = false;
  emit MouseUp();
  // Click fires only for a left press that began on a cell and ends inside the viewport, even on
  // another cell; MouseUp fires on every release.
  if (e->button() == Qt::LeftButton && pressInCells_ && viewport()->rect().contains(pos)) emit Click();
  pressInCells_ = false;
  e->accept();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const QModelIndex idx = indexAt(e->position().toPoint());
  mouseRow_ = idx.isValid() ? idx.row() + model_->fixedRows_ : -1;
  mouseCol_ = idx.isValid() ? idx.column() : -1;
  if (e->button() == Qt::LeftButton && idx.isValid()) emit DblClick();
  e->accept();
}

void FlexGrid::keyPressEvent(QKeyEvent* e) {
  // Only cursor keys are handled; the view's moveCursor works out the target, which is then
  // applied through the grid's own state.
  CursorAction action;
  switch (e->key()) {
    case Qt::Key_Up: action = MoveUp; break;
    case Qt::Key_Down: action = MoveDown; break;
    case Qt::Key_Left: action = MoveLeft; break;
    case Qt::Key_Right: action = MoveRight; break;
    case Qt::Key_PageUp: action = MovePageUp; break;
    case Qt::Key_PageDown: action = MovePageDown; break;
    case Qt::Key_Home: action = MoveHome; break;
    case Qt::Key_End: action = MoveEnd; break;
    default:
      // Other keys go to the window (Enter, Tab, typing).
      e->ignore();
      return;
  }
  e->accept();
  // With no body rows there is no cell to move to, yet the key is still taken.
  if (rows() <= model_->fixedRows_) return;
  const QModelIndex idx = moveCursor(action, e->modifiers());
  if (!idx.isValid()) return;
  const int r = idx.row() + model_->fixedRows_;
  const bool byRow = selection_ == FlexSelection::ByRow;
  // By-row mode keeps the current column, and the selection then spans every column.
  const int c = byRow ? col_ : idx.column();
  if (e->modifiers() & Qt::ShiftModifier) extendSelection(r, byRow ? colSel_ : c);
  else if (byRow) setState(r, c, r, cols() - 1);
  else moveCurrent(r, c);
  // In by-row mode this is the kept current column, not the column moveCursor reached.
  scrollTo(model_->index(r - model_->fixedRows_, c));
}

// Follows current-index moves the grid did not make; those made by syncView happen under syncing_
// and are skipped, since otherwise each would call setState again.
void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The view's current index moved by other means than this grid's own
  // properties: follow it.
  if (!syncing_ && current.isValid()) moveCurrent(current.row() + model_->fixedRows_, current.column());
}

}  // namespace vel
