/*
 * The administration window: a fixed dialog built in code whose controls choose the customer or a
 * server folder, compact and repair the customer database, run the old-data imports and copy the
 * database to and from the disk folder. Showing the window starts a one-shot timer whose handler
 * fills the customer list and reads the server settings. Every change of customer goes through
 * chooseCustomer, which checks that the database file exists before storing the choice and
 * reopening it. Long operations lock the controls with LockButts, close the customer database,
 * work on it, reopen it and unlock with EnableButts; the info label and bar in Picture9 show their
 * progress and send infoChanged. Back saves the server settings and sets closing_, the only way
 * the window lets itself close.
 */
#include "admin/frm_admin.h"

#include "admin/admin_error.h"
#include "admin/customer_db.h"
#include "admin/disk_copy.h"
#include "admin/maintenance.h"
#include "admin/olddata_import.h"
#include "app/core/datafiles.h"
#include "app/core/disk_folder.h"
#include "app/core/levels.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/file_copy.h"
#include "app/ui/fonts.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/input_box.h"
#include "app/ui/main_window.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "app/ui/colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace vel {

namespace {

// kGrey is the dark half of each etched separator paintEvent draws; kLightGrey is the window's,
// the disabled fields' and the bar's colour.
constexpr quint32 kLightGrey = 0xC0C0C0;
constexpr quint32 kGrey = 0x808080;

// All three colour groups get the colour, so a disabled or inactive widget keeps it instead of
// taking the style's own.
void setColour(QWidget* w, QPalette::ColorRole role, quint32 colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Active, role, toQColor(colour));
  pal.setColor(QPalette::Inactive, role, toQColor(colour));
  pal.setColor(QPalette::Disabled, role, toQColor(colour));
  w->setPalette(pal);
}

// A box's field colour, kept whether the box is enabled or not.
void setFieldColour(QWidget* w, quint32 colour) {
  setColour(w, QPalette::Base, colour);
  // An editable combo box paints its field through its own line edit, which needs the colour too;
  // other widgets take only the first call.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
    setColour(combo->lineEdit(), QPalette::Base, colour);
}

// A picture for a button: the style's icon of size px, placed at top within
// a transparent picture of height (the picture's own position may lie above
// the button's face).
QPixmap buttonPicture(QStyle::StandardPixmap which, int size, int top = 0) {
  // The picture is taller than the icon by top: with size 20 and top 14 it is 20 by 34 pixels, the
  // icon filling rows 14 to 33 and the rest transparent.
  QPixmap pic(size, top + size);
  pic.fill(Qt::transparent);
  QPainter p(&pic);
  p.drawPixmap(0, top, QApplication::style()->standardIcon(which).pixmap(size, size));
  return pic;
}

// The two tables pair by index: kImportFiles[i] is both the caption of the button named
// kImportNames[i] and the file number importClicked gets. There is no button for 4.
const char* const kImportNames[7] = {"cmd1", "cmd2", "cmd3", "cmd5", "cmd6", "cmd7", "cmd8"};
const int kImportFiles[7] = {1, 2, 3, 5, 6, 7, 8};

// Only spaces are taken off, not tabs or other white space: "  cb " gives "cb", and a text of
// spaces only gives an empty one.
QString trimmedSpaces(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == QLatin1Char(' ')) ++b;
  while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
  return s.mid(b, e - b);
}

}  // namespace

// The size is given in twips and turned into pixels; the background colour is set before build
// makes the controls.
FrmAdmin::FrmAdmin(QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmAdmin"));
  setWindowFrame(this, {});
  setWindowTitle(QStringLiteral("Administrative Tools and Settings"));
  setFixedSize(fmt::twipsToPixels(5550), fmt::twipsToPixels(5355));
  setColour(this, QPalette::Window, kLightGrey);
  setAutoFillBackground(true);
  build();
}

FrmAdmin::~FrmAdmin() = default;

