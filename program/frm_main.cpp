#include "program/frm_main.h"

#include "app/core/datafiles.h"
#include "app/ui/grid/flexgrid.h"
#include "program/frm_login.h"
#include "program/frm_splash.h"
#include "app/ui/placement.h"
#include "program/pictures.h"
#include "app/ui/input/event_rules.h"
#include "app/ui/input/leaving.h"
#include "app/ui/printing/letterhead.h"
#include "program/startup.h"
#include "app/core/settings.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/core/shown_text.h"
#include "app/ui/colors.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <functional>

namespace vel {

namespace {

using lists::Kind;

constexpr const char* kVersionTag = "Version 1 R";


// The two looks of the tabs.
void setTabLook(Button* b, bool selected) {
  if (selected) {
    b->setBorderStyle(3);
    b->setBackColor(0x00E0E0E0);
    b->setForeColor(0x00FF0000);
    b->setBorderHighlight(0x00000000);
    b->setBorderShadow(0x00FFFFFF);
  } else {
    b->setBorderStyle(6);
    b->setBackColor(0x00C0C0C0);
    b->setForeColor(0x00000000);
    b->setBorderHighlight(0x00FFFFFF);
    b->setBorderShadow(0x00000000);
  }
}

// A small disk with an arrow: the picture of the update-from-disk button.
QPixmap diskIcon(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(60, 90, 150));
  p.drawRect(QRectF(2, 2, size - 4, size - 4));
  p.setBrush(QColor(230, 230, 230));
  p.drawRect(QRectF(size * 0.3, 2, size * 0.4, size * 0.3));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(size * 0.2, size * 0.55, size * 0.6, size * 0.4 - 2));
  p.setPen(QPen(QColor(0, 130, 0), 2));
  p.drawLine(QPointF(size * 0.5, size * 0.6), QPointF(size * 0.5, size * 0.9));
  p.drawLine(QPointF(size * 0.38, size * 0.78), QPointF(size * 0.5, size * 0.9));
  p.drawLine(QPointF(size * 0.62, size * 0.78), QPointF(size * 0.5, size * 0.9));
  return pm;
}

// A banner shows a name as it stands: an "&" in it marks no access key.
QString bannerText(const QString& name) { return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")); }
// A banner shows the name on one line (cut with an ellipsis when too long),
// and the whole name as its tool tip.
void showOnBanner(Button* banner, const QString& name) {
  banner->setCaption(bannerText(name));
  banner->setToolTipTextEx(name.trimmed());
}

}  // namespace

// ---------------------------------------------------------------- window and controls

FrmMain::FrmMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QLatin1String(logon::kMainCaption));
  // The program's own window: a close and a minimise box; fixed in size, so
  // no maximise box.
  setWindowFrame(this, {.controlBox = true, .minButton = true}, true);
  buildControls();
  showCustomer();
  setMainWindow(this);
}

FrmMain::~FrmMain() {
  if (mainWindow() == this) setMainWindow(nullptr);
  splash_.reset();
}

Button* FrmMain::addButton(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                           int width, int height) {
  return control<Button>(parent, name, left, top, width, height, caption);
}

