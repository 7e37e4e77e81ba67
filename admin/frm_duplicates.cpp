/*
 * A tool window for finding and removing duplicate readings of a gauge or an instrument. The
 * Gauges/Instruments pair picks the kind, the combo picks the item's number, one of 32 row buttons
 * picks the row, and the grid lists that row's entries. Choosing a kind refills the combo from
 * number lists read once in the constructor. Choosing an item enables the row buttons that have
 * entries, and choosing a row loads shown_ and the grid, whose current row feeds the date box.
 * Delete and Update act on the entry in shown_ for the chosen grid row, then reload that row with
 * showRow; kind_, curRow_ and shown_ are the state these steps share.
 */
#include "admin/frm_duplicates.h"

#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/grid/flexgrid.h"
#include "admin/tool_window.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vel {

using admintools::ReadingKind;

namespace {

// The window's size, in the same units as the control positions below; several control widths and
// lefts are computed from it.
constexpr int kDuplicatesWidth = 6930;
constexpr int kDuplicatesHeight = 5685;
// The normal header text, set again by banner(false) after each piece of work.
const char* const kBanner = "Eliminate the duplicate entries by selecting the item and deleting them from the list below.";

}  // namespace

FrmDuplicates::FrmDuplicates(QWidget* parent) : QDialog(parent) {
  setUpToolWindow(this, QStringLiteral("frmDuplicates"), QStringLiteral(" Duplicates"), kDuplicatesWidth, kDuplicatesHeight, false);

  // Picture1 takes the focus so that chooseKind and showRow can move the focus off the control
  // that was clicked.
  picture1_ = control<QWidget>(this, QStringLiteral("Picture1"), 0, 0, kDuplicatesWidth, 480);
  picture1_->setFocusPolicy(Qt::StrongFocus);
  QFont bold = font();
  bold.setBold(true);
  optGauges_ = control<QPushButton>(picture1_, QStringLiteral("optGauges"), 1440, 60, 1900, 360, QStringLiteral("Gauges"));
  optInsts_ =
      control<QPushButton>(picture1_, QStringLiteral("optInsts"), 3590, 60, 1900, 360, QStringLiteral("Instruments"));
  // Checkable and auto-exclusive, the two buttons act as a radio pair; without auto-default, Enter
  // does not press them.
  for (QPushButton* b : {optGauges_, optInsts_}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setAutoDefault(false);
    b->setFont(bold);
  }
  lblHead_ = control<QLabel>(this, QStringLiteral("lblHead"), 0, 480, kDuplicatesWidth, 270, QLatin1String(kBanner));
  lblHead_->setAlignment(Qt::AlignCenter);
  lblHead_->setAutoFillBackground(true);

  auto* prev = control<Button>(this, QStringLiteral("cmdPrev"), 120, 810, 420, 315, QStringLiteral("\u25C4"));
  cmbItem_ = control<QComboBox>(this, QStringLiteral("cmbItem"), 600, 810, kDuplicatesWidth - 1200, 315);
  auto* next = control<Button>(this, QStringLiteral("cmdNext"), kDuplicatesWidth - 540, 810, 420, 315, QStringLiteral("\u25BA"));

  control<QLabel>(this, QStringLiteral("lblRows"), 120, 1200, kDuplicatesWidth - 240, 240,
                  QStringLiteral("Rows  -  Click on the Row number to view the entries for that specific row."));
  auto* rows = new QButtonGroup(this);
  // Two lines of 16 buttons: n = 17 gives col 0 and top 1770, so it sits under button 1. optRow_
  // is indexed by the row number itself, and each button stays disabled until cmbItem_Click finds
  // entries in its row.
  for (int n = 1; n <= 32; ++n) {
    const int col = (n - 1) % 16;
    const int top = n <= 16 ? 1440 : 1770;
    auto* b = control<QPushButton>(this, QStringLiteral("optRow_%1").arg(n), 120 + col * 420, top, 405, 315,
                                   QString::number(n));
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setEnabled(false);
    rows->addButton(b, n);
    optRow_[size_t(n)] = b;
    connect(b, &QPushButton::clicked, this, [this, n] { showRow(n); });
  }

  control<QLabel>(this, QStringLiteral("lblEntries"), 120, 2160, 2400, 240, QStringLiteral("Entry Information:"));
  auto* del = control<Button>(this, QStringLiteral("cmdDelete"), kDuplicatesWidth - 1320, 2100, 1200, 315, QStringLiteral("&Delete"));
  gridEntries_ = control<FlexGrid>(this, QStringLiteral("gridEntries"), 120, 2460, kDuplicatesWidth - 240, 1560);
  // One fixed header row. emptyGrid runs before any kind is chosen, so the grid starts with the
  // gauges' 4 columns.
  gridEntries_->setFixedRows(1);
  emptyGrid();

  auto* lblDate = control<QLabel>(this, QStringLiteral("lblDate"), 120, 4170, 4140, 240,
                                  QStringLiteral("Date for selected entry (Change then press Update to save):"));
  lblDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  txtDate_ = control<QLineEdit>(this, QStringLiteral("txtDate"), 4320, 4140, 1290, 315);
  // The filter selects the date text whenever the box gets the focus.
  txtDate_->installEventFilter(this);
  auto* update = control<Button>(this, QStringLiteral("cmdUpdate"), 5670, 4140, 1140, 315, QStringLiteral("Update"));
  auto* line = control<QFrame>(this, QStringLiteral("Line1"), 60, 4590, kDuplicatesWidth - 120, 30);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* back = control<Button>(this, QStringLiteral("cmdBack"), (kDuplicatesWidth - 3330) / 2, 4710, 3330, 420,
                               QStringLiteral("Go back to Administrative Tools"));

  connect(optGauges_, &QPushButton::clicked, this, [this] { chooseKind(ReadingKind::Gauges); });
  connect(optInsts_, &QPushButton::clicked, this, [this] { chooseKind(ReadingKind::Instruments); });
  connect(cmbItem_, &QComboBox::activated, this, [this] { cmbItem_Click(); });
  connect(prev, &Button::Click, this, &FrmDuplicates::cmdPrev_Click);
  connect(next, &Button::Click, this, &FrmDuplicates::cmdNext_Click);
  connect(gridEntries_, &QAbstractItemView::clicked, this, &FrmDuplicates::gridEntries_Click);
  // The current-row signal also covers moves made with the keyboard, so the date box follows the
  // selected entry.
  connect(gridEntries_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { gridEntries_Click(); });
  connect(del, &Button::Click, this, &FrmDuplicates::cmdDelete_Click);
  connect(update, &Button::Click, this, &FrmDuplicates::cmdUpdate_Click);
  connect(back, &Button::Click, this, &QDialog::accept);

  // Tab order: item list, grid, row buttons, date, kinds, Back, Delete, Update, previous, next.
  QList<QWidget*> order = {cmbItem_, gridEntries_};
  for (int n = 1; n <= 32; ++n) order << optRow_[size_t(n)];
  order << txtDate_ << optGauges_ << optInsts_ << back << del << update << prev << next;
  // Tab order: item list, grid, row buttons, date, kinds, Back, Delete, Update, previous, next.
  setTabChain(order);
  banner(false);
  fitCaptionsToBoxes(this);

  // The number lists are read once, when the window opens. Lists that could
  // not be read are said so in one box and the window does not open: empty
  // lists would pass for an item kind without readings.
  try {
    gaugeNumbers_ = admintools::itemNumbers(vel::state().OpenDb(), ReadingKind::Gauges);
    instrumentNumbers_ = admintools::itemNumbers(vel::state().OpenDb(), ReadingKind::Instruments);
  } catch (const store::StoreError& e) {
    // The flag makes showModal return without showing the window.
    loadFailed_ = true;
    gaugeNumbers_.clear();
    instrumentNumbers_.clear();
    MsgBox(errorText(e.number(), e.description()) +
               QStringLiteral("\n\nThe numbers of the gauges and instruments could not be read, so the Duplicates "
                              "window does not open. Nothing was changed."),
           vbCritical, QStringLiteral("Loading Error"));
  }
  cmbItem_->setFocus();
}

