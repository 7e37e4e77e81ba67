// A grid with the list grid's semantics: Rows and Cols counting the fixed
// (heading) rows, TextMatrix, the format text "<a|>b|^c", column widths in
// twips, Row / Col / RowSel / ColSel / TopRow, whole-row selection and Sort.
// Backed by a table model holding the cell texts compactly: a cell is a
// number naming its text in a shared pool of texts (the fast path of the
// list loaders) or in the grid's own texts (cells written one by one); no
// widget item and no string per cell.
#pragma once

#include "app/core/cell_texts.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <QVector>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class FlexGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  friend class FlexGrid;
  // A cell: a text number into pool_, or with kOwned set an index into
  // owned_. Every grid row, fixed rows first, cols_ cells a row.
  using Ref = quint32;
  static constexpr Ref kOwned = 0x80000000u;
  std::vector<Ref> cells_;
  int rows_ = 2;
  std::vector<qint64> rowData_;       // per grid row, 0 when not set
  std::shared_ptr<const CellTexts> pool_;
  std::vector<QString> owned_;        // texts written cell by cell
  std::vector<quint32> freeOwned_;    // unused places in owned_
  QVector<Qt::Alignment> align_;      // per column
  QHash<qint64, QColor> cellBack_;    // (row << 20 | col) -> colour
  QHash<qint64, QColor> cellFore_;
  QHash<qint64, bool> cellBold_;
  int cols_ = 2;
  int fixedRows_ = 1;

  int gridRow(const QModelIndex& index) const { return index.row() + fixedRows_; }
  Ref& ref(int row, int col) { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }
  Ref ref(int row, int col) const { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }
  QString text(Ref r) const;
  QString cell(int row, int col) const;
  // The start of a cell's text that the view shows (fmt::shownStart()).
  QString shownCell(int row, int col) const;
  // Writes a cell's text (row and col inside the grid).
  void setCell(int row, int col, const QString& text);
  void release(Ref r);
  void releaseRows(int from, int to);  // rows [from, to)
  void resizeRows(int n);
  void resizeCols(int n);
  QVariant cellData(int row, int col, int role) const;
};

// How a mouse click selects: Free selects the cell clicked (a drag extends
// the selection to a block of cells); ByRow selects whole rows, a click makes
// the clicked row current with column 0 the current column.
enum class FlexSelection { Free = 0, ByRow = 1 };

enum class SortOrder { GenericAscending = 1, GenericDescending = 2, NumericAscending = 3, NumericDescending = 4,
                       StringNoCaseAscending = 5, StringNoCaseDescending = 6, StringAscending = 7,
                       StringDescending = 8 };

class FlexGrid : public QTableView {
  Q_OBJECT
 public:
  // Starts with 2 rows, 2 columns, 1 fixed row and whole-row selection.
  explicit FlexGrid(QWidget* parent = nullptr);

  int rows() const;
  void setRows(int n);   // keeps existing rows' texts, adds blank rows
  int cols() const;
  void setCols(int n);
  int fixedRows() const;
  void setFixedRows(int n);  // 0 or 1

  // Cells outside the grid read as empty text; writes to them are ignored.
  QString textMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);
  // Fills a whole row at once (fast path for the list loaders).
  void setRowTexts(int row, const QStringList& texts);
  // Replaces every non-fixed row at once (fast path for large lists).
  void setBodyRows(QVector<QVector<QString>>&& rows);
  // The same from text numbers into a pool the grid then shares (the
  // fastest path: no string per cell). Cells past the grid's columns are
  // dropped, missing ones are empty.
  void setBodyCells(CellRows&& body);
  // Empties every cell's text (headings too) and drops the cell colours,
  // bold and spans; keeps Rows and Cols and the rows' data.
  void clear();

  // A number kept with each row (0 until set, and for rows outside the
  // grid): it travels with its row when the rows are sorted and is replaced
  // with the body (setBodyCells takes it from the rows given).
  qint64 rowData(int row) const;
  void setRowData(int row, qint64 value);

  // "<a|>b|^c": columns, their headings in row 0 and alignments. Cols grows
  // to the number of segments and never shrinks; a segment without "<", ">"
  // or "^" aligns numbers right and other text left.
  void setFormatString(const QString& format);
  QString formatString() const;

  int colWidth(int col) const;   // twips; 960 until set
  void setColWidth(int col, int twips);  // 0 hides the column
  void setColAlignment(int col, Qt::Alignment a);

  FlexSelection flexSelection() const { return selection_; }
  void setFlexSelection(FlexSelection mode);

  // Current cell and selection, in grid rows (row 0 is the heading).
  // Setting Row or Col makes the current cell the whole selection; RowSel
  // and ColSel then move the selection's other corner.
  int row() const;
  void setRow(int r);
  int col() const;
  void setCol(int c);
  int rowSel() const;
  void setRowSel(int r);
  int colSel() const;
  void setColSel(int c);
  int topRow() const;
  void setTopRow(int r);
  QString text() const;  // text of the current cell
  // The grid row under a point of the viewport (-1 outside the rows).
  int rowAt(int y) const;
  // The grid row and column under the mouse at its last press, release or
  // double click (-1 when outside the cells).
  int mouseRow() const { return mouseRow_; }
  int mouseCol() const { return mouseCol_; }

  // Sorts the rows from Row to RowSel, or every non-fixed row when the two
  // are equal, by the columns from Col to ColSel left to right (or by the
  // given column alone). Rows keep their cell colours; equal rows keep their
  // order; the current cell and selection stay at their row numbers.
  void sort(SortOrder order, int column = -1);

  void setCellBackColor(int row, int col, const QColor& c);
  void setCellForeColor(int row, int col, const QColor& c);
  void setCellFontBold(int row, int col, bool bold);

  FlexGridModel* gridModel() const { return model_; }

 signals:
  void Click();
  void DblClick();
  void RowColChange();
  void EnterCell();
  void HeadingClick(int col);
  // Added to the list grid's events: a double click on a heading, a mouse
  // button released over the cells (before Click), a change of selection.
  void HeadingDblClick(int col);
  void MouseUp();
  void SelChange();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  bool validCell(int row, int col) const;
  void cellChanged(int row, int col, int role);
  // Moves the current cell (and with it the selection) and tells the
  // handlers; extend moves only the selection's other corner.
  void moveCurrent(int row, int col);
  void extendSelection(int row, int col);
  void setState(int row, int col, int rowSel, int colSel);
  void clampState();
  void syncView();
  void applyColWidth(int col);
  // Drops the cell formats of the rows / columns a predicate names.
  void dropFormats(const std::function<bool(int row, int col)>& drop);

  FlexGridModel* model_;
  int rowSel_ = 1;
  int colSel_ = 0;
  int row_ = 1;
  int col_ = 0;
  FlexSelection selection_ = FlexSelection::ByRow;
  QString formatString_;
  QVector<int> colTwips_;   // -1: default width
  int mouseRow_ = -1;
  int mouseCol_ = -1;
  bool dragging_ = false;
  bool pressInCells_ = false;
  bool syncing_ = false;
};

}  // namespace vel