void FrmMain::buildControls() {
  setFixedSize(fmt::twipsToPixels(11640), fmt::twipsToPixels(8520));

  // Banner across the top, with the customer and company banners and the
  // version button over it.
  Picture1_ = control<QLabel>(this, QStringLiteral("Picture1"), 0, 0, 11640, 900);
  Picture1_->setPixmap(pictures::banner(Picture1_->width(), Picture1_->height()));
  Picture1_->setFocusPolicy(Qt::ClickFocus);
  cmdCust_ = addButton(this, QStringLiteral("cmdCust"), QString(), 5160, 150, 4080, 600);
  cmdCust2_ = addButton(this, QStringLiteral("cmdCust2"), QStringLiteral("Veltranor"), 5160, 150, 4080, 600);
  cmdVersion_ = addButton(this, QStringLiteral("cmdVersion"), QLatin1String(kVersionTag), 9360, 150, 2160, 600);
  cmdVersion_->setProperty("Tag", QLatin1String(kVersionTag));
  for (Button* b : {cmdCust_, cmdCust2_}) b->setSingleLineCaption(true);
  for (Button* b : {cmdCust_, cmdCust2_, cmdVersion_}) {
    b->setBackColor(0x00E0E0E0);
    b->setForeColor(kNavy);
    b->setFocusPolicy(Qt::NoFocus);
  }
  cmdCust2_->hide();

  // The row of large buttons.
  const int top = 1020, h = 600, w = 1320, step = 1380;
  cmdLogOn_ = addButton(this, QStringLiteral("cmdLogOn"), QStringLiteral("Log On"), 120, top, w, h);
  cmdOptions_ = addButton(this, QStringLiteral("cmdOptions"), QStringLiteral("Options"), 120 + step, top, w, h);
  cmdAdmin_ = addButton(this, QStringLiteral("cmdAdmin"), QStringLiteral("Admin"), 120 + 2 * step, top, w, h);
  cmdHistory_ = addButton(this, QStringLiteral("cmdHistory"), QStringLiteral("History"), 120 + 3 * step, top, w, h);
  cmdRecycle_ = addButton(this, QStringLiteral("cmdRecycle"), QStringLiteral("Recycle"), 120 + 4 * step, top, w, h);
  cmdUpdate_ = addButton(this, QStringLiteral("cmdUpdate"), QString(), 120 + 5 * step, top, 600, h);
  cmdUpdate_->setToolTipTextEx(QStringLiteral("Update Data from Disk"));
  cmdUpdate_->setPicture(diskIcon(24));
  cmdUpdate_->setPicX(fmt::pixelsToTwips((cmdUpdate_->width() - 24) / 2));
  cmdUpdate_->setPicY(fmt::pixelsToTwips((cmdUpdate_->height() - 24) / 2));
  cmdQuit_ = addButton(this, QStringLiteral("cmdQuit"), QStringLiteral("Quit"), 10200, top, w, h);

  // The item-kind and panel tabs.
  const QString kinds[3] = {QStringLiteral("Masters"), QStringLiteral("Gauges"), QStringLiteral("Instruments")};
  for (int i = 0; i < 3; ++i) {
    cmdItems_[i] = addButton(this, QStringLiteral("cmdItems_%1").arg(i), kinds[i], 120 + 1500 * i, 1740, 1500, 420);
    setTabLook(cmdItems_[i], false);
    connect(cmdItems_[i], &Button::Click, this, [this, i] { cmdItems_Click(i); });
  }
  const QString views[2] = {QStringLiteral("View/Edit"), QStringLiteral("Reports")};
  for (int i = 0; i < 2; ++i) {
    cmdView_[i] = addButton(this, QStringLiteral("cmdView_%1").arg(i), views[i], 8220 + 1650 * i, 1740, 1650, 420);
    setTabLook(cmdView_[i], false);
    connect(cmdView_[i], &Button::Click, this, [this, i] { cmdView_Click(i); });
  }

  // The list panel.
  const int panelLeft = 120, panelTop = 2160;
  picView_ = control<QWidget>(this, QStringLiteral("picView"), panelLeft, panelTop, 11400, 6240);
  lblView_ = control<QLabel>(picView_, QStringLiteral("lblView"), 0, 0, 9420, 330);
  gridMasters_ = control<FlexGrid>(picView_, QStringLiteral("gridMasters"), 0, 330, 9420, 5460);
  lblStatus_ = control<QLabel>(picView_, QStringLiteral("lblStatus"), 0, 5850, 6600, 330, QStringLiteral("Status: ?"));
  txtSearch_ = control<QLineEdit>(picView_, QStringLiteral("txtSearch"), 6900, 5850, 2520, 330);
  txtSearch_->setToolTip(QStringLiteral("Search"));
  txtSearch_->installEventFilter(this);
  cmdEdit_[0] = addButton(picView_, QStringLiteral("cmdEdit_0"), QStringLiteral("Add"), 9540, 330, 1860, 555);
  cmdEdit_[1] = addButton(picView_, QStringLiteral("cmdEdit_1"), QStringLiteral("Edit / View"), 9540, 945, 1860, 555);
  cmdDelete_ = addButton(picView_, QStringLiteral("cmdDelete"), QStringLiteral("Delete"), 9540, 1560, 1860, 555);
  // The user-entry buttons, a pair per kind; each kind's archive button
  // stands where its pair stands.
  const char* entryNames[6] = {"cmdMA", "cmdME", "cmdGA", "cmdGE", "cmdIA", "cmdIE"};
  const char* arcNames[3] = {"cmdArcMas", "cmdArcGauge", "cmdArcInst"};
  for (int k = 0; k < 3; ++k) {
    const int rowTop = 2400 + 615 * k;
    for (int j = 0; j < 2; ++j) {
      const QString name = QLatin1String(entryNames[2 * k + j]);
      cmdUserEntry_[2 * k + j] = addButton(picView_, name, name.mid(3), 9540 + 960 * j, rowTop, 900, 555);
      cmdUserEntry_[2 * k + j]->hide();
    }
    cmdArc_[k] = addButton(this, QLatin1String(arcNames[k]), QStringLiteral("Arc 99"), panelLeft + 9540,
                           panelTop + rowTop, 1860, 555);
  }

  // The report panel.
  picReports_ = control<QWidget>(this, QStringLiteral("picReports"), panelLeft, panelTop, 11400, 6240);
  // The report combo stands at the right of the heading, wide enough for
  // the longest report name; the print buttons in the column beside the grid.
  lblReps_ = control<QLabel>(picReports_, QStringLiteral("lblReps"), 0, 0, 7500, 330);
  gridMasterReps_ = control<FlexGrid>(picReports_, QStringLiteral("gridMasterReps"), 0, 330, 9420, 5850);
  cmbReps_ = control<QComboBox>(picReports_, QStringLiteral("cmbReps"), 7620, 0, 3780, 330);
  cmbReps_->setEditable(false);
  passWindowKeysWhileDropped(cmbReps_);  // Tab and the access keys work while it is dropped
  cmdPrint_[0] = addButton(picReports_, QStringLiteral("cmdPrint_0"), QStringLiteral("10 "), 9540, 330, 900, 555);
  cmdPrint_[0]->setToolTipTextEx(QStringLiteral("Print Size 10"));
  cmdPrint_[1] = addButton(picReports_, QStringLiteral("cmdPrint_1"), QStringLiteral("8 "), 10500, 330, 900, 555);
  cmdPrint_[1]->setToolTipTextEx(QStringLiteral("Print Size 8"));
  picReports_->hide();

  for (Button* b : cmdArc_) b->raise();

  // The letterhead of the printouts: never shown.
  picPrint_ = new QLabel(this);
  picPrint_->setObjectName(QStringLiteral("picPrint"));
  picPrint_->setPixmap(pictures::letterhead());
  picPrint_->setGeometry(0, 0, picPrint_->pixmap().width(), picPrint_->pixmap().height());
  picPrint_->hide();

  setHeading(lblView_, QStringLiteral(" List of Masters"), false);
  setHeading(lblReps_, QStringLiteral(" Report on Masters"), false);
  for (FlexGrid* g : {gridMasters_, gridMasterReps_}) {
    g->setCols(lists::kGridCols);
    g->setRows(2);
  }
  wireGrid(gridMasters_, true);
  wireGrid(gridMasterReps_, false);

  connect(cmdLogOn_, &Button::Click, this, &FrmMain::cmdLogOn_Click);
  connect(cmdQuit_, &Button::Click, this, &FrmMain::cmdQuit_Click);
  wireCommands();
}

