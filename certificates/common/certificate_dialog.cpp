#include "certificates/common/certificate_dialog.h"

#include "app/core/textfmt.h"
#include "app/core/shared_state.h"
#include "certificates/common/frmmemo.h"
#include "app/ui/entry_cell.h"
#include "app/ui/main_window.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/ui_seam.h"
#include "button/button.h"
#include "app/ui/printing.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/info_sheet.h"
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

QPushButton* panel(QWidget* window, const QString& name, int left, int top, int width, int height) {
  auto* b = control<QPushButton>(window, name, left, top, width, height);
  b->setEnabled(false);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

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

Button* bottomButton(QWidget* window, const QString& name, const QString& caption, int left) {
  auto* b = control<Button>(window, name, left, 5700, 1215, 375, caption);
  b->setBorderStyle(5);
  b->setForeColorHigh(0x00FF0000);
  return b;
}

}  // namespace

Frame buildFrame(QWidget* window, const QString& bannerTitle, int m1Left, int m2Left, int mTop) {
  Frame f;
  f.Command1 = panel(window, QStringLiteral("Command1"), 120, 120, 8655, 975);
  f.Picture1 = control<QLabel>(window, QStringLiteral("Picture1"), 360, 300, 8175, 615);
  f.Picture1->setPixmap(pictures::certificateBanner(f.Picture1->width(), f.Picture1->height(), bannerTitle));
  f.Picture1->setFocusPolicy(Qt::ClickFocus);
  f.Command3 = panel(window, QStringLiteral("Command3"), 120, 1200, 8655, 375);
  f.Picture4 = control<QWidget>(window, QStringLiteral("Picture4"), 180, 1260, 8535, 255);
  f.lblHeading = stripLabel(f.Picture4, QStringLiteral("lblHeading"), QString(), QColor(255, 0, 0), 8535);
  f.lblPrinting =
      stripLabel(f.Picture4, QStringLiteral("lblPrinting"), QStringLiteral("Busy Printing ..."), QColor(0, 0, 128), 1755);
  f.lblPrinting->hide();
  f.M1 = control<QLabel>(window, QStringLiteral("M1"), m1Left, mTop, 240, 240);
  f.M1->setPixmap(pictures::toolIcon(pictures::Tool::Memo));
  f.M1->hide();
  f.M2 = control<QLabel>(window, QStringLiteral("M2"), m2Left, mTop, 240, 240);
  f.M2->setPixmap(pictures::toolIcon(pictures::Tool::MemoAlternate));
  f.M2->hide();
  f.Command2 = panel(window, QStringLiteral("Command2"), -60, 5580, 9075, 615);
  f.cmdCancel = bottomButton(window, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), 120);
  f.cmdSave = bottomButton(window, QStringLiteral("cmdSave"), QStringLiteral("&Save"), 7620);
  f.tmrLoop = new QTimer(window);
  f.tmrLoop->setObjectName(QStringLiteral("tmrLoop"));
  f.tmrLoop->setInterval(700);
  return f;
}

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

QLabel* hintLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width) {
  auto* l = control<QLabel>(parent, name, left, top, width, 255, text);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::Text));
  l->setPalette(pal);
  return l;
}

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

void blinkStep(QPushButton* memo, const QLabel* m1, const QLabel* m2) {
  const bool resting = memo->property("memoAlternate").toBool() == false;
  memo->setIcon(QIcon(resting ? m2->pixmap() : m1->pixmap()));
  memo->setProperty("memoAlternate", resting);
}

void setBlink(QTimer* timer, QPushButton* memo, const QLabel* m1, bool on) {
  if (on) {
    timer->start();
    return;
  }
  timer->stop();
  memo->setIcon(QIcon(m1->pixmap()));
  memo->setProperty("memoAlternate", false);
}

void placeAtMainWindow(QWidget* window) {
  if (MainWindow* main = mainWindow()) {
    const QRect g = main->geometryTwips();
    window->move(fmt::twipsToPixels(g.left()), fmt::twipsToPixels(g.top()));
  }
}

void savingError(const store::StoreError& e) {
  MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Saving Error"));
}

}  // namespace vel::certframe

