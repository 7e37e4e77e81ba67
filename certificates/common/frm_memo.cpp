#include "certificates/common/frm_memo.h"

#include "app/ui/placement.h"
#include "app/core/textfmt.h"
#include "button/button.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace vel {

namespace {
int px(double twips) { return fmt::twipsToPixels(twips); }
}  // namespace

FrmMemo::FrmMemo(const QString& memo, QWidget* parent) : QDialog(parent), memo_(memo) {
  setObjectName(QStringLiteral("frmMemo"));
  setWindowTitle(QStringLiteral("Memo Screen"));
  // A fixed dialog with a title bar only: no minimise, maximise or close box.
  setWindowFrame(this, {});
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFixedSize(px(7200), px(4800));

  txtMemo_ = new QPlainTextEdit(this);
  txtMemo_->setObjectName(QStringLiteral("txtMemo"));
  txtMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtMemo_->setGeometry(px(60), px(60), px(7080), px(4020));

  auto* strip = new QFrame(this);
  strip->setObjectName(QStringLiteral("picStrip"));
  strip->setFrameShape(QFrame::NoFrame);
  strip->setEnabled(false);
  strip->setGeometry(0, px(4140), px(7200), px(660));

  cmdClose_ = new Button(QStringLiteral("&Close"), this);
  cmdClose_->setObjectName(QStringLiteral("cmdClose"));
  cmdClose_->setGeometry(px(5820), px(4230), px(1260), px(450));
  connect(cmdClose_, &Button::Click, this, &FrmMemo::cmdClose_Click);

  // Load: the box shows the memo unchanged.
  crlf_ = memo.contains(QLatin1String("\r\n"));
  txtMemo_->setPlainText(QString(memo).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

QString FrmMemo::memoText() const {
  QString text = txtMemo_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  if (crlf_) text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text;
}

void FrmMemo::keyPressEvent(QKeyEvent* e) {
  // Close is the dialog's only command: Escape does not close it.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void FrmMemo::closeEvent(QCloseEvent* e) {
  // The window system's close request (a window manager's close box or
  // Alt+F4, though the window asks for neither) is the user's: it closes
  // as Close does and keeps what was typed.
  if (e->spontaneous() && isVisible()) cmdClose_Click();
  QDialog::closeEvent(e);
}

void FrmMemo::cmdClose_Click() {
  // Only the space character is trimmed: line breaks and tabs stay.
  memo_ = fmt::trimSpaces(memoText());
  accept();
}

}  // namespace vel
