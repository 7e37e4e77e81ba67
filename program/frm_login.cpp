/*
 * Runs the log-on dialog, a fixed-size grey window with user name and password boxes, Cancel and
 * OK buttons, and a light that blinks every 500 ms. Form_Load opens the password database and its
 * Passwords table. When that fails, it keeps the error and shows it, and the built-in user pairs
 * can still log on. OK tries the built-in pairs first, then the table, then stores the level and
 * hands the outcome to the main window. Every way out goes through unload(), which stops the
 * timer, closes the table and database, ends the dialog and tells the main window.
 */
#include "program/frm_login.h"

#include "app/core/datafiles.h"
#include "app/store/schema.h"
#include "program/frm_main.h"
#include "program/itemlists.h"
#include "app/ui/placement.h"
#include "program/pictures.h"
#include "program/startup.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>

namespace vel {

namespace {

// The password box shows "*" for every character typed.
class StarPasswordStyle : public QProxyStyle {
 public:
  // Only the password-character hint is overridden; every other hint goes to the base style.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// Both the main Return key and the keypad Enter key count.
bool isEnter(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

constexpr int kLightPx = 24;

}  // namespace

FrmLogin::FrmLogin(FrmMain* main)
    : QDialog(main), main_(main) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowFrame(this, {});
  setWindowTitle(QStringLiteral("Log On"));
  setFixedSize(fmt::twipsToPixels(4620), fmt::twipsToPixels(2640));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, toQColor(0x00C0C0C0));
  setPalette(pal);

  picNow_ = new QLabel(this);
  picNow_->setObjectName(QStringLiteral("picNow"));
  // The light is centred across the dialog: its left edge is (width() - 24) / 2.
  picNow_->setGeometry((width() - kLightPx) / 2, fmt::twipsToPixels(150), kLightPx, kLightPx);
  picOff_ = new QLabel(this);
  picOff_->setObjectName(QStringLiteral("picOff"));
  picOff_->setPixmap(pictures::lightOff(kLightPx));
  picOff_->hide();
  picOn_ = new QLabel(this);
  picOn_->setObjectName(QStringLiteral("picOn"));
  picOn_->setPixmap(pictures::lightOn(kLightPx));
  picOn_->hide();
  // picOff_ and picOn_ stay hidden and only hold the two pictures; picNow_ shows one of them at a
  // time, starting with the light on.
  picNow_->setPixmap(picOn_->pixmap());

  auto* lblUser = control<QLabel>(this, QStringLiteral("lblLabels_0"), 240, 840, 1380, 315, QStringLiteral("&User Name:"));
  auto* lblPass = control<QLabel>(this, QStringLiteral("lblLabels_1"), 240, 1290, 1380, 315, QStringLiteral("&Password:"));
  txtUserName_ = control<QLineEdit>(this, QStringLiteral("txtUserName"), 1680, 810, 2700, 345);
  txtPassword_ = control<QLineEdit>(this, QStringLiteral("txtPassword"), 1680, 1260, 2700, 345);
  // The style is parented to the dialog so that it is deleted with it, because QWidget::setStyle
  // does not take ownership.
  auto* star = new StarPasswordStyle;
  star->setParent(this);
  txtPassword_->setStyle(star);
  txtPassword_->setEchoMode(QLineEdit::Password);
  lblUser->setBuddy(txtUserName_);
  lblPass->setBuddy(txtPassword_);

  cmdCancel_ = control<Button>(this, QStringLiteral("cmdCancel"), 1680, 1920, 1260, 495, QStringLiteral("&Cancel"));
  cmdOK_ = control<Button>(this, QStringLiteral("cmdOK"), 3120, 1920, 1260, 495, QStringLiteral("&OK"));
  setTabOrder(txtUserName_, txtPassword_);
  setTabOrder(txtPassword_, cmdCancel_);
  setTabOrder(cmdCancel_, cmdOK_);
  connect(cmdOK_, &Button::Click, this, &FrmLogin::cmdOK_Click);
  connect(cmdCancel_, &Button::Click, this, &FrmLogin::cmdCancel_Click);
  // Enter in either box is handled in eventFilter() and does not reach the boxes.
  txtUserName_->installEventFilter(this);
  txtPassword_->installEventFilter(this);

  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(500);
  connect(Timer1_, &QTimer::timeout, this, &FrmLogin::Timer1_Timer);

