// The certificate windows' base: the steps the master, gauge and instrument
// windows share (the load, Save, Cancel), each window giving only what is its
// own; their edge (the load that fails, the unload, the saving errors, the
// memo button's blink, no way out but Save and Cancel, the result their
// opener gets); the parts of the frame it works with, the frame the master
// and gauge windows share around their fields (banner and heading strip with
// the tool buttons, bottom bar with Cancel and Save), and their field
// helpers: labels, the status list's look, Enter moving on and the number /
// date boxes' entry rules.
#pragma once

#include "app/ui/seams/window_hooks.h"
#include "app/core/program_state.h"
#include "app/store/stop_when.h"
#include "app/ui/input/event_rules.h"
#include "certificates/common/info_sheet.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

namespace certs {
class PickListTable;
}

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

// The certificate windows' common steps, which the master, gauge and
// instrument windows give only their own parts to:
// - the load: the window placed, what it reads before its item, then the
//   item opened for editing read and shown (a read that fails says so in
//   one box and leaves the window shut) or a new item's first texts, the
//   memo's blink, what follows the item, the view-only rule;
// - Save: the window's checks and write, then the list of items saved, the
//   number the main window selects again, the pick lists' new values and the
//   unload;
// - Cancel: what the page changes of a new item stored taken back, a memo
//   changed in the window kept in its row, the unload;
// and their edge: no close box and no way out but Save and Cancel, the
// unload emptying the memo, the saving errors in one box titled as the
// window's saves are, the memo button and its blink, the leave check of a
// date box that never traps the operator.
class CertificateDialog : public QDialog {
  Q_OBJECT
 public:
  // No customer database is open: a window could show and keep nothing, so
  // none is made; one "Loading Error" box says so. False then.
  static bool databaseOpen();
  // How the main window opens a certificate window: none without a
  // database; else made for the request over the window in front, shown
  // modally until Save or Cancel closes it, and discarded. A window whose
  // load failed is not shown and counts as cancelled.
  template <class Window>
  static hooks::CertificateResult showWindow(const hooks::CertificateRequest& request) {
    if (!databaseOpen()) return {};
    Window window(request, activeWindow());
    return window.showLoaded();
  }
  // The loaded window shown modally until Save or Cancel closes it, and how
  // it closed; a window whose load failed is not shown and counts as
  // cancelled. A window whose loop ends with neither (the program ending)
  // closes as Cancel does but keeps no memo: nothing is written that the
  // user did not save, and it counts as cancelled.
  hooks::CertificateResult showLoaded();

  // Save: nothing for a view-only user or while the window holds what it
  // must not store; the window's checks and write (each refusal said by the
  // window, which then stays open; a store failure in the saving-error box);
  // then the item noted in the session's list of items saved, the number
  // the main window selects again, the pick lists' new values, the unload.
  void cmdSave_Click();
  // Cancel: the edit is marked cancelled; what the page changes of a new
  // item stored is taken back; an item opened for editing keeps a memo
  // changed in this window (written into its row, which is checked as Save
  // checks it); a memo left as it was loaded is not written, so another
  // station's memo saved meanwhile stays. Each failure is shown in the
  // saving-error box and the window still closes.
  void cmdCancel_Click();
  void cmdMemo_Click();
  // One step of the blink: M1's picture, unless the button shows it now,
  // then M2's. The first step after the button's own picture shows M1's.
  void tmrLoop_Timer();
  bool memoBlinking() const;

  // View only: a "User" outside user-entry mode, or a user entry whose stored
  // number does not carry the user-entry prefix (the list showed an item
  // that another station has renamed since).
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
  // The memo is no longer the one loaded with the item (a new item's memo
  // always counts as changed).
  bool memoChanged() const { return !editing_ || memo_ != memoLoaded_; }

 protected:
  // What is the same for each window of a kind.
  struct Kind {
    QString name;             // the window's object name
    QString caption;
    QString editingHeading;   // the heading strip's text for an item opened for editing
    QString addingHeading;    // ... for a new item
    SavedList ProgramState::*saved;  // the session's list of items saved
    QString savingErrorTitle = QStringLiteral("Saving Error");  // titles the boxes of the window's failed writes
  };
  CertificateDialog(QWidget* parent, const Kind& kind, const hooks::CertificateRequest& request);

  // The load, run once as the last step of the window's own constructor
  // (the windows are final, so the steps below are the window's own).
  void load();

