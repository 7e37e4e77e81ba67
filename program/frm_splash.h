// The splash window frmSplash: a borderless picture centred on the screen.
// Shown at start-up; 1.5 seconds later its timer shows the log-on window.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace vel {

class FrmMain;

class FrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit FrmSplash(FrmMain* main);

  // The timer's tick: stops the timer and shows the log-on window modally.
  void tmrLong_Timer();
  QTimer* tmrLong() const { return tmrLong_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  FrmMain* main_;
  QLabel* picture_;
  QTimer* tmrLong_;
};

}  // namespace vel
