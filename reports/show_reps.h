// The report builders: fill the main window's report grid with the report
// the report combo names for a kind, asking first for a date range or a
// picked value where the report needs one.
#pragma once

#include "app/ui/grid/flexgrid.h"
#include "app/core/items.h"

#include <QString>

#include <functional>

class QWidget;

namespace vel::reports {

using lists::Kind;

// What the builders use of the main window.
struct ReportPanel {
  FlexGrid* grid = nullptr;                          // the report grid
  std::function<void(const QString&)> setToolTip;    // the report combo's tool tip
  std::function<void(Kind)> showAll;                 // ShowMasters, ShowGauges, ShowInstruments
  QWidget* owner = nullptr;                          // the dialogs' owner
  std::function<void(const QString&)> setHeading;    // the report panel's heading
};

// Builds the named report of the kind. A read that fails is shown in one box
// ("Report Error") naming the cause, and the grid then holds its headings and
// one row saying that the report was not read (kReportNotRead), which is no
// item: the panel's heading then says that nothing was read (" Report on
// Masters - could not be read"); a report read gives it the count of the
// kind's items again. Each row of the grid carries its item's row id
// (FlexGrid::rowData).
void showReps(Kind kind, const QString& name, const ReportPanel& panel);
void ShowMasterReps(const QString& name, const ReportPanel& panel);
void ShowGaugeReps(const QString& name, const ReportPanel& panel);
void ShowInstrumentReps(const QString& name, const ReportPanel& panel);

// The report hook of the main window: the builder of the kind over the main
// window's report grid; from then on the main list selects the item (by its
// row id) of the report row clicked, and does so after each build.
void showMainWindowReport(Kind kind, const QString& name);

}  // namespace vel::reports
