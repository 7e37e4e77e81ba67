/*
 * Implements FlexGrid, a QTableView over a FlexGridModel that holds cell texts, per-row data,
 * column alignment and per-cell colours and bold. Grid row numbers include the fixed rows (zero or
 * one), which appear as the horizontal header, so grid row r is model row r minus fixedRows_. Each
 * edit therefore emits headerDataChanged or dataChanged depending on where the row lives. Column
 * widths are kept in twips in colTwips_, where -1 means the default, and are converted to pixels
 * when applied. Structural changes run under a SyncGuard on syncing_, so header resizes made by
 * the code are not stored as user widths.
 */
#include "app/ui/grid/flexgrid.h"

#include "app/ui/grid/flexgrid_detail.h"

#include <QFont>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace vel {

using namespace flexgrid_detail;

// ---------------------------------------------------------------- grid

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this)) {
  // The grid starts at the model's initial size, with every cell empty, row data at zero, no
  // alignment and default widths.
  model_->cells_.resize(size_t(model_->rows_) * size_t(model_->cols_), CellTexts::kEmpty);
  model_->rowData_.resize(size_t(model_->rows_), 0);
  model_->align_.resize(model_->cols_);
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
  // Rows take the default height in twips, or the font height plus two pixels if that is taller.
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
  // A heading click records row 0 and the clicked column as the mouse cell before the signal is
  // emitted.
  connect(head, &QHeaderView::sectionClicked, this, [this](int col) {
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
    // Resizes made while syncing_ is set come from the grid's own code and are not recorded.
    if (!syncing_ && col >= 0 && col < colTwips_.size()) colTwips_[col] = fmt::pixelsToTwips(size);
  });
  syncView();
}

int FlexGrid::rows() const { return model_->rows_; }

void FlexGrid::setRows(int n) {
  // Rows never drop below the fixed rows. With one fixed row, growing from 3 to 5 rows inserts
  // model rows 2 and 3.
  n = std::max(n, model_->fixedRows_);
  const int old = rows();
  if (n == old) return;
  const int f = model_->fixedRows_;
  SyncGuard guard(syncing_);
  if (n > old) {
    model_->beginInsertRows(QModelIndex(), old - f, n - 1 - f);
    model_->resizeRows(n);
    model_->endInsertRows();
  } else {
    model_->beginRemoveRows(QModelIndex(), n - f, old - 1 - f);
    model_->resizeRows(n);
    // Formats keyed to removed rows are dropped, so a row that is later added back starts
    // unformatted.
    dropFormats([n](int r, int) { return r >= n; });
    model_->endRemoveRows();
  }
  clampState();
  syncView();
}

int FlexGrid::cols() const { return model_->cols_; }

void FlexGrid::setCols(int n) {
  // At least one column is always kept.
  n = std::max(n, 1);
  const int old = model_->cols_;
  if (n == old) return;
  SyncGuard guard(syncing_);
  if (n > old) {
    model_->beginInsertColumns(QModelIndex(), old, n - 1);
    model_->resizeCols(n);
    model_->align_.resize(n);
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
  // Each remaining column has its stored width applied again after the change.
  for (int c = 0; c < n; ++c) applyColWidth(c);
  clampState();
  syncView();
}

int FlexGrid::fixedRows() const { return model_->fixedRows_; }

void FlexGrid::setFixedRows(int n) {
  // Only zero or one fixed row is supported, so a request for 2 becomes 1.
  n = std::clamp(n, 0, 1);
  if (n == model_->fixedRows_) return;
  SyncGuard guard(syncing_);
  // A full reset is used because the change shifts every body row by one model row.
  model_->beginResetModel();
  if (rows() < n) model_->resizeRows(n);
  model_->fixedRows_ = n;
  model_->endResetModel();
  // The header shows only when there is a fixed row to fill it.
  horizontalHeader()->setVisible(n > 0);
  for (int c = 0; c < cols(); ++c) applyColWidth(c);
  clampState();
  syncView();
}

bool FlexGrid::validCell(int row, int col) const { return row >= 0 && row < rows() && col >= 0 && col < cols(); }

QString FlexGrid::textMatrix(int row, int col) const { return validCell(row, col) ? model_->cell(row, col) : QString(); }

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
  // Texts beyond the last column are ignored, and cells with no matching text keep their current
  // value.
  const int n = std::min(int(texts.size()), cols());
  for (int c = 0; c < n; ++c) model_->setCell(row, c, texts[c]);
  // A fixed row lives in the header, so the header is refreshed instead of the body cells.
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
      if (cells[c].isValidUtf16()) rows.ids[size_t(r) * size_t(rows.cols) + size_t(c)] = pool->add(cells[c]);
      else odd.push_back({r, c, cells[c]});
    }
  }
  // The caller's rows are emptied, since their texts now live in the pool.
  body.clear();
  rows.texts = std::move(pool);
  setBodyCells(std::move(rows));
  // Body row r is grid row fixedRows_ + r, so with one fixed row, body row 0 lands on grid row 1.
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
  // Fixed-row texts are read out before the cells are cleared and written back afterwards through
  // setCell.
  for (int r = 0; r < f; ++r)
    for (int c = 0; c < n; ++c) fixed << model_->cell(r, c);
  model_->owned_.clear();
  model_->freeOwned_.clear();
  model_->cells_.clear();
  model_->cells_.reserve(size_t(f + count) * size_t(n));
  model_->cells_.resize(size_t(f) * size_t(n), CellTexts::kEmpty);
  model_->rows_ = f;
  // Index i of the flat list maps to row i / n and column i % n. With 3 columns, i = 4 is row 1,
  // column 1.
  for (int i = 0; i < fixed.size(); ++i) model_->setCell(i / n, i % n, fixed[i]);
  // When the widths match, the ids are appended in one block. Otherwise each row copies min(n,
  // body.cols) ids and leaves the rest empty, so a 2-column body in a 3-column grid has an empty
  // third column.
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
  // Row data resets to zero. Only the first count entries of body.rowData are copied, so a shorter
  // list leaves the remaining rows at zero.
  model_->rowData_.assign(size_t(f + count), 0);
  std::copy_n(body.rowData.begin(), std::min(body.rowData.size(), size_t(count)), model_->rowData_.begin() + f);
  // The body's ids refer to this pool, so it replaces any previous one.
  model_->pool_ = std::move(body.texts);
  body.ids = {};
  // Body formats are dropped, while fixed-row formats stay.
  dropFormats([f](int r, int) { return r >= f; });
  model_->endResetModel();
  clampState();
  syncView();
}

