// The date-range dialog of the reports: two dates, checked on OK and handed
// back by from() and to(). It has no Cancel and no close box: it closes
// only after OK with two valid dates.
#pragma once

#include <QDialog>

class QLineEdit;

namespace vel {

class Button;

class FrmRepDates : public QDialog {
  Q_OBJECT
 public:
  explicit FrmRepDates(QWidget* parent = nullptr);

  void cmdOK_Click();
  QLineEdit* txtDate1() const { return txtDate1_; }
  QLineEdit* txtDate2() const { return txtDate2_; }
  // The dates as typed (trimmed) once OK has passed them; empty before.
  QString from() const { return from_; }
  QString to() const { return to_; }

 public slots:
  void reject() override;  // Escape and the window manager's close do nothing

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLineEdit* txtDate1_ = nullptr;
  QLineEdit* txtDate2_ = nullptr;
  Button* cmdOK_ = nullptr;
  QString from_, to_;
};

}  // namespace vel
