// The R&R study window "R+R": one repeatability and reproducibility study of
// a fixed gauge or an instrument, two or three operators, two or three
// trials, ten parts. The grid shows one operator's readings with the part
// ranges, column totals and the operator's R-bar; the results frame the
// study's figures. The study is read when the window is first on screen and
// written by Save.
#pragma once

#include "rr/study.h"
#include "rr/study_store.h"

#include <QDialog>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vel {

class Button;

class FrmRR : public QDialog {
  Q_OBJECT
 public:
  // The window on the study of sInstrument, the study key: the item number
  // followed by "G" (fixed gauge) or "I" (instrument). The load reads that
  // study and Save writes it.
  explicit FrmRR(const QString& sInstrument, QWidget* parent = nullptr);
  ~FrmRR() override;

  const QString& sInstrument() const { return sInstrument_; }

  // ---- Handlers (public so that the opening window and tests can run them).
  void tmrLoad_Timer();
  void tmrOpt_Timer(int index);
  void cmdOperator_Click(int index);
  void cmbOperators_Click();
  void cmbTrials_Click();
  void cmdSave_Click();
  void cmdCancel_Click();

  // ---- Members the handlers share.
  void ShowOperator();
  void CalcOperator();
  void CalcResults();
  int CountReadings(int op) const { return rr::countReadings(OperatorData[size_t(op)]); }
  void ClearRRData() { rr::clearRRData(OperatorData); }
  void CreateRRTables();
  void SaveRR(bool bShowProgress);

  rr::OperatorData OperatorData;
  short CurOperator = 0;
  bool Loading = false;

  // ---- Controls, by the names the window gives them.
  std::array<Button*, 7> cmdOperator{};
  QGroupBox* fraOperator = nullptr;
  QLineEdit* txtName = nullptr;
  std::array<QPushButton*, 6> cmdHeader{};
  std::array<std::array<QLineEdit*, rr::kCells>, rr::kTrials> txtTrial{};  // [column][row]
  std::array<QLineEdit*, 12> txtRange{};
  std::array<QLabel*, 18> lblH{};
  std::array<QLabel*, 15> lblV{};
  QLineEdit* txtDate = nullptr;
  QComboBox* cmbOperators = nullptr;
  QComboBox* cmbTrials = nullptr;
  QLineEdit* txtSig = nullptr;
  Button* cmdCancel = nullptr;
  Button* cmdSave = nullptr;
  QPushButton* cmdWorking = nullptr;
  QGroupBox* fraWorking = nullptr;
  QLabel* lblWorking = nullptr;
  QWidget* picFocus = nullptr;
  QTimer* tmrLoad = nullptr;
  std::array<QTimer*, 3> tmrOpt{};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  void showWorking(const QString& caption, const QString& step);
  void setStep(const QString& step);
  void hideWorking();
  rr::StudyHeader header() const;
  void applyStudy(const rr::Study& study);
  void readingChanged();
  void storeName();

  const QString sInstrument_;
  // True while the load or a save runs; they let window events through so
  // that the overlay is painted, and Save and Cancel wait for them.
  bool busy_ = false;
  // The stored study could not be read: Save stores nothing.
  bool loadFailed_ = false;
  // The study's rows as the load read them; Save replaces them only while stored so.
  rr::StudyRows studyAsRead_;
};

// Shows the R&R window modally for the study key and returns when it has
// closed (the rr window hook).
void ShowRR(const QString& sInstrument);

}  // namespace vel