void FrmMain::wireGrid(FlexGrid* grid, bool list) {
  if (list) {
    connect(grid, &FlexGrid::Click, this, &FrmMain::followList);
    connect(grid, &FlexGrid::EnterCell, this, &FrmMain::followList);
    connect(grid, &FlexGrid::MouseUp, this, &FrmMain::gridMasters_MouseUp);
    connect(grid, &FlexGrid::DblClick, this, [this, grid] { gridMasters_DblClick(grid->mouseRow(), grid->mouseCol()); });
    connect(grid, &FlexGrid::HeadingDblClick, this, [this](int col) { gridMasters_DblClick(0, col); });
  } else {
    connect(grid, &FlexGrid::MouseUp, this, &FrmMain::gridMasterReps_MouseUp);
    connect(grid, &FlexGrid::DblClick, this,
            [this, grid] { gridMasterReps_DblClick(grid->mouseRow(), grid->mouseCol()); });
    connect(grid, &FlexGrid::HeadingDblClick, this, [this](int col) { gridMasterReps_DblClick(0, col); });
  }
}

void FrmMain::setHeading(QLabel* label, const QString& caption, bool loading) {
  label->setText(caption);
  QFont f = label->font();
  f.setBold(true);
  f.setPointSizeF(9.75);
  label->setFont(f);
  label->setAutoFillBackground(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, toQColor(loading ? kRed : kNavy));
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
}

