// What the master and gauge windows have alike around their fields: the
// banner and heading strip with the tool buttons, the memo button's blink,
// the bottom bar with Cancel and Save, field labels, the status list's look,
// Enter moving on and the number / date boxes' entry rules.
#pragma once

#include "app/ui/window_hooks.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace store {
class StoreError;
}

namespace vel {

class Button;
class EntryCell;
class PickList;

namespace certframe {

struct Frame {
  QPushButton* Command1 = nullptr;
  QLabel* Picture1 = nullptr;
  QPushButton* Command3 = nullptr;
  QWidget* Picture4 = nullptr;
  QLabel* lblHeading = nullptr;
  QLabel* lblPrinting = nullptr;
  QLabel* M1 = nullptr;
  QLabel* M2 = nullptr;
  QPushButton* Command2 = nullptr;
  Button* cmdCancel = nullptr;
  Button* cmdSave = nullptr;
  QTimer* tmrLoop = nullptr;
};

// The panels, banner, heading strip, bottom bar, Cancel, Save and the blink
// timer of a window 8910 twips wide; M1 and M2 at their places.
Frame buildFrame(QWidget* window, const QString& bannerTitle, int m1Left, int m2Left, int mTop);

// A graphical tool button with its icon and tool tip at (left, 1200).
QPushButton* toolButton(QWidget* window, const QString& name, const QPixmap& icon, const QString& tip, int left);

// A field label: text at (left, top), width x 255 twips.
QLabel* fieldLabel(QWidget* parent, const QString& text, int left, int top, int width);
// The grey hint "dd/mm/yyyy" and the like.
QLabel* hintLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width);

// A pick list: completing (with its Enter rule) or a plain drop-down list
// that takes typing but does not complete (Enter always moves on).
enum class ListKind { CompleteSecondEnter, CompleteFirstEnter, Plain };
PickList* pickList(QWidget* parent, const QString& name, int left, int top, int width, ListKind kind,
                   bool sorted = false);
// A text box (no selection on focus, no format) and a number box (whole
// text selected on focus, "0.0000" on leaving, a blank left as it is);
// Enter moves on from both.
EntryCell* textBox(QWidget* parent, const QString& name, int left, int top, int width, int height = 315,
                   const QString& text = QString());
EntryCell* numberBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     const QString& text);

// A status other than "FIT FOR USE" in the highlight colour and bold.
void applyStatusLook(QComboBox* status);

// The memo button's icon flips between its two pictures.
void blinkStep(QPushButton* memo, const QLabel* m1, const QLabel* m2);
// Starts the blink, or stops it with the resting icon shown.
void setBlink(QTimer* timer, QPushButton* memo, const QLabel* m1, bool on);

// The window's place: the main window's Left and Top.
void placeAtMainWindow(QWidget* window);

// A store failure while saving, in its "Saving Error" box.
void savingError(const store::StoreError& e);

}  // namespace certframe

// The master and gauge windows' common behaviour: placed at the main
// window's corner, no close box (Save and Cancel are the only ways out),
// the memo button and its blink, and the leave check of a date box that
// never traps the operator.
class CertificateDialog : public QDialog {
  Q_OBJECT
 public:
  CertificateDialog(QWidget* parent, const QString& name, const QString& caption,
                    const hooks::CertificateRequest& request);

  void cmdMemo_Click();
  void tmrLoop_Timer();

  bool viewOnly() const { return viewOnly_; }
  // The item opened for editing could not be read: its box was shown and
  // the window closed without being shown.
  bool loadFailed() const { return loadFailed_; }
  // Cancelled: closed by Cancel, or not loaded; false once saved.
  bool cancelled() const { return cancelled_; }
  // How the window closed and what it saved, for the one who opened it.
  hooks::CertificateResult certificateResult() const;
  // The number of the item opened for editing, as it was stored.
  const QString& oldKey() const { return oldKey_; }
  // The item's memo: loaded with the item, edited through the memo dialog,
  // kept on Save and Cancel, emptied when the window closes.
  const QString& memo() const { return memo_; }
  void setMemo(const QString& memo) { memo_ = memo; }

 protected:
  void reject() override {}
  // Builds the frame; the memo button is the window's own tool button.
  void buildFrame(const QString& bannerTitle, int m1Left, int m2Left, int mTop, QPushButton* memo);
  // Starts the blink when the memo is not blank, else stops it.
  void updateBlink();
  // The information sheet to the printer, "Busy Printing ..." shown
  // meanwhile; true when it was printed.
  bool printSheet(const QStringList& lines);
  // Empties the memo and closes with the result.
  void unload(int result);
  // A date box left with text that `valid` refuses: the box `message`,
  // then the focus back in the box. Not while the box is up, not when the
  // window merely loses the focus, not when the focus goes to Cancel, not
  // while the window closes.
  void checkDateLeft(QLineEdit* box, Qt::FocusReason reason, bool valid, const QString& message);
  // Brings a control into view before it takes the focus back.
  virtual void showCell(QWidget*) {}
  // The status list: the fixed statuses and the Status table's (opened
  // afresh as rsStatus; a table that cannot be read adds none), no text.
  void fillStatusList(QComboBox* status);
  // A "User" outside user-entry mode only views: Save is off and the
  // `hidden` controls are hidden.
  void settleViewOnly(std::initializer_list<QWidget*> hidden);
  // Cancel: the edit is marked cancelled, an item opened for editing keeps
  // the memo (`writeMemo` into its row; a failure is shown and the window
  // still closes), then the window closes.
  void cancelKeepingMemo(const std::function<void(qint64 recordId, const QString& memo)>& writeMemo);
  // The item to edit cannot be read: one "Loading Error" box, the edit is
  // marked cancelled and the window closes.
  void failLoad(int number, const QString& description);

  certframe::Frame f_;
  qint64 recordId_ = 0;  // the row opened (edit mode; the request's row); 0 when none
  bool editing_ = false;
  bool userEntry_ = false;
  bool cancelled_ = true;
  QString oldKey_;
  QString savedNumber_;  // set by Save (certs::finishSave)
  bool viewOnly_ = false;
  QPushButton* memoButton_ = nullptr;
  bool closing_ = false;
  QString memo_;

 private:
  bool checkingDate_ = false;
  bool loadFailed_ = false;
};

}  // namespace vel