  // The dialog is centred on the primary screen's available area; without a screen it stays where
  // it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  txtUserName_->setFocus();
  // Form_Load() starts Timer1_, so it must run after the timer is made.
  Form_Load();
}

FrmLogin::~FrmLogin() = default;

void FrmLogin::errorBox(int number, const QString& description) {
  MsgBox(QStringLiteral("Error number: ") + QString::number(number) + QLatin1Char('\n') +
             QStringLiteral("Description :") + description,
         vbCritical | vbOKOnly, QStringLiteral("Veltranor Error"));
}

void FrmLogin::Form_Load() {
  // A BlinkState_ of 1 means the light shows on, so the first tick turns it off.
  BlinkState_ = 1;
  // One box names what went wrong; the built-in pairs still log on.
  try {
    dbPass_ = store::openPasswordDatabase(pathIn(ProgramFolder(), QString::fromLatin1(kPasswordDb)),
                                    settings::passwordDbKey());
    rsPass_ = dbPass_->openTable(QStringLiteral("Passwords"));
  } catch (const store::StoreError& e) {
    // Both are cleared, so an empty rsPass_ marks the failure and passwords() throws objectNotSet.
    rsPass_.reset();
    dbPass_.reset();
    // The error is kept so that OK can show it again instead of a plain refusal.
    passFailure_ = e;
    errorBox(e.number(), e.description());
  }
  Timer1_->start();
}

store::Recordset& FrmLogin::passwords() {
  if (!rsPass_) throw objectNotSet();
  return *rsPass_;
}

void FrmLogin::cmdOK_Click() {
  // After unload, a late click, such as an Enter released after the dialog closed, does nothing.
  if (unloaded_) return;
  const QString user = txtUserName_->text();
  const QString password = txtPassword_->text();
  if (rsPass_) {
    try {
      // The table is rewound before matching; an error here is shown, and the log-on goes on.
      if (rsPass_->recordCount() > 0) rsPass_->moveFirst();
    } catch (const store::StoreError& e) {
      errorBox(e.number(), e.description());
    }
  }
  // The built-in pairs are tried first, so they work even when the table could not be opened.
  logon::Outcome outcome = logon::matchBuiltIn(user, password);
  if (!outcome.ok() && passFailure_) {
    // The users of the table cannot be checked: the cause, not a refusal.
    errorBox(passFailure_->number(), passFailure_->description());
    txtPassword_->clear();
    txtUserName_->setFocus();
    return;
  }
  if (!outcome.ok()) {
    try {
      outcome = logon::matchPasswordRow(passwords(), user, password);
    } catch (const store::StoreError& e) {
      errorBox(e.number(), e.description());
      outcome = {};
    }
  }
  if (!outcome.ok()) {
    MsgBox(QStringLiteral("Invalid attempt. Please try again."), vbCritical | vbOKOnly,
           QStringLiteral("Password Error"));
    // On a refusal both boxes are cleared and focus returns to the user name.
    txtUserName_->clear();
    txtPassword_->clear();
    txtUserName_->setFocus();
    return;
  }
  // The level is stored before the dialog unloads and before the main window applies the log-on.
  vel::state().sUserLevel = outcome.level;
  unload(QDialog::Accepted);
  main_->closeSplash();
  main_->ApplyLogOn(outcome);
}

void FrmLogin::cmdCancel_Click() {
  if (unloaded_) return;
  // This is read before unload(), which calls the main window's LogOnClosing().
  const bool firstLogOn = main_->isHidden();
  unload(QDialog::Rejected);
  // Only the first log-on after start-up has the main window hidden.
  if (firstLogOn) QuitProgram();
}

// Escape and closing the window take the same path as Cancel, including quitting on the first
// log-on.
void FrmLogin::reject() { cmdCancel_Click(); }

void FrmLogin::unload(int result) {
  unloaded_ = true;
  Timer1_->stop();
  // The recordset is released before the database it was opened on.
  rsPass_.reset();
  dbPass_.reset();
  done(result);
  main_->LogOnClosing();
}

void FrmLogin::Timer1_Timer() {
  // Each tick swaps the shown picture, and BlinkState_ tracks which one is showing.
  if (BlinkState_ == 1) {
    picNow_->setPixmap(picOff_->pixmap());
    BlinkState_ = 2;
  } else {
    picNow_->setPixmap(picOn_->pixmap());
    BlinkState_ = 1;
  }
}

void FrmLogin::SetUserButts(bool userEntry) { main_->SetUserButts(userEntry); }

bool FrmLogin::eventFilter(QObject* watched, QEvent* e) {
  if ((watched == txtUserName_ || watched == txtPassword_) &&
      (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (isEnter(k)) {
      // Enter pressed is swallowed; on its release the user name box moves
      // on to the password box and the password box runs OK.
      if (e->type() == QEvent::KeyRelease && !k->isAutoRepeat()) {
        if (watched == txtUserName_) txtPassword_->setFocus(Qt::TabFocusReason);
        else cmdOK_Click();
      }
      // Both the press and the release of Enter are swallowed, and an auto-repeated release does
      // nothing.
      return true;
    }
  }
  // Other keys and events go on to the boxes as usual.
  return QDialog::eventFilter(watched, e);
}

}  // namespace vel
