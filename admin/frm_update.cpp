/*
 * Builds the Update Data window as a two-by-two grid of rename panels, with captions and labels
 * taken from admintools::renamePanel, and runs a rename when a panel's Update is pressed. Panel k
 * keeps its old box, new box and button at index k. The button passes k to cmdUpdate_Click, which
 * trims both values, requires each to be non-empty and calls renameValues on the open database
 * with that index.
 */
#include "admin/frm_update.h"

#include "admin/admin_tools.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "admin/tool_window.h"
#include "app/ui/placement.h"
#include "app/ui/textfit.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

namespace vel {

namespace {

constexpr int kUpdateWidth = 7890;
constexpr int kUpdateHeight = 5595;
// Each panel is half the window wide: 7890 / 2 = 3945. Two rows of 2445 end at 4890, where the
// back button's row begins.
constexpr int kPanelWidth = kUpdateWidth / 2;
constexpr int kPanelHeight = 2445;

QFrame* etchedLine(QWidget* parent, const QString& name, int left, int top, int width, int height) {
  auto* line = control<QFrame>(parent, name, left, top, width, height);
  // Orientation follows the shape: Line1 is 30 wide and tall, so it is vertical.
  line->setFrameShape(width > height ? QFrame::HLine : QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

FrmUpdate::FrmUpdate(QWidget* parent) : QDialog(parent) {
  setUpToolWindow(this, QStringLiteral("frmUpdate"), QStringLiteral("Update Data"), kUpdateWidth, kUpdateHeight, false);

  QList<QWidget*> order;
  for (int k = 0; k < 4; ++k) {
    const admintools::RenamePanel& p = admintools::renamePanel(k);
    // k 0 is top left, 1 top right (x 3945), 2 bottom left (y 2445), 3 bottom right.
    const int x = (k % 2) * kPanelWidth;
    const int y = (k / 2) * kPanelHeight;
    auto* bar = control<QLabel>(this, QStringLiteral("lblCaption_%1").arg(k), x + 120, y + 120, kPanelWidth - 240, 300,
                                QLatin1String(p.caption));
    bar->setFrameShape(QFrame::Box);
    bar->setAutoFillBackground(true);
    QPalette bp = bar->palette();
    bp.setColor(QPalette::Window, QColor(0, 0, 0x80));
    bp.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(bp);
    QFont bold = bar->font();
    bold.setBold(true);
    bar->setFont(bold);
    control<QLabel>(this, QStringLiteral("lblOld_%1").arg(k), x + 240, y + 540, 3000, 240, QLatin1String(p.oldLabel));
    txtS1_[size_t(k)] = control<QLineEdit>(this, QStringLiteral("txtS1_%1").arg(k), x + 240, y + 780, 3465, 315);
    control<QLabel>(this, QStringLiteral("lblNew_%1").arg(k), x + 240, y + 1170, 3000, 240, QLatin1String(p.newLabel));
    txtS2_[size_t(k)] = control<QLineEdit>(this, QStringLiteral("txtS2_%1").arg(k), x + 240, y + 1410, 3465, 315);
    cmdUpdate_[size_t(k)] =
        control<Button>(this, QStringLiteral("cmdUpdate_%1").arg(k), x + 2505, y + 1860, 1200, 375, QStringLiteral("Update"));
    // k is captured by value, so each button keeps its own panel index.
    connect(cmdUpdate_[size_t(k)], &Button::Click, this, [this, k] { cmdUpdate_Click(k); });
    // Tab order runs through each panel's old box, new box and Update, then ends on the back
    // button.
    order << txtS1_[size_t(k)] << txtS2_[size_t(k)] << cmdUpdate_[size_t(k)];
  }
  etchedLine(this, QStringLiteral("Line1"), kPanelWidth, 60, 30, 2 * kPanelHeight - 120);
  etchedLine(this, QStringLiteral("Line2"), 60, kPanelHeight, kUpdateWidth - 120, 30);
  etchedLine(this, QStringLiteral("Line3"), 60, 2 * kPanelHeight, kUpdateWidth - 120, 30);
  // Centred horizontally: (7890 - 3330) / 2 = 2280.
  auto* back = control<Button>(this, QStringLiteral("cmdBack"), (kUpdateWidth - 3330) / 2, 2 * kPanelHeight + 90, 3330, 420,
                               QStringLiteral("Go back to Administrative Tools"));
  connect(back, &Button::Click, this, &QDialog::accept);
  order << back;
  setTabChain(order);
  fitCaptionsToBoxes(this);
  txtS1_[0]->setFocus();
}

void FrmUpdate::showModal() {
  FrmUpdate w;
  ShowModal(&w);
}

void FrmUpdate::cmdUpdate_Click(int index) {
  // Any index outside the four panels does nothing.
  if (index < 0 || index > 3) return;
  QLineEdit* oldBox = txtS1_[size_t(index)];
  QLineEdit* newBox = txtS2_[size_t(index)];
  const QString oldValue = fmt::trimSpaces(oldBox->text());
  if (oldValue.isEmpty()) {
    MsgBox(QStringLiteral("You have to enter an old Value to replace with the new one."), vbExclamation,
           QStringLiteral("No Value"));
    oldBox->setFocus();
    return;
  }
  const QString newValue = fmt::trimSpaces(newBox->text());
  if (newValue.isEmpty()) {
    MsgBox(QStringLiteral("You have to enter a new Value to replace the old one."), vbExclamation,
           QStringLiteral("No Value"));
    newBox->setFocus();
    return;
  }
  // All four buttons stay disabled for the whole rename, including its message box.
  for (Button* b : cmdUpdate_) b->setEnabled(false);
  try {
    admintools::renameValues(vel::state().OpenDb(), index, oldValue, newValue);
    MsgBox(QStringLiteral("Finished updating."), vbInformation, QStringLiteral("Finished"));
    oldBox->clear();
    newBox->clear();
  } catch (const store::StoreError& e) {
    // On error both boxes keep their text, so the same rename can be tried again.
    MsgBox(errorText(e.number(), e.description()), vbCritical, QStringLiteral("Update Error"));
  }
  for (Button* b : cmdUpdate_) b->setEnabled(true);
}

}  // namespace vel