// Each control is made by control<> at its place in twips; the two lambdas give labels and buttons
// the shared font and look, and the signals are connected last, once every control exists.
void FrmAdmin::build() {
  const QFont sans = windowFont(QStringLiteral("MS Sans Serif"), 8.25);
  auto label = [&](const char* name, const char* text, int l, int t, int w, int h) {
    auto* lb = control<QLabel>(this, QString::fromLatin1(name), l, t, w, h, QString::fromLatin1(text));
    lb->setFont(sans);
    return lb;
  };
  auto button = [&](const char* name, const QString& caption, int l, int t, int w, int h, const char* tip) {
    auto* b = control<Button>(this, QString::fromLatin1(name), l, t, w, h);
    b->setCaption(caption);
    b->setBorderStyle(5);
    b->setBackColAngle(0);
    b->setForeColorHigh(kBlue);
    b->setFont(sans);
    b->setToolTipFont(sans);
    b->setToolTipTextEx(QString::fromLatin1(tip));
    return b;
  };

  Label1 = label("Label1", "Customer Using this System:", 420, 240, 2295, 255);
  cmbCustomer = control<QComboBox>(this, QStringLiteral("cmbCustomer"), 360, 480, 4935, 315);
  cmbCustomer->setEditable(true);
  cmbCustomer->setInsertPolicy(QComboBox::NoInsert);
  // The box stays editable only so that showCustomer can show a name with no entry in the list.
  cmbCustomer->lineEdit()->setReadOnly(true);  // typing is discarded
  // A customer is switched to only when an entry is chosen (a click on it,
  // an arrow key). The list's own box would choose the entry that names its
  // text in another letter case as it is left or takes Enter (a stored "cb"
  // beside a folder "CB": the click that opens the list leaves the box).
  disconnect(cmbCustomer->lineEdit(), &QLineEdit::editingFinished, cmbCustomer, nullptr);
  disconnect(cmbCustomer->lineEdit(), &QLineEdit::returnPressed, cmbCustomer, nullptr);
  // A name longer than the box shows its start.
  connect(cmbCustomer, &QComboBox::editTextChanged, cmbCustomer->lineEdit(),
          [box = cmbCustomer->lineEdit()] { box->setCursorPosition(0); });
  cmbCustomer->setFont(sans);
  setFieldColour(cmbCustomer, kWhite);
  cmdInfo = button("cmdInfo", QStringLiteral("?"), 3300, 180, 315, 315, "Add a new client");
  cmdInfo->setFont(windowFont(QStringLiteral("MS Sans Serif"), 8.25, true));
  cmdAdd = button("cmdAdd", QStringLiteral("Add"), 3600, 180, 855, 315, "Add a new client");
  cmdDelete = button("cmdDelete", QStringLiteral("Delete"), 4440, 180, 855, 315, "Delete a client");
  chkServer = control<QCheckBox>(this, QStringLiteral("chkServer"), 540, 960, 4455, 255,
                                 QStringLiteral("Use Server Path      (Do not specify the database name !)"));
  chkServer->setFont(sans);
  txtServer = control<QLineEdit>(this, QStringLiteral("txtServer"), 540, 1260, 4455, 315);
  txtServer->setFont(sans);
  // The server path is usable only while Use Server Path is ticked; chkServer_Click hands the
  // fields over between it and the customer list.
  txtServer->setEnabled(false);
  setFieldColour(txtServer, kLightGrey);

  Label5 = label("Label5", "Import.", 420, 1980, 735, 255);
  const QFont courier = windowFont(QStringLiteral("Courier New"), 14.25, true);
  cmdKRDT = button("cmdKRDT", QStringLiteral("#"), 1020, 1860, 495, 435, "Start External Converter");
  cmdKRDT->setFont(courier);
  cmdKRDT->setCaptionAlign(1);
  // The import buttons stand 540 twips apart from 1560, so the seventh (file 8) starts at 4800.
  for (int i = 0; i < 7; ++i) {
    cmdImport[i] = button(kImportNames[i], QString::number(kImportFiles[i]), 1560 + 540 * i, 1860, 495, 435,
                          "Copy Data from Disk");
    cmdImport[i]->setFont(courier);
    cmdImport[i]->setCaptionAlign(1);
  }

  cmdRepair = button("cmdRepair", QStringLiteral("Repair Database"), 420, 2520, 2415, 375,
                     "Repairing is necessary in case of a power failure or a database error condition.");
  cmdCompact = button("cmdCompact", QStringLiteral("Compact Database"), 2880, 2520, 2355, 375,
                      "Compacting the database optimises the data and makes the total file size smaller.");
  cmdUpdate = button("cmdUpdate", QStringLiteral("Update Data"), 420, 2940, 2415, 375,
                     "Update current data with new data.");
  cmdDuplicates = button("cmdDuplicates", QStringLiteral("Duplicates"), 2880, 2940, 2355, 375,
                         "Eliminate Duplicates and Update Dates");
  // Each of the four work buttons gets a 16-pixel icon of the style at the same x; Update's
  // picture sits 20 twips higher than the others'.
  const struct {
    Button* b;
    QStyle::StandardPixmap icon;
    int picY;
  } small[] = {{cmdRepair, QStyle::SP_BrowserReload, 80},
               {cmdCompact, QStyle::SP_DriveHDIcon, 80},
               {cmdUpdate, QStyle::SP_FileDialogContentsView, 60},
               {cmdDuplicates, QStyle::SP_FileDialogListView, 80}};
  for (const auto& s : small) {
    s.b->setPicture(buttonPicture(s.icon, 16));
    s.b->setPicX(100);
    s.b->setPicY(s.picY);
    s.b->setToolTipSeconds(10);
  }

  Label3 = label("Label3", "Copy database from A: to this customer.", 420, 3660, 2895, 255);
  cmdCopy = button("cmdCopy", QStringLiteral("From    "), 3480, 3540, 1815, 435, "Copy Data from Disk");
  Label4 = label("Label4", "Copy this customer's database to A:", 420, 4080, 2895, 255);
  cmdMove = button("cmdMove", QStringLiteral("To      "), 3480, 4080, 1815, 435, "Copy Data to Disk");
  chkCompress = control<QCheckBox>(this, QStringLiteral("chkCompress"), 1920, 4320, 1035, 255,
                                   QStringLiteral("Compress"));
  chkCompress->setFont(sans);
  chkCompress->setLayoutDirection(Qt::RightToLeft);  // the caption left of the box

  // Picture9 holds the info label and the bar at the same origin; setBar only changes the bar's
  // width, clamped to Picture9's.
  Picture9 = control<QWidget>(this, QStringLiteral("Picture9"), 420, 4800, 2895, 315);
  setColour(Picture9, QPalette::Window, kLightGrey);
  Picture9->setAutoFillBackground(true);
  lblInfo = control<QLabel>(Picture9, QStringLiteral("lblInfo"), 0, 0, 2895, 315,
                            QStringLiteral("!!  Importing Data  !!"));
  lblInfo->setFont(windowFont(QStringLiteral("MS Sans Serif"), 9.75, true));
  lblInfo->setAlignment(Qt::AlignCenter);
  lblInfo->setFrameShape(QFrame::Box);
  lblInfo->setAutoFillBackground(true);
  setColour(lblInfo, QPalette::Window, kNavy);
  setColour(lblInfo, QPalette::WindowText, kWhite);
  // Both start hidden: showInfo shows the label, showStrip the label with the bar.
  lblInfo->hide();
  cmdBar = control<QPushButton>(Picture9, QStringLiteral("cmdBar"), 0, 0, 1395, 315);
  cmdBar->setFlat(true);
  cmdBar->setAutoDefault(false);
  cmdBar->setFocusPolicy(Qt::NoFocus);
  cmdBar->setAutoFillBackground(true);
  setColour(cmdBar, QPalette::Button, kLightGrey);
  cmdBar->hide();
  cmdBar->raise();  // the bar lies in front of the label

  cmdBack = button("cmdBack", QStringLiteral("Back to Main Menu"), 3480, 4740, 1815, 435, "");
  // The picture's place lies above the face: its picture starts lower. Back
  // keeps its place but shows no picture, which its centred caption covers.
  for (Button* b : {cmdCopy, cmdMove}) b->setPicture(buttonPicture(QStyle::SP_DriveFDIcon, 20, fmt::twipsToPixels(150) + 4));
  for (Button* b : {cmdCopy, cmdMove, cmdBack}) {
    b->setPicX(300);
    b->setPicY(-150);
  }
  cmdCopy->setCaptionAlign(5);
  cmdMove->setCaptionAlign(5);
  fitCaptionsToBoxes(this);
  // The window opens with the focus on Back, not in the customer list: a
  // wheel turn or a key in the list would choose another customer, and the
  // customer changes only when the user chose the list.
  cmdBack->setFocus();

  // A single shot of 1 ms, started by showEvent, lets the window appear before the customer list
  // is read; its handler disconnects it, so the list is read once.
  tmrLoad = new QTimer(this);
  tmrLoad->setObjectName(QStringLiteral("tmrLoad"));
  tmrLoad->setSingleShot(true);
  tmrLoad->setInterval(1);
  connect(tmrLoad, &QTimer::timeout, this, &FrmAdmin::tmrLoad_Timer);

  // activated is sent only for a choice made by the user, not for setCurrentIndex from code, so
  // LoadCusts and showCustomer never reopen a database by themselves.
  connect(cmbCustomer, qOverload<int>(&QComboBox::activated), this, [this](int) { chooseCustomer(); });
  connect(chkServer, &QCheckBox::toggled, this, [this](bool) { chkServer_Click(); });
  // Enter in the server path box takes that folder as a click on the list would.
  connect(txtServer, &QLineEdit::returnPressed, this, [this] { chooseCustomer(); });
  connect(cmdAdd, &Button::Click, this, &FrmAdmin::cmdAdd_Click);
  connect(cmdDelete, &Button::Click, this, &FrmAdmin::cmdDelete_Click);
  connect(cmdCompact, &Button::Click, this, &FrmAdmin::cmdCompact_Click);
  connect(cmdRepair, &Button::Click, this, &FrmAdmin::cmdRepair_Click);
  connect(cmdInfo, &Button::Click, this, &FrmAdmin::cmdInfo_Click);
  connect(cmdKRDT, &Button::Click, this, &FrmAdmin::cmdKRDT_Click);
  // The renames, the duplicates window and the imports change rows the main
  // list shows: it is read again once they are done.
  connect(cmdUpdate, &Button::Click, this, [this] {
    if (auto& hook = hooks::windowHooks().bulkRename) hook();
    refreshMainList();
  });
  connect(cmdDuplicates, &Button::Click, this, [this] {
    if (auto& hook = hooks::windowHooks().duplicateReadings) hook();
    refreshMainList();
  });
  // i is captured by value, so each button passes its own file number.
  for (int i = 0; i < 7; ++i)
    connect(cmdImport[i], &Button::Click, this, [this, i] { importClicked(kImportFiles[i]); });
  connect(cmdMove, &Button::Click, this, &FrmAdmin::cmdMove_Click);
  connect(cmdCopy, &Button::Click, this, &FrmAdmin::cmdCopy_Click);
  connect(cmdBack, &Button::Click, this, &FrmAdmin::cmdBack_Click);
}