namespace vel {

CertificateDialog::CertificateDialog(QWidget* parent, const QString& name, const QString& caption,
                                     const hooks::CertificateRequest& request)
    : QDialog(parent), recordId_(request.rowId), editing_(request.editing()), userEntry_(request.userEntry) {
  setObjectName(name);
  setWindowTitle(caption);
  setWindowFrame(this, {});
  setFixedSize(fmt::twipsToPixels(8910), fmt::twipsToPixels(6165));
}

hooks::CertificateResult CertificateDialog::certificateResult() const {
  if (cancelled_) return {};
  return {false, savedNumber_, editing_ ? recordId_ : 0};
}

void CertificateDialog::buildFrame(const QString& bannerTitle, int m1Left, int m2Left, int mTop, QPushButton* memo) {
  f_ = certframe::buildFrame(this, bannerTitle, m1Left, m2Left, mTop);
  memoButton_ = memo;
  connect(memo, &QPushButton::clicked, this, &CertificateDialog::cmdMemo_Click);
  connect(f_.tmrLoop, &QTimer::timeout, this, &CertificateDialog::tmrLoop_Timer);
}

void CertificateDialog::cmdMemo_Click() {
  f_.Picture1->setFocus();
  FrmMemo memo(memo_, this);
  ShowModal(&memo);
  memo_ = memo.memo();
  updateBlink();
}

void CertificateDialog::tmrLoop_Timer() { certframe::blinkStep(memoButton_, f_.M1, f_.M2); }

void CertificateDialog::updateBlink() {
  certframe::setBlink(f_.tmrLoop, memoButton_, f_.M1, !memo_.trimmed().isEmpty());
}

bool CertificateDialog::printSheet(const QStringList& lines) {
  QList<certs::sheet::Line> sheet;
  for (const QString& l : lines) sheet.append({l});
  return certs::sheet::print(Printer(), sheet, [this](bool busy) {
    f_.lblPrinting->setVisible(busy);
    QApplication::processEvents();
  });
}

void CertificateDialog::unload(int result) {
  closing_ = true;
  memo_.clear();
  f_.tmrLoop->stop();
  done(result);
}

void CertificateDialog::checkDateLeft(QLineEdit* box, Qt::FocusReason reason, bool valid, const QString& message) {
  if (valid || checkingDate_ || closing_) return;
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  if (QApplication::focusWidget() == f_.cmdCancel) return;
  checkingDate_ = true;
  MsgBox(message, vbExclamation | vbOKOnly, QStringLiteral("Date Error"));
  checkingDate_ = false;
  QTimer::singleShot(0, box, [this, box] {
    if (closing_ || QApplication::focusWidget() == f_.cmdCancel) return;
    showCell(box);
    box->setFocus();
  });
}

void CertificateDialog::fillStatusList(QComboBox* status) {
  using Globals::rsStatus;
  QStringList tableStatuses;
  try {
    rsStatus.reset();
    rsStatus = Globals::dbData->openTable(QStringLiteral("Status"), store::RecordsetType::Dynaset, QString(), {},
                                          QStringLiteral("Status"));
    for (rsStatus->moveFirst(); !rsStatus->eof(); rsStatus->moveNext()) tableStatuses << rsStatus->text(0);
  } catch (const store::StoreError&) {
    // A Status table that cannot be read adds no statuses: the program's own fixed ones are still listed.
  }
  status->addItems(certs::statusList(tableStatuses));
  status->setEditText(QString());
}

void CertificateDialog::settleViewOnly(std::initializer_list<QWidget*> hidden) {
  viewOnly_ = !userEntry_ && Globals::sUserLevel == QLatin1String("User");
  if (!viewOnly_) return;
  f_.cmdSave->setEnabled(false);
  for (QWidget* w : hidden) w->hide();
}

void CertificateDialog::failLoad(int number, const QString& description) {
  MsgBox(certs::loadFailureText(number, description), vbCritical | vbOKOnly, QStringLiteral("Loading Error"));
  cancelled_ = true;
  loadFailed_ = true;
  unload(QDialog::Rejected);
}

void CertificateDialog::cancelKeepingMemo(const std::function<void(qint64, const QString&)>& writeMemo) {
  cancelled_ = true;
  if (editing_ && !viewOnly_ && recordId_ != 0) {
    try {
      writeMemo(recordId_, memo_);
    } catch (const store::StoreError& e) {
      certframe::savingError(e);
    }
  }
  unload(QDialog::Rejected);
}

}  // namespace vel
