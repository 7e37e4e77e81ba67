// The memo dialog "Memo Screen": shows the shared memo text for reading and
// editing and hands it back, without leading and trailing spaces, on Close.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace vel {

class Button;

class FrmMemo : public QDialog {
  Q_OBJECT
 public:
  explicit FrmMemo(QWidget* parent = nullptr);

  QPlainTextEdit* txtMemo() const { return txtMemo_; }
  Button* cmdClose() const { return cmdClose_; }

  // The memo box's text as the user sees it.
  QString memoText() const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void cmdClose_Click();

  QPlainTextEdit* txtMemo_;
  Button* cmdClose_;
  bool crlf_ = false;  // the memo came with CR LF line breaks
};

}  // namespace vel
