// The report builders: fill the main window's report grid with the report
// the report combo names for a kind, asking first for a date range or a
// picked value where the report needs one.
#pragma once

#include "app/flexgrid.h"
#include "app/main/itemlists.h"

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
};

// Builds the named report of the kind. Errors are passed over: a step that
// fails is skipped. Afterwards the kind's shared recordset stands on the
// item of the report's selected row (the report of all items leaves it to
// the list fill).
void showReps(Kind kind, const QString& name, const ReportPanel& panel);
void ShowMasterReps(QString& name, const ReportPanel& panel);
void ShowGaugeReps(QString& name, const ReportPanel& panel);
void ShowInstrumentReps(QString& name, const ReportPanel& panel);

// The kind's shared recordset moves to the item of the report grid's
// current row (nothing happens on an empty row).
void followReportRow(Kind kind, const FlexGrid& grid);

}  // namespace vel::reports
