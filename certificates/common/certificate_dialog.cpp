/*
 * Supplies the shared frame of the certificate windows and the life cycle of the dialog built on
 * it. The certframe helpers place controls in twips through control<> and build the panels, the
 * banner, the heading strip, the memo blink pictures, tool buttons, labels, pick lists and entry
 * cells. buildFrame lays these out and wireFrame connects Memo, the blink timer, Save and Cancel.
 * load shows either the edited item or a new one through beforeItem, showItem and afterItem, and
 * showLoaded runs the modal loop. Every exit goes through unload, which sets closing_ so that late
 * focus checks stand aside.
 */
#include "certificates/common/certificate_dialog.h"

#include "app/core/errors.h"
#include "app/core/levels.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/store/stored_numbers.h"
#include "certificates/common/frm_memo.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/leaving.h"
#include "app/ui/main_window.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "app/ui/printing/printing.h"
#include "app/ui/textfit.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/info_sheet.h"
#include "certificates/common/number_rule.h"
#include "certificates/common/pick_lists.h"
#include "certificates/common/save_steps.h"
#include "certificates/common/tool_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

namespace vel::certframe {

namespace {

// The panel is disabled and takes no focus, so it only frames the controls placed over it.
QPushButton* panel(QWidget* window, const QString& name, int left, int top, int width, int height) {
  auto* b = control<QPushButton>(window, name, left, top, width, height);
  b->setEnabled(false);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Auto-fill must be on for the Window colour to paint behind the white, bold, centred text.
QLabel* stripLabel(QWidget* strip, const QString& name, const QString& text, const QColor& back, int width) {
  auto* l = control<QLabel>(strip, name, 0, 0, width, 255, text);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSizeF(9.75);
  l->setFont(f);
  l->setAlignment(Qt::AlignCenter);
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, back);
  pal.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(pal);
  return l;
}

// Border style 5 draws a bevel inside a frame that always looks sunk, as the border tests show.
Button* bottomButton(QWidget* window, const QString& name, const QString& caption, int left) {
  auto* b = control<Button>(window, name, left, 5700, 1215, 375, caption);
  b->setBorderStyle(5);
  b->setForeColorHigh(0x00FF0000);
  return b;
}

}  // namespace

// The two hidden labels only hold the resting and alternate memo pictures. The 700 ms timer is not
// started here; updateBlink starts it when the memo has text.
void addMemoBlink(QWidget* window, Frame& f, int m1Left, int m2Left, int top) {
  f.memoPicture = control<QLabel>(window, QStringLiteral("M1"), m1Left, top, 240, 240);
  f.memoPicture->setPixmap(pictures::toolIcon(pictures::Tool::Memo));
  f.memoPicture->hide();
  f.memoBlinkPicture = control<QLabel>(window, QStringLiteral("M2"), m2Left, top, 240, 240);
  f.memoBlinkPicture->setPixmap(pictures::toolIcon(pictures::Tool::MemoAlternate));
  f.memoBlinkPicture->hide();
  f.tmrLoop = new QTimer(window);
  f.tmrLoop->setObjectName(QStringLiteral("tmrLoop"));
  f.tmrLoop->setInterval(700);
}

// ClickFocus keeps these 435 x 375 twip buttons out of the Tab order.
QPushButton* toolButton(QWidget* window, const QString& name, const QPixmap& icon, const QString& tip, int left) {
  auto* b = control<QPushButton>(window, name, left, 1200, 435, 375);
  b->setIcon(QIcon(icon));
  b->setIconSize(QSize(16, 16));
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::ClickFocus);
  return b;
}

QLabel* fieldLabel(QWidget* parent, const QString& text, int left, int top, int width) {
  auto* l = control<QLabel>(parent, QString(), left, top, width, 255, text);
  return l;
}

// The disabled text colour sets the hint apart from the field labels.
QLabel* hintLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width) {
  auto* l = control<QLabel>(parent, name, left, top, width, 255, text);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::Text));
  l->setPalette(pal);
  return l;
}

