// The main window frmMain: start-up, the item lists of masters, fixed gauges
// and instruments with their due dates, the list and report panels, Log On
// again, Quit and the close guard.
//
// Windows of other libraries reach it through its interface MainWindow
// (app/ui/main_window.h); its controls carry their names as object names.
#pragma once

#include "program/itemlists.h"
#include "program/logon.h"
#include "app/ui/main_window.h"
#include "app/ui/seams/window_hooks.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vel {

class Button;
class FlexGrid;
class FrmSplash;

class FrmMain : public QWidget, public MainWindow {
  Q_OBJECT
 public:
  explicit FrmMain(QWidget* parent = nullptr);
  ~FrmMain() override;

  // Start-up: the main window stays hidden and the splash is shown; the
  // splash's timer then shows the log-on window.
  void Form_Load();
  FrmSplash* splash() const;
  void closeSplash();

  // Reload a kind into both grids and both headings, list row 1 selected.
  Q_INVOKABLE void ShowMasters();
  Q_INVOKABLE void ShowGauges();
  Q_INVOKABLE void ShowInstruments();
  // Selects the item kind (0 masters, 1 fixed gauges, 2 instruments).
  Q_INVOKABLE void cmdItems_Click(int index);
  // Selects the panel (0 list, 1 reports).
  Q_INVOKABLE void cmdView_Click(int index);
  void EnableItemButts(bool enabled);

  // The log-on: the window shown modally (splash timer, Log On); its closing
  // steps; what a successful log-on sets on this window.
  void showLogOnWindow();
  void LogOnClosing();
  void ApplyLogOn(const logon::Outcome& outcome);
  // Shows the user-entry buttons and hides the archive buttons, or the
  // other way round.
  void SetUserButts(bool userEntry);

  void cmdLogOn_Click();
  void cmdQuit_Click();

  // The status line follows the list's current row.
  void followList();
  // Double clicks and mouse releases of the grids; mouseRow is the grid row
  // under the pointer (0 the heading, -1 outside the rows).
  void gridMasters_DblClick(int mouseRow, int mouseCol);
  void gridMasterReps_DblClick(int mouseRow, int mouseCol);
  void gridMasters_MouseUp();
  void gridMasterReps_MouseUp();
  // A key released in the search box (13 for Enter).
  void txtSearch_KeyUp(int keyCode, int shift = 0);

  // ---- The item commands, the launchers, archiving, the update from disk
  // and the report panel's combo and printout (frm_main_commands.cpp).
  void cmdEdit_Click(int index, bool userEntry = false);  // 0 Add, 1 Edit / View
  void cmdUserAdd_Click();        // cmdMA, cmdGA, cmdIA
  void cmdUserEdit_Click();       // cmdME, cmdGE, cmdIE
  void cmdDelete_Click();
  void cmdOptions_Click();
  void cmdAdmin_Click();
  void cmdHistory_Click();
  void cmdRecycle_Click();
  void cmdArc_Click(lists::Kind kind);  // cmdArcMas, cmdArcGauge, cmdArcInst
  void cmdUpdate_Click();
  void cmbReps_Click();
  void cmdPrint_Click(int index);  // 0 size 10, 1 size 8
  // Prints one line on the printer and heads each new page after the first;
  // iPage is the print run's page counter, 0 before its first line.
  void SendToPrinter(const QString& sText, long& iPage);

  // The kind the list heading names.
  lists::Kind kindShown() const override;

  // MainWindow.
  lists::Kind kindTab() const override;
  QRect geometryTwips() const override;
  void showCustomer() override;
  void reloadKind(lists::Kind kind) override;
  void selectKind(int index) override { cmdItems_Click(index); }
  void selectListItem(const QString& number, qint64 rowId = 0) override;
  FlexGrid* reportGrid() const override { return gridMasterReps_; }
  void setReportToolTip(const QString& tip) override;
  void setReportHeading(const QString& heading) override;
  void showPrinting(bool printing) override;
  QImage letterheadPicture() const override;
  QSizeF letterheadTwips() const override;

  FlexGrid* gridMasters() const { return gridMasters_; }
  FlexGrid* gridMasterReps() const { return gridMasterReps_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildControls();
  Button* addButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                    int height);
  // Reads the kind into both grids; false when it could not be read (said
  // in one box), the grids then keeping what they showed when they were
  // read from the database still open, else left empty with headings that
  // say so.
  bool loadKind(lists::Kind kind);
  // True while a kind loads: the list is not followed until it is filled.
  bool loadingKind_ = false;
  // The database the list shown was read from; none when it was not read.
  std::weak_ptr<store::Database> listReadFrom_;
  // Opens the data folder's customer database into dbData, saying what
  // went wrong in one box. A lock another station holds is named, with
  // Retry to wait for it again; false when no database could be opened.
  bool openCustomerData();
  // The opening of the customer database met a lock and the user went on
  // without it: the next list load tries the opening again.
  bool reopenOnLoad_ = false;
  bool lastOpenLocked_ = false;
  // The last opening failed for a cause that may pass or be mended while the
  // program runs (a lock, the station lock's file): the next list tries again.
  bool lastOpenPasses_ = false;
  // For a command that works on the database: true when it is open, else
  // it is opened again as the next list would (a lock named with Retry,
  // any other failure named in one box); false when it still is not.
  bool customerDataOpen();
  // The tab, report entries and buttons of the kind shown.
  void showKindControls(int index);
  void sortGrid(FlexGrid* grid, int column);
  void selectRow(FlexGrid* grid, int row, int lastCol);
  void setHeading(QLabel* label, const QString& caption, bool loading);
  void dataShowError(int number, const QString& description);
  void wireGrid(FlexGrid* grid, bool list);
  void wireCommands();  // frm_main_commands.cpp
  // After a save: the row of the item edited (the result's row id, 0 after
  // Add) while it carries the number saved, else the first row whose number
  // begins with it.
  void selectSavedNumber(const hooks::CertificateResult& saved);
  // The list row showing the item of this row id; -1 when none does.
  int listRowOf(qint64 rowId) const;
  void selectListRow(int row);

  QLabel* Picture1_ = nullptr;
  Button* cmdCust_ = nullptr;
  Button* cmdCust2_ = nullptr;
  Button* cmdVersion_ = nullptr;
  QString captionBeforePrinting_;  // the banner's caption while it reads "Printing"
  Button* cmdLogOn_ = nullptr;
  Button* cmdOptions_ = nullptr;
  Button* cmdAdmin_ = nullptr;
  Button* cmdHistory_ = nullptr;
  Button* cmdRecycle_ = nullptr;
  Button* cmdUpdate_ = nullptr;
  Button* cmdQuit_ = nullptr;
  Button* cmdItems_[3] = {};
  Button* cmdView_[2] = {};
  QWidget* picView_ = nullptr;
  QWidget* picReports_ = nullptr;
  QLabel* lblView_ = nullptr;
  QLabel* lblReps_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QLineEdit* txtSearch_ = nullptr;
  FlexGrid* gridMasters_ = nullptr;
  FlexGrid* gridMasterReps_ = nullptr;
  QComboBox* cmbReps_ = nullptr;
  Button* cmdEdit_[2] = {};
  Button* cmdDelete_ = nullptr;
  Button* cmdUserEntry_[6] = {};  // cmdMA, cmdME, cmdGA, cmdGE, cmdIA, cmdIE
  Button* cmdArc_[3] = {};        // cmdArcMas, cmdArcGauge, cmdArcInst
  Button* cmdPrint_[2] = {};
  QLabel* picPrint_ = nullptr;
  std::unique_ptr<FrmSplash> splash_;
};

}  // namespace vel
