// The archive restore window: the archived items of one kind, a search box,
// and the button (or a double click) that moves the chosen item back into
// the customer database. Opened by the main window's Recycle button, to
// which it hands back what it moved.
#pragma once

#include "app/ui/seams/window_hooks.h"

#include <QDialog>
#include <QStringList>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vel {

class FlexGrid;

class FrmRecycle : public QDialog {
  Q_OBJECT
 public:
  // The window for the archived items of the kind (0 masters, 1 gauges,
  // 2 instruments).
  explicit FrmRecycle(int recycleKind, QWidget* parent = nullptr);

  // Shows the window modally for the kind and returns, when it has closed,
  // the kind whose list is to be shown again (none for a kind outside 0 to
  // 2) and the numbers moved back.
  static hooks::RecycleResult ShowData(int mData);

  int recycleKind() const { return recycleKind_; }
  // The numbers moved back so far, in the order chosen.
  const QStringList& restored() const { return restored_; }

  // The list load that the window's timer runs once after it is shown.
  void loadList();
  void cmdRecycle_Click();
  void txtSearch_Change();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const int recycleKind_;
  QStringList restored_;
  QLineEdit* txtSearch_ = nullptr;
  QPushButton* cmdRecycle_ = nullptr;
  FlexGrid* gridData_ = nullptr;
  QTimer* tmrLoad_ = nullptr;
};

}  // namespace vel