void FrmDuplicates::showModal() {
  FrmDuplicates w;
  if (w.loadFailed()) return;
  ShowModal(&w);
}

bool FrmDuplicates::eventFilter(QObject* watched, QEvent* event) {
  // The select-all is deferred until the focus event, and any mouse press that gave the focus, has
  // been handled, so those events do not undo the selection.
  if (watched == txtDate_ && event->type() == QEvent::FocusIn) QTimer::singleShot(0, txtDate_, &QLineEdit::selectAll);
  return QDialog::eventFilter(watched, event);
}

// working paints the header red with "WORKING ..."; the immediate repaint shows it before the
// synchronous store work that follows blocks the event loop.
void FrmDuplicates::banner(bool working) {
  QPalette p = lblHead_->palette();
  if (working) {
    lblHead_->setText(QStringLiteral("WORKING ..."));
    p.setColor(QPalette::Window, Qt::red);
    p.setColor(QPalette::WindowText, Qt::white);
  } else {
    lblHead_->setText(QLatin1String(kBanner));
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    p.setColor(QPalette::WindowText, Qt::black);
  }
  lblHead_->setPalette(p);
  lblHead_->repaint();
}

// Drops to the header row and then adds one blank data row, so no earlier entries remain. The
// column count follows kind_ (5 for instruments, otherwise 4), which is why chooseKind sets kind_
// before calling this.
void FrmDuplicates::emptyGrid() {
  const bool gauges = !kind_ || *kind_ == ReadingKind::Gauges;
  shown_.clear();
  gridEntries_->setRows(1);
  gridEntries_->setRows(2);
  gridEntries_->setCols(gauges ? 4 : 5);
  for (int c = 0; c < gridEntries_->cols(); ++c) gridEntries_->setTextMatrix(1, c, QString());
}

