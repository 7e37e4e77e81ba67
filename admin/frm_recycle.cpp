/*
 * Builds and runs the restore window for archived items. ShowData makes the window for one kind,
 * centres it over the main window and starts a one-shot timer, so loadList fills the grid only
 * once the modal window is running. loadList reads the archive in the customer's data folder and
 * stores each archive row's id on its grid row. cmdRecycle_Click passes the current row's id and
 * number to restoreItem, records the number when a row moved, and restarts the timer to reload the
 * list. Typing in the search box moves the selection to the first matching number.
 */
#include "admin/frm_recycle.h"

#include "admin/admin_tools.h"
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/main_window.h"
#include "admin/tool_window.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace vel {

namespace {

// Looked up again on every load and every Recycle, from the customer current at that moment.
QString archiveInDataFolder() { return archivePathIn(DataFolder(vel::state().customer)); }

}  // namespace

FrmRecycle::FrmRecycle(int recycleKind, QWidget* parent) : QDialog(parent), recycleKind_(recycleKind) {
  // ShowData centres the window using this same 8565 by 5625 size, so both must change together.
  setUpToolWindow(this, QStringLiteral("frmRecycle"), QStringLiteral("Recycle"), 8565, 5625, true);

  txtSearch_ = control<QLineEdit>(this, QStringLiteral("txtSearch"), 120, 120, 5235, 285);
  txtSearch_->setToolTip(QStringLiteral("Search"));
  auto* pic = control<QWidget>(this, QStringLiteral("Picture1"), 5460, 120, 2955, 315);
  cmdRecycle_ = control<QPushButton>(pic, QStringLiteral("cmdRecycle"), 0, 0, 2895, 255,
                                     QStringLiteral("Recycle back to - MASTERS"));
  cmdRecycle_->setAutoDefault(false);
  gridData_ = control<FlexGrid>(this, QStringLiteral("gridData"), 120, 480, 8295, 4995);
  gridData_->setCols(3);
  gridData_->setFixedRows(1);
  // A single shot with a 1 ms interval: each start() runs loadList once from the event loop,
  // either after the window is shown or after a Recycle click has returned.
  tmrLoad_ = new QTimer(this);
  tmrLoad_->setObjectName(QStringLiteral("tmrLoad"));
  tmrLoad_->setSingleShot(true);
  tmrLoad_->setInterval(1);

  connect(tmrLoad_, &QTimer::timeout, this, &FrmRecycle::loadList);
  connect(cmdRecycle_, &QPushButton::clicked, this, &FrmRecycle::cmdRecycle_Click);
  // A double click on the list does the same as the button.
  connect(gridData_, &FlexGrid::DblClick, this, &FrmRecycle::cmdRecycle_Click);
  connect(txtSearch_, &QLineEdit::textChanged, this, &FrmRecycle::txtSearch_Change);
  txtSearch_->installEventFilter(this);
}

hooks::RecycleResult FrmRecycle::ShowData(int mData) {
  FrmRecycle w(mData);
  // Centred over the main window.
  if (MainWindow* m = mainWindow()) {
    const QRect r = m->geometryTwips();
    // Worked example: a main window at left 1000 and 12565 wide gives a left edge of 1000 + (12565
    // - 8565) / 2 = 3000, before conversion to pixels.
    w.move(fmt::twipsToPixels(r.left() + (r.width() - 8565) / 2), fmt::twipsToPixels(r.top() + (r.height() - 5625) / 2));
  }
  // Started before ShowModal, so its timeout is handled inside the modal loop.
  w.tmrLoad_->start();
  ShowModal(&w);
  w.hide();
  hooks::RecycleResult result;
  // A kind outside kMasters to kInstruments leaves result.kind unset.
  if (mData >= lists::kMasters && mData <= lists::kInstruments) result.kind = lists::Kind(mData);
  result.restored = w.restored_;
  return result;
}

