// What the other windows use of the main window, reached through
// mainWindow() rather than by looking the window up: the kind on show, the
// window's place, the customer banner, the reload of a kind's list, the
// selection of a list item, and what the report builders fill and print.
#pragma once

#include "app/core/items.h"

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

namespace vel {

class FlexGrid;

class MainWindow {
 public:
  virtual ~MainWindow() = default;

  // The kind the list heading names (kNoKind before the first load).
  virtual lists::Kind kindShown() const = 0;
  // The kind of the item-kind tab that is selected (kNoKind when none is).
  virtual lists::Kind kindTab() const = 0;
  // Left, Top, Width and Height in twips.
  virtual QRect geometryTwips() const = 0;
  // Shows the current customer (vel::state().customer) on the customer
  // banner (cmdCust) again, once it has changed.
  virtual void showCustomer() = 0;
  // ShowMasters, ShowGauges or ShowInstruments: reloads both grids and both
  // headings of a kind.
  virtual void reloadKind(lists::Kind kind) = 0;
  // cmdItems_Click: selects the item-kind tab (0 masters, 1 gauges, 2
  // instruments) and shows its list.
  virtual void selectKind(int index) = 0;
  // Selects the list row of the item with this row id when it holds exactly
  // this number, else the first list row holding the number (Edit / View
  // then opens that row's item); nothing when no row does.
  virtual void selectListItem(const QString& number, qint64 rowId = 0) {
    (void)number;
    (void)rowId;
  }

  // The report grid the report builders refill (row 0 the headings), the
  // report combo's tool tip, and the letterhead picture of the printouts
  // with its size in twips.
  virtual FlexGrid* reportGrid() const = 0;
  virtual void setReportToolTip(const QString& tip) = 0;
  // The report panel's heading (" Report on Masters - 12").
  virtual void setReportHeading(const QString& heading) { (void)heading; }
  // While the program waits on the print system the banner (cmdVersion)
  // reads "Printing"; afterwards it reads what it read before.
  virtual void showPrinting(bool printing) { (void)printing; }
  virtual QImage letterheadPicture() const = 0;
  virtual QSizeF letterheadTwips() const = 0;
};

// The main window of the program, or nullptr when there is none (the main
// window registers itself while it exists).
MainWindow* mainWindow();
void setMainWindow(MainWindow* window);

}  // namespace vel