// The kind decides how Enter completes an entry. Plain turns completion off altogether, and Enter
// is always taken.
PickList* pickList(QWidget* parent, const QString& name, int left, int top, int width, ListKind kind, bool sorted) {
  auto* c = control<PickList>(parent, name, left, top, width, 315);
  switch (kind) {
    case ListKind::CompleteSecondEnter: c->setEnterMode(PickList::EnterMode::SecondEnter); break;
    case ListKind::CompleteFirstEnter: c->setEnterMode(PickList::EnterMode::FirstEnter); break;
    case ListKind::Plain:
      c->setCompleting(false);
      c->setEnterMode(PickList::EnterMode::Always);
      break;
  }
  c->setSortedEntries(sorted);
  return c;
}

namespace {

EntryCell* entryCell(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     const QString& text) {
  auto* e = control<EntryCell>(parent, name, left, top, width, height);
  e->setText(text);
  return e;
}

}  // namespace

EntryCell* textBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                   const QString& text) {
  EntryCell* e = entryCell(parent, name, left, top, width, height, text);
  e->setSelectOnFocus(false);
  return e;
}

EntryCell* numberBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     const QString& text) {
  EntryCell* e = entryCell(parent, name, left, top, width, height, text);
  e->setFormat(EntryCell::Format::Fixed4KeepBlank);
  return e;
}

// A highlighted status turns bold and uses the application's Highlight colour. Both Text and
// ButtonText are set, along with the line edit's palette, so the colour shows whether or not the
// list is editable.
void applyStatusLook(QComboBox* status) {
  const bool high = certs::isHighlightedStatus(status->currentText());
  QPalette pal = status->palette();
  const QColor colour = high ? QApplication::palette().color(QPalette::Highlight)
                             : QApplication::palette().color(QPalette::Text);
  pal.setColor(QPalette::Text, colour);
  pal.setColor(QPalette::ButtonText, colour);
  status->setPalette(pal);
  if (status->lineEdit()) status->lineEdit()->setPalette(pal);
  QFont f = status->font();
  f.setBold(high);
  status->setFont(f);
}

// The window moves to the main window's top-left corner. Without a main window it keeps its
// position.
void placeAtMainWindow(QWidget* window) {
  if (MainWindow* main = mainWindow()) {
    const QRect g = main->geometryTwips();
    window->move(fmt::twipsToPixels(g.left()), fmt::twipsToPixels(g.top()));
  }
}

}  // namespace vel::certframe