void FrmRecycle::loadList() {
  tmrLoad_->stop();
  // The list is cut down to the header row first, so every reload, including the no-archive case,
  // starts empty.
  gridData_->setRows(1);
  const QString arc = archiveInDataFolder();
  // No archive, or an empty file (what Arc 99 makes anew): nothing archived.
  if (arc.isEmpty() || !QFileInfo(arc).isFile() || QFileInfo(arc).size() == 0) {
    cmdRecycle_->setText(QStringLiteral("Recycle"));
    fitButtonCaption(cmdRecycle_);
    // With only the header row present, a click stops at the row check in cmdRecycle_Click.
    cmdRecycle_->setEnabled(true);
    setWindowTitle(QStringLiteral("Recycle - No Data"));
    return;
  }
  const admintools::RecycleKind& k = admintools::recycleKind(recycleKind_);
  setWindowTitle(QLatin1String(k.windowCaption));
  cmdRecycle_->setText(QLatin1String(k.buttonCaption));
  fitButtonCaption(cmdRecycle_);
  std::vector<admintools::ArchivedItem> items;
  std::optional<store::StoreError> failure;
  try {
    items = admintools::archivedItems(arc, recycleKind_);
  } catch (const store::StoreError& e) {
    // On failure, items stays empty, so the grid shows only its header.
    failure = e;
  }
  QVector<QVector<QString>> rows;
  rows.reserve(qsizetype(items.size()));
  for (const admintools::ArchivedItem& it : items) rows.push_back({it.number, it.status, it.frequency});
  gridData_->setBodyRows(std::move(rows));
  // Each row keeps the archive row it shows: Recycle moves that row.
  for (int r = 1; r < gridData_->rows(); ++r) gridData_->setRowData(r, items[size_t(r - 1)].rowId);
  gridData_->setFixedRows(1);
  gridData_->setFormatString(QLatin1String(k.listFormat));
  gridData_->setColWidth(0, 4000);
  gridData_->setColWidth(1, 3000);
  gridData_->setColWidth(2, 1200);
  // Selects all three columns of the first body row, but only when there is one.
  if (gridData_->rows() > 1) {
    gridData_->setRow(1);
    gridData_->setCol(0);
    gridData_->setColSel(2);
  }
  // An archive that cannot be read lists nothing and nothing can be moved
  // back from it; the file is left as it is.
  cmdRecycle_->setEnabled(!failure);
  if (failure)
    MsgBox(QStringLiteral("The archive %1 could not be read, so its items cannot be listed; the archive is kept as "
                          "it is (do not delete it).\n\n%2")
               .arg(QDir::toNativeSeparators(arc), errorText(failure->number(), failure->description())),
           vbCritical | vbOKOnly, QStringLiteral("Recycle Error"));
}

void FrmRecycle::cmdRecycle_Click() {
  const QString arc = archiveInDataFolder();
  // The archive may have gone since the list was loaded.
  if (arc.isEmpty() || !QFileInfo(arc).isFile()) return;
  // Row 0 is the header; this also covers an empty list.
  if (gridData_->row() < 1 || gridData_->row() >= gridData_->rows()) return;
  // The archive row of the grid's current row, as read: the number shown
  // only tells whether that row still holds it.
  admintools::ArchivedItem chosen;
  chosen.rowId = gridData_->rowData(gridData_->row());
  chosen.number = gridData_->textMatrix(gridData_->row(), 0);
  try {
    // A number is recorded only when restoreItem reports more than zero rows moved, and it is the
    // number as shown in the grid.
    if (admintools::restoreItem(vel::state().OpenDb(), arc, recycleKind_, chosen) > 0) restored_ << chosen.number;
  } catch (const store::StoreError& e) {
    if (e.number() == admintools::kErrRecycleNumberInUse)
      MsgBox(e.description(), vbCritical | vbOKOnly, QStringLiteral("Duplicate"));
    else
      MsgBox(errorText(e.number(), e.description()), vbCritical, QStringLiteral("Recycle Error"));
  }
  // The list is reloaded after every click, whether it succeeded or failed, so a moved row drops
  // out.
  tmrLoad_->start();
}

bool FrmRecycle::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtSearch_ && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, txtSearch_, &QLineEdit::selectAll);
  return QDialog::eventFilter(watched, event);
}

void FrmRecycle::keyPressEvent(QKeyEvent* event) {
  // Enter presses Recycle when it has the focus, as Space does; the button
  // is no default, so Enter in the search box or on the list moves nothing
  // back. A held key's repeats press it no more.
  if (keys::isEnter(event) && focusWidget() == cmdRecycle_) {
    if (!event->isAutoRepeat() && cmdRecycle_->isEnabled()) cmdRecycle_->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void FrmRecycle::txtSearch_Change() {
  const QString wanted = txtSearch_->text().toLower();
  for (int r = 1; r < gridData_->rows(); ++r) {
    // Case-insensitive prefix match: "ab" finds "ABC-1". Empty text matches the first row.
    if (gridData_->textMatrix(r, 0).left(wanted.size()).toLower() == wanted) {
      gridData_->setRow(r);
      // Scrolls so the found row is at the top of the view.
      gridData_->setTopRow(r);
      gridData_->setCol(0);
      gridData_->setColSel(2);
      return;
    }
  }
}

}  // namespace vel
