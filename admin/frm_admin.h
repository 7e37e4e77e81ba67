// The administration window: the customer (a sub-folder of the program
// folder) or the server path whose database is the open one, new and deleted
// customers, compaction and repair, the copies to and from the disk, the
// external converter, the old-data imports and the tool windows.
#pragma once

#include "admin/disk_copy.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vel {

class Button;

class FrmAdmin : public QDialog {
  Q_OBJECT
 public:
  explicit FrmAdmin(QWidget* parent = nullptr);
  ~FrmAdmin() override;

  // Disable, and enable again, the customer combo and the operation buttons
  // (Repair, Compact, Update, Duplicates, the seven imports, From, To, Back),
  // in that order; EnableButts also unticks Compress and gives the focus back
  // to the control that had it at LockButts (the command's button, when the
  // command ran by a key on it), not to the control after it that took the
  // focus while the buttons were off.
  void LockButts();
  void EnableButts();
  // Refills the customer combo: a single space for the program folder's own
  // database, then the program folder's sub-folders.
  void LoadCusts();

  // The window's data folder: the server path as typed when the server box is
  // ticked, else the program folder or its sub-folder of the current customer.
  QString dataFolder() const;

  // The progress strip: the label with a text (white on navy), shown or
  // hidden; each change is painted at once.
  void setInfo(const QString& text);
  void showInfo(bool visible);
  // The bar over the label: its width in twips (of the strip's 2895), and
  // the strip as the old-data imports show it (an empty navy track with the
  // bar in front), or hidden.
  void setBar(int twips);
  void showStrip(bool shown);
  // The records a long import has read so far, on the strip: in the bar
  // once it is wide enough for them, until then at the track's right end.
  void showCount(int records);

  // The load that the window's timer runs once after the window is shown.
  void tmrLoad_Timer();

 signals:
  // Every change of the progress label: its text and whether it is shown.
  void infoChanged(const QString& text, bool visible);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void build();
  void chooseCustomer();
  void chkServer_Click();
  void cmdAdd_Click();
  void cmdDelete_Click();
  void cmdCompact_Click();
  void cmdRepair_Click();
  void cmdInfo_Click();
  void cmdKRDT_Click();
  void cmdMove_Click();
  void cmdCopy_Click();
  void cmdBack_Click();
  void importClicked(int fileNumber);
  // Opens the data folder's database again after it was closed, and
  // refreshes the main window's list of the tab on show.
  void reopen(const QString& folder, bool refresh);
  void refreshMainList();
  // Shows the customer in the combo: its entry chosen, else the name as text.
  void showCustomer(const QString& name);
  // The customer combo and the operation buttons, in LockButts' order.
  std::vector<QWidget*> operationControls() const;
  // The progress of a copy: the label's texts, painted as they change, and
  // the plain copy's dialog.
  admin::CopyProgress copyProgress(FileCopyProgress& plainCopy);
  // The start of a copy: the label's first text, LockButts and the question;
  // after Yes the label is shown and true returned, after No EnableButts.
  bool beginCopy(const char* firstText, const char* question);
  void paintNow();

  QLabel* Label1 = nullptr;
  QComboBox* cmbCustomer = nullptr;
  Button* cmdInfo = nullptr;
  Button* cmdAdd = nullptr;
  Button* cmdDelete = nullptr;
  QCheckBox* chkServer = nullptr;
  QLineEdit* txtServer = nullptr;
  QLabel* Label5 = nullptr;
  Button* cmdKRDT = nullptr;
  Button* cmdImport[7] = {};
  Button* cmdRepair = nullptr;
  Button* cmdCompact = nullptr;
  Button* cmdUpdate = nullptr;
  Button* cmdDuplicates = nullptr;
  QLabel* Label3 = nullptr;
  Button* cmdCopy = nullptr;
  QLabel* Label4 = nullptr;
  Button* cmdMove = nullptr;
  QCheckBox* chkCompress = nullptr;
  QWidget* Picture9 = nullptr;
  QPushButton* cmdBar = nullptr;
  QLabel* lblInfo = nullptr;
  Button* cmdBack = nullptr;
  QTimer* tmrLoad = nullptr;
  QPointer<QWidget> focusAtLock_;  // the control that had the focus at LockButts
  bool closing_ = false;
};

// Shows a new administration window modally (the main window's Admin).
void showAdminWindow();

}  // namespace vel
