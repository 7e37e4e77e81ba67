#include "certificates/instruments/frm_instruments.h"

#include "app/ui/input/event_rules.h"
#include "app/core/datafiles.h"
#include "app/core/errors.h"
#include "app/core/items.h"
#include "app/core/levels.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/leaving.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/main_window.h"
#include "app/ui/pick_list.h"
#include "app/ui/placement.h"
#include "app/ui/printing/printing.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/certificate_lists.h"
#include "certificates/common/copy_buffer.h"
#include "certificates/common/number_rule.h"
#include "certificates/common/pick_lists.h"
#include "certificates/common/save_steps.h"
#include "certificates/common/tool_pictures.h"
#include "certificates/instruments/info_sheet.h"
#include "certificates/instruments/procedures.h"
#include "app/core/graph_feed.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace vel {

using namespace inst;

namespace {

// The banner: the program's name on a dark blue band, drawn to the size of
// its place.
class Banner : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawPixmap(0, 0, pictures::certificateBanner(width(), height(), QStringLiteral("Electronic Certificate")));
  }
};

// The length limit of a reading cell, for typing only: a key or a paste
// that would make the text longer than the limit (or than the text already
// there) is refused, while a text the program puts into the cell (a stored
// reading, the four decimals of its format) is never cut.
class TypingLimit : public QObject {
 public:
  TypingLimit(int limit, QObject* parent) : QObject(parent), limit_(limit) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    QString added;
    if (k->matches(QKeySequence::Paste)) added = QGuiApplication::clipboard()->text();
    else if (!k->text().isEmpty() && k->text().at(0).isPrint()) added = k->text();
    if (added.isEmpty()) return false;
    const qsizetype length = box->text().size() - box->selectedText().size() + added.size();
    return length > std::max(qsizetype(limit_), box->text().size());
  }

 private:
  int limit_;
};

// Sees the keys of the whole program before the controls do.
class KeySpy : public QObject {
 public:
  KeySpy(QObject* parent, std::function<void(QObject*, QKeyEvent*)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) onKey_(watched, static_cast<QKeyEvent*>(e));
    return false;
  }

 private:
  std::function<void(QObject*, QKeyEvent*)> onKey_;
};

// The window covers the main window: its design (8910 x 6060 twips) is
// stretched to the main window's size, so that the program's fonts fit.
constexpr double kScaleX = 11640.0 / 8910.0;
constexpr double kScaleY = 8520.0 / 6060.0;
int sx(int twips) { return int(twips * kScaleX + 0.5); }
int sy(int twips) { return int(twips * kScaleY + 0.5); }

template <class T, class... Args>
T* put(QWidget* parent, const QString& name, int left, int top, int width, int height, Args&&... args) {
  return control<T>(parent, name, sx(left), sy(top), sx(width), sy(height), std::forward<Args>(args)...);
}

}  // namespace

// Its saves' failures are titled "Error Saving".
FrmInstruments::FrmInstruments(const hooks::CertificateRequest& request, QWidget* parent)
    : CertificateDialog(parent,
                        {QStringLiteral("frmInstruments"), QStringLiteral("Instrument - Electronic Certificate"),
                         QStringLiteral(" Editing Instrument"), QStringLiteral(" Adding a New Instrument"),
                         &ProgramState::sInstrumentsUsed, QStringLiteral("Error Saving")},
                        request) {
  buildControls();
  wire();
  load();
  // The first focus, given before the window is shown: the platform's
  // activation finds it in place, whenever it comes.
  if (!loadFailed()) txtDate_[0]->setFocus(Qt::OtherFocusReason);
}

