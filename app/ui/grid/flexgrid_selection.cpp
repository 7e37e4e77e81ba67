/*
 * Keeps the current cell (row_, col_) and the selection's other corner (rowSel_, colSel_) in grid
 * rows, and mirrors them into the view's selection model. Every change goes through setState,
 * which stores the four values and calls syncView. It then emits EnterCell and RowColChange when
 * the current cell moved, and SelChange when any corner moved. The mouse and key handlers turn
 * view indices into grid rows by adding fixedRows_ and choose whole rows or single cells by the
 * selection mode. syncView runs under SyncGuard, so currentChanged, called back by the view, does
 * not move the state again.
 */
#include "app/ui/grid/flexgrid.h"

#include "app/ui/grid/flexgrid_detail.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace vel {

using namespace flexgrid_detail;

// ---------------------------------------------------------------- current cell and selection

int FlexGrid::row() const { return row_; }
int FlexGrid::col() const { return col_; }
int FlexGrid::rowSel() const { return rowSel_; }
int FlexGrid::colSel() const { return colSel_; }

void FlexGrid::setRow(int r) {
  if (r < 0 || r >= rows()) {
    qWarning("FlexGrid %s: row %d outside %d rows", qPrintable(objectName()), r, rows());
    return;
  }
  moveCurrent(r, col_);
}

void FlexGrid::setCol(int c) {
  if (c < 0 || c >= cols()) {
    qWarning("FlexGrid %s: column %d outside %d columns", qPrintable(objectName()), c, cols());
    return;
  }
  moveCurrent(row_, c);
}

// Unlike setRow and setCol, an out-of-range corner is ignored without a warning.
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

void FlexGrid::setState(int r, int c, int rs, int cs) {
  const bool cellChanged = r != row_ || c != col_;
  const bool selChanged = cellChanged || rs != rowSel_ || cs != colSel_;
  row_ = r;
  col_ = c;
  rowSel_ = rs;
  colSel_ = cs;
  // The signals follow syncView, so their handlers already see the view's selection updated.
  syncView();
  if (cellChanged) {
    emit EnterCell();
    emit RowColChange();
  }
  if (selChanged) emit SelChange();
}

// Pulls the four values back inside the grid after it shrinks. The lowest row is the first body
// row while one exists, else 0: with 1 row and 1 fixed row, row_ 3 becomes 0.
void FlexGrid::clampState() {
  const int last = rows() - 1;
  const int lowest = rows() > model_->fixedRows_ ? model_->fixedRows_ : 0;
  auto clampRow = [&](int r) { return std::clamp(r, lowest, std::max(last, lowest)); };
  auto clampCol = [&](int c) { return std::clamp(c, 0, cols() - 1); };
  const int r = clampRow(row_), c = clampCol(col_);
  const int rs = clampRow(rowSel_), cs = clampCol(colSel_);
  if (r != row_ || c != col_ || rs != rowSel_ || cs != colSel_) setState(r, c, rs, cs);
}

void FlexGrid::syncView() {
  QItemSelectionModel* sm = selectionModel();
  if (!sm) return;
  const int f = model_->fixedRows_;
  const int body = rows() - f;
  SyncGuard guard(syncing_);
  // A heading row or an empty body has no model index, so the view's selection is simply cleared.
  if (body <= 0 || row_ < f) {
    sm->clear();
  } else {
    const QModelIndex current = model_->index(row_ - f, col_);
    // The selection's top is kept off the heading: with fixedRows_ 1, row_ 3 and rowSel_ 0, r1 is
    // max(0,1)-1 = 0 and r2 is 2.
    const int r1 = std::max(std::min(row_, rowSel_), f) - f;
    const int r2 = std::max(row_, rowSel_) - f;
    int c1 = std::min(col_, colSel_), c2 = std::max(col_, colSel_);
    if (selection_ == FlexSelection::ByRow) {
      c1 = 0;
      c2 = cols() - 1;
    }
    // NoUpdate moves the view's current index without touching the selection, which the next call
    // replaces.
    sm->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    sm->select(QItemSelection(model_->index(r1, c1), model_->index(r2, c2)), QItemSelectionModel::ClearAndSelect);
  }
}

int FlexGrid::topRow() const {
  const int vr = QTableView::rowAt(0);
  // An empty view reports the first body row.
  return vr < 0 ? model_->fixedRows_ : vr + model_->fixedRows_;
}

void FlexGrid::setTopRow(int r) {
  const int vr = r - model_->fixedRows_;
  if (vr < 0 || vr >= model_->rowCount()) return;
  // Geometry is refreshed first so the scroll bar's range covers rows just added.
  updateGeometries();
  verticalScrollBar()->setValue(vr);
}

QString FlexGrid::text() const { return textMatrix(row_, col_); }

int FlexGrid::rowAt(int y) const {
  const int vr = QTableView::rowAt(y);
  return vr < 0 ? -1 : vr + model_->fixedRows_;
}

// ---------------------------------------------------------------- mouse and keys

void FlexGrid::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const QModelIndex idx = indexAt(pos);
  const int f = model_->fixedRows_;
  // The mouse cell is recorded for every button; only a left press moves the selection.
  mouseRow_ = idx.isValid() ? idx.row() + f : -1;
  mouseCol_ = idx.isValid() ? idx.column() : -1;
  pressInCells_ = idx.isValid();
  if (e->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton && idx.isValid()) {
    const int r = idx.row() + f;
    const bool byRow = selection_ == FlexSelection::ByRow;
    // In ByRow mode Shift keeps the corner at the last column so whole rows stay selected; a plain
    // click makes column 0 current with the last column as corner.
    if (e->modifiers() & Qt::ShiftModifier) extendSelection(r, byRow ? cols() - 1 : idx.column());
    else if (byRow) setState(r, 0, r, cols() - 1);
    else moveCurrent(r, idx.column());
    dragging_ = true;
  }
  e->accept();
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
  // Only a drag begun by a left press in the cells extends the selection; other moves go to the
  // view.
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) {
    QTableView::mouseMoveEvent(e);
    return;
  }
  const QModelIndex idx = indexAt(e->position().toPoint());
  if (idx.isValid()) {
    const int r = idx.row() + model_->fixedRows_;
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
  // Click needs the press to have started over a cell and the release to be inside the viewport;
  // MouseUp fires first for any button.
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
  // With no body row there is nothing to move to, yet the key is still consumed.
  if (rows() <= model_->fixedRows_) return;
  // moveCursor starts from the view's current index, which syncView keeps on row_ and col_.
  const QModelIndex idx = moveCursor(action, e->modifiers());
  if (!idx.isValid()) return;
  const int r = idx.row() + model_->fixedRows_;
  const bool byRow = selection_ == FlexSelection::ByRow;
  // In ByRow mode keys change only the row: the column stays col_ and the corner stays at colSel_
  // or the last column.
  const int c = byRow ? col_ : idx.column();
  if (e->modifiers() & Qt::ShiftModifier) extendSelection(r, byRow ? colSel_ : c);
  else if (byRow) setState(r, c, r, cols() - 1);
  else moveCurrent(r, c);
  scrollTo(model_->index(r - model_->fixedRows_, c));
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The view's current index moved by other means than this grid's own
  // properties: follow it.
  if (!syncing_ && current.isValid()) moveCurrent(current.row() + model_->fixedRows_, current.column());
}

}  // namespace vel