// Empty while no entry is chosen (index -1), which cmbItem_Click and showRow treat as nothing to
// load.
QString FrmDuplicates::chosenNumber() const { return cmbItem_->currentIndex() >= 0 ? cmbItem_->currentText() : QString(); }

void FrmDuplicates::chooseKind(ReadingKind kind) {
  picture1_->setFocus();
  banner(true);
  kind_ = kind;
  (kind == ReadingKind::Gauges ? optGauges_ : optInsts_)->setChecked(true);
  cmbItem_->clear();
  cmbItem_->addItems(kind == ReadingKind::Gauges ? gaugeNumbers_ : instrumentNumbers_);
  // No item is chosen until the user picks one, so nothing is loaded for the new kind yet.
  cmbItem_->setCurrentIndex(-1);
  emptyGrid();
  gridEntries_->setFormatString(admintools::entriesFormat(kind));
  const std::vector<int> widths = admintools::entriesWidths(kind);
  for (size_t c = 0; c < widths.size(); ++c) gridEntries_->setColWidth(int(c), widths[c]);
  gridEntries_->setRow(1);
  gridEntries_->setCol(0);
  // Selecting columns 0 to the last marks the whole of grid row 1.
  gridEntries_->setColSel(gridEntries_->cols() - 1);
  txtDate_->clear();
  curRow_ = 0;
  banner(false);
}

void FrmDuplicates::cmbItem_Click() {
  banner(true);
  for (int n = 1; n <= 32; ++n) {
    optRow_[size_t(n)]->setChecked(false);
    optRow_[size_t(n)]->setEnabled(false);
  }
  // Nothing of the item shown before stays on view.
  emptyGrid();
  txtDate_->clear();
  curRow_ = 0;
  // With no kind or no item, every row button stays disabled and the grid stays blank.
  if (!kind_ || chosenNumber().isEmpty()) {
    banner(false);
    return;
  }
  try {
    const auto rows = admintools::rowsWithEntries(vel::state().OpenDb(), *kind_, chosenNumber());
    // The flags are indexed by row number, like optRow_. If reading fails, every button stays
    // disabled, so row 1 is not shown below.
    for (int n = 1; n <= 32; ++n) optRow_[size_t(n)]->setEnabled(rows[size_t(n)]);
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical, QStringLiteral("Loading Error"));
  }
  if (optRow_[1]->isEnabled()) {
    optRow_[1]->setChecked(true);
    showRow(1);
  }
  banner(false);
}

void FrmDuplicates::cmdNext_Click() {
  const int i = cmbItem_->currentIndex();
  // Stops at the last item; e.g. with 3 items and index 2, 2 + 1 >= 3. From index -1, Next moves
  // to the first item.
  if (i + 1 >= cmbItem_->count()) return;
  cmbItem_->setCurrentIndex(i + 1);
  cmbItem_Click();
}

void FrmDuplicates::cmdPrev_Click() {
  const int i = cmbItem_->currentIndex();
  // Stops at the first item, and also when no item is chosen (index -1).
  if (i < 1) return;
  cmbItem_->setCurrentIndex(i - 1);
  cmbItem_Click();
}