// Four etched separators, each a grey line with a white one below it at twips heights; where both
// heights round to the same pixel row, the white line is put one row below so it still shows.
void FrmAdmin::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  const int x1 = fmt::twipsToPixels(420), x2 = fmt::twipsToPixels(5280);
  for (const auto& [grey, white] : {std::pair{1740, 1755}, {2400, 2410}, {3420, 3435}, {4620, 4635}}) {
    int yg = fmt::twipsToPixels(grey), yw = fmt::twipsToPixels(white);
    if (yw <= yg) yw = yg + 1;
    p.setPen(toQColor(kGrey));
    p.drawLine(x1, yg, x2, yg);
    p.setPen(toQColor(kWhite));
    p.drawLine(x1, yw, x2, yw);
  }
}

// The window is centred on the free area of its screen each time it shows, then the loading timer
// is started.
void FrmAdmin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
  }
  if (tmrLoad) {
    tmrLoad->start();
  }
}

// closing_ is set only by cmdBack_Click.
void FrmAdmin::closeEvent(QCloseEvent* event) {
  // No control box: Back is the only way out.
  if (!closing_) event->ignore();
  else QDialog::closeEvent(event);
}

// Escape and the other ways to reject the dialog are ignored in the same way until Back sets
// closing_.
void FrmAdmin::reject() {
  if (closing_) QDialog::reject();
}

