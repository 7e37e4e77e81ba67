#include "app/ui/grid/flexgrid.h"

#include "app/core/shown_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using vel::FlexGrid;
using vel::SortOrder;

namespace {

// A shown grid, so that clicks land on real cells.
struct ShownGrid {
  FlexGrid grid;
  ShownGrid() {
    grid.resize(500, 300);
    grid.show();
    QApplication::processEvents();
  }
};

void mouse(QWidget* w, QEvent::Type type, const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, buttons, mods);
  QApplication::sendEvent(w, &e);
}

void click(QWidget* w, const QPoint& p) {
  mouse(w, QEvent::MouseButtonPress, p);
  mouse(w, QEvent::MouseButtonRelease, p);
}

QPoint cellCentre(FlexGrid& g, int row, int col) {
  return g.visualRect(g.gridModel()->index(row - g.fixedRows(), col)).center();
}

QStringList column(const FlexGrid& g, int col) {
  QStringList out;
  for (int r = 0; r < g.rows(); ++r) out << g.textMatrix(r, col);
  return out;
}

void fillColumn(FlexGrid& g, int col, const QStringList& body) {
  g.setRows(int(body.size()) + 1);
  for (int i = 0; i < body.size(); ++i) g.setTextMatrix(i + 1, col, body[i]);
}

}  // namespace