FrmInstruments::~FrmInstruments() {
  qApp->removeEventFilter(keySpy_);
  // A window destroyed while shown hides in QDialog's destructor, after this
  // part of it has gone: the focus leaving a cell then must reach no handler
  // of this window.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

// ---------------------------------------------------------------- controls

void FrmInstruments::buildControls() {
  setFixedSize(fmt::twipsToPixels(sx(8910)), fmt::twipsToPixels(sy(6060)));
  certframe::Frame fr;

  fr.banner = put<Banner>(this, QStringLiteral("Picture1"), 0, 0, 8910, 1200);
  fr.banner->setFocusPolicy(Qt::ClickFocus);

  fr.lblHeading = put<QLabel>(this, QStringLiteral("lblHeading"), 0, 1230, 8910, 330);
  fr.lblHeading->setAlignment(Qt::AlignCenter);
  fr.lblHeading->setStyleSheet(QStringLiteral("background:#ff0000; color:white; font-weight:bold;"));
  fr.lblPrinting = put<QLabel>(this, QStringLiteral("lblPrinting"), 60, 1260, 1800, 270);
  fr.lblPrinting->setText(QStringLiteral("Busy Printing ..."));
  fr.lblPrinting->setStyleSheet(QStringLiteral("background:#000080; color:white;"));
  fr.lblPrinting->hide();

  using pictures::Tool;
  struct Pic {
    QPushButton** slot;
    const char* name;
    const char* tip;
    Tool tool;
  } pics[] = {{&cmdCopy_, "cmdCopy", "Copy", Tool::Copy},
              {&cmdPaste_, "cmdPaste", "Paste", Tool::Paste},
              {&cmdPrint_, "cmdPrint", "Print", Tool::Print},
              {&fr.memoButton, "cmdMemo", "Memo", Tool::Memo},
              {&cmdGraph_, "cmdGraph", "Show Graph", Tool::Graph}};
  int left = 7260;
  for (const Pic& p : pics) {
    *p.slot = put<QPushButton>(this, QString::fromLatin1(p.name), left, 1245, 300, 300);
    (*p.slot)->setIcon(pictures::toolIcon(p.tool));
    (*p.slot)->setToolTip(QString::fromLatin1(p.tip));
    (*p.slot)->setFocusPolicy(Qt::NoFocus);
    left += 315;
  }
  // M1 and M2, hidden, at the memo button's place.
  certframe::addMemoBlink(this, fr, sx(8205), sx(8205), sy(1245));
  cmdRR_ = put<QPushButton>(this, QStringLiteral("cmdRR"), 0, 0, 10, 10);
  cmdRR_->setText(QStringLiteral("R&&R"));
  cmdRR_->hide();

  // Header: labels on the left and right, their boxes beside them.
  auto label = [this](const QString& text, int l, int t, int w) {
    auto* lbl = put<QLabel>(this, QString(), l, t, w, 300);
    lbl->setText(text);
    lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return lbl;
  };
  auto combo = [this](const char* name, int l, int t, int w) {
    auto* c = put<PickList>(this, QString::fromLatin1(name), l, t, w, 300);
    c->setMaxVisibleItems(12);
    return c;
  };
  const int rows[] = {1680, 1980, 2280, 2580, 2880};
  label(QStringLiteral("Instrument Type:"), 60, rows[0], 1620);
  label(QStringLiteral("Instrument Number:"), 60, rows[1], 1620);
  label(QStringLiteral("Resolution:"), 60, rows[2], 1620);
  label(QStringLiteral("Instrument Make:"), 60, rows[3], 1620);
  label(QStringLiteral("Procedure:"), 60, rows[4], 1620);
  txtInstType_ = combo("txtInstType", 1740, rows[0], 2460);
  txtInstNum_ = put<EntryCell>(this, QStringLiteral("txtInstNum"), 1740, rows[1], 2460, 300);
  txtInstFormat_ = combo("txtInstFormat", 1740, rows[2], 2460);
  txtInstMake_ = combo("txtInstMake", 1740, rows[3], 2460);
  txtInstProc_ = put<EntryCell>(this, QStringLiteral("txtInstProc"), 1740, rows[4], 1800, 300);
  cmdProc_ = put<QPushButton>(this, QStringLiteral("cmdProc"), 3570, rows[4], 630, 300);
  cmdProc_->setText(QStringLiteral("&Proc"));

  label(QStringLiteral("Status:"), 4320, rows[0], 1860);
  label(QStringLiteral("Department:"), 4320, rows[1], 1860);
  label(QStringLiteral("User:"), 4320, rows[2], 1860);
  label(QStringLiteral("Standards:"), 4320, rows[3], 1860);
  label(QStringLiteral("Calibration Frequency:"), 4320, rows[4], 1860);
  cmbStatus_ = combo("cmbStatus", 6240, rows[0], 2595);
  txtInstDep_ = combo("txtInstDep", 6240, rows[1], 2385);
  txtInstUser_ = combo("txtInstUser", 6240, rows[2], 2385);
  txtInstStandard_ = combo("txtInstStandard", 6240, rows[3], 2595);
  txtInstCalib_ = combo("txtInstCalib", 6240, rows[4], 900);
  txtInstCalib_->addItems(certs::calibrationFrequencies());
  static_cast<PickList*>(txtInstCalib_)->setCompleting(false);
  static_cast<PickList*>(txtInstCalib_)->setEnterMode(PickList::EnterMode::Always);
  static_cast<PickList*>(txtInstStandard_)->setEnterMode(PickList::EnterMode::FirstEnter);
  static_cast<PickList*>(txtInstMake_)->setSortedEntries(true);
  showListValue(txtInstCalib_, QStringLiteral("3"));
  auto* months = put<QLabel>(this, QString(), 7200, rows[4], 900, 300);
  months->setText(QStringLiteral("Months"));

  auto pair = [this](Button** del, Button** save, const char* delName, const char* saveName, int l, int t) {
    *del = put<Button>(this, QString::fromLatin1(delName), l, t, 195, 135, QString());
    *save = put<Button>(this, QString::fromLatin1(saveName), l, t + 135, 195, 165, QString());
    certs::styleListButtons(*del, *save, Qt::NoFocus);
  };
  pair(&cmdDelDep_, &cmdSaveDep_, "cmdDelDep", "cmdSaveDep", 8640, rows[1]);
  pair(&cmdDelUser_, &cmdSaveUser_, "cmdDelUser", "cmdSaveUser", 8640, rows[2]);
  pair(&cmdDelMake_, &cmdSaveMake_, "cmdDelMake", "cmdSaveMake", 4200, rows[3]);

  // Measuring range and nominal standards over the reading columns.
  auto* fraType = put<QFrame>(this, QStringLiteral("fraType"), 180, 3240, 8535, 690);
  fraType->setFrameShape(QFrame::StyledPanel);
  auto* mw = put<QLabel>(fraType, QString(), 60, 45, 1500, 270);
  mw->setText(QStringLiteral("Measurement Width:"));
  lblMeasWidth_ = put<QLabel>(fraType, QStringLiteral("lblMeasWidth"), 1620, 45, 5000, 270);
  auto* nom = put<QLabel>(fraType, QString(), 60, 360, 1260, 270);
  nom->setText(QStringLiteral("Nominal Std."));
  for (int i = 0; i < 5; ++i) {
    const int colLeft = 1380 + 900 * i;
    auto* n = put<QLabel>(fraType, QString(), colLeft, 360, 225, 270);
    n->setText(QStringLiteral("%1:").arg(i + 1));
    lblNom_[size_t(i)] = put<QLabel>(fraType, QStringLiteral("lblNom%1").arg(i + 1), colLeft + 225, 360, 675, 270);
    lblNom_[size_t(i)]->setContentsMargins(0, 0, fmt::twipsToPixels(45), 0);  // a gap before the next "2:"
  }

  buildGrid();

  // Bottom row.
  fr.cmdCancel = put<Button>(this, QStringLiteral("cmdCancel"), 180, 5580, 1215, 405, QStringLiteral("&Cancel"));
  cmdClear_ = put<Button>(this, QStringLiteral("cmdClear"), 1500, 5580, 1530, 405, QStringLiteral("Clear the &Grid"));
  for (Button* b : {fr.cmdCancel, cmdClear_}) {
    b->setBorderStyle(5);
    b->setForeColorHigh(0xFF0000);
  }
  cmbPage_ = put<QComboBox>(this, QStringLiteral("cmbPage"), 3180, 5625, 780, 315);
  enterMovesOn(cmbPage_);
  for (int p = 1; p <= kPages; ++p) cmbPage_->addItem(pageText(p));
  txtPName_ = put<EntryCell>(this, QStringLiteral("txtPName"), 4020, 5625, 1920, 315);
  txtPName_->setPlaceholderText(QStringLiteral("Page name"));
  lblTotalPages_ = put<QLabel>(this, QStringLiteral("lblTotalPages"), 5985, 5625, 480, 315);
  lblTotalPages_->setText(QStringLiteral("/0"));
  auto* hint = put<QLabel>(this, QString(), 6465, 5625, 1170, 315);
  hint->setText(QStringLiteral("Ctrl + D = Date"));
  fr.cmdSave = put<Button>(this, QStringLiteral("cmdSave"), 7650, 5580, 1065, 405, QStringLiteral("&Save"));
  fr.cmdSave->setBorderStyle(5);
  fr.cmdSave->setForeColorHigh(0xFF0000);

  gridProc_ = put<FlexGrid>(this, QStringLiteral("gridProc"), 45, 3240, 8805, 2715);
  gridProc_->setProperty("Tag", QStringLiteral("0"));
  gridProc_->hide();

  txtIDate_ = put<QLineEdit>(this, QStringLiteral("txtIDate"), 0, 0, 10, 10);
  txtIDate_->setText(QStringLiteral("00/00/0000"));
  txtIDate_->hide();

  // One chain: the header, then the reading cells row by row, then the page.
  QList<QWidget*> chain{txtInstType_, txtInstNum_,  txtInstFormat_,  txtInstMake_,   txtInstProc_,
                        cmbStatus_,   txtInstDep_,  txtInstUser_,    txtInstStandard_, txtInstCalib_};
  for (int i = 0; i < kVisibleRows; ++i) {
    chain << txtDate_[size_t(i)];
    for (int c = 0; c < 5; ++c) chain << txtReading_[size_t(c)][size_t(i)];
  }
  chain << cmbPage_ << txtPName_;
  setTabChain(chain);
  // Enter moves on through the boxes; it never presses a button.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  cmdProc_->setFocusPolicy(Qt::ClickFocus);
  wireFrame(fr);
}

void FrmInstruments::buildGrid() {
  fraGrid_ = put<QFrame>(this, QStringLiteral("fraGrid"), 180, 3960, 8535, 1575);
  const char* heads[] = {"No.", "Date", "1st", "2nd", "3rd", "4th", "5th", "Mean", "Range"};
  const int lefts[] = {0, 420, 1380, 2280, 3180, 4080, 4980, 5880, 7020};
  const int widths[] = {435, 975, 915, 915, 915, 915, 915, 1155, 1215};
  QFont bold = font();
  bold.setBold(true);
  for (int c = 0; c < 9; ++c) {
    // The last head stops at the scroll bar.
    const int w = c == 8 ? 8250 - lefts[c] : widths[c];
    auto* h = put<QPushButton>(fraGrid_, QStringLiteral("cmdHead_%1").arg(c), lefts[c], 120, w, 255);
    h->setText(QString::fromLatin1(heads[c]));
    h->setFont(bold);
    h->setFocusPolicy(Qt::NoFocus);
    cmdHead_[size_t(c)] = h;
  }
  // A reading cell keeps 9 characters to typing only (see TypingLimit).
  auto* readingLimit = new TypingLimit(9, this);
  auto cell = [this](const QString& name, int l, int t, int w, int maxLen) {
    auto* e = put<EntryCell>(fraGrid_, name, l, t, w, 255);
    if (maxLen > 0) e->setMaxLength(maxLen);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    e->setTextMargins(1, 0, 1, 0);
    return e;
  };
  for (int i = 0; i < kVisibleRows; ++i) {
    const int top = 360 + 240 * i;
    cmdNum_[size_t(i)] = put<QPushButton>(fraGrid_, QStringLiteral("cmdNum_%1").arg(i), 0, top, 435, 255);
    cmdNum_[size_t(i)]->setText(QString::number(i + 1));
    cmdNum_[size_t(i)]->setFocusPolicy(Qt::NoFocus);
    EntryCell* date = cell(QStringLiteral("txtDate_%1").arg(i), 420, top, 975, 10);
    date->setFilter(EntryCell::Filter::Date);
    date->setTodayKey(true);
    connect(date, &EntryCell::left, this, [this] {
      // The instrument's date follows row 1 of page 1.
      if (cmbPage_->currentText() == QLatin1String("P 1") && visibleBlock_ == 1) txtIDate_->setText(txtDate_[0]->text());
    });
    txtDate_[size_t(i)] = date;
    for (int c = 0; c < 5; ++c) {
      EntryCell* reading = cell(QStringLiteral("txt%1_%2").arg(c + 1).arg(i), 1380 + 900 * c, top, 915, 0);
      reading->installEventFilter(readingLimit);
      reading->setFilter(EntryCell::Filter::Reading);
      reading->setFormat(EntryCell::Format::Fixed4);
      reading->setSingleDecimalPoint(true);
      connect(reading, &EntryCell::left, this, [this, reading, i] {
        // A row whose readings the user left as they were keeps its mean and range.
        if (reading->leftEdited() && !certs::trim(reading->text()).isEmpty()) WorkOut(i);
      });
      txtReading_[size_t(c)][size_t(i)] = reading;
    }
    txtMean_[size_t(i)] = put<QLineEdit>(fraGrid_, QStringLiteral("txtMean_%1").arg(i), 5880, top, 1155, 255);
    txtRange_[size_t(i)] = put<QLineEdit>(fraGrid_, QStringLiteral("txtRange_%1").arg(i), 7020, top, 1230, 255);
    for (QLineEdit* e : {txtMean_[size_t(i)], txtRange_[size_t(i)]}) {
      e->setReadOnly(true);
      e->setFont(bold);
      e->setFocusPolicy(Qt::NoFocus);
    }
  }
  Scroll_ = put<QScrollBar>(fraGrid_, QStringLiteral("Scroll"), 8250, 120, 285, 1455, Qt::Vertical);
  Scroll_->setRange(1, kBlocks);
  Scroll_->setValue(1);
  Scroll_->setPageStep(1);
}

void FrmInstruments::wire() {
  changes_ = new certs::UserChanges(this);
  changes_->watch(txtInstProc_);
  for (QComboBox* list : {txtInstType_, txtInstFormat_, txtInstMake_, cmbStatus_, txtInstDep_, txtInstUser_,
                          txtInstStandard_, txtInstCalib_})
    changes_->watch(list);
  connect(cmdClear_, &Button::Click, this, &FrmInstruments::cmdClear_Click);
  connect(cmdCopy_, &QPushButton::clicked, this, &FrmInstruments::cmdCopy_Click);
  connect(cmdPaste_, &QPushButton::clicked, this, &FrmInstruments::cmdPaste_Click);
  connect(cmdPrint_, &QPushButton::clicked, this, &FrmInstruments::cmdPrint_Click);
  connect(cmdGraph_, &QPushButton::clicked, this, &FrmInstruments::cmdGraph_Click);
  connect(cmdRR_, &QPushButton::clicked, this, &FrmInstruments::cmdRR_Click);
  connect(cmdProc_, &QPushButton::clicked, this, &FrmInstruments::cmdProc_Click);
  connect(gridProc_, &FlexGrid::DblClick, this, &FrmInstruments::gridProc_DblClick);
  // A type chosen or completed applies at once; the rows being typed are kept.
  auto applyType = [this] {
    if (!session_) return;
    flush();
    txtInstType_Click();
  };
  connect(txtInstType_, &QComboBox::activated, this, applyType);
  connect(static_cast<PickList*>(txtInstType_), &PickList::left, this, applyType);
  connect(cmbStatus_, &QComboBox::activated, this, &FrmInstruments::cmbStatus_Click);
  connect(static_cast<PickList*>(cmbStatus_), &PickList::left, this, &FrmInstruments::cmbStatus_Click);
  connect(cmbPage_, &QComboBox::activated, this, &FrmInstruments::cmbPage_Click);
  connect(Scroll_, &QScrollBar::valueChanged, this, &FrmInstruments::Scroll_Change);
  // The cell being edited is left (its format, its row's mean and range)
  // before its rows change under it.
  LeaveFirst::of(this)->guardScrollBar(Scroll_);
  for (QPushButton* b : cmdHead_) connect(b, &QPushButton::clicked, this, &FrmInstruments::parkFocus);
  for (QPushButton* b : cmdNum_) connect(b, &QPushButton::clicked, this, &FrmInstruments::parkFocus);

  connect(static_cast<EntryCell*>(txtInstNum_), &EntryCell::left, this, [this] {
    // A box coming up (Save's own "Duplicate") is no leaving of the box.
    const Qt::FocusReason reason = static_cast<EntryCell*>(txtInstNum_)->leftReason();
    if (!txtInstNum_->isEnabled() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    // The number of another instrument, said once: the command that left the
    // box (Save by its access key) does not run to say it again. Cancel goes on.
    if (!txtInstNum_LostFocus() && QApplication::focusWidget() != frame().cmdCancel) refuseLeaving();
  });
  gridProc_->installEventFilter(this);
  // The window sees every key first (Ctrl+R); the key goes on to the control.
  keySpy_ = new KeySpy(this, [this](QObject* watched, QKeyEvent* k) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (k->key() == Qt::Key_R && (k->modifiers() & Qt::ControlModifier) && !k->isAutoRepeat() && w &&
        w->window() == this && watched == QApplication::focusWidget())
      cmdRR_Click();
  });
  qApp->installEventFilter(keySpy_);
}

void FrmInstruments::parkFocus() { frame().banner->setFocus(Qt::OtherFocusReason); }

// ---------------------------------------------------------------- load

void FrmInstruments::beforeItem() {
  currentPage_ = 1;
  visibleBlock_ = Scroll_->value();
  session_ = std::make_unique<InstrumentSession>(vel::state().dbData, editing(), userEntry(), vel::state().sUserLevel);
  store::Database& db = vel::state().OpenDb();

  // Statuses: the ten of the program, then the table's not yet listed.
  cmbStatus_->clear();
  cmbStatus_->addItems(certs::standardStatuses());
  auto open = [&db](const char* table, const char* order) {
    return db.openTable(QString::fromLatin1(table), store::RecordsetType::Dynaset, QString(), {},
                        store::quoteName(QString::fromLatin1(order)));
  };
  // A signal to end the program ends the lists' reading, however long they
  // are: the window will not show.
  const EndingWatch& ending = opening();
  const auto stop = stopListReadsAtTheEnding(db);
  // A list whose reading the ending stopped is left as it was.
  auto fill = [&ending](QComboBox* c, store::Recordset& rs, const char* field) {
    PickEntries values;
    if (!(rs.BOF() && rs.EOF_()))
      for (rs.moveFirst(); !rs.EOF_(); rs.moveNext()) {
        if (ending.ended()) return;
        const QVariant v = rs.value(QString::fromLatin1(field));
        if (!v.isNull()) values.append(v.toString());
      }
    static_cast<PickList*>(c)->setEntries(std::move(values));
  };
  auto guarded = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const store::StoreError&) {
      // A list that cannot be read stays empty; the box still takes what is typed.
    }
  };
  guarded([&] {
    const auto rsStatus = open("Status", "Status");
    QStringList rows;
    if (!(rsStatus->BOF() && rsStatus->EOF_()))
      for (rsStatus->moveFirst(); !rsStatus->EOF_(); rsStatus->moveNext()) {
        if (ending.ended()) return;
        rows << rsStatus->text(0);
      }
    cmbStatus_->clear();
    cmbStatus_->addItems(certs::statusList(rows));
  });
  // Read through one statement, not a row at a time by row id: a list of
  // millions opens in seconds.
  auto query = [&db](const char* table, const char* field) {
    return db.openQuery(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                            .arg(store::quoteName(QString::fromLatin1(field)), store::quoteName(QString::fromLatin1(table))));
  };
  guarded([&] {
    txtInstType_->clear();
    fill(txtInstType_, *query("InstrumentTypes", "InstrumentName"), "InstrumentName");
  });
  guarded([&] {
    txtInstFormat_->clear();
    fill(txtInstFormat_, *query("DataFormats", "FormatDescription"), "FormatDescription");
  });
  guarded([&] {
    txtInstStandard_->clear();
    fill(txtInstStandard_, *query("Standards", "Standards"), "Standards");
  });
  for (QComboBox* c : {txtInstType_, txtInstFormat_, txtInstStandard_, cmbStatus_}) {
    showListValue(c, QString());
  }
  grid_.setLabels(plainLabels());
}

