#include "reports/show_reps.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/main_window.h"
#include "app/ui/seams/ui_seam.h"
#include "reports/frm_rep_dates.h"
#include "reports/frm_select.h"
#include "reports/report_builders.h"

#include <QWidget>

namespace vel::reports {

namespace {

// The grid of a report that could not be read: its headings and one row
// that says so, across the item columns, so that neither the screen nor the
// printout of the grid can pass for a report with nothing in it.
void showNotRead(FlexGrid& grid, const lists::KindInfo& k) {
  grid.setCols(lists::kGridCols);
  grid.setRows(2);
  grid.clear();
  grid.setFormatString(QLatin1String(k.reportFormat));
  for (int c = 0; c < lists::kGridCols; ++c) grid.setColWidth(c, k.reportWidths[size_t(c)]);
  ReportBody body;
  body.padTo(1);
  body.ids[kNotReadCol] = body.texts->add(QLatin1String(kReportNotRead));
  grid.setBodyCells(body.take());
  grid.setSpan(0, kNotReadCol, 1, lists::kKeyCol - kNotReadCol);
  grid.setCellForeColor(1, kNotReadCol, Qt::red);
  grid.setRow(1);
  grid.setColSel(4);
}

}  // namespace

void showReps(Kind kind, const QString& name, const ReportPanel& panel) {
  FlexGrid& grid = *panel.grid;
  const ReportSpec spec = reportSpec(kind, name);
  const lists::KindInfo& k = lists::info(kind);
  // The grid's sort works on the rows and key columns that the last fill,
  // heading double click or click left selected.
  const int row = grid.row(), rowSel = grid.rowSel(), col = grid.col(), colSel = grid.colSel();
  // A read that fails ends the report here: one box says why, and the grid
  // says that the report was not read.
  auto notRead = [&](const QString& cause) {
    showNotRead(grid, k);
    if (panel.setHeading) panel.setHeading(lists::unreadHeading(kind, true));
    if (panel.setToolTip) panel.setToolTip(QString());
    if (!cause.isEmpty())
      MsgBox(QStringLiteral("The report \"%1\" could not be read, so it lists no items.\n\n%2").arg(name, cause),
             vbCritical | vbOKOnly, QStringLiteral("Report Error"));
  };
  auto causeOf = [](const store::StoreError& e) { return errorText(e.number(), e.description()); };

  int count = 0;
  try {
    count = vel::state().OpenDb().openTable(QLatin1String(k.table))->recordCount();
  } catch (const store::StoreError& e) {
    notRead(causeOf(e));
    return;
  }
  grid.setCols(lists::kGridCols);
  grid.setRows(count > 0 ? count + 1 : 2);
  grid.clear();
  grid.setFormatString(QLatin1String(k.reportFormat));

  ReportBody body;
  try {
    switch (spec.type) {
      case ReportType::All:
        // The list fill says so itself when it cannot read the list.
        if (panel.showAll) panel.showAll(kind);
        if (panel.setToolTip) panel.setToolTip(QString());
        return;
      case ReportType::Overdue:
        body = readDue(vel::state().OpenDb(), kind, std::nullopt, clock::today());
        if (panel.setToolTip) panel.setToolTip(QString());
        break;
      case ReportType::DateRange: {
        FrmRepDates dates(panel.owner);
        ShowModal(&dates);
        const auto from = fmt::parseDate(dates.from());
        const auto to = fmt::parseDate(dates.to());
        if (from && to) body = readDue(vel::state().OpenDb(), kind, from, *to);
        if (panel.setToolTip) panel.setToolTip(QString());
        break;
      }
      case ReportType::ByValue: {
        QString picked;
        {
          FrmSelect select(spec.selectWhat, panel.owner);
          if (select.loadFailed()) {
            // The pick list has said why it is empty.
            notRead(QString());
            return;
          }
          ShowModal(&select);
          picked = select.selected();
        }
        body = readByValue(vel::state().OpenDb(), kind, spec.field, picked);
        if (panel.setToolTip) panel.setToolTip(spec.toolTip + picked);
        break;
      }
      case ReportType::Unknown:
        // The grid keeps its headings and one empty row an item.
        body.padTo(count);
        if (kind == lists::kMasters && panel.setToolTip) panel.setToolTip(QString());
        break;
    }
  } catch (const store::StoreError& e) {
    notRead(causeOf(e));
    return;
  }

  for (int c = 0; c < lists::kGridCols; ++c) grid.setColWidth(c, k.reportWidths[size_t(c)]);
  if (row == rowSel) sortBody(body, 0, body.rows() - 1, col, colSel);
  else sortBody(body, std::min(row, rowSel) - 1, std::max(row, rowSel) - 1, col, colSel);
  body.padTo(1);
  grid.setBodyCells(body.take());
  grid.setRow(1);
  grid.setColSel(4);
  if (panel.setHeading) panel.setHeading(lists::reportHeading(kind, count));
}

void ShowMasterReps(const QString& name, const ReportPanel& panel) { showReps(lists::kMasters, name, panel); }
void ShowGaugeReps(const QString& name, const ReportPanel& panel) { showReps(lists::kGauges, name, panel); }
void ShowInstrumentReps(const QString& name, const ReportPanel& panel) { showReps(lists::kInstruments, name, panel); }

void showMainWindowReport(Kind kind, const QString& name) {
  MainWindow* main = mainWindow();
  if (!main || !main->reportGrid()) return;
  FlexGrid* grid = main->reportGrid();
  if (!grid->property("followsItems").toBool()) {
    grid->setProperty("followsItems", true);
    // The list selects the same item (its row id), so that Edit / View,
    // which opens the item selected in the list, opens the item seen.
    QObject::connect(grid, &FlexGrid::RowColChange, grid, [grid] {
      if (MainWindow* m = mainWindow()) m->selectListItem(grid->textMatrix(grid->row(), 0), grid->rowData(grid->row()));
    });
  }
  ReportPanel panel;
  panel.grid = grid;
  panel.setToolTip = [main](const QString& tip) { main->setReportToolTip(tip); };
  panel.setHeading = [main](const QString& heading) { main->setReportHeading(heading); };
  panel.showAll = [main](Kind k) { main->reloadKind(k); };
  panel.owner = dynamic_cast<QWidget*>(main);
  switch (kind) {
    case lists::kMasters: ShowMasterReps(name, panel); break;
    case lists::kGauges: ShowGaugeReps(name, panel); break;
    case lists::kInstruments: ShowInstrumentReps(name, panel); break;
    default: break;
  }
  main->selectListItem(grid->textMatrix(grid->row(), 0), grid->rowData(grid->row()));
}

}  // namespace vel::reports
