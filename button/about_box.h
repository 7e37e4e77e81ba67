// dlgAbout: the button's about box, the maker's name on a coloured band. A
// click anywhere on it closes it.
#pragma once

#include <QDialog>

class QLabel;

namespace vel {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
  QLabel* Label3 = nullptr;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace vel