std::optional<CertificateDialog::ItemShown> FrmInstruments::showItem(qint64 rowId) {
  const std::optional<InstrumentRecord> read = readInstrument(session_->database(), rowId);
  if (!read) return std::nullopt;
  const StoredRow& row = read->fields;
  // Nothing to show: an empty window would only fail on Save.
  if (certs::trim(row[fNumber].toString()).isEmpty())
    throw store::StoreError(kErrObjectNotSet, QStringLiteral("No instrument is chosen in the list."));
  session_->openRow(read->row);
  auto show = [&row](Field f, const std::function<void(const QString&)>& set) {
    if (!row[size_t(f)].isNull()) set(row[size_t(f)].toString());
  };
  show(fType, [this](const QString& t) { showListValue(txtInstType_, t); });
  show(fNumber, [this](const QString& t) { txtInstNum_->setText(t); });
  show(fFormat, [this](const QString& t) { showListValue(txtInstFormat_, t); });
  show(fMake, [this](const QString& t) { showListValue(txtInstMake_, t); });
  show(fProc, [this](const QString& t) { txtInstProc_->setText(t); });
  show(fDep, [this](const QString& t) { showListValue(txtInstDep_, t); });
  show(fUser, [this](const QString& t) { showListValue(txtInstUser_, t); });
  show(fStandard, [this](const QString& t) { showListValue(txtInstStandard_, t); });
  show(fCalib, [this](const QString& t) { showListValue(txtInstCalib_, t); });
  show(fStatus, [this](const QString& t) { showListValue(cmbStatus_, t); });
  // What the boxes were given: the stored values whole; a Null field what
  // its box holds.
  put_ = header();
  const std::pair<Field, QString Header::*> stored[] = {
      {fType, &Header::type}, {fFormat, &Header::format}, {fMake, &Header::make},         {fProc, &Header::proc},
      {fDep, &Header::dep},   {fUser, &Header::user},     {fStandard, &Header::standard}, {fCalib, &Header::calib},
      {fStatus, &Header::status}};
  for (const auto& [f, member] : stored)
    if (!row[size_t(f)].isNull()) (*put_).*member = row[size_t(f)].toString();
  txtInstNum_->setEnabled(false);
  GetPageData();
  txtIDate_->setText(grid_.at(1, cDate));
  return ItemShown{row[fNumber].toString(), row[fMemo].toString()};
}

