// A grid with the list grid's semantics: Rows and Cols counting the fixed
// (heading) rows, TextMatrix, the format text "<a|>b|^c", column widths in
// twips, Row / Col / RowSel / ColSel / TopRow, whole-row selection and Sort.
// Backed by a table model holding the cell texts; no widget item per cell.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <QVector>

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
  QVector<QVector<QString>> cells_;   // every grid row, fixed rows first
  QVector<Qt::Alignment> align_;      // per column
  QHash<qint64, QColor> cellBack_;    // (row << 20 | col) -> colour
  QHash<qint64, QColor> cellFore_;
  QHash<qint64, bool> cellBold_;
  int cols_ = 2;
  int fixedRows_ = 1;
};

enum class SortOrder { GenericAscending = 1, GenericDescending = 2, NumericAscending = 3, NumericDescending = 4,
                       StringNoCaseAscending = 5, StringNoCaseDescending = 6, StringAscending = 7,
                       StringDescending = 8 };

class FlexGrid : public QTableView {
  Q_OBJECT
 public:
  explicit FlexGrid(QWidget* parent = nullptr);

  int rows() const;
  void setRows(int n);   // keeps existing rows' texts, adds blank rows
  int cols() const;
  void setCols(int n);
  int fixedRows() const;
  void setFixedRows(int n);  // 0 or 1

  QString textMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);
  // Fills a whole row at once (fast path for the list loaders).
  void setRowTexts(int row, const QStringList& texts);
  // Replaces every non-fixed row at once (fast path for large lists).
  void setBodyRows(QVector<QVector<QString>>&& rows);
  void clear();  // empties every cell's text (headings too), keeps Rows and Cols

  // "<a|>b|^c": columns, their headings in row 0 and alignments.
  void setFormatString(const QString& format);
  QString formatString() const;

  int colWidth(int col) const;   // twips
  void setColWidth(int col, int twips);
  void setColAlignment(int col, Qt::Alignment a);

  // Current cell and selection, in grid rows (row 0 is the heading).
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

  // Sorts the non-fixed rows on column col() (or the given column).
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

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  FlexGridModel* model_;
  int rowSel_ = 1;
  int colSel_ = 0;
};

}  // namespace vel