namespace vel {

CertificateDialog::CertificateDialog(QWidget* parent, const Kind& kind, const hooks::CertificateRequest& request)
    : QDialog(parent),
      kind_(kind),
      itemKind_(request.kind),
      recordId_(request.rowId),
      editing_(request.editing()),
      userEntry_(request.userEntry) {
  setObjectName(kind.name);
  setWindowTitle(kind.caption);
  setWindowFrame(this, {});
}

// When no data file is open, an object-not-set error box appears and the caller gets false.
bool CertificateDialog::databaseOpen() {
  if (vel::state().dbData && vel::state().dbData->isOpen()) return true;
  MsgBox(errorText(kErrObjectNotSet, errorDescription(kErrObjectNotSet)), vbCritical | vbOKOnly,
         QStringLiteral("Loading Error"));
  return false;
}

QWidget* CertificateDialog::activeWindow() { return QApplication::activeWindow(); }

// After a failed load the dialog has already unloaded, so an empty result is returned without
// showing anything.
hooks::CertificateResult CertificateDialog::showLoaded() {
  if (loadFailed_) return {};
  ShowModal(this);
  // Only Save and Cancel close the window. Its loop ended with neither when
  // the program ends (the system's signal, app/ui/input/event_rules.h):
  // nobody chose to keep anything, so it closes as Cancel does, and keeps
  // no memo either.
  if (!closing_) closeCancelled(false);
  return certificateResult();
}

// A cancel or a failed load yields an empty result. Otherwise the saved number is returned, plus
// the row id when editing.
hooks::CertificateResult CertificateDialog::certificateResult() const {
  if (cancelled_) return {};
  return {false, savedNumber_, editing_ ? recordId_ : 0};
}

void CertificateDialog::load() {
  certframe::placeAtMainWindow(this);
  cancelled_ = false;
  // A new watch covers this opening, so list reads such as fillStatusList can stop early if the
  // program ends.
  opening_ = EndingWatch();
  beforeItem();
  if (editing_) {
    f_.lblHeading->setText(kind_.editingHeading);
    std::optional<ItemShown> item;
    // This failure applies when showItem returns no item without throwing.
    int failure = store::errNoCurrentRecord;
    QString failureText = QStringLiteral("No current record.");
    try {
      item = showItem(recordId_);
      // A number another program stored as bytes that are no text (after
      // the file was taken in) would show, and save readings, under
      // replacement characters that stand for any such number.
      if (item && itemKind_ != lists::kNoKind) {
        if (const auto why = store::undecodableNumberOfRow(vel::state().OpenDb(),
                                                           QLatin1String(lists::info(itemKind_).table), recordId_)) {
          item.reset();
          failure = store::errUnrecognizedFormat;
          failureText = QStringLiteral("The item cannot be opened: %1.").arg(*why);
        }
      }
    } catch (const store::StoreError& e) {
      failure = e.number();
      failureText = e.description();
    }
    if (!item) {
      // No item to show: nothing this window does may write into another row.
      recordId_ = 0;
      failLoad(failure, failureText);
      return;
    }
    // oldKey_ feeds the user-entry prefix check below. memoLoaded_ lets Cancel tell whether the
    // memo was changed.
    oldKey_ = item->number;
    memo_ = memoLoaded_ = item->memo;
  } else {
    f_.lblHeading->setText(kind_.addingHeading);
    showNewItem();
  }
  updateBlink();
  afterItem();
  if (editing_) keepShown();
  // The window is view-only for a "User" level account in a window that is not for user entries,
  // or in a user-entry window that is editing an item whose number lacks the user-entry prefix.
  viewOnly_ = (!userEntry_ && vel::state().sUserLevel == QLatin1String("User")) ||
              (userEntry_ && editing_ && !cmds::hasUserEntryPrefix(oldKey_));
  if (viewOnly_) {
    const ViewOnlyControls controls = viewOnlyControls();
    f_.cmdSave->setEnabled(false);
    for (QWidget* w : controls.hidden) w->hide();
    for (QWidget* w : controls.off) w->setEnabled(false);
  }
  showTextsFromStart(this);
}

// If writeItem returns nothing, the window stays open. After a write, the save is noted and the
// number finished, and errors while adding pick list values are shown but do not stop the close.
void CertificateDialog::cmdSave_Click() {
  if (viewOnly_ || saveWithheld()) return;
  std::optional<Written> written;
  try {
    written = writeItem();
  } catch (const store::StoreError& e) {
    // Nothing was written; the window stays open to try again or cancel.
    savingError(e);
    return;
  }
  if (!written) return;
  certs::noteSaved(vel::state().*kind_.saved, written->noted, editing_, vel::state().sUserLevel);
  savedNumber_ = certs::finishSave(written->number, vel::state().sUserLevel);
  certs::addToPickLists(pickListValues(), [this](const store::StoreError& e) { savingError(e); });
  unload(QDialog::Accepted);
}

void CertificateDialog::cmdCancel_Click() { closeCancelled(true); }

// discardAdded runs first. The memo is written only for an editable row whose trimmed memo differs
// from the loaded one, so a change of spaces alone is not stored.
void CertificateDialog::closeCancelled(bool keepMemo) {
  cancelled_ = true;
  try {
    discardAdded();
  } catch (const store::StoreError& e) {
    savingError(e);
  }
  if (keepMemo && editing_ && !viewOnly_ && recordId_ != 0 && certs::trim(memo_) != certs::trim(memoLoaded_)) {
    try {
      writeMemo(recordId_, memo_);
    } catch (const store::StoreError& e) {
      savingError(e);
    }
  }
  unload(QDialog::Rejected);
}

void CertificateDialog::wireFrame(const certframe::Frame& frame) {
  f_ = frame;
  connect(f_.memoButton, &QPushButton::clicked, this, &CertificateDialog::cmdMemo_Click);
  connect(f_.tmrLoop, &QTimer::timeout, this, &CertificateDialog::tmrLoop_Timer);
  connect(f_.cmdSave, &Button::Click, this, &CertificateDialog::cmdSave_Click);
  connect(f_.cmdCancel, &Button::Click, this, &CertificateDialog::cmdCancel_Click);
  // Every command leaves the field being edited first; the banner takes the
  // focus from it for a command with no control of its own.
  new LeaveFirst(this, f_.banner);
}

// The window has a fixed size of 8910 x 6165 twips. lblPrinting is created after lblHeading on the
// same strip, so when shown it covers the heading's left 1755 twips.
certframe::Panels CertificateDialog::buildFrame(const QString& bannerTitle, int m1Left, int m2Left, int mTop,
                                                QPushButton* memo) {
  using namespace certframe;
  setFixedSize(fmt::twipsToPixels(8910), fmt::twipsToPixels(6165));
  Panels p;
  Frame frame;
  p.bannerFrame = panel(this, QStringLiteral("Command1"), 120, 120, 8655, 975);
  auto* banner = control<QLabel>(this, QStringLiteral("Picture1"), 360, 300, 8175, 615);
  banner->setPixmap(pictures::certificateBanner(banner->width(), banner->height(), bannerTitle));
  banner->setFocusPolicy(Qt::ClickFocus);
  frame.banner = banner;
  p.headingFrame = panel(this, QStringLiteral("Command3"), 120, 1200, 8655, 375);
  p.headingStrip = control<QWidget>(this, QStringLiteral("Picture4"), 180, 1260, 8535, 255);
  frame.lblHeading = stripLabel(p.headingStrip, QStringLiteral("lblHeading"), QString(), QColor(255, 0, 0), 8535);
  frame.lblPrinting =
      stripLabel(p.headingStrip, QStringLiteral("lblPrinting"), QStringLiteral("Busy Printing ..."), QColor(0, 0, 128), 1755);
  frame.lblPrinting->hide();
  frame.memoButton = memo;
  addMemoBlink(this, frame, m1Left, m2Left, mTop);
  // The bar starts 60 twips left of the window and is wider than the window, so its side edges lie
  // outside it.
  p.bottomBar = panel(this, QStringLiteral("Command2"), -60, 5580, 9075, 615);
  frame.cmdCancel = bottomButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), 120);
  frame.cmdSave = bottomButton(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"), 7620);
  wireFrame(frame);
  return p;
}