void FrmInstruments::keepShown() {
  Header shown = put_ ? *put_ : header();
  shown.number = txtInstNum_->text();
  session_->keepShown(shown, memo());
  changes_->forget();
}

void FrmInstruments::afterItem() {
  try {
    ShowTotalPages();
  } catch (const store::StoreError&) {
    // Only the page count is left unshown; the pages themselves are read as they are chosen.
  }
  openPickLists();
  ShowData(1);
  fillProcedures();
  showStatusLook(false);
}

CertificateDialog::ViewOnlyControls FrmInstruments::viewOnlyControls() const {
  return {{cmdCopy_, cmdPaste_, cmdDelMake_, cmdSaveMake_}, {cmdClear_}};
}

void FrmInstruments::openPickLists() {
  const auto stop = stopListReadsAtTheEnding(vel::state().OpenDb());
  const bool sorted[] = {false, false, true};
  const certs::PickListSpec* specs[] = {&certs::kDepartments, &certs::kUsers, &certs::kMakes};
  QComboBox* lists[] = {txtInstDep_, txtInstUser_, txtInstMake_};
  std::shared_ptr<certs::PickListTable>* tables[] = {&rsDeps_, &rsUsers_, &rsMakes_};
  std::unique_ptr<certs::PickListUpkeep>* upkeeps[] = {&depUpkeep_, &userUpkeep_, &makeUpkeep_};
  const Field fields[] = {fDep, fUser, fMake};
  Button* saves[] = {cmdSaveDep_, cmdSaveUser_, cmdSaveMake_};
  Button* dels[] = {cmdDelDep_, cmdDelUser_, cmdDelMake_};
  for (int i = 0; i < 3; ++i) {
    try {
      *tables[i] = std::make_shared<certs::PickListTable>(vel::state().OpenDb(), *specs[i]);
    } catch (const store::StoreError&) {
      continue;
    }
    const Field f = fields[i];
    auto write = [this, f](const QString& v) {
      if (!session_->editing() || session_->viewOnly()) return;
      if (!session_->writeListField(f, v))
        throw store::StoreError(store::errNoCurrentRecord, QStringLiteral("No current record."));
    };
    *upkeeps[i] = std::make_unique<certs::PickListUpkeep>(lists[i], *tables[i], sorted[i], write);
    (*upkeeps[i])->connectButtons(saves[i], dels[i]);
    connect(upkeeps[i]->get(), &certs::PickListUpkeep::boxSet, this, [this, list = lists[i]] { changes_->mark(list); });
    // The list is filled keeping the loaded text; a reading the ending
    // stopped leaves this list and the next as they are.
    const QString text = lists[i]->currentText();
    if (!(*upkeeps[i])->refill(opening())) {
      upkeeps[i]->reset();
      tables[i]->reset();
      return;
    }
    showListValue(lists[i], text);
  }
}