// ---------------------------------------------------------------- start-up and log-on

void FrmMain::Form_Load() {
  // Dates and times are shown, taken and stored as "dd/MM/yyyy" and
  // "HH:mm:ss" by the program itself (app/textfmt.h), whatever the locale.
  vel::state().bDataChanged = false;
  hide();
  splash_ = std::make_unique<FrmSplash>(this);
  splash_->show();
}

FrmSplash* FrmMain::splash() const { return splash_.get(); }

void FrmMain::closeSplash() {
  if (splash_ && splash_->isVisible()) splash_->close();
}

void FrmMain::showLogOnWindow() {
  FrmLogin login(this);
  ShowModal(&login);
}

void FrmMain::LogOnClosing() {
  // Each step goes on whatever the one before did.
  state().customer = settings::currCust();
  // A customer setting that names no folder is said once; the program
  // folder's own database is used in its place.
  if (const auto warning = UnusableCustomerWarning(state().customer)) {
    MsgBox(*warning, vbExclamation | vbOKOnly, QStringLiteral("Customer Setting"));
    state().customer.clear();
  }
  showCustomer();
  if (state().customer.trimmed().isEmpty()) showOnBanner(cmdCust2_, settings::companyName());
  const bool admin = vel::state().sUserLevel == QLatin1String(logon::kAdministrator);
  cmdAdmin_->setEnabled(admin);
  cmdHistory_->setEnabled(admin);
  cmdCust_->setVisible(admin);
  cmdCust2_->setVisible(!admin);
  // The data folder is worked out afresh from the settings and the customer.
  // A database that cannot be opened is named once, with the reason; the
  // lists then say they were not read, without a box of their own.
  reopenOnLoad_ = false;
  openCustomerData();
  cmdView_Click(0);
  cmdItems_Click(0);
  // Left without the database by a lock, or by a station lock that could not
  // be taken (mended by giving its file the database's permissions, say):
  // the next list shown tries again.
  reopenOnLoad_ = !vel::state().dbData && lastOpenPasses_;
}