// ---------------------------------------------------------------- shared members

std::vector<QWidget*> FrmAdmin::operationControls() const {
  // The controls locked while an operation runs; cmdInfo, cmdAdd, cmdDelete, chkServer, txtServer
  // and chkCompress are not among them.
  return {cmbCustomer,  cmdRepair,    cmdCompact,   cmdUpdate,    cmdDuplicates, cmdImport[0], cmdImport[1], cmdImport[2],
          cmdImport[3], cmdImport[4], cmdImport[5], cmdImport[6], cmdCopy,       cmdMove,      cmdBack};
}

// The focused widget is kept before the controls are disabled, so EnableButts can hand it back.
void FrmAdmin::LockButts() {
  focusAtLock_ = focusWidget();
  for (QWidget* w : operationControls()) w->setEnabled(false);
}

// Compress is cleared after every locked operation, so the next copy to the disk is plain unless
// it is ticked again.
void FrmAdmin::EnableButts() {
  for (QWidget* w : operationControls()) w->setEnabled(true);
  chkCompress->setChecked(false);
  // The disabled button handed the focus on (to Compress, where the next
  // Space would tick it unseen): it has it again.
  if (focusAtLock_ && focusAtLock_->isEnabled() && focusAtLock_->isVisible()) focusAtLock_->setFocus();
  focusAtLock_.clear();
}

// The list is read from the program folder, and no entry is current with an empty edit text;
// callers follow with showCustomer or chooseCustomer.
void FrmAdmin::LoadCusts() {
  cmbCustomer->clear();
  cmbCustomer->addItems(admin::customerEntries(ProgramFolder()));
  cmbCustomer->setCurrentIndex(-1);
  cmbCustomer->setEditText(QString());
}