TEST(FlexGrid, FormatStringSetsHeadingsAlignmentsAndGrowsCols) {
  FlexGrid g;
  g.setFormatString(QStringLiteral("<Name|>Count|^Mid"));
  EXPECT_EQ(g.cols(), 3);
  EXPECT_EQ(g.formatString(), QStringLiteral("<Name|>Count|^Mid"));
  EXPECT_EQ(column(g, 0).first(), QStringLiteral("Name"));
  EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Count"));
  EXPECT_EQ(g.gridModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Mid"));
  auto align = [&](int col) {
    return g.gridModel()->data(g.gridModel()->index(0, col), Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
  };
  EXPECT_EQ(align(0), Qt::AlignLeft);
  EXPECT_EQ(align(1), Qt::AlignRight);
  EXPECT_EQ(align(2), Qt::AlignHCenter);

  // Fewer segments than columns: the grid keeps its columns.
  g.setCols(6);
  g.setFormatString(QStringLiteral("<A|<B"));
  EXPECT_EQ(g.cols(), 6);
  EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("B"));
  EXPECT_EQ(align(1), Qt::AlignLeft);
}

TEST(FlexGrid, RowsGrowAndShrinkKeepingRemainingTexts) {
  FlexGrid g;
  g.setCols(3);
  g.setRows(5);
  EXPECT_EQ(g.gridModel()->rowCount(), 4);
  for (int r = 0; r < 5; ++r) g.setRowTexts(r, {QStringLiteral("r%1").arg(r), QStringLiteral("x"), QStringLiteral("y")});
  g.setRows(3);
  EXPECT_EQ(g.rows(), 3);
  g.setRows(5);
  EXPECT_EQ(column(g, 0), (QStringList{"r0", "r1", "r2", "", ""}));
  EXPECT_EQ(g.textMatrix(2, 2), QStringLiteral("y"));

  // Only the heading left: no body rows, the heading still shown.
  g.setRows(1);
  EXPECT_EQ(g.rows(), 1);
  EXPECT_EQ(g.gridModel()->rowCount(), 0);
  EXPECT_EQ(g.gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("r0"));
  EXPECT_FALSE(g.horizontalHeader()->isHidden());

  // Without a fixed row every row is a body row and no heading shows.
  g.setRows(3);
  g.setFixedRows(0);
  EXPECT_EQ(g.gridModel()->rowCount(), 3);
  EXPECT_TRUE(g.horizontalHeader()->isHidden());
  EXPECT_EQ(g.gridModel()->data(g.gridModel()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("r0"));
}

TEST(FlexGrid, TextMatrixRoundTripClearAndOutsideCells) {
  FlexGrid g;
  g.setCols(4);
  g.setRows(3);
  g.setTextMatrix(2, 3, QStringLiteral("last"));
  g.setTextMatrix(0, 0, QStringLiteral("head"));
  EXPECT_EQ(g.textMatrix(2, 3), QStringLiteral("last"));
  EXPECT_EQ(g.gridModel()->data(g.gridModel()->index(1, 3), Qt::DisplayRole).toString(), QStringLiteral("last"));
  EXPECT_EQ(g.textMatrix(1, 1), QString());
  g.setTextMatrix(3, 0, QStringLiteral("nowhere"));  // outside: ignored
  g.setTextMatrix(0, 4, QStringLiteral("nowhere"));
  EXPECT_EQ(g.rows(), 3);
  EXPECT_EQ(g.cols(), 4);
  EXPECT_EQ(g.textMatrix(3, 0), QString());
  g.setColWidth(1, 1500);
  EXPECT_EQ(g.colWidth(1), 1500);
  EXPECT_EQ(g.columnWidth(1), 100);
  g.setColWidth(2, 0);
  EXPECT_TRUE(g.isColumnHidden(2));
  g.setCellBackColor(2, 3, Qt::red);
  g.clear();
  EXPECT_EQ(g.rows(), 3);
  EXPECT_EQ(g.cols(), 4);
  EXPECT_EQ(g.textMatrix(2, 3), QString());
  EXPECT_EQ(g.textMatrix(0, 0), QString());
  EXPECT_FALSE(g.gridModel()->data(g.gridModel()->index(1, 3), Qt::BackgroundRole).isValid());
}

TEST(FlexGrid, WholeRowSelectionFollowsRowAndRowSel) {
  ShownGrid s;
  FlexGrid& g = s.grid;
  g.setCols(3);
  g.setRows(8);
  for (int r = 1; r < 8; ++r) g.setRowTexts(r, {QStringLiteral("N%1").arg(r), QStringLiteral("b"), QStringLiteral("c")});
  g.setRow(3);
  g.setColSel(2);
  EXPECT_EQ(g.rowSel(), 3);
  EXPECT_EQ(g.text(), QStringLiteral("N3"));
  EXPECT_EQ(g.currentIndex().row(), 2);
  g.setRowSel(5);
  auto* sm = g.selectionModel();
  for (int vr = 0; vr < 7; ++vr) EXPECT_EQ(sm->isRowSelected(vr, QModelIndex()), vr >= 2 && vr <= 4) << vr;

  // Setting Row makes the current cell the whole selection again.
  g.setRow(6);
  EXPECT_EQ(g.rowSel(), 6);
  EXPECT_EQ(g.colSel(), g.col());
  EXPECT_TRUE(sm->isRowSelected(5, QModelIndex()));
  EXPECT_FALSE(sm->isRowSelected(2, QModelIndex()));

  // A click on any cell makes its row current with column 0 current.
  click(g.viewport(), cellCentre(g, 4, 2));
  EXPECT_EQ(g.row(), 4);
  EXPECT_EQ(g.col(), 0);
  EXPECT_EQ(g.text(), QStringLiteral("N4"));
  EXPECT_EQ(g.rowAt(cellCentre(g, 4, 2).y()), 4);

  // A drag from row 2 to row 5 extends RowSel and keeps Row.
  mouse(g.viewport(), QEvent::MouseButtonPress, cellCentre(g, 2, 1));
  mouse(g.viewport(), QEvent::MouseMove, cellCentre(g, 5, 1));
  mouse(g.viewport(), QEvent::MouseButtonRelease, cellCentre(g, 5, 1));
  EXPECT_EQ(g.row(), 2);
  EXPECT_EQ(g.rowSel(), 5);

  // Free selection: the clicked cell becomes current.
  g.setFlexSelection(vel::FlexSelection::Free);
  click(g.viewport(), cellCentre(g, 3, 2));
  EXPECT_EQ(g.row(), 3);
  EXPECT_EQ(g.col(), 2);
  EXPECT_EQ(g.text(), QStringLiteral("c"));
}

TEST(FlexGrid, TopRowScrollsTheBody) {
  ShownGrid s;
  FlexGrid& g = s.grid;
  g.setRows(200);
  EXPECT_EQ(g.topRow(), 1);
  g.setTopRow(50);
  EXPECT_EQ(g.topRow(), 50);
}

struct SortCase {
  const char* name;
  SortOrder order;
  QStringList body;
  QStringList sorted;
};

TEST(FlexGrid, SortOrdersKeepTheHeadingInPlace) {
  const SortCase cases[] = {
      {"generic numbers numerically, text as text", SortOrder::GenericAscending,
       {"10", "9", "abc", "Abc", "2"}, {"2", "9", "10", "Abc", "abc"}},
      {"generic descending", SortOrder::GenericDescending, {"10", "9", "2"}, {"10", "9", "2"}},
      {"numeric descending, text counts as 0", SortOrder::NumericDescending,
       {"1.5", "abc", "10", "2"}, {"10", "2", "1.5", "abc"}},
      {"no case keeps equal rows in order", SortOrder::StringNoCaseAscending,
       {"b", "A", "C", "a"}, {"A", "a", "b", "C"}},
      {"no case descending", SortOrder::StringNoCaseDescending, {"b", "A", "c"}, {"c", "b", "A"}},
      {"string counts case", SortOrder::StringAscending, {"b", "A", "a", "C"}, {"A", "C", "a", "b"}},
      {"string compares numbers as text", SortOrder::StringAscending, {"10", "9", "2"}, {"10", "2", "9"}},
  };
  for (const SortCase& c : cases) {
    FlexGrid g;
    g.setTextMatrix(0, 0, QStringLiteral("Heading"));
    fillColumn(g, 0, c.body);
    g.sort(c.order);
    EXPECT_EQ(column(g, 0), QStringList{"Heading"} + c.sorted) << c.name;
  }
}

TEST(FlexGrid, SortUsesKeyColumnsAndSelectedRowsAndMovesFormats) {
  FlexGrid g;
  g.setCols(2);
  g.setRows(6);
  const QStringList a{"b", "a", "b", "a", "c"}, b{"2", "9", "1", "3", "0"};
  for (int i = 0; i < 5; ++i) g.setRowTexts(i + 1, {a[i], b[i]});
  g.setCellFontBold(1, 1, true);  // row "b 2"
  g.setRow(1);
  g.setColSel(1);  // keys: column 0, then column 1
  g.sort(SortOrder::StringNoCaseAscending);
  EXPECT_EQ(column(g, 0), (QStringList{"", "a", "a", "b", "b", "c"}));
  EXPECT_EQ(column(g, 1), (QStringList{"", "3", "9", "1", "2", "0"}));
  EXPECT_EQ(g.gridModel()->data(g.gridModel()->index(3, 1), Qt::FontRole).value<QFont>().bold(), true);
  EXPECT_FALSE(g.gridModel()->data(g.gridModel()->index(0, 1), Qt::FontRole).isValid());

  // Rows 2 to 4 only, by the given column.
  g.setRow(2);
  g.setRowSel(4);
  g.sort(SortOrder::NumericDescending, 1);
  EXPECT_EQ(column(g, 1), (QStringList{"", "3", "9", "2", "1", "0"}));
}

TEST(FlexGrid, SignalsFollowCodeAndMouse) {
  ShownGrid s;
  FlexGrid& g = s.grid;
  g.setFormatString(QStringLiteral("<One|<Two"));
  g.setRows(5);
  QSignalSpy rowCol(&g, &FlexGrid::RowColChange), enter(&g, &FlexGrid::EnterCell), clicks(&g, &FlexGrid::Click),
      dbl(&g, &FlexGrid::DblClick), up(&g, &FlexGrid::MouseUp), heading(&g, &FlexGrid::HeadingClick);
  g.setRow(3);
  EXPECT_EQ(rowCol.count(), 1);
  EXPECT_EQ(enter.count(), 1);
  g.setRow(3);  // no change, no event
  EXPECT_EQ(rowCol.count(), 1);
  EXPECT_EQ(clicks.count(), 0);

  click(g.viewport(), cellCentre(g, 2, 1));
  EXPECT_EQ(rowCol.count(), 2);
  EXPECT_EQ(up.count(), 1);
  EXPECT_EQ(clicks.count(), 1);
  click(g.viewport(), cellCentre(g, 2, 1));  // same row: a click, no cell change
  EXPECT_EQ(rowCol.count(), 2);
  EXPECT_EQ(clicks.count(), 2);

  mouse(g.viewport(), QEvent::MouseButtonDblClick, cellCentre(g, 2, 1));
  EXPECT_EQ(dbl.count(), 1);
  EXPECT_EQ(g.mouseRow(), 2);

  // Below the last row: no click, no change.
  click(g.viewport(), QPoint(5, g.viewport()->height() - 2));
  EXPECT_EQ(clicks.count(), 2);
  EXPECT_EQ(g.row(), 2);

  // The heading.
  QHeaderView* head = g.horizontalHeader();
  const QPoint p(head->sectionViewportPosition(1) + 5, head->height() / 2);
  click(head->viewport(), p);
  ASSERT_EQ(heading.count(), 1);
  EXPECT_EQ(heading.first().first().toInt(), 1);
  EXPECT_EQ(clicks.count(), 2);

  // The view's own current index moved by other code.
  g.setCurrentIndex(g.gridModel()->index(3, 0));
  EXPECT_EQ(g.row(), 4);
  EXPECT_EQ(rowCol.count(), 3);

  // Arrow keys move the current row.
  QKeyEvent up1(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(&g, &up1);
  EXPECT_EQ(g.row(), 3);
  EXPECT_EQ(rowCol.count(), 4);

  // Rows cut below the current row: the last row becomes current, once.
  g.setRows(3);
  EXPECT_EQ(g.row(), 2);
  EXPECT_EQ(g.rowSel(), 2);
  EXPECT_EQ(rowCol.count(), 5);
  EXPECT_EQ(g.currentIndex().row(), 1);
}

TEST(FlexGrid, LargeBodyFill) {
  FlexGrid g;
  g.setCols(8);
  QVector<QVector<QString>> body(100000);
  for (int r = 0; r < body.size(); ++r) {
    body[r].reserve(8);
    for (int c = 0; c < 8; ++c) body[r].append(QString::number(r * 10 + c));
  }
  g.setBodyRows(std::move(body));
  EXPECT_EQ(g.rows(), 100001);
  EXPECT_EQ(g.gridModel()->rowCount(), 100000);
  EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("0"));
  EXPECT_EQ(g.textMatrix(100000, 7), QStringLiteral("999997"));
  g.setRow(1);
  g.sort(SortOrder::NumericDescending, 0);
  EXPECT_EQ(g.textMatrix(1, 7), QStringLiteral("999997"));
}

// Rows shown from a shared pool of texts: each grid's own writes stay its
// own, the heading outlives a new body, formats and writes travel with the
// pooled rows when sorted, and rows and columns reshape the pooled cells.
TEST(FlexGrid, PooledBodyCellsBehaveLikeWrittenOnes) {
  auto pool = std::make_shared<vel::CellTexts>();
  const vel::CellTexts::Id c = pool->add(std::string_view("c")), a = pool->add(QStringLiteral("a\u00e9")),
                           b = pool->add(std::string_view("b"));
  FlexGrid one, two;
  for (FlexGrid* g : {&one, &two}) {
    g->setCols(3);
    g->setFormatString(QStringLiteral("<H0|<H1|<H2"));
    g->setBodyCells({pool, {c, b, a, a, c, b, b, a, 0}, 3, {30, 10}});
  }
  EXPECT_EQ(one.rowData(0), 0);
  EXPECT_EQ(one.rowData(1), 30);
  EXPECT_EQ(one.rowData(3), 0);  // rows past the data given
  EXPECT_EQ(one.rows(), 4);
  EXPECT_EQ(one.textMatrix(0, 1), QStringLiteral("H1"));
  EXPECT_EQ(one.textMatrix(2, 0), QStringLiteral("a\u00e9"));
  EXPECT_EQ(one.gridModel()->data(one.gridModel()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("b"));
  one.setTextMatrix(1, 1, QStringLiteral("own"));
  one.setCellBackColor(1, 2, Qt::red);
  EXPECT_EQ(one.textMatrix(1, 1), QStringLiteral("own"));
  EXPECT_EQ(two.textMatrix(1, 1), QStringLiteral("b"));

  // Sorted by column 0: the written cell and the colour move with row "c".
  one.setRow(1);
  one.sort(SortOrder::StringAscending, 0);
  EXPECT_EQ(one.textMatrix(1, 0), QStringLiteral("a\u00e9"));
  EXPECT_EQ(one.textMatrix(3, 0), QStringLiteral("c"));
  EXPECT_EQ(one.textMatrix(3, 1), QStringLiteral("own"));
  EXPECT_EQ(one.gridModel()->data(one.gridModel()->index(2, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
  // The rows' data travels with them.
  EXPECT_EQ(one.rowData(1), 10);
  EXPECT_EQ(one.rowData(2), 0);
  EXPECT_EQ(one.rowData(3), 30);
  EXPECT_EQ(one.textMatrix(0, 0), QStringLiteral("H0"));

  // Fewer and more columns and rows.
  one.setCols(2);
  one.setCols(3);
  EXPECT_EQ(one.textMatrix(3, 1), QStringLiteral("own"));
  EXPECT_EQ(one.textMatrix(3, 2), QString());
  one.setRows(3);
  one.setRows(5);
  EXPECT_EQ(one.textMatrix(2, 1), QStringLiteral("a\u00e9"));
  EXPECT_EQ(one.textMatrix(3, 0), QString());
  one.setTextMatrix(4, 2, QStringLiteral("new"));
  EXPECT_EQ(one.textMatrix(4, 2), QStringLiteral("new"));

  // A new body from another pool: the heading stays, the old cells go; a
  // row of the body that becomes the heading keeps its texts.
  auto other = std::make_shared<vel::CellTexts>();
  one.setBodyCells({other, {other->add(std::string_view("x")), 0}, 2, {}});
  EXPECT_EQ(one.rows(), 2);
  EXPECT_EQ(one.textMatrix(0, 1), QStringLiteral("H1"));
  EXPECT_EQ(one.textMatrix(1, 0), QStringLiteral("x"));
  EXPECT_EQ(one.textMatrix(1, 2), QString());
  two.setFixedRows(0);
  two.setFixedRows(1);
  two.setBodyCells({other, {}, 3, {}});
  EXPECT_EQ(two.textMatrix(0, 1), QStringLiteral("H1"));
  two.clear();
  EXPECT_EQ(two.textMatrix(0, 1), QString());
}

TEST(FlexGrid, BodyRowsKeepTextsUtf8CannotHold) {
  FlexGrid g;
  const QString lone(QChar(0xD800));
  g.setBodyRows({{QStringLiteral("\u00c5se"), lone}, {QString(), QStringLiteral("x")}});
  EXPECT_EQ(g.rows(), 3);
  EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("\u00c5se"));
  EXPECT_EQ(g.textMatrix(1, 1), lone);
  EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("x"));
}

// A stored text beginning with a byte order mark (U+FEFF) keeps it in the
// grid, in the text it gives and in the text it shows, short or long, pooled
// (the lists' cells, as read from their bytes) or set from rows: the number
// '\ufeff[X]-G20' is no '[X]-G20'.
TEST(FlexGrid, ATextBeginningWithAByteOrderMarkKeepsIt) {
  const QString marked = QStringLiteral("\ufeff[X]-G20");
  const QString twice = QStringLiteral("\ufeff\ufeffG01");
  const QString longMarked = QStringLiteral("\ufeff") + QString(3 * vel::fmt::kShownCharacters, QLatin1Char('g'));
  auto pool = std::make_shared<vel::CellTexts>();
  const vel::CellTexts::Id a = pool->add(std::string_view("\xEF\xBB\xBF[X]-G20")), b = pool->add(twice),
                           c = pool->add(longMarked);
  EXPECT_EQ(pool->text(a), marked);
  FlexGrid g;
  g.setFormatString(QStringLiteral("<Number|<Twice|<Long"));
  g.setBodyCells({pool, {a, b, c}, 3, {}});
  const auto display = [&g](int row, int col) {
    return g.gridModel()->data(g.gridModel()->index(row - 1, col), Qt::DisplayRole).toString();
  };
  EXPECT_EQ(g.textMatrix(1, 0), marked);
  EXPECT_EQ(g.textMatrix(1, 1), twice);
  EXPECT_EQ(g.textMatrix(1, 2), longMarked);
  EXPECT_EQ(display(1, 0), marked);
  EXPECT_EQ(display(1, 1), twice);
  EXPECT_EQ(display(1, 2), longMarked.left(vel::fmt::kShownCharacters) + QChar(0x2026));
  g.setBodyRows({{marked, QStringLiteral("G01")}});
  EXPECT_EQ(g.textMatrix(1, 0), marked);
  EXPECT_EQ(display(1, 0), marked);
}

// A cell of any length (an item of megabytes from another tool) is laid out
// by its start: the view is given at most the characters a list shows and
// an ellipsis, cut between characters, in a pooled cell as in a written
// one; the text the grid keeps and gives stays whole, and a short text is
// shown whole.
TEST(FlexGrid, ALongCellIsShownByItsStartAndKeptWhole) {
  const qsizetype most = vel::fmt::kShownCharacters;
  const QString big = QStringLiteral("\u00e9") + QString(10 * 1024 * 1024, QLatin1Char('7'));
  // A character beyond the BMP across the place of the cut.
  const QString wide = QString(most - 1, QLatin1Char('w')) + QString::fromUcs4(U"\U0001D400") + QStringLiteral("tail");
  auto pool = std::make_shared<vel::CellTexts>();
  const vel::CellTexts::Id pooledBig = pool->add(big), pooledWide = pool->add(wide), shortOne = pool->add(QStringLiteral("G01"));
  ShownGrid shown;
  FlexGrid& g = shown.grid;
  g.setFormatString(QStringLiteral("<Number|<Standard|<Written"));
  g.setBodyCells({pool, {shortOne, pooledBig, 0, shortOne, pooledWide, 0}, 3, {}});
  g.setTextMatrix(1, 2, big);
  const auto display = [&g](int row, int col) {
    return g.gridModel()->data(g.gridModel()->index(row - 1, col), Qt::DisplayRole).toString();
  };
  const QString bigStart = big.left(most) + QChar(0x2026);
  EXPECT_EQ(display(1, 1), bigStart);
  EXPECT_EQ(display(1, 2), bigStart);
  EXPECT_EQ(display(2, 1), QString(most - 1, QLatin1Char('w')) + QChar(0x2026));
  EXPECT_EQ(display(1, 0), QStringLiteral("G01"));
  // Aligned as the text it shows.
  EXPECT_EQ(g.gridModel()->data(g.gridModel()->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(g.textMatrix(1, 1), big);
  EXPECT_EQ(g.textMatrix(1, 2), big);
  EXPECT_EQ(g.textMatrix(2, 1), wide);
  g.setRow(1);
  g.setCol(1);
  EXPECT_EQ(g.text(), big);
  g.viewport()->repaint();
}