bool FrmMain::openCustomerData() {
  for (;;) {
    std::optional<store::StoreError> failure;
    {
      // Opening may wait for another station's lock or file swap: shown.
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      failure = OpenCustomerDatabase();
      QGuiApplication::restoreOverrideCursor();
    }
    // Another station's lock, or its Compact, Repair or From putting a new
    // file in place: both pass, and the next list opens the database.
    lastOpenLocked_ =
        failure && (failure->number() == store::errLocked || failure->number() == store::errFileInUse);
    lastOpenPasses_ = lastOpenLocked_ || (failure && failure->number() == store::errStationLock);
    if (!failure) {
      if (const auto warning = ReadOnlyDataWarning())
        MsgBox(*warning, vbExclamation | vbOKOnly, QStringLiteral("Read-Only Data"));
      return true;
    }
    if (!lastOpenLocked_) {
      FrmLogin::errorBox(failure->number(), failure->description());
      return false;
    }
    // Another station holds the file for a moment (a save, a copy): the
    // user waits for it again, or goes on and the next list tries again.
    const QString prompt = errorText(failure->number(), failure->description()) +
                           QStringLiteral("\n\nThe customer database is not open. Retry waits for the other station "
                                          "again; Cancel goes on without it until a list is shown again.");
    if (MsgBox(prompt, vbRetryCancel | vbExclamation, QStringLiteral("Database Locked")) != vbRetry) return false;
  }
}

bool FrmMain::customerDataOpen() {
  if (vel::state().dbData) return true;
  reopenOnLoad_ = false;
  const bool opened = openCustomerData();
  reopenOnLoad_ = !opened && lastOpenPasses_;
  return opened;
}

void FrmMain::ApplyLogOn(const logon::Outcome& outcome) {
  cmdEdit_[1]->setCaption(logon::editCaption(outcome));
  setWindowTitle(logon::windowCaption(outcome));
  show();
  const bool admin = vel::state().sUserLevel == QLatin1String(logon::kAdministrator);
  cmdAdmin_->setEnabled(admin);
  cmdHistory_->setEnabled(admin);
  SetUserButts(!admin);
}

void FrmMain::SetUserButts(bool userEntry) {
  for (Button* b : cmdUserEntry_) b->setVisible(userEntry);
  for (Button* b : cmdArc_) b->setVisible(!userEntry);
  cmdRecycle_->setVisible(!userEntry);
}

void FrmMain::cmdLogOn_Click() {
  showLogOnWindow();
  vel::state().sMastersUsed.clear();
  vel::state().sGaugesUsed.clear();
  vel::state().sInstrumentsUsed.clear();
}

void FrmMain::cmdQuit_Click() { close(); }

void FrmMain::closeEvent(QCloseEvent* e) {
  if (vel::state().bDataChanged) {
    e->ignore();
    MsgBox(QStringLiteral("Please copy the data before exiting!"), vbExclamation | vbOKOnly,
           QStringLiteral("Copy Data"));
    return;
  }
  e->accept();
  QuitProgram();
}

// ---------------------------------------------------------------- kinds and panels

lists::Kind FrmMain::kindShown() const { return lists::kindFromListHeading(lblView_->text()); }

lists::Kind FrmMain::kindTab() const {
  for (int i = 0; i < 3; ++i)
    if (cmdItems_[i]->borderStyle() == 3) return Kind(i);
  return lists::kNoKind;
}

QRect FrmMain::geometryTwips() const {
  const QRect g = geometry();
  return QRect(fmt::pixelsToTwips(g.x()), fmt::pixelsToTwips(g.y()), fmt::pixelsToTwips(g.width()),
               fmt::pixelsToTwips(g.height()));
}

void FrmMain::showCustomer() { showOnBanner(cmdCust_, state().customer); }

void FrmMain::reloadKind(lists::Kind kind) {
  switch (kind) {
    case lists::kMasters: ShowMasters(); break;
    case lists::kGauges: ShowGauges(); break;
    case lists::kInstruments: ShowInstruments(); break;
    default: break;
  }
}

void FrmMain::setReportToolTip(const QString& tip) { cmbReps_->setToolTip(tip); }
void FrmMain::setReportHeading(const QString& heading) { setHeading(lblReps_, heading, false); }
void FrmMain::showPrinting(bool printing) {
  if (printing) {
    captionBeforePrinting_ = cmdVersion_->caption();
    cmdVersion_->setCaption(QStringLiteral("Printing"));
  } else {
    cmdVersion_->setCaption(captionBeforePrinting_);
  }
}
QImage FrmMain::letterheadPicture() const { return picPrint_->pixmap().toImage(); }
QSizeF FrmMain::letterheadTwips() const {
  return QSizeF(fmt::pixelsToTwips(picPrint_->width()), fmt::pixelsToTwips(picPrint_->height()));
}

