// The fixed-gauge window "Fixed Gauges - Electronic Certificate": a GO / NO GO
// gauge's header with its limits and four pages of eight dated rows of lead,
// centre and trail readings. Shown modally by the main window's Add and
// Edit / View; it closes only through Save or Cancel.
#pragma once

#include "certificates/gauges/gauge_pages.h"
#include "certificates/common/box_values.h"
#include "certificates/common/certificate_dialog.h"
#include "certificates/gauges/gauge_record.h"

#include <array>
#include <memory>
#include <optional>

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QWidget;

namespace vel {

class FrmGauges final : public CertificateDialog {
  Q_OBJECT
 public:
  explicit FrmGauges(const hooks::CertificateRequest& request = {}, QWidget* parent = nullptr);
  ~FrmGauges() override;

  // The page on screen (1 to 4) and its rows as the cells hold them.
  int page() const;
  gauges::PageRows rowsOnScreen() const;
  gauges::GaugeHeader header() const;
  // The header as Save stores it: the boxes the user changed as they read,
  // the others as the window put them (whole, as stored or pasted).
  gauges::GaugeHeader headerToSave() const;

  // The handlers, as the controls run them.
  void optNum_Click(int index);
  void cmdCopy_Click();
  void cmdPaste_Click();
  void cmdPrint_Click();
  void cmdGraph_Click();
  void cmdRR_Click();
  void vscBox_Change(int value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The row the focus moves to is shown first, so that it takes the focus.
  bool focusNextPrevChild(bool next) override;
  void showCell(QWidget* cell) override;
  void beforeItem() override;
  std::optional<ItemShown> showItem(qint64 rowId) override;
  void showNewItem() override;
  void afterItem() override;
  void keepShown() override;
  ViewOnlyControls viewOnlyControls() const override;
  bool saveWithheld() const override { return pageUnread_; }
  std::optional<Written> writeItem() override;
  QList<std::pair<certs::PickListTable*, QString>> pickListValues() const override;
  void discardAdded() override;
  void writeMemo(qint64 rowId, const QString& memo) override;

 private:
  struct Ui;
  void build();
  void showPage(int page);
  // Shows every header field but the number (opening, Paste).
  void showHeader(const gauges::GaugeHeader& h);
  void setRows(const gauges::PageRows& rows);
  void markPage(int page);
  void applyStatusLook();
  void focusField(int field);
  certs::BoxFields<gauges::GaugeHeader> boxFields() const;
  // The panel (0 to 3) a control sits on, or -1.
  int panelOf(const QWidget* w) const;
  // Shows panel k alone, the scroll bar at k. The focus must not be on
  // another panel.
  void showPanel(int k);
  // The scroll bar lets go of the pointer (no more repeats of a held arrow
  // or track) before a box takes the pointer.
  void releaseScrollBar();
  // Shows the "Duplicate" box when another gauge carries the number.
  bool numberTaken(const QString& number);
  void refuseDuplicate();
  // Refuses, with the row shown, a page whose rows would not all be stored.
  bool datesReadable(const gauges::PageRows& rows);

  std::unique_ptr<Ui> ui_;
  QList<QWidget*> tabChain_;
  std::optional<gauges::GaugeReadings> readings_;
  int markedPage_ = 1;    // the page whose rows are on screen
  bool pageUnread_ = false;  // the page on screen could not be read: it is not saved
  std::optional<certs::RowAsRead> asRead_;  // the gauge opened, as read
  std::optional<gauges::GaugeHeader> shown_;  // its header as read at opening
  std::optional<gauges::GaugeHeader> put_;    // the header last put into the boxes (read, or pasted)
  bool scrolling_ = false;  // the window moves the focus itself: no date check
  QPointer<QLineEdit> scrollPlaced_;  // the cell a scroll or a page change gave the focus, until it is left
};

}  // namespace vel
