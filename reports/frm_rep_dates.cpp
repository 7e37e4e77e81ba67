/*
 * Asks for a from date and a to date in a fixed dialog whose two boxes both start at today's date.
 * Closing and Escape do nothing, so the dialog ends only through OK. OK passes both texts to
 * reports::checkReportDates. On a failed check, the box that the check names gets the focus with
 * its text selected. On a passing check, the trimmed dates are kept in from_ and to_ and the
 * dialog is accepted.
 */
#include "reports/frm_rep_dates.h"

#include "app/ui/placement.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "reports/report_dialogs.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace vel {

namespace {

// Names the widget and converts each of the four twip values to pixels. It returns the widget with
// its own type, so callers can keep the pointer, as txtDate1_ does.
template <class T>
T* placed(T* w, const QString& name, int left, int top, int width, int height) {
  w->setObjectName(name);
  w->setGeometry(fmt::twipsToPixels(left), fmt::twipsToPixels(top), fmt::twipsToPixels(width), fmt::twipsToPixels(height));
  return w;
}
}  // namespace

FrmRepDates::FrmRepDates(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRepDates"));
  setWindowTitle(QStringLiteral("Report Dates"));
  // A fixed dialog with a title bar only: no close, minimise or maximise box.
  setWindowFrame(this, {});
  setFixedSize(fmt::twipsToPixels(4320), fmt::twipsToPixels(2460));

  auto* heading = placed(new QLabel(QStringLiteral("To be tested during the following dates:"), this),
                         QStringLiteral("lblHeading"), 120, 120, 4080, 300);
  heading->setAlignment(Qt::AlignCenter);
  placed(new QLabel(QStringLiteral("From Date:"), this), QStringLiteral("lblFrom"), 360, 630, 1200, 300);
  txtDate1_ = placed(new QLineEdit(this), QStringLiteral("txtDate1"), 1680, 585, 2040, 345);
  placed(new QLabel(QStringLiteral("To Date:"), this), QStringLiteral("lblTo"), 360, 1110, 1200, 300);
  txtDate2_ = placed(new QLineEdit(this), QStringLiteral("txtDate2"), 1680, 1065, 2040, 345);

  // The sunken separator: a grey line with a white one just below it.
  auto* grey = placed(new QFrame(this), QStringLiteral("linGrey"), 60, 1620, 4200, 15);
  grey->setFrameShape(QFrame::NoFrame);
  grey->setAutoFillBackground(true);
  grey->setPalette(QPalette(QColor(128, 128, 128)));
  auto* white = placed(new QFrame(this), QStringLiteral("linWhite"), 60, 1635, 4200, 15);
  white->setFrameShape(QFrame::NoFrame);
  white->setAutoFillBackground(true);
  white->setPalette(QPalette(QColor(255, 255, 255)));

  cmdOK_ = placed(new Button(QStringLiteral("&Ok"), this), QStringLiteral("cmdOK"), 2880, 1800, 1200, 450);
  cmdOK_->setBorderStyle(5);
  connect(cmdOK_, &Button::Click, this, &FrmRepDates::cmdOK_Click);

  // Load: both boxes start at today's date, whatever was typed last time.
  txtDate1_->setText(fmt::today());
  txtDate2_->setText(fmt::today());
  // Only the two date boxes are watched, so the focus rule in eventFilter touches nothing else.
  for (QLineEdit* box : {txtDate1_, txtDate2_}) box->installEventFilter(this);
}

bool FrmRepDates::eventFilter(QObject* watched, QEvent* e) {
  // A box that gets the focus selects its whole text, so typing replaces it.
  if (e->type() == QEvent::FocusIn)
    if (auto* box = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, box, &QLineEdit::selectAll);
  return QDialog::eventFilter(watched, e);
}

// Left empty, so Escape or a close request keeps the dialog open.
void FrmRepDates::reject() {}

void FrmRepDates::cmdOK_Click() {
  const reports::DateCheck check = reports::checkReportDates(txtDate1_->text(), txtDate2_->text());
  if (!check.ok) {
    MsgBox(check.message, check.style, check.title);
    // A focus of 1 picks the From box; any other value picks the To box.
    QLineEdit* box = check.focus == 1 ? txtDate1_ : txtDate2_;
    box->setFocus();
    box->selectAll();
    return;
  }
  // from_ and to_ change only after a passing check, which was given the untrimmed text.
  from_ = txtDate1_->text().trimmed();
  to_ = txtDate2_->text().trimmed();
  accept();
}

}  // namespace vel