// The folder comes from the state's customer, not from the box's text, so it is the folder of the
// database that is open even while the box shows another name.
QString FrmAdmin::dataFolder() const {
  return DataFolderFor(chkServer->isChecked() ? 1 : 0, settings::folderPath(txtServer->text()), ProgramFolder(),
                       vel::state().customer);
}

void FrmAdmin::paintNow() {
  // Paints what changed; clicks wait until the work is done.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Each new text restores the navy and white that showStrip and showCount change; infoChanged
// always carries the text and whether the label shows, but only a shown label is painted at once.
void FrmAdmin::setInfo(const QString& text) {
  lblInfo->setText(text);
  setColour(lblInfo, QPalette::Window, kNavy);
  setColour(lblInfo, QPalette::WindowText, kWhite);
  const bool shown = !lblInfo->isHidden();
  emit infoChanged(text, shown);
  if (shown) paintNow();
}

void FrmAdmin::showInfo(bool visible) {
  lblInfo->setVisible(visible);
  emit infoChanged(lblInfo->text(), visible);
  if (visible) paintNow();
}

// A width below 0 gives 0, one wider than Picture9 gives its width.
void FrmAdmin::setBar(int twips) {
  cmdBar->setFixedWidth(std::clamp(fmt::twipsToPixels(twips), 0, Picture9->width()));
  if (!cmdBar->isHidden()) paintNow();
}

// The bar's text and the label's alignment left by showCount are reset whichever way the strip
// goes.
void FrmAdmin::showStrip(bool shown) {
  cmdBar->setText(QString());
  lblInfo->setAlignment(Qt::AlignCenter);
  if (shown) {
    // An empty navy track that the bar grows over.
    lblInfo->setText(QString());
    setColour(lblInfo, QPalette::WindowText, kNavy);
    lblInfo->show();
    cmdBar->show();
    emit infoChanged(QString(), true);
    paintNow();
  } else {
    cmdBar->hide();
    lblInfo->hide();
    emit infoChanged(lblInfo->text(), false);
  }
}

// 1234567 gives "1,234,567 records read" whatever the locale. It is written in the bar when its
// width plus 8 pixels fits there, else right aligned in the label after the bar, in white on the
// navy track, with a space before the edge.
void FrmAdmin::showCount(int records) {
  const QString text = QStringLiteral("%1 records read").arg(QLocale(QLocale::English).toString(records));
  const bool inBar = cmdBar->fontMetrics().horizontalAdvance(text) + 8 <= cmdBar->width();
  cmdBar->setText(inBar ? text : QString());
  lblInfo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblInfo->setText(inBar ? QString() : text + QLatin1Char(' '));
  setColour(lblInfo, QPalette::WindowText, kWhite);
  emit infoChanged(lblInfo->text(), !lblInfo->isHidden());
  if (!lblInfo->isHidden()) paintNow();
}

// ---------------------------------------------------------------- load and customers

void FrmAdmin::tmrLoad_Timer() {
  tmrLoad->stop();
  tmrLoad->disconnect(this);
  LoadCusts();
  showCustomer(settings::currCust());
  // The setting as written ("~/..." stays so); the folder it names is read
  // through the settings' own rule where it is used.
  txtServer->setText(settings::get(QString::fromLatin1(settings::kServerPath)));
  if (settings::server() == 1) chkServer->setChecked(true);
  QCoreApplication::processEvents();
}

// A name that is no entry goes into the edit text with no entry current, so currentText still
// gives it to chooseCustomer.
void FrmAdmin::showCustomer(const QString& name) {
  // The entry itself is chosen: an edit text naming an entry while none is
  // current left the window's first mouse click out of order (its release
  // came before its press), so that click did nothing.
  const int at = cmbCustomer->findText(name);
  if (at >= 0) {
    cmbCustomer->setCurrentIndex(at);
    return;
  }
  cmbCustomer->setCurrentIndex(-1);
  cmbCustomer->setEditText(name);
}

// Only the masters, gauges and instruments lists are read again, by choosing their tab anew; other
// tabs are left as they are.
void FrmAdmin::refreshMainList() {
  MainWindow* main = mainWindow();
  if (!main) return;
  const lists::Kind kind = main->kindTab();
  if (kind == lists::kMasters || kind == lists::kGauges || kind == lists::kInstruments) main->selectKind(int(kind));
}

// The box's trimmed text is taken: "  cb" gives "cb". With Use Server Path the server folder is
// used and the state's customer is emptied. When the folder is empty or holds no customer
// database, a box says so and the setting, the state and the open database are all left as they
// were.
void FrmAdmin::chooseCustomer() {
  const QString customer = trimmedSpaces(cmbCustomer->currentText());
  const bool server = chkServer->isChecked();
  const QString folder =
      server ? settings::folderPath(txtServer->text()) : DataFolderFor(0, QString(), ProgramFolder(), customer);
  const QString db = pathIn(folder, QString::fromLatin1(kCustomerDb));
  if (folder.isEmpty() || !QFileInfo(db).isFile()) {
    MsgBox(QStringLiteral("The database doesn't exist."), vbCritical | vbOKOnly, QStringLiteral("No Database."));
    return;
  }
  settings::set(QString::fromLatin1(settings::kCurrCust), customer);
  vel::state().customer = server ? QString() : customer;
  if (MainWindow* main = mainWindow()) main->showCustomer();
  reopen(folder, true);
}

// A failed open is shown in a box; the main list is still read again when refresh is set.
void FrmAdmin::reopen(const QString& folder, bool refresh) {
  try {
    admin::openCustomerDatabaseIn(folder);
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()));
  }
  if (refresh) refreshMainList();
}

