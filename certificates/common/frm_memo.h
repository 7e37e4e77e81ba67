// The memo dialog "Memo Screen": shows an item's memo text for reading and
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
  // Opens with `memo` in the box.
  explicit FrmMemo(const QString& memo, QWidget* parent = nullptr);

  QPlainTextEdit* txtMemo() const { return txtMemo_; }
  Button* cmdClose() const { return cmdClose_; }

  // The memo box's text as the user sees it.
  QString memoText() const;
  // The memo handed back: the text as Close left it (Close, or the window
  // system's close request: the title bar's close box, Alt+F4), or the memo
  // the dialog opened with when it was closed any other way.
  const QString& memo() const { return memo_; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void cmdClose_Click();

  QPlainTextEdit* txtMemo_;
  Button* cmdClose_;
  QString memo_;
  bool crlf_ = false;  // the memo came with CR LF line breaks
};

}  // namespace vel