void FrmInstruments::fillProcedures() {
  gridProc_->setFixedRows(0);
  gridProc_->setCols(2);
  gridProc_->setColWidth(0, sx(1500));
  gridProc_->setColWidth(1, sx(7250));
  gridProc_->setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  gridProc_->setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
  const QList<Procedure> list = readProcedureFile(pathIn(ProgramFolder(), QString::fromLatin1(kProcFile)));
  gridProc_->setRows(0);
  gridProc_->setRows(int(list.size()));
  for (int r = 0; r < list.size(); ++r) {
    gridProc_->setTextMatrix(r, 0, list[r].first);
    gridProc_->setTextMatrix(r, 1, list[r].second);
  }
}

// ---------------------------------------------------------------- header

void FrmInstruments::txtInstType_Click() {
  try {
    // The type's own row, looked up when it is chosen (the first of its name,
    // letter case aside): the list itself holds only the names.
    const auto rs = vel::state().OpenDb().openQuery(
        QStringLiteral("SELECT * FROM InstrumentTypes WHERE InstrumentName = ? ORDER BY InstrumentName, rowid LIMIT 1"),
        {txtInstType_->currentText()});
    const bool found = !(rs->BOF() && rs->EOF_());
    if (!found) {
      // A type that names no row: no range, no nominal values.
      lblMeasWidth_->clear();
      for (QLabel* l : lblNom_) l->clear();
    } else {
      auto text = [&rs](const char* f) { return rs->text(QString::fromLatin1(f)); };
      lblMeasWidth_->setText(text("MeasurementWidthMin") + QLatin1Char(' ') + text("UnitType") +
                             QStringLiteral(" to ") + text("MeasurementWidthMax") + QLatin1Char(' ') +
                             text("UnitType"));
      const char* noms[] = {"1stNomSTD", "2ndNomSTD", "3rdNomSTD", "4thNomSTD", "5thNomSTD"};
      for (int i = 0; i < 5; ++i) lblNom_[size_t(i)]->setText(text(noms[i]));
      if (const auto labels = rowLabels(rs->value(QStringLiteral("Dimensions")))) grid_.setLabels(*labels);
    }
  } catch (const store::StoreError&) {
    // The data format's labels stay plain; the readings shown are the same.
  }
  // A nominal value too long for its box (12345.678) is shown whole, smaller,
  // clear of the next column's caption.
  for (QLabel* l : lblNom_) fitTextToBox(l);
  ShowData(Scroll_->value());
}