void CertificateDialog::cmdMemo_Click() {
  // The focus moves to the banner first so that the field being edited is left before the memo
  // opens.
  f_.banner->setFocus();
  FrmMemo memo(memo_, this);
  ShowModal(&memo);
  memo_ = memo.memo();
  updateBlink();
}

void CertificateDialog::tmrLoop_Timer() {
  // Each tick swaps between the resting and alternate pictures on the memo button.
  memoShows_ = memoShows_ == MemoShows::Resting ? MemoShows::Blink : MemoShows::Resting;
  const QLabel* picture = memoShows_ == MemoShows::Resting ? f_.memoPicture : f_.memoBlinkPicture;
  f_.memoButton->setIcon(QIcon(picture->pixmap()));
}

bool CertificateDialog::memoBlinking() const { return f_.tmrLoop->isActive(); }

// A memo that is not blank keeps the blink running. A blank memo stops the blink and puts back the
// resting picture.
void CertificateDialog::updateBlink() {
  if (!certs::trim(memo_).isEmpty()) {
    f_.tmrLoop->start();
    return;
  }
  f_.tmrLoop->stop();
  f_.memoButton->setIcon(QIcon(f_.memoPicture->pixmap()));
  memoShows_ = MemoShows::Resting;
}

bool CertificateDialog::printSheet(const QStringList& lines) {
  QList<certs::sheet::Line> sheet;
  for (const QString& l : lines) sheet.append({l});
  return printSheet(sheet);
}