void FrmMain::EnableItemButts(bool enabled) {
  for (Button* b : cmdItems_) b->setEnabled(enabled);
  QCoreApplication::processEvents();
}

void FrmMain::cmdItems_Click(int index) {
  if (index < 0 || index > 2) return;
  const Kind kind = Kind(index);
  const Kind before = kindShown();
  for (Button* b : cmdUserEntry_) b->setEnabled(false);
  for (Button* b : cmdArc_) b->setEnabled(false);
  cmdRecycle_->setEnabled(false);
  for (Button* b : cmdItems_) setTabLook(b, false);
  setTabLook(cmdItems_[index], true);
  {
    // Filling the combo runs no report: the report grid already holds the
    // kind's first entry.
    const QSignalBlocker block(cmbReps_);
    cmbReps_->clear();
  }
  EnableItemButts(false);
  const bool read = loadKind(kind);
  // A list that could not be read and kept the kind shown before keeps its
  // tab and report entries too.
  const Kind shown = !read && before != lists::kNoKind && kindShown() == before ? before : kind;
  showKindControls(int(shown));
  EnableItemButts(true);
  followList();
}

void FrmMain::showKindControls(int index) {
  for (Button* b : cmdItems_) setTabLook(b, false);
  setTabLook(cmdItems_[index], true);
  {
    const QSignalBlocker block(cmbReps_);
    cmbReps_->clear();
    cmbReps_->addItems(lists::info(Kind(index)).comboEntries);
    cmbReps_->setCurrentIndex(0);
  }
  cmdUserEntry_[2 * index]->setEnabled(true);
  cmdUserEntry_[2 * index + 1]->setEnabled(true);
  cmdArc_[index]->setEnabled(true);
  cmdRecycle_->setEnabled(true);
}

void FrmMain::cmdView_Click(int index) {
  if (index < 0 || index > 1) return;
  for (Button* b : cmdView_) setTabLook(b, false);
  setTabLook(cmdView_[index], true);
  if (index == 0) {
    picView_->show();
    picReports_->hide();
    const bool archiveSeen = cmdUserEntry_[0]->isHidden();
    for (Button* b : cmdArc_) b->setVisible(archiveSeen);
    cmdRecycle_->setVisible(archiveSeen);
  } else {
    picView_->hide();
    picReports_->show();
    for (Button* b : cmdArc_) b->hide();
    cmdRecycle_->hide();
  }
}

// ---------------------------------------------------------------- loading a kind

void FrmMain::ShowMasters() { loadKind(lists::kMasters); }
void FrmMain::ShowGauges() { loadKind(lists::kGauges); }
void FrmMain::ShowInstruments() { loadKind(lists::kInstruments); }

void FrmMain::dataShowError(int number, const QString& description) {
  MsgBox(errorText(number, description), vbCritical | vbOKOnly, QStringLiteral("Data Show Error"));
}