void FrmDuplicates::showRow(int n) {
  picture1_->setFocus();
  curRow_ = n;
  emptyGrid();
  if (kind_ && !chosenNumber().isEmpty()) {
    try {
      shown_ = admintools::entries(vel::state().OpenDb(), *kind_, chosenNumber(), n);
    } catch (const store::StoreError& e) {
      shown_.clear();
      MsgBox(errorText(e.number(), e.description()) +
                 QStringLiteral("\n\nThe entries of row %1 could not be read: the grid is left empty.").arg(n),
             vbCritical, QStringLiteral("Loading Error"));
    }
    // The grid keeps at least one data row: 0 entries give 2 rows (header plus a blank row), 3
    // entries give 4. Grid row i + 1 shows shown_[i], which Delete and Update rely on.
    gridEntries_->setRows(std::max(2, int(shown_.size()) + 1));
    for (int r = 0; r < int(shown_.size()); ++r) gridEntries_->setRowTexts(r + 1, shown_[size_t(r)].cells);
  }
  gridEntries_->setRow(1);
  gridEntries_->setCol(0);
  gridEntries_->setColSel(gridEntries_->cols() - 1);
  // Fills the date box from grid row 1, which was just selected.
  gridEntries_Click();
}

void FrmDuplicates::gridEntries_Click() {
  if (!kind_) return;
  txtDate_->setText(gridEntries_->textMatrix(gridEntries_->row(), admintools::dateColumn(*kind_)));
}

void FrmDuplicates::cmdDelete_Click() {
  // The blank-first-cell test and the empty shown_ test both stop the delete when no entries are
  // loaded.
  if (gridEntries_->textMatrix(1, 0).trimmed().isEmpty() || shown_.empty()) {
    MsgBox(QStringLiteral("There are no entries to update."), vbExclamation, QStringLiteral("No Entries"));
    gridEntries_->setFocus();
    return;
  }
  if (MsgBox(QStringLiteral("Are you sure you wan to delete the entry: ") + gridEntries_->textMatrix(1, 0),
             vbQuestion | vbYesNo, QStringLiteral("Delete?")) != vbYes)
    return;
  const int r = gridEntries_->row();
  // Grid row r maps to shown_[r - 1]; when no kind is chosen or r falls outside shown_, nothing is
  // deleted, but the row is still reloaded.
  if (kind_ && r >= 1 && r <= int(shown_.size())) {
    try {
      if (!admintools::deleteEntry(vel::state().OpenDb(), *kind_, chosenNumber(), curRow_, shown_[size_t(r - 1)]))
        MsgBox(admintools::entryGoneText(), vbExclamation, QStringLiteral("Delete Error"));
    } catch (const store::StoreError& e) {
      MsgBox(errorText(e.number(), e.description()), vbCritical, QStringLiteral("Delete Error"));
    }
  }
  // Reloading after success, refusal or error shows what the store now holds, and it resets the
  // selection to row 1.
  showRow(curRow_);
}

void FrmDuplicates::cmdUpdate_Click() {
  if (gridEntries_->textMatrix(1, 0).trimmed().isEmpty() || shown_.empty()) {
    MsgBox(QStringLiteral("There are no entries to update."), vbExclamation, QStringLiteral("No Entries"));
    gridEntries_->setFocus();
    return;
  }
  if (!kind_) return;
  // Keeps the index inside shown_; e.g. the header row 0 becomes 1.
  const int r = std::clamp(gridEntries_->row(), 1, int(shown_.size()));
  // A non-empty text from admintools means the update is refused and that text is shown.
  const QString refusal = admintools::updateRefusal(*kind_, shown_, r - 1);
  if (!refusal.isEmpty()) {
    MsgBox(refusal, vbExclamation, QStringLiteral("Duplicates Exist"));
    gridEntries_->setFocus();
    return;
  }
  // The date is checked in its trimmed form before anything is written.
  if (!fmt::isDate(txtDate_->text().trimmed())) {
    MsgBox(QStringLiteral("The date you have entered is not a\nvalid date. Please re-enter."), vbExclamation,
           QStringLiteral("Date Error"));
    txtDate_->setFocus();
    txtDate_->selectAll();
    return;
  }
  // A gauge's row holds one entry here; an instrument's entry is the one chosen.
  const admintools::Entry& entry = *kind_ == ReadingKind::Gauges ? shown_.front() : shown_[size_t(r - 1)];
  try {
    if (!admintools::updateEntryDate(vel::state().OpenDb(), *kind_, chosenNumber(), curRow_, entry, txtDate_->text()))
      MsgBox(admintools::entryGoneText(), vbExclamation, QStringLiteral("Update Error"));
  } catch (const store::StoreError& e) {
    MsgBox(errorText(e.number(), e.description()), vbCritical, QStringLiteral("Update Error"));
  }
  showRow(curRow_);
}

}  // namespace vel