// The callback shows "Busy Printing ..." while the sheet prints. processEvents lets the label
// repaint before printing blocks the loop.
bool CertificateDialog::printSheet(const QList<certs::sheet::Line>& lines) {
  return certs::sheet::print(Printer(), lines, [this](bool busy) {
    f_.lblPrinting->setVisible(busy);
    QApplication::processEvents();
  });
}

void CertificateDialog::unload(int result) {
  // closing_ is set before anything else, so checkDateLeft and its queued focus return do nothing
  // while the window closes. The timer is stopped before done ends the loop.
  closing_ = true;
  Form_Unload();
  memo_.clear();
  f_.tmrLoop->stop();
  done(result);
}

void CertificateDialog::checkDateLeft(QLineEdit* box, Qt::FocusReason reason, bool valid, const QString& message) {
  // The check is skipped for a valid date, while its own box is open, or while the window closes.
  // Losing focus to another window or a popup does not count as leaving, and moving to Cancel is
  // always allowed.
  if (valid || checkingDate_ || closing_) return;
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  if (QApplication::focusWidget() == f_.cmdCancel) return;
  refuseLeaving();
  checkingDate_ = true;
  MsgBox(message, vbExclamation | vbOKOnly, QStringLiteral("Date Error"));
  checkingDate_ = false;
  // The zero-delay call gives the focus back after the box's own focus changes settle. It checks
  // again because Cancel or a close may have come in between.
  QTimer::singleShot(0, box, [this, box] {
    if (closing_ || QApplication::focusWidget() == f_.cmdCancel) return;
    showCell(box);
    box->setFocus();
  });
}

void CertificateDialog::fillStatusList(QComboBox* status) {
  QStringList tableStatuses;
  try {
    const auto stop = stopListReadsAtTheEnding(*vel::state().dbData);
    const auto rsStatus = vel::state().dbData->openTable(QStringLiteral("Status"), store::RecordsetType::Dynaset,
                                                         QString(), {}, QStringLiteral("Status"));
    for (rsStatus->moveFirst(); !rsStatus->eof(); rsStatus->moveNext()) {
      // If the program ends during the read, the method returns without adding any statuses.
      if (opening_.ended()) return;
      tableStatuses << rsStatus->text(0);
    }
  } catch (const store::StoreError&) {
    if (opening_.ended()) return;  // cut short by the ending
    // A Status table that cannot be read adds no statuses: the program's own fixed ones are still listed.
  }
  status->addItems(certs::statusList(tableStatuses));
  showListValue(status, QString());
}

void CertificateDialog::failLoad(int number, const QString& description) {
  MsgBox(certs::loadFailureText(number, description), vbCritical | vbOKOnly, QStringLiteral("Loading Error"));
  cancelled_ = true;
  // loadFailed_ makes showLoaded return at once without showing the window.
  loadFailed_ = true;
  unload(QDialog::Rejected);
}

void CertificateDialog::savingError(const store::StoreError& e) const { savingError(e.number(), e.description()); }

void CertificateDialog::savingError(int number, const QString& description) const {
  MsgBox(errorText(number, description), vbCritical | vbOKOnly, kind_.savingErrorTitle);
}

}  // namespace vel