// Also reached from tmrLoad_Timer through toggled; either way the customer of the now active field
// is opened by chooseCustomer.
void FrmAdmin::chkServer_Click() {
  const bool server = chkServer->isChecked();
  txtServer->setEnabled(server);
  setFieldColour(txtServer, server ? kWhite : kLightGrey);
  cmbCustomer->setEnabled(!server);
  setFieldColour(cmbCustomer, server ? kLightGrey : kWhite);
  for (Button* b : {cmdInfo, cmdAdd, cmdDelete}) b->setEnabled(!server);
  chooseCustomer();
}

// An answer of spaces only adds nothing. Once added, the new name is shown and opened;
// chooseCustomer reports it when its folder holds no database.
void FrmAdmin::cmdAdd_Click() {
  const QString name =
      trimmedSpaces(InputBox(QStringLiteral("Please enter the customer's name."), QStringLiteral("New Customer"),
                             QString(), this));
  if (name.isEmpty()) return;
  if (!admin::isAcceptableCustomerName(name)) {
    MsgBox(QStringLiteral("\"%1\" cannot be a customer's name.\n"
                          "The name becomes the name of the customer's folder: it cannot hold \"/\" or \"\\\", "
                          "cannot begin with \".\" and cannot be \".\" or \"..\".")
               .arg(name),
           vbCritical | vbOKOnly, QStringLiteral("New Customer"));
    return;
  }
  try {
    admin::addCustomer(ProgramFolder(), name);
  } catch (const admin::AdminError& e) {
    MsgBox(errorText(e.number(), e.description()));
    return;
  }
  LoadCusts();
  showCustomer(name);
  chooseCustomer();
}

// The database is closed before the deletion so its file is not held open. Whatever the answer
// (unless the program is ending), the list is read again with no entry chosen and chooseCustomer
// runs on the empty name.
void FrmAdmin::cmdDelete_Click() {
  const QString customer = trimmedSpaces(cmbCustomer->currentText());
  const int answer = MsgBox(QStringLiteral("Are you sure you want to delete the customer\n[ %1 ]?").arg(customer),
                            vbYesNo | vbQuestion, QStringLiteral("Delete?"));
  // The program ended while the box asked: nobody answered, so the list is
  // not read again either (on the empty choice it would open the program
  // folder's own database and store it as the current customer's).
  if (answer != vbYes && ProgramEnding()) return;
  if (answer == vbYes) {
    admin::closeCustomerDatabase();
    if (!customer.isEmpty()) {
      paintNow();
      try {
        const QString linkedTo = admin::deleteCustomer(ProgramFolder(), customer);
        if (!linkedTo.isEmpty())
          MsgBox(QStringLiteral("The folder of the customer [ %1 ] was a link to '%2'.\n"
                                "The link was removed; the folder it points to and its files were kept.")
                     .arg(customer, QDir::toNativeSeparators(linkedTo)),
                 vbInformation | vbOKOnly, QStringLiteral("Delete"));
      } catch (const admin::AdminError& e) {
        MsgBox(errorText(e.number(), e.description()));
        return;
      }
    }
  }
  LoadCusts();
  chooseCustomer();
}

void FrmAdmin::cmdInfo_Click() {
  MsgBox(QStringLiteral("PLEASE NOTE that directory structures are build\n"
                        "according to the above name. If you change a name,\n"
                        "a new directory will be created according to the new\n"
                        "name and you will not be able to see the old\n"
                        "data anymore."),
         vbInformation | vbOKOnly, QStringLiteral("Name Info"));
}

// ---------------------------------------------------------------- compaction and repair

void FrmAdmin::cmdCompact_Click() {
  // The folder is taken before the database closes, while the state still names the open customer.
  const QString folder = dataFolder();
  LockButts();
  admin::closeCustomerDatabase();
  try {
    admin::compactCustomerDatabase(folder);
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()));
  }
  // The customer database is in place whatever happened: open it again.
  reopen(folder, true);
  EnableButts();
}