// Walks the background, foreground and bold hashes and erases each entry whose decoded row and
// column the predicate accepts. erase returns the next iterator, so the walk continues without
// skipping entries.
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

void FlexGrid::clear() {
  SyncGuard guard(syncing_);
  model_->beginResetModel();
  // Texts, the pool and formats go, but the row and column counts, row data, alignment and widths
  // stay. Spans are cleared as well.
  std::fill(model_->cells_.begin(), model_->cells_.end(), CellTexts::kEmpty);
  model_->owned_.clear();
  model_->freeOwned_.clear();
  model_->pool_.reset();
  model_->cellBack_.clear();
  model_->cellFore_.clear();
  model_->cellBold_.clear();
  model_->endResetModel();
  clearSpans();
  syncView();
}

qint64 FlexGrid::rowData(int row) const {
  // Reads of an out-of-range row give 0, and writes to one are ignored.
  return row >= 0 && size_t(row) < model_->rowData_.size() ? model_->rowData_[size_t(row)] : 0;
}

void FlexGrid::setRowData(int row, qint64 value) {
  if (row >= 0 && size_t(row) < model_->rowData_.size()) model_->rowData_[size_t(row)] = value;
}

void FlexGrid::setFormatString(const QString& format) {
  formatString_ = format;
  // Only the text before the first ';' is read. A '|' separates columns, and a leading '<', '>' or
  // '^' sets left, right or centre alignment and is stripped. For example, "<Name|>Qty" gives a
  // left-aligned "Name" heading and a right-aligned "Qty" heading.
  const QString columnsPart = format.section(QLatin1Char(';'), 0, 0);
  const QStringList segments = columnsPart.split(QLatin1Char('|'));
  // A format with more segments than columns widens the grid. With fewer segments, the later
  // columns are left untouched.
  if (segments.size() > cols()) setCols(int(segments.size()));
  for (int c = 0; c < segments.size(); ++c) {
    QString seg = segments[c];
    Qt::Alignment a;
    if (!seg.isEmpty()) {
      switch (seg.front().unicode()) {
        case '<': a = Qt::AlignLeft; break;
        case '>': a = Qt::AlignRight; break;
        case '^': a = Qt::AlignHCenter; break;
      }
      // Any other first character leaves the alignment empty and stays in the heading text.
      if (a != Qt::Alignment()) seg.remove(0, 1);
    }
    model_->align_[c] = a;
    // Heading texts are written only when a fixed row exists.
    if (model_->fixedRows_ > 0) setTextMatrix(0, c, seg);
  }
  if (rows() > model_->fixedRows_)
    emit model_->dataChanged(model_->index(0, 0), model_->index(rows() - model_->fixedRows_ - 1, cols() - 1),
                             {Qt::TextAlignmentRole});
  emit model_->headerDataChanged(Qt::Horizontal, 0, cols() - 1);
}

QString FlexGrid::formatString() const { return formatString_; }

int FlexGrid::colWidth(int col) const {
  if (col < 0 || col >= colTwips_.size()) return 0;
  // A negative stored width means the default width.
  return colTwips_[col] < 0 ? kDefaultColTwips : colTwips_[col];
}

void FlexGrid::setColWidth(int col, int twips) {
  if (col < 0 || col >= cols()) {
    qWarning("FlexGrid %s: column %d outside %d columns", qPrintable(objectName()), col, cols());
    return;
  }
  // A negative width becomes 0, which hides the column.
  colTwips_[col] = std::max(twips, 0);
  applyColWidth(col);
}

void FlexGrid::applyColWidth(int col) {
  const int twips = colWidth(col);
  SyncGuard guard(syncing_);
  // A zero width hides the column, and any other width shows it at the converted pixel size. The
  // guard keeps the resulting resize out of colTwips_.
  setColumnHidden(col, twips == 0);
  if (twips > 0) setColumnWidth(col, fmt::twipsToPixels(twips));
}

void FlexGrid::setColAlignment(int col, Qt::Alignment a) {
  if (col < 0 || col >= cols()) return;
  // Only the horizontal alignment flags are kept.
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

void FlexGrid::setCellBackColor(int row, int col, const QColor& c) {
  if (!validCell(row, col)) return;
  // An invalid colour removes the cell's override instead of storing it.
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
  // Only bold cells are stored, so clearing bold removes the entry.
  if (bold) model_->cellBold_.insert(cellKey(row, col), true);
  else model_->cellBold_.remove(cellKey(row, col));
  cellChanged(row, col, Qt::FontRole);
}

// With one fixed row, grid row 0 refreshes its header section, and grid row 3 refreshes model row
// 2.
void FlexGrid::cellChanged(int row, int col, int role) {
  if (row < model_->fixedRows_) {
    emit model_->headerDataChanged(Qt::Horizontal, col, col);
  } else {
    const QModelIndex i = model_->index(row - model_->fixedRows_, col);
    emit model_->dataChanged(i, i, {role});
  }
}

}  // namespace vel