void FrmInstruments::showStatusLook(bool allowNormal) {
  const bool fit = cmbStatus_->currentText() == QLatin1String("FIT FOR USE");
  if (fit && !allowNormal) return;
  // In bold a long status ("NOT AVAIBLE FOR CALIBRATION") is wider than the
  // box: the font goes down until it shows whole.
  fitComboText(cmbStatus_, !fit);
  QPalette pal = cmbStatus_->palette();
  pal.setColor(QPalette::Text, fit ? palette().color(QPalette::WindowText) : palette().color(QPalette::Highlight));
  cmbStatus_->setPalette(pal);
  cmbStatus_->setProperty("highlighted", !fit);
}

void FrmInstruments::cmbStatus_Click() { showStatusLook(true); }

bool FrmInstruments::txtInstNum_LostFocus() {
  const QString m = certs::trim(txtInstNum_->text());
  bool used = false;
  try {
    inst::InstrumentTable table(vel::state().OpenDb());
    used = table.numberUsedElsewhere(m, session_->rowId()) ||
           (!session_->editing() && table.numberUsedElsewhere(session_->saveKey(m), std::nullopt));
  } catch (const store::StoreError&) {
    // The check could not read the table: the save that follows meets the same failure and shows it.
  }
  if (used)
    MsgBox(QStringLiteral("An Instrument with this number already exists!\nPlease enter another number."),
           vbCritical | vbOKOnly, QStringLiteral("Duplicate"));
  QPalette pal = txtInstNum_->palette();
  pal.setColor(QPalette::Text, used ? QColor(255, 0, 0) : QColor(0, 0, 0));
  txtInstNum_->setPalette(pal);
  return !used;
}

Header FrmInstruments::headerToSave() const {
  const certs::BoxFields<Header> boxes{{txtInstType_, &Header::type},         {txtInstFormat_, &Header::format},
                                       {txtInstMake_, &Header::make},         {txtInstProc_, &Header::proc},
                                       {cmbStatus_, &Header::status},         {txtInstDep_, &Header::dep},
                                       {txtInstUser_, &Header::user},         {txtInstStandard_, &Header::standard},
                                       {txtInstCalib_, &Header::calib}};
  return certs::valuesToSave(*changes_, boxes, header(), put_);
}

Header FrmInstruments::header() const {
  Header h;
  h.type = txtInstType_->currentText();
  h.number = txtInstNum_->text();
  h.format = txtInstFormat_->currentText();
  h.make = txtInstMake_->currentText();
  h.proc = txtInstProc_->text();
  h.status = cmbStatus_->currentText();
  h.dep = txtInstDep_->currentText();
  h.user = txtInstUser_->currentText();
  h.standard = txtInstStandard_->currentText();
  h.calib = txtInstCalib_->currentText();
  return h;
}

// ---------------------------------------------------------------- readings

void FrmInstruments::ShowData(int block) {
  for (int i = 0; i < kVisibleRows; ++i) {
    const int r = pageRow(block, i);
    cmdNum_[size_t(i)]->setText(grid_.at(r, cLabel));
    txtDate_[size_t(i)]->setText(grid_.at(r, cDate));
    for (int c = 0; c < 5; ++c) txtReading_[size_t(c)][size_t(i)]->setText(grid_.at(r, cOne + c));
    txtMean_[size_t(i)]->setText(grid_.at(r, cMean));
    txtRange_[size_t(i)]->setText(grid_.at(r, cRange));
  }
}

void FrmInstruments::flush() {
  for (int i = 0; i < kVisibleRows; ++i) {
    const int r = pageRow(visibleBlock_, i);
    grid_.at(r, cDate) = txtDate_[size_t(i)]->text();
    for (int c = 0; c < 5; ++c) grid_.at(r, cOne + c) = txtReading_[size_t(c)][size_t(i)]->text();
    grid_.at(r, cMean) = txtMean_[size_t(i)]->text();
    grid_.at(r, cRange) = txtRange_[size_t(i)]->text();
  }
}

// A page row whose date is mistyped would be left out of the stored page with
// its readings, and a reading that is no number would be stored empty: the
// cell is shown and asked for again.
bool FrmInstruments::datesReadable() {
  std::optional<CellAt> bad;
  if (const auto row = firstMistypedDate(grid_)) bad = CellAt{*row, cDate};
  else {
    // A cell left as the page showed it keeps its stored value, whatever it reads as.
    const StoredPage* shown = session_->shownPage(savingPage_);
    bad = firstUnreadableReading(grid_, shown ? &shown->grid : nullptr);
  }
  if (!bad) return true;
  // The row is shown first, so the box is read beside it.
  const int block = (bad->row - 1) / kVisibleRows + 1;
  if (block != visibleBlock_) {
    const QSignalBlocker blocker(Scroll_);
    Scroll_->setValue(block);
    visibleBlock_ = block;
    ShowData(block);
  }
  if (bad->col == cDate)
    MsgBox(QStringLiteral("The date you have entered is not a\nvalid date. Please re-enter."),
           vbExclamation | vbOKOnly, QStringLiteral("Date Error"));
  else
    MsgBox(QStringLiteral("The reading you have entered is not a\nvalid number. Please re-enter."),
           vbExclamation | vbOKOnly, QStringLiteral("Reading Error"));
  const size_t i = size_t((bad->row - 1) % kVisibleRows);
  QLineEdit* box = bad->col == cDate ? txtDate_[i] : txtReading_[size_t(bad->col - cOne)][i];
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  return false;
}

