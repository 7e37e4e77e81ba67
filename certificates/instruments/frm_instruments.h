// The instrument window frmInstruments ("Instrument - Electronic
// Certificate"): the header of one measuring instrument, its pages of dated
// readings with each row's mean and range, the page combo, the pick lists
// kept from the header, the memo, the procedure list, the information sheet,
// the graph and R&R hand-overs, and Save and Cancel, its only ways out.
// Its edge (load failure, Cancel keeping the memo, the unload, the saving
// errors, the memo button's blink) is the certificate windows' base.
//
// The work on the store is InstrumentSession's; the page is a PageGrid of
// which five rows are on screen. Handlers carry the names of the events
// they answer so that tests can run them directly.
#pragma once

#include "app/ui/seams/window_hooks.h"
#include "certificates/common/box_values.h"
#include "certificates/common/certificate_dialog.h"
#include "certificates/instruments/instrument_session.h"
#include "certificates/instruments/readings.h"

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace vel {

class Button;
class FlexGrid;

namespace certs {
class PickListTable;
class PickListUpkeep;
}  // namespace certs

class FrmInstruments final : public CertificateDialog {
  Q_OBJECT
 public:
  explicit FrmInstruments(const hooks::CertificateRequest& request = {}, QWidget* parent = nullptr);
  ~FrmInstruments() override;

  // ---- Commands.
  void cmdCopy_Click();
  void cmdPaste_Click();
  void cmdPrint_Click();
  void cmdGraph_Click();
  void cmdRR_Click();
  void cmdProc_Click();
  void gridProc_DblClick();
  void cmdClear_Click();

  // ---- Header.
  void txtInstType_Click();
  void cmbStatus_Click();
  // Leaving the number: another instrument's number is said ("Duplicate")
  // and shown red; false then.
  bool txtInstNum_LostFocus();

  // ---- Readings and pages.
  void ShowData(int block);
  void WorkOut(int visibleRow);
  void Scroll_Change();
  void cmbPage_Click();
  // Stores the page held (flushed by the caller) as page savingPage_.
  inst::InstrumentSession::Outcome SaveGrid();
  void GetPageData();
  void ShowTotalPages();

  // ---- State the tests look at.
  const inst::PageGrid& pageGrid() const { return grid_; }
  int visibleBlock() const { return visibleBlock_; }
  int currentPage() const { return currentPage_; }
  const inst::InstrumentSession* session() const { return session_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // The pick lists' tables let go, and the window's key watch.
  void Form_Unload() override;
  void beforeItem() override;
  std::optional<ItemShown> showItem(qint64 rowId) override;
  void afterItem() override;
  void keepShown() override;
  ViewOnlyControls viewOnlyControls() const override;
  bool saveWithheld() const override { return pageUnread_; }
  std::optional<Written> writeItem() override;
  QList<std::pair<certs::PickListTable*, QString>> pickListValues() const override;
  void discardAdded() override;
  void writeMemo(qint64 rowId, const QString& memo) override;

 private:
  void buildControls();
  void buildGrid();
  void wire();
  inst::Header header() const;
  // The header as Save stores it: the boxes the user changed as they read,
  // the others as the window put them (whole, as stored or pasted).
  inst::Header headerToSave() const;
  void flush();
  int comboPage() const;
  void showStatusLook(bool allowNormal);
  void fillProcedures();
  void openPickLists();
  void parkFocus();
  bool datesReadable();

  std::unique_ptr<inst::InstrumentSession> session_;
  inst::PageGrid grid_;
  int visibleBlock_ = 1;
  int currentPage_ = 1;
  int savingPage_ = 1;
  bool pageUnread_ = false;  // the page on screen could not be read: it is not saved
  QObject* keySpy_ = nullptr;
  certs::UserChanges* changes_ = nullptr;
  std::optional<inst::Header> put_;  // the header last put into the boxes (read, or pasted)

  std::shared_ptr<certs::PickListTable> rsDeps_, rsUsers_, rsMakes_;
  // The instrument types read by the load: the chosen type's row gives the
  // range, the nominal values and the row labels.
  std::unique_ptr<certs::PickListUpkeep> depUpkeep_, userUpkeep_, makeUpkeep_;

  QPushButton* cmdCopy_ = nullptr;
  QPushButton* cmdPaste_ = nullptr;
  QPushButton* cmdPrint_ = nullptr;
  QPushButton* cmdGraph_ = nullptr;
  QPushButton* cmdRR_ = nullptr;

  QComboBox* txtInstType_ = nullptr;
  QLineEdit* txtInstNum_ = nullptr;
  QComboBox* txtInstFormat_ = nullptr;
  QComboBox* txtInstMake_ = nullptr;
  QLineEdit* txtInstProc_ = nullptr;
  QPushButton* cmdProc_ = nullptr;
  QComboBox* cmbStatus_ = nullptr;
  QComboBox* txtInstDep_ = nullptr;
  QComboBox* txtInstUser_ = nullptr;
  QComboBox* txtInstStandard_ = nullptr;
  QComboBox* txtInstCalib_ = nullptr;
  Button* cmdSaveDep_ = nullptr;
  Button* cmdDelDep_ = nullptr;
  Button* cmdSaveUser_ = nullptr;
  Button* cmdDelUser_ = nullptr;
  Button* cmdSaveMake_ = nullptr;
  Button* cmdDelMake_ = nullptr;

  QLabel* lblMeasWidth_ = nullptr;
  std::array<QLabel*, 5> lblNom_{};

  QFrame* fraGrid_ = nullptr;
  std::array<QPushButton*, 9> cmdHead_{};
  std::array<QPushButton*, 5> cmdNum_{};
  std::array<QLineEdit*, 5> txtDate_{};
  std::array<std::array<QLineEdit*, 5>, 5> txtReading_{};  // [column 0..4][row]
  std::array<QLineEdit*, 5> txtMean_{};
  std::array<QLineEdit*, 5> txtRange_{};
  QScrollBar* Scroll_ = nullptr;

  FlexGrid* gridProc_ = nullptr;
  Button* cmdClear_ = nullptr;
  QComboBox* cmbPage_ = nullptr;
  QLineEdit* txtPName_ = nullptr;
  QLabel* lblTotalPages_ = nullptr;
  QLineEdit* txtIDate_ = nullptr;
};

}  // namespace vel
