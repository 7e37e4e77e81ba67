// The duplicate readings window: the reading rows of one fixed gauge or one
// instrument, row number by row number, with Delete for a row stored more
// than once and Update for the date of a row stored once.
#pragma once

#include "admin/admin_tools.h"

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vel {

class Button;
class FlexGrid;

class FrmDuplicates : public QDialog {
  Q_OBJECT
 public:
  explicit FrmDuplicates(QWidget* parent = nullptr);

  static void showModal();

  void chooseKind(admintools::ReadingKind kind);  // optGauges / optInsts
  void cmbItem_Click();
  void cmdNext_Click();
  void cmdPrev_Click();
  void showRow(int n);  // optRow(n)
  void gridEntries_Click();
  void cmdDelete_Click();
  void cmdUpdate_Click();

  int curRow() const { return curRow_; }
  // True when the item numbers could not be read (said in one box): the
  // window is not shown.
  bool loadFailed() const { return loadFailed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void banner(bool working);
  void emptyGrid();
  QString chosenNumber() const;

  std::optional<admintools::ReadingKind> kind_;
  QStringList gaugeNumbers_, instrumentNumbers_;
  std::vector<admintools::Entry> shown_;  // grid row i shows shown_[i - 1]
  int curRow_ = 0;
  bool loadFailed_ = false;

  QWidget* picture1_ = nullptr;
  QPushButton* optGauges_ = nullptr;
  QPushButton* optInsts_ = nullptr;
  QLabel* lblHead_ = nullptr;
  QComboBox* cmbItem_ = nullptr;
  std::array<QPushButton*, 33> optRow_{};  // 1 to 32
  FlexGrid* gridEntries_ = nullptr;
  QLineEdit* txtDate_ = nullptr;
};

}  // namespace vel