void FrmInstruments::Scroll_Change() {
  flush();
  visibleBlock_ = Scroll_->value();
  ShowData(visibleBlock_);
}

void FrmInstruments::WorkOut(int visibleRow) {
  std::array<QString, 5> readings;
  for (int c = 0; c < 5; ++c) readings[size_t(c)] = txtReading_[size_t(c)][size_t(visibleRow)]->text();
  const MeanRange mr = inst::WorkOut(readings);
  txtMean_[size_t(visibleRow)]->setText(mr.mean);
  txtRange_[size_t(visibleRow)]->setText(mr.range);
}

void FrmInstruments::cmdClear_Click() {
  if (MsgBox(QStringLiteral("Are you sure you want to clear the grid?"), vbQuestion | vbYesNo,
             QStringLiteral("Clear Grid?")) != vbYes)
    return;
  parkFocus();
  grid_.clear(cDate);
  visibleBlock_ = 1;
  {
    const QSignalBlocker block(Scroll_);
    Scroll_->setValue(1);
  }
  ShowData(1);
}

bool FrmInstruments::eventFilter(QObject* watched, QEvent* e) {
  // The procedure list closes when the focus leaves it for another control.
  if (watched == gridProc_ && e->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
    gridProc_->hide();
  return QDialog::eventFilter(watched, e);
}

void FrmInstruments::keyPressEvent(QKeyEvent* e) {
  // Escape and Enter do not close the window.
  if (e->key() == Qt::Key_Escape || keys::isEnter(e)) return;
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- pages

int FrmInstruments::comboPage() const { return pageOfText(cmbPage_->currentText()).value_or(1); }

InstrumentSession::Outcome FrmInstruments::SaveGrid() {
  return session_->savePage(txtInstNum_->text(), savingPage_, txtPName_->text(), grid_);
}

void FrmInstruments::GetPageData() {
  grid_.clear();
  txtPName_->clear();
  try {
    const StoredPage page = session_->loadPage(comboPage());
    for (int r = 1; r <= kRows; ++r)
      for (int c = cDate; c <= cRange; ++c) grid_.at(r, c) = page.grid.at(r, c);
    txtPName_->setText(page.pageName);
    pageUnread_ = false;
  } catch (const store::StoreError& e) {
    // The page shows empty: the user is told it was not read, not left to think it has no readings, and the
    // empty page is never saved over the stored one.
    pageUnread_ = true;
    MsgBox(certs::pageLoadFailureText(e.number(), e.description()), vbCritical | vbOKOnly,
           QStringLiteral("Loading Error"));
  }
  frame().cmdSave->setEnabled(!pageUnread_ && !session_->viewOnly());
  grid_.setLabels(plainLabels());
  txtInstType_Click();
}

void FrmInstruments::ShowTotalPages() {
  lblTotalPages_->setText(QLatin1Char('/') + QString::number(session_->totalPages()));
}

void FrmInstruments::cmbPage_Click() {
  savingPage_ = currentPage_;
  const int page = comboPage();
  if (page != currentPage_) {
    if (!leaveFieldOf(this, cmbPage_)) {
      cmbPage_->setCurrentIndex(savingPage_ - 1);
      return;
    }
    bool save = false;
    if (!session_->viewOnly() && !pageUnread_)
      save = MsgBox(QStringLiteral("Do you want to save this page before\nmoving to another page?"),
                    vbQuestion | vbYesNo, QStringLiteral("Save?")) == vbYes;
    if (save) {
      auto refuse = [this] {
        cmbPage_->setCurrentIndex(savingPage_ - 1);
        txtInstNum_->setFocus(Qt::OtherFocusReason);
      };
      if (certs::trim(txtInstNum_->text()).isEmpty()) {
        MsgBox(QStringLiteral("An Instrument Number is required to save the data!"), vbCritical | vbOKOnly,
               QStringLiteral("Instrument Number?"));
        refuse();
        return;
      }
      flush();
      if (!datesReadable()) {
        cmbPage_->setCurrentIndex(savingPage_ - 1);
        return;
      }
      try {
        const auto outcome = SaveGrid();
        if (outcome == InstrumentSession::Outcome::Duplicate) {
          MsgBox(QStringLiteral("An Instrument with this number already exists!\nPlease enter another number."),
                 vbCritical | vbOKOnly, QStringLiteral("Duplicate"));
          refuse();
          return;
        }
      } catch (const store::StoreError& e) {
        // Nothing of the page was stored: the window stays on it. The
        // refusal is the window's saving error, as at Save.
        savingError(e);
        refuse();
        return;
      }
    }
    GetPageData();
    ShowData(Scroll_->value());
  }
  currentPage_ = page;
  try {
    ShowTotalPages();
  } catch (const store::StoreError&) {
    // Only the page count is left unshown; the page itself is shown.
  }
}

// ---------------------------------------------------------------- save and cancel

std::optional<CertificateDialog::Written> FrmInstruments::writeItem() {
  const Header h = header();
  if (const auto missing = firstMissing(h)) {
    MsgBox(QString::fromLatin1(missing->message), vbInformation | vbOKOnly, QString::fromLatin1(missing->title));
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(missing->control))) w->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  if (lists::dueFault(lists::kInstruments, h.calib) == lists::DueFault::Frequency) {
    MsgBox(certs::noDueDateText(true, h.calib, QString(), QString()), vbInformation | vbOKOnly,
           QString::fromLatin1(certs::kNoDueDateTitle));
    txtInstCalib_->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  if (const auto p = pageOfText(cmbPage_->currentText())) savingPage_ = *p;
  flush();
  ShowData(visibleBlock_);
  if (!datesReadable()) return std::nullopt;
  // The page and the instrument's record are one transaction: a failure
  // keeps both as they were and the window open with everything typed.
  QString dateBox = txtIDate_->text();
  bool nullDate = false;
  const InstrumentSession::Outcome outcome =
      session_->save(txtInstNum_->text(), savingPage_, txtPName_->text(), grid_, headerToSave(), memo(), dateBox,
                     nullDate);
  if (nullDate) savingError(94, QStringLiteral("Invalid use of Null"));
  txtIDate_->setText(dateBox);
  if (outcome == InstrumentSession::Outcome::Duplicate) {
    MsgBox(QStringLiteral("An Instrument with this number already exists!\nPlease enter another number."),
           vbCritical | vbOKOnly, QStringLiteral("Duplicate"));
    txtInstNum_->setFocus(Qt::OtherFocusReason);
    return std::nullopt;
  }
  if (outcome == InstrumentSession::Outcome::NoEntries) {
    MsgBox(QStringLiteral("Please enter a date for the last entry before saving."), vbInformation | vbOKOnly,
           QStringLiteral("No Entries."));
    return std::nullopt;
  }
  // As with "No Entries." above, the page is stored and the header is not.
  if (outcome == InstrumentSession::Outcome::NoDueDate) {
    MsgBox(certs::noDueDateText(false, h.calib, QStringLiteral("last entry"), *instDateToStore(dateBox)),
           vbInformation | vbOKOnly, QString::fromLatin1(certs::kNoDueDateTitle));
    return std::nullopt;
  }
  return Written{txtInstNum_->text(), txtInstNum_->text()};
}

QList<std::pair<certs::PickListTable*, QString>> FrmInstruments::pickListValues() const {
  using certs::typedOrChosen;
  return {{rsDeps_.get(), typedOrChosen(*changes_, txtInstDep_, txtInstDep_->currentText())},
          {rsUsers_.get(), typedOrChosen(*changes_, txtInstUser_, txtInstUser_->currentText())},
          {rsMakes_.get(), typedOrChosen(*changes_, txtInstMake_, txtInstMake_->currentText())}};
}

void FrmInstruments::discardAdded() { session_->discardAddedPages(); }

// The session writes into the row it opened.
void FrmInstruments::writeMemo(qint64, const QString& memo) { session_->keepMemo(memo); }

void FrmInstruments::Form_Unload() {
  depUpkeep_.reset();
  userUpkeep_.reset();
  makeUpkeep_.reset();
  rsDeps_.reset();
  rsUsers_.reset();
  rsMakes_.reset();
  qApp->removeEventFilter(keySpy_);
}

// ---------------------------------------------------------------- commands

void FrmInstruments::cmdCopy_Click() {
  parkFocus();
  certs::copyItem(vel::state().InstrumentCopy, headerToSave(), memo());
}

void FrmInstruments::cmdPaste_Click() {
  parkFocus();
  const auto copied = certs::copiedItem<Header>(vel::state().InstrumentCopy);
  const Header& c = copied.fields;
  showListValue(txtInstType_, c.type);
  showListValue(txtInstFormat_, c.format);
  showListValue(txtInstMake_, c.make);
  txtInstProc_->setText(c.proc);
  showListValue(cmbStatus_, c.status);
  // The status keeps the look it has (the highlighting is not redone here),
  // but shows whole: a long one in a smaller size.
  fitComboText(cmbStatus_, cmbStatus_->font().bold());
  showListValue(txtInstDep_, c.dep);
  showListValue(txtInstUser_, c.user);
  showListValue(txtInstStandard_, c.standard);
  showListValue(txtInstCalib_, c.calib);
  put_ = c;
  changes_->forget();
  setMemo(copied.memo);
  showTextsFromStart(this);
  txtInstNum_->setFocus(Qt::OtherFocusReason);
  txtInstNum_->selectAll();
}

void FrmInstruments::cmdProc_Click() {
  if (gridProc_->property("Tag").toString().toInt() == 1) {
    gridProc_->setProperty("Tag", QStringLiteral("0"));
    gridProc_->hide();
    parkFocus();
  } else {
    gridProc_->setProperty("Tag", QStringLiteral("1"));
    gridProc_->show();
    gridProc_->raise();
    gridProc_->setFocus(Qt::OtherFocusReason);
  }
}

void FrmInstruments::gridProc_DblClick() {
  if (gridProc_->rows() > 0) {
    txtInstProc_->setText(gridProc_->textMatrix(gridProc_->row(), 0));
    changes_->mark(txtInstProc_);
  }
  gridProc_->setProperty("Tag", QStringLiteral("0"));
  gridProc_->hide();
}

void FrmInstruments::cmdPrint_Click() {
  parkFocus();
  flush();
  SheetInput in;
  in.header = header();
  in.pageText = cmbPage_->currentText();
  in.pageName = txtPName_->text();
  for (int i = 0; i < 5; ++i) in.nominal[size_t(i)] = lblNom_[size_t(i)]->text();
  in.grid = grid_;
  in.today = fmt::today();
  printSheet(instrumentSheet(in));
}

void FrmInstruments::cmdGraph_Click() {
  parkFocus();
  const auto& hook = hooks::windowHooks().graph;
  if (!hook) return;
  graph::InstrumentHeader h;
  h.number = txtInstNum_->text();
  h.calibration = txtInstCalib_->currentText();
  h.department = txtInstDep_->currentText();
  h.user = txtInstUser_->currentText();
  h.type = txtInstType_->currentText();
  h.dataFormat = txtInstFormat_->currentText();
  graph::GraphFeed feed;
  try {
    feed = graph::instrumentFeed(vel::state().OpenDb(), h, session_->pagesKey(), comboPage());
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical | vbOKOnly, QStringLiteral("Loading Error"));
    return;
  }
  hook(feed);
}

void FrmInstruments::cmdRR_Click() {
  parkFocus();
  // The study of the instrument as stored; a new one has none yet.
  const auto& hook = hooks::windowHooks().rr;
  if (!hook || !session_->rowId()) return;
  hook(session_->storedNumber() + QLatin1Char('I'));
}

}  // namespace vel
