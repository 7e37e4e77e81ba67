// The master window "Master - Electronic Certificate": a master's number,
// calibration item, reference lab, certificate number, calibration
// frequency, last test date, status and memo. Shown modally by the main
// window's Add and Edit / View; it closes only through Save or Cancel.
#pragma once

#include "certificates/common/certificate_dialog.h"
#include "certificates/masters/master_record.h"

#include <memory>
#include <optional>

class QLineEdit;

namespace vel {

class FrmMasters : public CertificateDialog {
  Q_OBJECT
 public:
  explicit FrmMasters(const hooks::CertificateRequest& request = {}, QWidget* parent = nullptr);
  ~FrmMasters() override;

  masters::MasterFields fields() const;

  void cmdSave_Click();
  void cmdCancel_Click();
  void cmdCopy_Click();
  void cmdPaste_Click();
  void cmdPrint_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Ui;
  void build();
  void load();
  void focusField(int field);

  std::unique_ptr<Ui> ui_;
  std::optional<certs::RowAsRead> asRead_;  // the master opened, as read
};

}  // namespace vel