  // ---- What each window gives the steps.
  // What the window reads before its item: its lists, its session.
  virtual void beforeItem() {}
  // The item opened for editing, read and shown: its stored number and its
  // memo. Nullopt when its row is no longer there; a StoreError is a read
  // that failed. Either way the base says so once and shuts the window.
  struct ItemShown {
    QString number;
    QString memo;
  };
  virtual std::optional<ItemShown> showItem(qint64 rowId) = 0;
  // A new item's first texts.
  virtual void showNewItem() {}
  // What follows the item shown: lists that keep the texts shown, the page,
  // the status look.
  virtual void afterItem() {}
  // The item opened for editing is shown whole (after afterItem): the window
  // keeps its texts as shown, so that Save writes only the fields changed.
  virtual void keepShown() {}
  // The controls a view-only user does not get: hidden, or turned off.
  struct ViewOnlyControls {
    QList<QWidget*> hidden;
    QList<QWidget*> off;
  };
  virtual ViewOnlyControls viewOnlyControls() const = 0;
  // The window holds something Save must not store (a page that could not
  // be read).
  virtual bool saveWithheld() const { return false; }
  // Save's checks and write. Nullopt: refused, said by the window, which
  // stays open; a StoreError: nothing was written.
  struct Written {
    QString number;  // the number box's text
    QString noted;   // the number noted in the session's list of items saved
  };
  virtual std::optional<Written> writeItem() = 0;
  // The pick lists' tables and the values a save adds to them.
  virtual QList<std::pair<certs::PickListTable*, QString>> pickListValues() const { return {}; }
  // Cancel of a new item: what its page changes stored is taken back.
  virtual void discardAdded() {}
  // Cancel of an item opened for editing: its changed memo into its row.
  virtual void writeMemo(qint64 rowId, const QString& memo) = 0;

  // ---- The request and the state of the edit, for the window to read.
  bool editing() const { return editing_; }
  bool userEntry() const { return userEntry_; }
  // The row opened (editing); 0 when none, or when it could not be read.
  qint64 recordId() const { return recordId_; }
  const certframe::Frame& frame() const { return f_; }

  void reject() override {}
  // Wires the memo button and the blink timer of a frame the window placed
  // itself, Save and Cancel, and the leaving rule.
  void wireFrame(const certframe::Frame& frame);
  // The master and gauge windows' frame: a window of 8910 x 6165 twips,
  // its panels, banner, heading strip, bottom bar with Cancel and Save, M1
  // and M2 at their places; the memo button is the window's own tool button.
  certframe::Panels buildFrame(const QString& bannerTitle, int m1Left, int m2Left, int mTop, QPushButton* memo);
  // The information sheet to the printer, "Busy Printing ..." shown
  // meanwhile; true when it was printed.
  bool printSheet(const QStringList& lines);
  bool printSheet(const QList<certs::sheet::Line>& lines);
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
  // afresh; a table that cannot be read adds none), no text. Left as it was
  // when the program is asked to end as the table is read.
  void fillStatusList(QComboBox* status);
  // The program asked to end (a signal) since the window began to load:
  // every list the window reads as it opens, however long, stops there and
  // is left as it was (the window will not show).
  const EndingWatch& opening() const { return opening_; }
  // While it lives, a statement of `db` stops at once when the program is
  // asked to end as the window opens, even inside the engine's sort of a
  // long list before its first row (the statement fails; opening() says
  // why).
  store::StopWhen stopListReadsAtTheEnding(store::Database& db) const {
    return store::StopWhen(db, [this] { return opening_.came(); });
  }
  // A store failure while writing, in the window's saving-error box: the
  // error's number, a line break and its description.
  void savingError(const store::StoreError& e) const;
  void savingError(int number, const QString& description) const;

 private:
  enum class MemoShows { OwnPicture, Resting, Blink };
  static QWidget* activeWindow();
  // Starts the blink when the memo is not blank, else stops it with M1's
  // picture shown.
  void updateBlink();
  // The unload: the window's own Form_Unload, the memo emptied, the blink
  // stopped, then the window closes with the result.
  void unload(int result);
  // Cancel's steps: the edit marked cancelled, what the page changes of a
  // new item stored taken back, with keepMemo a memo changed in the window
  // written into its row, the unload.
  void closeCancelled(bool keepMemo);
  // The item to edit cannot be read: one "Loading Error" box, the edit is
  // marked cancelled and the window closes.
  void failLoad(int number, const QString& description);

  const Kind kind_;
  const lists::Kind itemKind_;
  certframe::Frame f_;
  qint64 recordId_ = 0;
  const bool editing_;
  const bool userEntry_;
  bool cancelled_ = true;
  bool viewOnly_ = false;
  bool closing_ = false;
  bool checkingDate_ = false;
  bool loadFailed_ = false;
  EndingWatch opening_;
  QString oldKey_;
  QString savedNumber_;
  QString memo_;
  QString memoLoaded_;  // the memo as loaded: Cancel writes the memo only when it is no longer this one
  MemoShows memoShows_ = MemoShows::OwnPicture;
};

}  // namespace vel