// A false return shows repairedText, made from the tables, kept text and unplaced count the repair
// filled in.
void FrmAdmin::cmdRepair_Click() {
  const QString folder = dataFolder();
  LockButts();
  admin::closeCustomerDatabase();
  try {
    QString report, kept;
    std::vector<store::RebuiltTable> tables;
    qint64 unplaced = 0;
    if (!admin::repairCustomerDatabase(folder, &report, &kept, &tables, &unplaced))
      MsgBox(admin::repairedText(tables, kept, unplaced), vbExclamation | vbOKOnly, QStringLiteral("Repair Database"));
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()));
  }
  reopen(folder, true);
  EnableButts();
}

void FrmAdmin::cmdKRDT_Click() {
  try {
    admin::startConverter(ProgramFolder());
  } catch (const admin::AdminError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("KRDT Error"));
  }
}

namespace {

// An import's question and outcome as boxes.
class ImportBoxes : public olddata::ImportReporter {
 public:
  bool confirm() override {
    return MsgBox(QStringLiteral("Are you sure you want to import the old data?"), vbQuestion | vbYesNo,
                  QStringLiteral("Copy Data")) == vbYes;
  }
  void failed(const store::StoreError& error) override {
    MsgBox(errorText(error.number(), error.description()), vbCritical, QStringLiteral("Import Error"));
  }
  void partial(const QString& text) override { MsgBox(text, vbExclamation, QStringLiteral("Import Error")); }
  void finished() override {
    MsgBox(QStringLiteral("Finished importing old data."), vbInformation, QStringLiteral("Finished"));
  }
};

}  // namespace

// The window's lock, unlock, strip, bar and count members are handed to the import, which calls
// them as it runs; the main list is read again whatever the outcome.
void FrmAdmin::importClicked(int fileNumber) {
  const olddata::Member member = olddata::Member(fileNumber);
  // Without its file an import imports nothing, and says where it looked.
  if (!QFileInfo(olddata::filePath(member)).isFile()) {
    MsgBox(olddata::missingFileText(member), vbExclamation | vbOKOnly, QStringLiteral("Import Error"));
    return;
  }
  ImportBoxes boxes;
  olddata::runImport(member,
                     {[this] { LockButts(); }, [this] { EnableButts(); }, [this](bool shown) { showStrip(shown); },
                      [this](int twips) { setBar(twips); }, [this](int records) { showCount(records); }},
                     boxes);
  refreshMainList();
}

// ---------------------------------------------------------------- copies to and from the disk

namespace {

// Each failed outcome gets its own box with the description where there is one; Done shows
// nothing.
void showCopyFailure(const admin::CopyOutcome& r) {
  using admin::CopyOutcome;
  switch (r.kind) {
    case CopyOutcome::Done: return;
    case CopyOutcome::CopyFailed:
      MsgBox(QStringLiteral("Error !\n%1\n\nThe copy operation failed. Please try again.").arg(r.description),
             vbCritical | vbOKOnly, QStringLiteral("Error While Copying"));
      return;
    case CopyOutcome::SizeDiffers:
      MsgBox(QStringLiteral("Error !\nThe file on the disk is not the same size as the file on your hard drive. "
                            "Please try copying again."),
             vbCritical | vbOKOnly, QStringLiteral("File Size Error"));
      return;
    case CopyOutcome::NoFiles:
      MsgBox(QStringLiteral("There are no Veltranor files on the disk!"), vbExclamation | vbOKOnly,
             QStringLiteral("No File"));
      return;
    case CopyOutcome::ExtractFailed:
      MsgBox(QStringLiteral("The data could not be extracted from the disk(s)!\n%1\n\n"
                            "The customer's data was left as it was.")
                 .arg(r.description),
             vbOKOnly, QStringLiteral("Error!"));
      return;
    case CopyOutcome::NewerLayout:
      MsgBox(errorText(store::errUnrecognizedFormat, r.description), vbCritical | vbOKOnly, QStringLiteral("Copy Data"));
      return;
    case CopyOutcome::NotCustomerDb:
      MsgBox(QStringLiteral("The database on the disk cannot be used:\n%1\n\n"
                            "The customer's data was left as it was.")
                 .arg(r.description),
             vbCritical | vbOKOnly, QStringLiteral("Copy Data"));
      return;
  }
}

// A disk folder that is, or reaches, a folder the program keeps databases in
// is refused before any copy: the box names both folders.
bool refuseDiskFolder(const QString& dataFolder) {
  // A clash comes back as the text naming both folders; no clash lets the copy go on.
  const std::optional<QString> clash = diskFolderClash({dataFolder});
  if (!clash) return false;
  MsgBox(*clash + QStringLiteral("\n\nNothing was copied, replaced or deleted."), vbCritical | vbOKOnly,
         QStringLiteral("Copy Data"));
  return true;
}

}  // namespace

