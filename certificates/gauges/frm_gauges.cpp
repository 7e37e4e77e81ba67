#include "certificates/gauges/frm_gauges.h"

#include "app/ui/input/event_rules.h"
#include "app/core/graph_feed.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/leaving.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/copy_buffer.h"
#include "certificates/common/number_rule.h"
#include "certificates/common/pick_lists.h"
#include "certificates/common/save_steps.h"
#include "certificates/common/certificate_dialog.h"
#include "certificates/common/entry_rules.h"
#include "certificates/gauges/gauge_sheet.h"
#include "certificates/common/tool_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

namespace vel {

using namespace gauges;
using namespace certs;

namespace {

constexpr int kLeftBox = 1560;
constexpr int kRightBox = 6060;
constexpr int kRowTop = 1680;
constexpr int kRowStep = 300;

int rowTop(int row) { return kRowTop + kRowStep * row; }

}  // namespace

struct FrmGauges::Ui {
  QLineEdit* txtGDate = nullptr;
  QPushButton *cmdRR = nullptr, *cmdCopy = nullptr, *cmdPaste = nullptr, *cmdPrint = nullptr, *cmdMemo = nullptr,
              *cmdGraph = nullptr;
  QLineEdit *txtGNum = nullptr, *txtGProc = nullptr, *txtGNomMeas = nullptr, *txtGGoMax = nullptr,
            *txtGGoMin = nullptr, *txtGNoGoMax = nullptr, *txtGNoGoMin = nullptr;
  PickList *txtGDep = nullptr, *txtGUser = nullptr, *txtGCalibItem = nullptr, *cmbRefStd = nullptr,
           *cmbMeas = nullptr, *txtGCalib = nullptr, *cmbStatus = nullptr;
  Button *cmdDelDep = nullptr, *cmdSaveDep = nullptr, *cmdDelUser = nullptr, *cmdSaveUser = nullptr,
         *cmdDelCalItem = nullptr, *cmdSaveCalItem = nullptr;
  QWidget* pageArea = nullptr;
  std::array<QWidget*, 4> frmSet{};
  QScrollBar* vscBox = nullptr;
  std::array<QLabel*, kRowsPerPage> lblNum{};
  std::array<QLineEdit*, kRowsPerPage> txtDate{};
  std::array<std::array<QLineEdit*, kRowsPerPage>, kReadings> cells{};
  QWidget* pageStrip = nullptr;
  std::array<QToolButton*, kPages> optNum{};
  QLabel* Label15 = nullptr;
  std::shared_ptr<certs::PickListTable> rsDeps, rsUsers, rsCalItems;
  certs::UserChanges* changes = nullptr;
};

FrmGauges::FrmGauges(const hooks::CertificateRequest& request, QWidget* parent)
    : CertificateDialog(parent,
                        {QStringLiteral("frmGauges"), QStringLiteral("Fixed Gauges - Electronic Certificate"),
                         QStringLiteral(" Editing Fixed Gauge"), QStringLiteral(" Adding a New Gauge"),
                         &ProgramState::sGaugesUsed},
                        request),
      ui_(std::make_unique<Ui>()) {
  build();
  load();
  // The first focus, given before the window is shown: the platform's
  // activation finds it in place, whenever it comes.
  ui_->txtDate[0]->setFocus(Qt::OtherFocusReason);
}

FrmGauges::~FrmGauges() = default;

void FrmGauges::build() {
  Ui& u = *ui_;
  u.txtGDate = certframe::textBox(this, QStringLiteral("txtGDate"), 180, 60, 1215, 315, QString::fromLatin1(fmt::kEmptyDate));
  u.txtGDate->hide();
  using pictures::Tool;
  u.cmdRR = certframe::toolButton(this, QStringLiteral("cmdRR"), pictures::toolIcon(Tool::RR), QStringLiteral("R&R"), 6120);
  u.cmdRR->hide();
  u.cmdCopy = certframe::toolButton(this, QStringLiteral("cmdCopy"), pictures::toolIcon(Tool::Copy), QStringLiteral("Copy"), 6660);
  u.cmdPaste =
      certframe::toolButton(this, QStringLiteral("cmdPaste"), pictures::toolIcon(Tool::Paste), QStringLiteral("Paste"), 7080);
  u.cmdPrint =
      certframe::toolButton(this, QStringLiteral("cmdPrint"), pictures::toolIcon(Tool::Print), QStringLiteral("Print"), 7500);
  u.cmdMemo = certframe::toolButton(this, QStringLiteral("cmdMemo"), pictures::toolIcon(Tool::Memo), QStringLiteral("Memo"), 7920);
  u.cmdGraph = certframe::toolButton(this, QStringLiteral("cmdGraph"), pictures::toolIcon(Tool::Graph),
                                     QStringLiteral("Show Graph"), 8340);
  const certframe::Panels panels = buildFrame(QStringLiteral("Fixed Gauges"), 8220, 8520, 1620, u.cmdMemo);
  for (QPushButton* b : {u.cmdRR, u.cmdCopy, u.cmdPaste, u.cmdPrint, u.cmdMemo, u.cmdGraph}) b->raise();

  // Header fields, in their tab order: the left column, then the right one.
  using certframe::ListKind;
  constexpr ListKind Second = ListKind::CompleteSecondEnter, First = ListKind::CompleteFirstEnter,
                     Plain = ListKind::Plain;
  auto leftLabel = [this](const char* text, int row) {
    certframe::fieldLabel(this, QString::fromLatin1(text), 120, rowTop(row) + 60, 1420);
  };
  auto rightLabel = [this](const char* text, int row) {
    certframe::fieldLabel(this, QString::fromLatin1(text), 4140, rowTop(row) + 60, 1860);
  };
  leftLabel("Gauge Number:", 0);
  u.txtGNum = certframe::textBox(this, QStringLiteral("txtGNum"), kLeftBox, rowTop(0), 2235);
  leftLabel("Department:", 1);
  u.txtGDep = certframe::pickList(this, QStringLiteral("txtGDep"), kLeftBox, rowTop(1), 2235, Second);
  leftLabel("User:", 2);
  u.txtGUser = certframe::pickList(this, QStringLiteral("txtGUser"), kLeftBox, rowTop(2), 2235, Second);
  leftLabel("Calibration Item:", 3);
  u.txtGCalibItem = certframe::pickList(this, QStringLiteral("txtGCalibItem"), kLeftBox, rowTop(3), 2235, Second);
  leftLabel("Procedure:", 4);
  u.txtGProc = certframe::textBox(this, QStringLiteral("txtGProc"), kLeftBox, rowTop(4), 2235);
  leftLabel("Reference Std:", 5);
  u.cmbRefStd = certframe::pickList(this, QStringLiteral("cmbRefStd"), kLeftBox, rowTop(5), 2235, First, true);
  rightLabel("Measurement Unit:", 0);
  u.cmbMeas = certframe::pickList(this, QStringLiteral("cmbMeas"), kRightBox, rowTop(0), 2715, First, true);
  rightLabel("Calibration Frequency:", 1);
  u.txtGCalib = certframe::pickList(this, QStringLiteral("txtGCalib"), kRightBox, rowTop(1), 735, Plain);
  certframe::fieldLabel(this, QStringLiteral("Months"), kRightBox + 795, rowTop(1) + 60, 900);
  rightLabel("Nominal Measurement:", 2);
  u.txtGNomMeas = certframe::textBox(this, QStringLiteral("txtGNomMeas"), kRightBox, rowTop(2), 1215);
  auto limits = [&](const char* text, int row, const QString& maxName, const QString& minName, QLineEdit*& max,
                    QLineEdit*& min) {
    rightLabel(text, row);
    // Boxes a little narrower than the design's, so that the Min. box keeps
    // clear of the window's right edge.
    certframe::fieldLabel(this, QStringLiteral("Max."), kRightBox, rowTop(row) + 60, 375);
    max = certframe::numberBox(this, maxName, kRightBox + 390, rowTop(row), 900, 315, QString::fromLatin1(kEmptyReading));
    certframe::fieldLabel(this, QStringLiteral("Min."), kRightBox + 1335, rowTop(row) + 60, 360);
    min = certframe::numberBox(this, minName, kRightBox + 1710, rowTop(row), 900, 315, QString::fromLatin1(kEmptyReading));
  };
  limits("GO Dimensions:", 3, QStringLiteral("txtGGoMax"), QStringLiteral("txtGGoMin"), u.txtGGoMax, u.txtGGoMin);
  limits("NO GO Dimensios:", 4, QStringLiteral("txtGNoGoMax"), QStringLiteral("txtGNoGoMin"), u.txtGNoGoMax,
         u.txtGNoGoMin);
  // The status list starts left of the column so that the longest status,
  // bold, fits.
  certframe::fieldLabel(this, QStringLiteral("Status:"), 4140, rowTop(5) + 60, 900);
  u.cmbStatus = certframe::pickList(this, QStringLiteral("cmbStatus"), 5100, rowTop(5), 3675, Plain);
  for (const QString& f : certs::calibrationFrequencies()) u.txtGCalib->addItem(f);
  showListValue(u.txtGCalib, QStringLiteral("3"));
  showListValue(u.cmbStatus, QString());

  // The small Delete (red) and Save (green) buttons beside three lists.
  auto smallPair = [this](const QString& list, int top, Button*& del, Button*& save) {
    // Just right of the list's drop-down arrow (the list ends at 3795).
    del = control<Button>(this, QStringLiteral("cmdDel") + list, 3810, top, 195, 135, QString());
    save = control<Button>(this, QStringLiteral("cmdSave") + list, 3810, top + 135, 195, 165, QString());
    certs::styleListButtons(del, save, Qt::ClickFocus);
  };
  smallPair(QStringLiteral("Dep"), rowTop(1) - 0, u.cmdDelDep, u.cmdSaveDep);
  smallPair(QStringLiteral("User"), rowTop(2), u.cmdDelUser, u.cmdSaveUser);
  smallPair(QStringLiteral("CalItem"), rowTop(3), u.cmdDelCalItem, u.cmdSaveCalItem);

  // The page area: four two-row panels over one another, and the scroll bar.
  u.pageArea = control<QWidget>(this, QStringLiteral("fraPages"), 240, 3600, 8175, 1935);
  const char* heads[3] = {"Lead", "Centre", "Trail"};
  const int cols[3] = {3660, 5160, 6660};
  for (int k = 0; k < 4; ++k) {
    QWidget* set = control<QWidget>(u.pageArea, QStringLiteral("frmSet%1").arg(k + 1), 0, 0, 8175, 1935);
    u.frmSet[size_t(k)] = set;
    for (int c = 0; c < 3; ++c) {
      QLabel* h = certframe::fieldLabel(set, QString::fromLatin1(heads[c]), cols[c], 180, 975);
      h->setAlignment(Qt::AlignCenter);
    }
    auto* top = control<QFrame>(set, QString(), 300, 420, 7680, 15);
    top->setFrameShape(QFrame::HLine);
    auto* mid = control<QFrame>(set, QString(), 300, 1110, 7680, 15);
    mid->setFrameShape(QFrame::HLine);
    for (int x : {1020, 2520, 3540, 5040, 6540}) {
      auto* v = control<QFrame>(set, QString(), x, 450, 15, 1380);
      v->setFrameShape(QFrame::VLine);
    }
    for (int j = 0; j < 2; ++j) {
      const int r = 2 * k + j;
      const int go = 480 + 720 * j, noGo = 780 + 720 * j;
      QLabel* num = control<QLabel>(set, QStringLiteral("lblNum_%1").arg(r), 420, go + 135, 495, 285,
                                    QString::number(r + 1));
      QFont bold = num->font();
      bold.setBold(true);
      num->setFont(bold);
      num->setAlignment(Qt::AlignCenter);
      u.lblNum[size_t(r)] = num;
      auto* date = control<EntryCell>(set, QStringLiteral("txtDate_%1").arg(r), 1140, go, 1215, 285);
      date->setText(QString::fromLatin1(fmt::kEmptyDate));
      date->setTodayKey(true);
      u.txtDate[size_t(r)] = date;
      certframe::hintLabel(set, QString(), QStringLiteral("dd/mm/yyyy"), 1200, noGo + 15, 1215);
      certframe::fieldLabel(set, QStringLiteral("GO"), 2640, go + 15, 855);
      certframe::fieldLabel(set, QStringLiteral("NO GO"), 2640, noGo + 15, 855);
      // GO line: lead, centre, trail; then the NO GO line.
      const Reading order[kReadings] = {LeadGo, CentreGo, TrailGo, LeadNoGo, CentreNoGo, TrailNoGo};
      for (int i = 0; i < kReadings; ++i) {
        const Reading k2 = order[i];
        const bool goLine = i < 3;
        auto* cell = certframe::numberBox(set, QStringLiteral("txt%1_%2").arg(QLatin1String(readingFields()[k2])).arg(r),
                                          cols[i % 3], goLine ? go : noGo, 975, 285, QString::fromLatin1(kEmptyReading));
        u.cells[size_t(k2)][size_t(r)] = cell;
      }
    }
    set->setVisible(k == 0);
  }
  u.vscBox = control<QScrollBar>(this, QStringLiteral("vscBox"), 8460, 3660, 255, 1815, Qt::Vertical);
  u.vscBox->setRange(0, 3);
  u.vscBox->setPageStep(1);
  u.vscBox->setFocusPolicy(Qt::NoFocus);
  connect(u.vscBox, &QScrollBar::valueChanged, this, &FrmGauges::vscBox_Change);

  // The bottom bar: Cancel, the page buttons with the hint, Save.
  panels.bottomBar->lower();
  u.pageStrip = control<QWidget>(this, QStringLiteral("fraPageButtons"), 1500, 5700, 5895, 375);
  for (int i = 0; i < kPages; ++i) {
    auto* b = control<QToolButton>(u.pageStrip, QStringLiteral("optNum_%1").arg(i), 60 + 390 * i, 30, 315, 315);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setIcon(QIcon(pictures::pageDigit(i + 1, 16)));
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("Tag", i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    b->setChecked(i == 0);
    connect(b, &QToolButton::clicked, this, [this, i] { optNum_Click(i); });
    u.optNum[size_t(i)] = b;
  }
  u.Label15 = control<QLabel>(u.pageStrip, QStringLiteral("Label15"), 1680, 60, 4155, 255,
                              QStringLiteral("Press Ctrl + D to paste current date"));
  u.Label15->setAlignment(Qt::AlignCenter);
  frame().cmdCancel->raise();
  frame().cmdSave->raise();

  // Handlers.
  connect(u.cmdCopy, &QPushButton::clicked, this, &FrmGauges::cmdCopy_Click);
  connect(u.cmdPaste, &QPushButton::clicked, this, &FrmGauges::cmdPaste_Click);
  connect(u.cmdPrint, &QPushButton::clicked, this, &FrmGauges::cmdPrint_Click);
  connect(u.cmdGraph, &QPushButton::clicked, this, &FrmGauges::cmdGraph_Click);
  connect(u.cmdRR, &QPushButton::clicked, this, &FrmGauges::cmdRR_Click);
  connect(u.cmbStatus, &QComboBox::activated, this, &FrmGauges::applyStatusLook);
  auto* rr = new QShortcut(this);
  rr->setKeys({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)});
  rr->setContext(Qt::WindowShortcut);
  connect(rr, &QShortcut::activated, this, &FrmGauges::cmdRR_Click);

  // Every cell of the panels: the date check on leaving a date cell, and a
  // cell taking the focus brings its panel into view.
  for (QLineEdit* d : u.txtDate) d->installEventFilter(this);
  for (const auto& column : u.cells)
    for (QLineEdit* c : column) c->installEventFilter(this);

  // Tab order: the header, then the rows (date, GO line, NO GO line), then
  // Save and Cancel.
  QList<QWidget*> chain{u.txtGNum,  u.txtGDep,   u.txtGUser,   u.txtGCalibItem, u.txtGProc,
                        u.cmbRefStd, u.cmbMeas,  u.txtGCalib,  u.txtGNomMeas,   u.txtGGoMax,
                        u.txtGGoMin, u.txtGNoGoMax, u.txtGNoGoMin, u.cmbStatus};
  for (int r = 0; r < kRowsPerPage; ++r) {
    chain << u.txtDate[size_t(r)];
    for (Reading k : {LeadGo, CentreGo, TrailGo, LeadNoGo, CentreNoGo, TrailNoGo}) chain << u.cells[size_t(k)][size_t(r)];
  }
  chain << frame().cmdSave << frame().cmdCancel;
  setTabChain(chain);
  u.changes = new certs::UserChanges(this);
  for (QLineEdit* box : {u.txtGProc, u.txtGNomMeas, u.txtGGoMax, u.txtGGoMin, u.txtGNoGoMax, u.txtGNoGoMin})
    u.changes->watch(box);
  for (QComboBox* list : {static_cast<QComboBox*>(u.txtGDep), static_cast<QComboBox*>(u.txtGUser),
                          static_cast<QComboBox*>(u.txtGCalibItem), static_cast<QComboBox*>(u.cmbRefStd),
                          static_cast<QComboBox*>(u.cmbMeas), static_cast<QComboBox*>(u.txtGCalib),
                          static_cast<QComboBox*>(u.cmbStatus)})
    u.changes->watch(list);
  tabChain_ = chain;
  // Laid out over the main window's area, as the instrument window is, so
  // that the platform's fonts find room.
  stretchLayout(this, 11640.0 / 8910.0, 8520.0 / 6165.0);
  fitCaptionsToBoxes(this);
}

bool FrmGauges::focusNextPrevChild(bool next) {
  // Qt's own order skips the cells of the hidden panels: the next cell of
  // the chain is shown and takes the focus, whichever panel it is on.
  const qsizetype at = tabChain_.indexOf(focusWidget());
  const qsizetype to = at + (next ? 1 : -1);
  if (at >= 0 && to >= 0 && to < tabChain_.size()) {
    QWidget* target = tabChain_[to];
    const int k = panelOf(target);
    if (k >= 0 && !ui_->frmSet[size_t(k)]->isVisible() && target->isEnabled()) {
      target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return CertificateDialog::focusNextPrevChild(next);
}

int FrmGauges::panelOf(const QWidget* w) const {
  for (int k = 0; k < 4; ++k)
    if (w && ui_->frmSet[size_t(k)]->isAncestorOf(w)) return k;
  return -1;
}

void FrmGauges::showPanel(int k) {
  {
    const QSignalBlocker block(ui_->vscBox);
    ui_->vscBox->setValue(k);
  }
  ui_->frmSet[size_t(k)]->setVisible(true);
  for (int j = 0; j < 4; ++j)
    if (j != k) ui_->frmSet[size_t(j)]->setVisible(false);
}

void FrmGauges::showCell(QWidget* cell) {
  const int k = panelOf(cell);
  if (k < 0 || ui_->frmSet[size_t(k)]->isVisible()) return;
  // The focus goes over before the panel it leaves is hidden.
  ui_->frmSet[size_t(k)]->setVisible(true);
  cell->setFocus(Qt::OtherFocusReason);
  showPanel(k);
}

void FrmGauges::releaseScrollBar() {
  QScrollBar* bar = ui_->vscBox;
  if (!bar->isSliderDown() && !(QApplication::mouseButtons() & Qt::LeftButton)) return;
  const QPointF at(-1, -1);
  QMouseEvent up(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &up);
}

// ---------------------------------------------------------------- load

void FrmGauges::beforeItem() { fillStatusList(ui_->cmbStatus); }

std::optional<CertificateDialog::ItemShown> FrmGauges::showItem(qint64 rowId) {
  Ui& u = *ui_;
  store::Database& db = vel::state().OpenDb();
  const std::optional<GaugeRecord> g = readGauge(db, rowId);
  if (!g) return std::nullopt;
  const GaugeHeader& h = g->header;
  u.txtGNum->setText(h.number);
  showHeader(h);
  put_ = h;
  asRead_ = g->row;
  readings_ = GaugeReadings::opened(db, h.number);
  showPage(1);
  u.txtGDate->setText(u.txtDate[0]->text());
  return ItemShown{h.number, g->memo};
}

void FrmGauges::showHeader(const GaugeHeader& h) {
  Ui& u = *ui_;
  showListValue(u.txtGDep, h.department);
  showListValue(u.txtGUser, h.user);
  showListValue(u.txtGCalibItem, h.calItem);
  u.txtGProc->setText(h.procedure);
  showListValue(u.cmbRefStd, h.refStd);
  showListValue(u.cmbMeas, h.unit);
  showListValue(u.txtGCalib, h.frequency);
  u.txtGNomMeas->setText(h.nominal);
  u.txtGGoMax->setText(h.goMax);
  u.txtGGoMin->setText(h.goMin);
  u.txtGNoGoMax->setText(h.noGoMax);
  u.txtGNoGoMin->setText(h.noGoMin);
  showListValue(u.cmbStatus, h.status);
}

void FrmGauges::showNewItem() { readings_ = GaugeReadings::adding(vel::state().OpenDb()); }

void FrmGauges::keepShown() {
  // The boxes as read, whole; the number as its box shows it.
  shown_ = put_ ? *put_ : header();
  shown_->number = ui_->txtGNum->text();
  ui_->changes->forget();
}

void FrmGauges::afterItem() {
  Ui& u = *ui_;
  store::Database& db = vel::state().OpenDb();
  // A signal to end the program ends the lists' reading, however long they
  // are: the window will not show.
  const EndingWatch& ending = opening();
  // The lists keep the text the header gave them while they are filled;
  // a list whose reading the ending stopped is left as it was.
  auto fill = [&db, &ending](const QString& sql, PickList* list) {
    PickEntries values;
    try {
      auto rs = db.openQuery(sql);
      for (; !rs->eof(); rs->moveNext()) {
        if (ending.ended()) return;
        values.append(rs->text(0));
      }
    } catch (const store::StoreError&) {
      if (ending.ended()) return;  // cut short by the ending
      // A list that cannot be read stays empty; the box still takes what is typed.
    }
    list->setEntries(std::move(values));
  };
  const auto stop = stopListReadsAtTheEnding(db);
  fill(QStringLiteral("SELECT Unit FROM MeasurementUnits ORDER BY Unit"), u.cmbMeas);
  fill(QStringLiteral("SELECT Standards FROM Standards ORDER BY Standards"), u.cmbRefStd);
  // The department, user and calibration-item lists with their buttons;
  // a value saved with a green button goes into the gauge opened too.
  auto keep = [this, &db, &ending](QComboBox* list, const certs::PickListSpec& spec, Button* save, Button* del,
                                   const QString& field) -> std::shared_ptr<certs::PickListTable> {
    std::shared_ptr<certs::PickListTable> table;
    try {
      table = std::make_shared<certs::PickListTable>(db, spec);
      if (!certs::fillList(list, *table, false, ending)) return nullptr;
    } catch (const store::StoreError&) {
      return nullptr;
    }
    auto* upkeep = new certs::PickListUpkeep(list, table, false, [this, field](const QString& v) {
      if (!editing() || viewOnly() || recordId() == 0) return;
      // Written only into the gauge as this window read it (as Save writes),
      // which Save then finds again as it now is.
      if (asRead_) return asRead_->writeColumn(vel::state().OpenDb(), field, v);
      writeGaugeField(vel::state().OpenDb(), recordId(), oldKey(), field, v);
    }, this);
    upkeep->connectButtons(save, del);
    connect(upkeep, &certs::PickListUpkeep::boxSet, this, [this, list] { ui_->changes->mark(list); });
    return table;
  };
  u.rsDeps = keep(u.txtGDep, certs::kDepartments, u.cmdSaveDep, u.cmdDelDep, QStringLiteral("Department"));
  u.rsUsers = keep(u.txtGUser, certs::kUsers, u.cmdSaveUser, u.cmdDelUser, QStringLiteral("User"));
  u.rsCalItems =
      keep(u.txtGCalibItem, certs::kCalItems, u.cmdSaveCalItem, u.cmdDelCalItem, QStringLiteral("CalibrationItem"));
  applyStatusLook();
}

CertificateDialog::ViewOnlyControls FrmGauges::viewOnlyControls() const {
  const Ui& u = *ui_;
  return {{u.cmdCopy, u.cmdPaste, u.cmdDelCalItem, u.cmdSaveCalItem}, {}};
}

// ---------------------------------------------------------------- pages

int FrmGauges::page() const {
  int p = 1;
  for (int i = 0; i < kPages; ++i)
    if (ui_->optNum[size_t(i)]->isChecked()) p = i + 1;
  return p;
}

PageRows FrmGauges::rowsOnScreen() const {
  PageRows rows;
  for (int r = 0; r < kRowsPerPage; ++r) {
    rows[size_t(r)].date = ui_->txtDate[size_t(r)]->text();
    for (int k = 0; k < kReadings; ++k) rows[size_t(r)].readings[size_t(k)] = ui_->cells[size_t(k)][size_t(r)]->text();
  }
  return rows;
}

void FrmGauges::setRows(const PageRows& rows) {
  for (int r = 0; r < kRowsPerPage; ++r) {
    ui_->txtDate[size_t(r)]->setText(rows[size_t(r)].date);
    for (int k = 0; k < kReadings; ++k) ui_->cells[size_t(k)][size_t(r)]->setText(rows[size_t(r)].readings[size_t(k)]);
  }
}

void FrmGauges::markPage(int p) {
  markedPage_ = p;
  for (int i = 0; i < kPages; ++i) {
    ui_->optNum[size_t(i)]->setProperty("Tag", i == p - 1 ? QStringLiteral("1") : QStringLiteral("0"));
    if (i == p - 1) ui_->optNum[size_t(i)]->setChecked(true);
  }
}

void FrmGauges::showPage(int p) {
  setRows(clearedPage());
  for (int r = 0; r < kRowsPerPage; ++r) ui_->lblNum[size_t(r)]->setText(QString::number(gridNum(p, r + 1)));
  try {
    setRows(readings_->loadPage(p));
    pageUnread_ = false;
  } catch (const store::StoreError& e) {
    // The page stays cleared, said so once; its empty rows are never saved over the stored ones.
    pageUnread_ = true;
    MsgBox(certs::pageLoadFailureText(e.number(), e.description()), vbCritical | vbOKOnly,
           QStringLiteral("Loading Error"));
  }
  frame().cmdSave->setEnabled(!pageUnread_ && !viewOnly());
  markPage(p);
}

namespace {

// The first row in use whose date cell holds no date (nor the delete mark).
// A row in use whose date is no date, or a row still showing the placeholder
// date that holds readings: either would be left out of the store.
int firstBadDate(const PageRows& rows) {
  for (int r = 0; r < kRowsPerPage; ++r) {
    const GaugeRow& row = rows[size_t(r)];
    if (rowInUse(row) ? !dateCellAccepts(row.date) : rowHoldsReadings(row)) return r;
  }
  return -1;
}

void showDateError() {
  MsgBox(dateCellErrorText(), vbExclamation | vbOKOnly, QString::fromLatin1(kDateErrorTitle));
}

}  // namespace

bool FrmGauges::numberTaken(const QString& number) {
  if (!certs::numberTakenByAnother(vel::state().OpenDb(), "FixedGauges", "FixedGaugeNum", number,
                                   editing() ? recordId() : 0))
    return false;
  refuseDuplicate();
  return true;
}

void FrmGauges::refuseDuplicate() {
  MsgBox(QStringLiteral("A Gauge with this number already exists!\nPlease enter another number."),
         vbCritical | vbOKOnly, QStringLiteral("Duplicate"));
  focusField(int(GaugeField::Number));
}

void FrmGauges::optNum_Click(int index) {
  const int p = index + 1;
  if (p == markedPage_) return;
  // The cell being edited is left first, as for any command; the page's
  // cell it was in gets the focus back once the page has changed, showing
  // the new page's row, untouched.
  QPointer<QLineEdit> cell = qobject_cast<QLineEdit*>(focusWidget());
  if (panelOf(cell) < 0) cell = nullptr;
  if (!leaveFieldOf(this)) {
    markPage(markedPage_);
    return;
  }
  if (!viewOnly() && !pageUnread_) {
    const int answer =
        MsgBox(QStringLiteral("Do you wish to save the values of this page before moving on to page %1 ?").arg(p),
               vbYesNo | vbQuestion, QStringLiteral("Save"));
    if (answer == vbYes) {
      const PageRows rows = rowsOnScreen();
      if (!datesReadable(rows)) {
        markPage(markedPage_);
        return;
      }
      try {
        // A gauge being added stores its pages under the number typed.
        const QString number = certs::storedNumber(ui_->txtGNum->text(), editing(), userEntry());
        if (!editing() && numberTaken(number)) {
          markPage(markedPage_);
          return;
        }
        readings_->savePage(markedPage_, rows, number);
      } catch (const store::StoreError& e) {
        savingError(e);
        markPage(markedPage_);
        return;
      }
    }
  }
  showPage(p);
  if (cell && cell->isVisible() && focusWidget() == frame().banner) {
    scrollPlaced_ = cell;
    cell->setFocus(Qt::OtherFocusReason);
  }
}

bool FrmGauges::datesReadable(const PageRows& rows) {
  const int bad = firstBadDate(rows);
  if (bad < 0) return true;
  // The row's panel is shown first, so the box is read beside the row and
  // its date cell can take the focus; the cell the focus leaves for it asks
  // nothing (this one box names the row to mend).
  scrolling_ = true;
  showCell(ui_->txtDate[size_t(bad)]);
  scrolling_ = false;
  showDateError();
  ui_->txtDate[size_t(bad)]->setFocus();
  return false;
}

void FrmGauges::vscBox_Change(int value) {
  // Cells on a hidden panel never hold the focus: a cell left on the panel
  // scrolled away hands it to the first date cell shown. A date typed into
  // the cell left that is no date keeps the panel where it was: its box,
  // then the focus back in it. A cell the focus only passes through is
  // never checked.
  auto* from = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  const int k = panelOf(from);
  if (k < 0 || k == value) {
    showPanel(value);
    return;
  }
  const auto& dates = ui_->txtDate;
  if (std::find(dates.begin(), dates.end(), from) != dates.end() && from->isModified() &&
      !dateCellAccepts(from->text())) {
    releaseScrollBar();
    showPanel(k);
    showDateError();
    from->setFocus(Qt::OtherFocusReason);
    return;
  }
  ui_->frmSet[size_t(value)]->setVisible(true);
  scrolling_ = true;
  // The cell the scroll puts the focus in is the user's only once typed
  // into: left as it was, it asks nothing (an unused row's date).
  scrollPlaced_ = dates[size_t(2 * value)];
  scrollPlaced_->setModified(false);
  scrollPlaced_->setFocus(Qt::OtherFocusReason);
  scrolling_ = false;
  showPanel(value);
}

// ---------------------------------------------------------------- entry rules

bool FrmGauges::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  const auto& dates = ui_->txtDate;
  if (box && event->type() == QEvent::FocusIn) showCell(box);
  if (box && event->type() == QEvent::FocusOut && !scrolling_ && std::find(dates.begin(), dates.end(), box) != dates.end()) {
    const bool untouched = box == scrollPlaced_ && !box->isModified();
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) scrollPlaced_ = nullptr;
    if (!untouched) checkDateLeft(box, reason, dateCellAccepts(box->text()), dateCellErrorText());
  }
  return CertificateDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- header

GaugeHeader FrmGauges::header() const {
  const Ui& u = *ui_;
  return {u.txtGNum->text(),      u.txtGDep->currentText(),   u.txtGUser->currentText(),
          u.txtGCalibItem->currentText(), u.txtGProc->text(), u.cmbRefStd->currentText(),
          u.cmbMeas->currentText(),  u.txtGCalib->currentText(), u.txtGNomMeas->text(),
          u.txtGGoMax->text(),    u.txtGGoMin->text(),        u.txtGNoGoMax->text(),
          u.txtGNoGoMin->text(),  u.cmbStatus->currentText()};
}

certs::BoxFields<GaugeHeader> FrmGauges::boxFields() const {
  const Ui& u = *ui_;
  return {{u.txtGDep, &GaugeHeader::department},  {u.txtGUser, &GaugeHeader::user},
          {u.txtGCalibItem, &GaugeHeader::calItem}, {u.txtGProc, &GaugeHeader::procedure},
          {u.cmbRefStd, &GaugeHeader::refStd},       {u.cmbMeas, &GaugeHeader::unit},
          {u.txtGCalib, &GaugeHeader::frequency},    {u.txtGNomMeas, &GaugeHeader::nominal},
          {u.txtGGoMax, &GaugeHeader::goMax},        {u.txtGGoMin, &GaugeHeader::goMin},
          {u.txtGNoGoMax, &GaugeHeader::noGoMax},    {u.txtGNoGoMin, &GaugeHeader::noGoMin},
          {u.cmbStatus, &GaugeHeader::status}};
}

GaugeHeader FrmGauges::headerToSave() const { return certs::valuesToSave(*ui_->changes, boxFields(), header(), put_); }

void FrmGauges::applyStatusLook() { certframe::applyStatusLook(ui_->cmbStatus); }

void FrmGauges::focusField(int field) {
  Ui& u = *ui_;
  QWidget* w = nullptr;
  switch (GaugeField(field)) {
    case GaugeField::Number: w = u.txtGNum; break;
    case GaugeField::RefStd: w = u.cmbRefStd; break;
    case GaugeField::Unit: w = u.cmbMeas; break;
    case GaugeField::Frequency: w = u.txtGCalib; break;
    case GaugeField::Nominal: w = u.txtGNomMeas; break;
    case GaugeField::GoMax: w = u.txtGGoMax; break;
    case GaugeField::GoMin: w = u.txtGGoMin; break;
    case GaugeField::NoGoMax: w = u.txtGNoGoMax; break;
    case GaugeField::NoGoMin: w = u.txtGNoGoMin; break;
    case GaugeField::FirstDate: w = u.txtDate[0]; break;
  }
  auto* cell = qobject_cast<QLineEdit*>(w);
  if (!cell || panelOf(cell) < 0) {
    if (w) w->setFocus();
    return;
  }
  // A cell of the pages is shown first (its panel scrolled into view), so
  // that the next key goes where the user sees it. Put there by the
  // refusal, not by the user, it counts as untouched until typed into, as
  // a cell a scroll puts the focus in: left as it was (Save, a page button,
  // a header field), it asks nothing.
  scrolling_ = true;
  showCell(cell);
  cell->setFocus(Qt::OtherFocusReason);
  scrolling_ = false;
  scrollPlaced_ = cell;
  cell->setModified(false);
}

// ---------------------------------------------------------------- Save and Cancel

std::optional<CertificateDialog::Written> FrmGauges::writeItem() {
  Ui& u = *ui_;
  const GaugeHeader h = header();
  const std::optional<QString> date = gaugeDate(rowsOnScreen(), page(), readings_->storedDates());
  if (const auto refusal = checkGauge(h, u.txtDate[0]->text(), date.has_value(), date.value_or(QString()))) {
    MsgBox(refusal->message, vbInformation | vbOKOnly, refusal->title);
    focusField(refusal->field);
    return std::nullopt;
  }
  GaugeSaveRequest q;
  q.editing = editing();
  q.recordId = recordId();
  q.number = certs::numberToSave(h.number, editing(), userEntry(), oldKey(),
                                 shown_ ? std::optional<QString>(shown_->number) : std::nullopt);
  q.header = headerToSave();
  q.memo = memo();
  q.page = page();
  q.rows = rowsOnScreen();
  q.asRead = asRead_;
  q.shown = shown_;
  q.memoChanged = memoChanged();
  if (!datesReadable(q.rows)) return std::nullopt;
  // The number check is part of the save's transaction.
  const std::optional<QString> stored = saveGauge(vel::state().OpenDb(), *readings_, q);
  if (!stored) {
    refuseDuplicate();
    return std::nullopt;
  }
  u.txtGDate->setText(*stored);
  return Written{h.number, h.number};
}

// New departments, users and calibration items join their lists.
QList<std::pair<certs::PickListTable*, QString>> FrmGauges::pickListValues() const {
  const Ui& u = *ui_;
  const certs::UserChanges& c = *u.changes;
  return {{u.rsDeps.get(), certs::typedOrChosen(c, u.txtGDep, u.txtGDep->currentText())},
          {u.rsUsers.get(), certs::typedOrChosen(c, u.txtGUser, u.txtGUser->currentText())},
          {u.rsCalItems.get(), certs::typedOrChosen(c, u.txtGCalibItem, u.txtGCalibItem->currentText())}};
}

void FrmGauges::discardAdded() {
  if (readings_) readings_->discardAdded();
}

void FrmGauges::writeMemo(qint64 rowId, const QString& memo) {
  writeGaugeMemo(vel::state().OpenDb(), rowId, oldKey(), memo, asRead_ ? &*asRead_ : nullptr);
}

// ---------------------------------------------------------------- tools

void FrmGauges::cmdCopy_Click() {
  frame().banner->setFocus();
  certs::copyItem(vel::state().GaugeCopy, headerToSave(), memo());
}

void FrmGauges::cmdPaste_Click() {
  Ui& u = *ui_;
  frame().banner->setFocus();
  const auto copied = certs::copiedItem<GaugeHeader>(vel::state().GaugeCopy);
  showHeader(copied.fields);  // the number stays the window's own
  put_ = copied.fields;
  u.changes->forget();
  setMemo(copied.memo);
  showTextsFromStart(this);
  u.txtGNum->setFocus();
  u.txtGNum->selectAll();
}

void FrmGauges::cmdPrint_Click() {
  frame().banner->setFocus();
  const QStringList lines = gaugeSheetLines(header(), page(), rowsOnScreen(), fmt::today());
  printSheet(lines);
}

void FrmGauges::cmdGraph_Click() {
  frame().banner->setFocus();
  if (!hooks::windowHooks().graph) return;
  const Ui& u = *ui_;
  const graph::GaugeHeader h{u.txtGNum->text(), u.txtGCalib->currentText(), u.txtGDep->currentText(),
                             u.txtGUser->currentText()};
  // The rows of the gauge opened; a gauge being added shows what its page
  // changes stored.
  graph::GraphFeed feed;
  try {
    feed = graph::gaugeFeed(*vel::state().dbData, h, readings_->key(), page());
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Graph Error"));
    return;
  }
  hooks::windowHooks().graph(feed);
}

void FrmGauges::cmdRR_Click() {
  frame().banner->setFocus();
  // The study of the gauge as stored, under its stored number; a gauge
  // being added has none yet (a study opened now would stay behind, blank,
  // when the gauge is cancelled).
  if (!editing() || recordId() == 0) return;
  const QString number = readings_->key();
  if (number.trimmed().isEmpty()) return;
  if (hooks::windowHooks().rr) hooks::windowHooks().rr(number + QLatin1Char('G'));
}

}  // namespace vel
