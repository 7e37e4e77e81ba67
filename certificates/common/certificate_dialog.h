// The certificate windows' base: what the master, gauge and instrument
// windows have alike at their edge (the load that fails, Cancel keeping the
// memo, the unload, the saving errors, the memo button's blink, no way out
// but Save and Cancel, the result their opener gets), the parts of the
// frame it works with, the frame the master and gauge windows share around
// their fields (banner and heading strip with the tool buttons, bottom bar
// with Cancel and Save), and their field helpers: labels, the status list's
// look, Enter moving on and the number / date boxes' entry rules.
#pragma once

#include "app/ui/window_hooks.h"
#include "certificates/common/info_sheet.h"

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

// The controls of a certificate window that its base works with; each
// window places them in its own layout.
struct Frame {
  QWidget* banner = nullptr;           // Picture1: the commands park the focus there
  QLabel* lblHeading = nullptr;        // " Editing ..." or " Adding a New ..."
  QLabel* lblPrinting = nullptr;       // "Busy Printing ...", shown while a sheet prints
  QPushButton* memoButton = nullptr;   // cmdMemo
  QLabel* memoPicture = nullptr;       // M1, hidden: the memo button's resting picture
  QLabel* memoBlinkPicture = nullptr;  // M2, hidden: the other picture of its blink
  QTimer* tmrLoop = nullptr;           // the blink's steps
  Button* cmdCancel = nullptr;
  Button* cmdSave = nullptr;
};

// The raised panels of the master and gauge windows' frame.
struct Panels {
  QPushButton* bannerFrame = nullptr;   // Command1, behind the banner
  QPushButton* headingFrame = nullptr;  // Command3, behind the heading strip
  QWidget* headingStrip = nullptr;      // Picture4: lblHeading, with lblPrinting over its left end
  QPushButton* bottomBar = nullptr;     // Command2, behind Cancel and Save
};

// The memo button's two pictures, the hidden images M1 and M2 at (m1Left,
// top) and (m2Left, top), and the blink timer tmrLoop (700 ms, off).
void addMemoBlink(QWidget* window, Frame& f, int m1Left, int m2Left, int top);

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

// The window's place: the main window's Left and Top.
void placeAtMainWindow(QWidget* window);

}  // namespace certframe

// The certificate windows' common behaviour: no close box and no way out
// but Save and Cancel; a load that fails says so once and leaves the window
// shut; Cancel keeps the memo of the item opened; the unload empties the
// memo; a save that fails says so in one box titled as the window's saves
// are; the memo button and its blink; the leave check of a date box that
// never traps the operator.
class CertificateDialog : public QDialog {
  Q_OBJECT
 public:
  // `savingErrorTitle` titles the boxes of the window's failed writes.
  CertificateDialog(QWidget* parent, const QString& name, const QString& caption,
                    const hooks::CertificateRequest& request,
                    const QString& savingErrorTitle = QStringLiteral("Saving Error"));

  // No customer database is open: a window could show and keep nothing, so
  // none is made; one "Loading Error" box says so. False then.
  static bool databaseOpen();
  // The loaded window shown modally until Save or Cancel closes it, and how
  // it closed; a window whose load failed is not shown and counts as
  // cancelled.
  hooks::CertificateResult showLoaded();

  void cmdMemo_Click();
  // One step of the blink: M1's picture, unless the button shows it now,
  // then M2's. The first step after the button's own picture shows M1's.
  void tmrLoop_Timer();
  bool memoBlinking() const;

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
  // The memo of the item as loaded: Cancel writes the memo only when it is
  // no longer this one.
  void loadMemo(const QString& memo) { memo_ = memoLoaded_ = memo; }

 protected:
  void reject() override {}
  // Wires the memo button and the blink timer of f_, once the window has
  // placed its frame controls.
  void wireFrame();
  // The master and gauge windows' frame: a window of 8910 x 6165 twips,
  // its panels, banner, heading strip, bottom bar with Cancel and Save, M1
  // and M2 at their places; the memo button is the window's own tool button.
  certframe::Panels buildFrame(const QString& bannerTitle, int m1Left, int m2Left, int mTop, QPushButton* memo);
  // Starts the blink when the memo is not blank, else stops it with M1's
  // picture shown.
  void updateBlink();
  // The information sheet to the printer, "Busy Printing ..." shown
  // meanwhile; true when it was printed.
  bool printSheet(const QStringList& lines);
  bool printSheet(const QList<certs::sheet::Line>& lines);
  // The unload: the window's own Form_Unload, the memo emptied, the blink
  // stopped, then the window closes with the result.
  void unload(int result);
  // What the window itself lets go of as it unloads.
  virtual void Form_Unload() {}
  // A date box left with text that `valid` refuses: the box `message`,
  // then the focus back in the box. Not while the box is up, not when the
  // window merely loses the focus, not when the focus goes to Cancel, not
  // while the window closes.
  void checkDateLeft(QLineEdit* box, Qt::FocusReason reason, bool valid, const QString& message);
  // Brings a control into view before it takes the focus back.
  virtual void showCell(QWidget*) {}
  // The status list: the fixed statuses and the Status table's (read
  // afresh; a table that cannot be read adds none), no text.
  void fillStatusList(QComboBox* status);
  // A "User" outside user-entry mode only views: Save is off and the
  // `hidden` controls are hidden.
  void settleViewOnly(std::initializer_list<QWidget*> hidden);
  // Cancel: the edit is marked cancelled; `discardAdded` (when given) takes
  // back what the page changes of a new item stored; an item opened for
  // editing keeps a memo changed in this window (`writeMemo` into its row,
  // which checks the row as Save does); a memo left as it was loaded is not
  // written, so another station's memo saved meanwhile stays. Each failure
  // is shown in its saving-error box and the window still closes.
  void cancelKeepingMemo(const std::function<void()>& discardAdded,
                         const std::function<void(qint64 recordId, const QString& memo)>& writeMemo);
  // The item to edit cannot be read: one "Loading Error" box, the edit is
  // marked cancelled and the window closes.
  void failLoad(int number, const QString& description);
  // A store failure while writing, in the window's saving-error box: the
  // error's number, a line break and its description.
  void savingError(const store::StoreError& e) const;
  void savingError(int number, const QString& description) const;

  certframe::Frame f_;
  qint64 recordId_ = 0;  // the row opened (edit mode; the request's row); 0 when none
  bool editing_ = false;
  bool userEntry_ = false;
  bool cancelled_ = true;
  QString oldKey_;
  QString savedNumber_;  // set by Save (certs::finishSave)
  bool viewOnly_ = false;
  bool closing_ = false;
  QString memo_;

 private:
  enum class MemoShows { OwnPicture, Resting, Blink };
  QString savingErrorTitle_;
  QString memoLoaded_;
  MemoShows memoShows_ = MemoShows::OwnPicture;
  bool checkingDate_ = false;
  bool loadFailed_ = false;
};

}  // namespace vel
