// The archive restore window: the archived items of one kind, a search box,
// and the button (or a double click) that moves the chosen number back into
// the customer database. Opened by the main window's Recycle button.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTimer;

namespace vel {

class FlexGrid;

class FrmRecycle : public QDialog {
  Q_OBJECT
 public:
  explicit FrmRecycle(QWidget* parent = nullptr);

  // Shows the window modally for the kind (0 masters, 1 gauges, 2
  // instruments); when it has closed, the main window shows that kind's
  // list again.
  static void ShowData(int mData);

  int recycleKind() const { return recycleKind_; }
  void setRecycleKind(int kind) { recycleKind_ = kind; }

  // The list load that the window's timer runs once after it is shown.
  void loadList();
  void cmdRecycle_Click();
  void txtSearch_Change();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int recycleKind_ = 0;
  QLineEdit* txtSearch_ = nullptr;
  QPushButton* cmdRecycle_ = nullptr;
  FlexGrid* gridData_ = nullptr;
  QTimer* tmrLoad_ = nullptr;
};

}  // namespace vel
