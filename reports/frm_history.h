// The status report window: when it opens it asks whether the items not
// saved are wanted too, then shows the status report of the items saved
// since log-on; Print prints it (asking again) and empties the lists of
// saved items; Close closes the window.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QTimer;

namespace vel {

class Button;

class FrmHistory : public QDialog {
  Q_OBJECT
 public:
  explicit FrmHistory(QWidget* parent = nullptr);

  // The one-shot load timer: builds the report once.
  void tmrLoad_Timer();
  void LoadHistory();
  void cmdClose_Click();
  void cmdPrint_Click();

  QPlainTextEdit* txtHistory() const { return txtHistory_; }
  QTimer* tmrLoad() const { return tmrLoad_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  QPlainTextEdit* txtHistory_ = nullptr;
  Button* cmdClose_ = nullptr;
  Button* cmdPrint_ = nullptr;
  QTimer* tmrLoad_ = nullptr;
  bool loaded_ = false;
};

// The History hook of the main window: frmHistory shown modally over it.
void showHistory();

}  // namespace vel