// The byte progress only paints and always answers true, so a zip or unzip is never stopped from
// here. Only the address of plainCopy is kept, so it must outlive the copy.
admin::CopyProgress FrmAdmin::copyProgress(FileCopyProgress& plainCopy) {
  return {[this](const QString& text) { setInfo(text); },
          [this](qint64, qint64) {
            paintNow();
            return true;
          },
          &plainCopy};
}

// The first text is set while the label is still hidden, so it shows only once the question is
// answered Yes; on No the controls are unlocked and nothing is copied.
bool FrmAdmin::beginCopy(const char* firstText, const char* question) {
  setInfo(QString::fromLatin1(firstText));
  LockButts();
  if (MsgBox(QString::fromLatin1(question), vbYesNo | vbQuestion, QStringLiteral("Copy Data")) != vbYes) {
    EnableButts();
    return false;
  }
  showInfo(true);
  return true;
}

// The disk folder and the zip password come from the settings. After a copy that succeeded, the
// changed-data mark is cleared unless the user level is kUser.
void FrmAdmin::cmdMove_Click() {
  const QString folder = dataFolder();
  if (refuseDiskFolder(folder)) return;
  const bool zipped = chkCompress->isChecked();
  if (!beginCopy(zipped ? "!! Compacting Data !!" : "!! Copying Data !!",
                 "Are you sure you want to copy the data to disk?"))
    return;
  CopyDialog copyDialog;
  const admin::CopyOutcome r =
      admin::copyToDisk(folder, settings::diskFolder(), zipped, settings::zipPassword(), copyProgress(copyDialog));
  showInfo(false);
  EnableButts();
  if (!r.ok()) {
    showCopyFailure(r);
    return;
  }
  // Only a copy read back from the disk lets the program close again.
  if (vel::state().sUserLevel != QLatin1String(logon::kUser)) vel::state().bDataChanged = false;
  MsgBox(QStringLiteral("Finished copying data to A:"), vbInformation | vbOKOnly, QStringLiteral("Finished"));
}

// With nothing on the disk only the NoFiles box shows; nothing was locked, so the hide and unlock
// that follow change nothing.
void FrmAdmin::cmdCopy_Click() {
  const QString folder = dataFolder();
  if (refuseDiskFolder(folder)) return;
  const QString disk = settings::diskFolder();
  const admin::DiskSource source = admin::sourceOnDisk(disk);
  if (source == admin::DiskSource::None) {
    showCopyFailure({admin::CopyOutcome::NoFiles, {}});
    showInfo(false);
    EnableButts();
    return;
  }
  if (!beginCopy(source == admin::DiskSource::Zip ? "!! Retreiving VLT ZIP File !!" : "!! Copying Data !!",
                 "Are you sure you want to copy data from the disk?"))
    return;
  // released is set only when the copy closes the database just before its rename; only then is
  // the database opened again, so a copy that fails earlier leaves the open connection as it was.
  bool released = false;
  CopyDialog copyDialog;
  const admin::CopyOutcome r =
      admin::copyFromDisk(folder, disk, source, settings::zipPassword(), copyProgress(copyDialog), [&released] {
        admin::closeCustomerDatabase();
        released = true;
      });
  // The database is reopened before any failure box, so it is open again even when the rename was
  // refused.
  if (released) reopen(folder, true);
  showInfo(false);
  EnableButts();
  if (!r.ok()) {
    showCopyFailure(r);
    return;
  }
  // A failed reopening leaves no open database and has already shown its box, so no success box
  // follows.
  if (!vel::state().dbData) return;  // the reopening told why
  MsgBox(QStringLiteral("Finished copying data from A:"), vbInformation | vbOKOnly, QStringLiteral("Finished"));
}

// ---------------------------------------------------------------- Back

void FrmAdmin::cmdBack_Click() {
  settings::set(QString::fromLatin1(settings::kServer), chkServer->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  settings::set(QString::fromLatin1(settings::kServerPath), trimmedSpaces(txtServer->text()));
  closing_ = true;
  accept();
}

// The window lives on the stack with the active window as parent, and is destroyed once ShowModal
// returns after Back.
void showAdminWindow() {
  FrmAdmin window(QApplication::activeWindow());
  ShowModal(&window);
}

}  // namespace vel