bool FrmMain::loadKind(Kind kind) {
  const lists::KindInfo& k = lists::info(kind);
  // A database left closed by a lock at log-on is opened again first.
  if (!vel::state().dbData && reopenOnLoad_) {
    reopenOnLoad_ = false;
    if (!openCustomerData()) reopenOnLoad_ = lastOpenPasses_;
  }
  // What the grids show now is kept when the new list cannot be read, as
  // long as it was read from the database still open.
  const Kind before = kindShown();
  const bool canKeep = vel::state().dbData && before != lists::kNoKind && listReadFrom_.lock() == vel::state().dbData;
  const QString viewBefore = lblView_->text(), repsBefore = lblReps_->text();
  // While the kind loads, a cell change must not follow the list: the grids
  // may still hold the kind shown before, or take the new kind's shape.
  loadingKind_ = true;
  setHeading(lblView_, QStringLiteral(" Loading ..."), true);
  setHeading(lblReps_, QStringLiteral(" Loading ..."), true);
  QCoreApplication::processEvents();

  // Everything is read before anything shown changes: a read that fails
  // (another station's lock, a damaged file) says so in one box and leaves
  // the grids as they were.
  lists::LoadedKind loaded;
  int count = 0;
  bool read = false;
  while (vel::state().dbData) {
    try {
      store::Database& db = vel::state().OpenDb();
      count = db.openTable(QLatin1String(k.table))->recordCount();
      loaded = lists::readKind(db, kind, count);
      read = true;
      break;
    } catch (const store::StoreError& e) {
      const bool locked = e.number() == store::errLocked;
      const QString prompt =
          errorText(e.number(), e.description()) + QStringLiteral("\n\n") + QLatin1String(k.listKindText) +
          (canKeep ? QStringLiteral(" could not be read: the list still shows what it showed before.")
                   : QStringLiteral(" could not be read: the list is empty until it can be read.")) +
          (locked ? QStringLiteral(" Retry reads it again.") : QString());
      if (MsgBox(prompt, locked ? vbRetryCancel | vbExclamation : vbOKOnly | vbCritical,
                 QStringLiteral("Data Show Error")) != vbRetry)
        break;
    }
  }
  if (!read && canKeep) {
    loadingKind_ = false;
    setHeading(lblView_, viewBefore, false);
    setHeading(lblReps_, repsBefore, false);
    return false;
  }

  if (read) listReadFrom_ = vel::state().dbData;
  else listReadFrom_.reset();

  for (FlexGrid* g : {gridMasters_, gridMasterReps_}) {
    g->setCols(lists::kGridCols);
    g->setRows(count > 0 ? count + 1 : 2);
  }
  gridMasters_->clear();
  gridMasterReps_->clear();
  gridMasters_->setFormatString(QLatin1String(k.listFormat));
  gridMasterReps_->setFormatString(QLatin1String(k.reportFormat));
  for (int c = 0; c < lists::kGridCols; ++c) gridMasters_->setColWidth(c, k.listWidths[size_t(c)]);
  for (int c = 0; c < lists::kGridCols; ++c) gridMasterReps_->setColWidth(c, k.reportWidths[size_t(c)]);

  // A box for each cell that cannot be shown, until the program is asked to
  // end: the boxes left are not shown, and the list is laid out as read.
  for (const lists::CellError& e : loaded.errors) {
    if (EndingAsked()) break;
    dataShowError(e.number, e.description);
  }
  loaded.errors.clear();
  lists::sortLoaded(loaded);
  // The grids keep count + 1 rows (2 for an empty table) whatever was read.
  loaded.resizeRows(count > 0 ? count : 1);
  gridMasters_->setBodyCells(loaded.takeList());
  gridMasterReps_->setBodyCells(loaded.takeReport());

  selectRow(gridMasters_, 1, 3);
  selectRow(gridMasterReps_, 1, 4);
  loadingKind_ = false;
  // The headings name the kind before the status line follows the list, so
  // the line shows the selected item as it is stored now. A list not read
  // says so in its heading: an empty grid never passes for an empty table.
  setHeading(lblView_, read ? lists::listHeading(kind, count) : lists::unreadHeading(kind, false), false);
  setHeading(lblReps_, read ? lists::reportHeading(kind, count) : lists::unreadHeading(kind, true), false);
  followList();
  return read;
}

void FrmMain::selectRow(FlexGrid* grid, int row, int lastCol) {
  if (grid->rows() <= row) return;
  grid->setCol(0);
  grid->setRow(row);
  grid->setRowSel(row);
  grid->setColSel(lastCol);
}

// ---------------------------------------------------------------- following the list

