// The bulk rename window "Update Data": four panels (standards, data
// formats, measurement units, instrument types), each replacing an old value
// by a new one in every item that holds it.
#pragma once

#include <QDialog>

#include <array>

class QLineEdit;

namespace vel {

class Button;

class FrmUpdate : public QDialog {
  Q_OBJECT
 public:
  explicit FrmUpdate(QWidget* parent = nullptr);

  // Shows the window modally.
  static void showModal();

  void cmdUpdate_Click(int index);

 private:
  std::array<QLineEdit*, 4> txtS1_{};
  std::array<QLineEdit*, 4> txtS2_{};
  std::array<Button*, 4> cmdUpdate_{};
};

}  // namespace vel
