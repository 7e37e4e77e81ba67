// The master window "Master - Electronic Certificate": a master's number,
// calibration item, reference lab, certificate number, calibration
// frequency, last test date, status and memo. Shown modally by the main
// window's Add and Edit / View; it closes only through Save or Cancel.
#pragma once

#include "certificates/common/box_values.h"
#include "certificates/common/certificate_dialog.h"
#include "certificates/masters/master_record.h"

#include <memory>
#include <optional>

class QLineEdit;

namespace vel {

class FrmMasters final : public CertificateDialog {
  Q_OBJECT
 public:
  explicit FrmMasters(const hooks::CertificateRequest& request = {}, QWidget* parent = nullptr);
  ~FrmMasters() override;

  masters::MasterFields fields() const;
  // The fields as Save stores them: the boxes the user changed as they
  // read, the others as the window put them (whole, as stored or pasted).
  masters::MasterFields fieldsToSave() const;

  void cmdCopy_Click();
  void cmdPaste_Click();
  void cmdPrint_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void beforeItem() override;
  std::optional<ItemShown> showItem(qint64 rowId) override;
  void showNewItem() override;
  void afterItem() override;
  void keepShown() override;
  ViewOnlyControls viewOnlyControls() const override;
  std::optional<Written> writeItem() override;
  QList<std::pair<certs::PickListTable*, QString>> pickListValues() const override;
  void writeMemo(qint64 rowId, const QString& memo) override;

 private:
  struct Ui;
  void build();
  void focusField(int field);
  // Shows every field but the number (opening, Paste).
  void showFields(const masters::MasterFields& f);

  std::unique_ptr<Ui> ui_;
  std::optional<certs::RowAsRead> asRead_;  // the master opened, as read
  std::optional<masters::MasterFields> shown_;  // its fields as read at opening
  std::optional<masters::MasterFields> put_;    // the fields last put into the boxes (read, or pasted)
};

}  // namespace vel