void FrmMain::followList() {
  if (loadingKind_) return;
  const Kind kind = kindShown();
  if (kind == lists::kNoKind || !vel::state().dbData || listReadFrom_.lock() != vel::state().dbData) return;
  try {
    // The row's own item: several items may carry its number.
    const std::optional<QString> status = lists::itemStatus(
        *vel::state().dbData, kind, gridMasters_->rowData(gridMasters_->row()), gridMasters_->text().trimmed());
    // A status of any length is shown by its start: the line lays it out at once.
    if (status) lblStatus_->setText(QStringLiteral("Status: ") + fmt::shownStart(*status));
  } catch (const store::StoreError&) {
    // Only the status line is left as it was.
  }
}

// ---------------------------------------------------------------- mouse

void FrmMain::sortGrid(FlexGrid* grid, int column) {
  lists::Rows rows;
  rows.reserve(grid->rows() - 1);
  for (int r = 1; r < grid->rows(); ++r) {
    lists::Row row(grid->cols());
    for (int c = 0; c < grid->cols(); ++c) row[c] = grid->textMatrix(r, c);
    rows.append(std::move(row));
  }
  // Each row keeps the row id of its item.
  const std::vector<int> order = lists::columnOrder(rows, column);
  lists::Rows sorted;
  sorted.reserve(rows.size());
  std::vector<qint64> ids;
  ids.reserve(order.size());
  for (int i : order) {
    sorted.append(std::move(rows[i]));
    ids.push_back(grid->rowData(i + 1));
  }
  grid->setBodyRows(std::move(sorted));
  for (size_t i = 0; i < ids.size(); ++i) grid->setRowData(int(i) + 1, ids[i]);
}

void FrmMain::gridMasters_DblClick(int mouseRow, int mouseCol) {
  if (mouseRow >= 1) {
    // Edit / View of the item the click before has selected.
    emit cmdEdit_[1]->Click();
    return;
  }
  if (mouseRow != 0 || mouseCol < 0) return;
  const int column = lists::listSortColumn(kindShown(), mouseCol);
  sortGrid(gridMasters_, column);
  gridMasters_->setCol(0);
  if (gridMasters_->rows() >= 2) {
    selectRow(gridMasters_, 1, 3);
    gridMasters_->setTopRow(1);
  }
  followList();
}

void FrmMain::gridMasterReps_DblClick(int mouseRow, int mouseCol) {
  if (mouseRow != 0 || mouseCol < 0) return;
  sortGrid(gridMasterReps_, lists::reportSortColumn(mouseCol));
  gridMasterReps_->setCol(0);
  if (gridMasterReps_->rows() >= 2) {
    selectRow(gridMasterReps_, 1, 4);
    gridMasterReps_->setTopRow(1);
  }
}

void FrmMain::gridMasters_MouseUp() {
  if (gridMasters_->rowSel() == gridMasters_->row()) return;
  gridMasters_->setRowSel(gridMasters_->row());
  gridMasters_->setColSel(3);
}

void FrmMain::gridMasterReps_MouseUp() {
  if (gridMasterReps_->rowSel() == gridMasterReps_->row()) return;
  gridMasterReps_->setRowSel(gridMasterReps_->row());
  gridMasterReps_->setColSel(4);
}

// ---------------------------------------------------------------- search

void FrmMain::txtSearch_KeyUp(int keyCode, int /*shift*/) {
  if (kindShown() != lists::kNoKind) {
    QStringList numbers;
    numbers.reserve(gridMasters_->rows());
    for (int r = 1; r < gridMasters_->rows(); ++r) numbers.append(gridMasters_->textMatrix(r, 0));
    const int hit = lists::findPrefix(numbers, txtSearch_->text());
    if (hit >= 0) {
      // The list's current row moves; the status follows it.
      const int row = hit + 1;
      gridMasters_->setRow(row);
      gridMasters_->setTopRow(row);
      gridMasters_->setRowSel(row);
      gridMasters_->setColSel(3);
    }
  }
  if (keyCode == 13) txtSearch_->clear();
}

bool FrmMain::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtSearch_ && e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (!k->isAutoRepeat()) {
      const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
      txtSearch_KeyUp(enter ? 13 : k->key(), int(k->modifiers() >> 25));
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace vel
