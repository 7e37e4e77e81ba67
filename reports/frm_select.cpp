#include "reports/frm_select.h"

#include "app/ui/entry_list.h"
#include "app/ui/placement.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "reports/report_dialogs.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vel {

FrmSelect::FrmSelect(const QString& selectWhat, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSelect"));
  setWindowTitle(QStringLiteral("Select a "));
  setWindowFrame(this, {});
  setFixedSize(fmt::twipsToPixels(3840), fmt::twipsToPixels(4320));

  // A long entry is shown by its start; the one chosen is taken whole. A
  // list of any length opens at once.
  lstList_ = new EntryList(this);
  lstList_->setObjectName(QStringLiteral("lstList"));
  lstList_->setGeometry(fmt::twipsToPixels(90), fmt::twipsToPixels(90), fmt::twipsToPixels(3840 - 180), fmt::twipsToPixels(4320 - 180));
  lstList_->viewport()->installEventFilter(this);
  lstList_->installEventFilter(this);

  // Load: the list that selectWhat names, as stored.
  if (vel::state().dbData && vel::state().dbData->isOpen()) {
    try {
      lstList_->setEntries(reports::pickListValues(*vel::state().dbData, selectWhat));
    } catch (const store::StoreError& e) {
      loadFailed_ = true;
      MsgBox(errorText(e.number(), e.description()), vbOKOnly);
    }
  }
}

void FrmSelect::lstList_DblClick() {
  selected_ = lstList_->selectedText();
  accept();
}

void FrmSelect::Form_DblClick() {
  selected_.clear();
  accept();
}

void FrmSelect::reject() {}

void FrmSelect::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  Form_DblClick();
}

bool FrmSelect::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lstList_->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    lstList_DblClick();
    return true;
  }
  // Enter picks the highlighted entry, for those who work by keyboard: the
  // list's current entry, which the first entry is when the list gets the
  // focus, selected or not.
  if (watched == lstList_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (const int current = lstList_->currentRow(); current >= 0) {
        selected_ = lstList_->text(current);
        accept();
      } else {
        lstList_DblClick();
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace vel
