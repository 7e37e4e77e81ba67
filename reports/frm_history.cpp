#include "reports/frm_history.h"

#include "app/ui/placement.h"
#include "app/ui/printing/letterhead.h"
#include "app/ui/main_window.h"
#include "app/ui/printing/print_job.h"
#include "app/ui/printing/printing.h"
#include "app/ui/input/event_rules.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/program_state.h"
#include "app/core/textfmt.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "reports/status_report.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace vel {

namespace {

int px(double twips) { return fmt::twipsToPixels(twips); }

// Client area of the window as laid out, and the least that keeps the text
// box and the two buttons apart.
constexpr int kWidth = 7215, kHeight = 5655;
constexpr int kMinWidth = 3000, kMinHeight = 2100;
constexpr int kButtonWidth = 1035, kButtonHeight = 375;

int askNotUsed() {
  return MsgBox(QStringLiteral("Do you also wish to print all the Masters, Gauges \n"
                               "and Instruments that were not used during the current session?"),
                vbYesNo | vbQuestion, QStringLiteral("Print Not Used?"));
}

reports::SavedNumbers savedNumbers() {
  return {vel::state().sMastersUsed.numbers(), vel::state().sGaugesUsed.numbers(), vel::state().sInstrumentsUsed.numbers()};
}

Button* systemButton(const QString& caption, const QString& name, QWidget* parent) {
  auto* b = new Button(caption, parent);
  b->setObjectName(name);
  b->resize(px(kButtonWidth), px(kButtonHeight));
  return b;
}

}  // namespace

FrmHistory::FrmHistory(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(QStringLiteral("Status Report"));
  // Sizable, with a maximise box and no minimise box.
  setWindowFrame(this, {.border = WindowFrame::Border::Sizable, .controlBox = true, .maxButton = true});
  setMinimumSize(px(kMinWidth), px(kMinHeight));
  resize(px(kWidth), px(kHeight));

  txtHistory_ = new QPlainTextEdit(this);
  txtHistory_->setObjectName(QStringLiteral("txtHistory"));
  txtHistory_->setReadOnly(true);
  txtHistory_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtHistory_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtHistory_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(9.75);
  font.setBold(true);
  txtHistory_->setFont(font);
  // Wide enough at first to show the report's lines whole (the screen
  // allowing); the user may size it further.
  const int lineWidth = QFontMetrics(font).horizontalAdvance(QString(reports::kStatusWidth, QLatin1Char('M')));
  const int wanted = lineWidth + txtHistory_->verticalScrollBar()->sizeHint().width() + 2 * txtHistory_->frameWidth() +
                     2 * int(txtHistory_->document()->documentMargin()) + px(120) + 4;
  const int room = screen() ? screen()->availableGeometry().width() - 40 : wanted;
  resize(std::max(width(), std::min(wanted, room)), height());

  cmdClose_ = systemButton(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);
  cmdPrint_ = systemButton(QStringLiteral("Print"), QStringLiteral("cmdPrint"), this);
  connect(cmdClose_, &Button::Click, this, &FrmHistory::cmdClose_Click);
  connect(cmdPrint_, &Button::Click, this, &FrmHistory::cmdPrint_Click);

  tmrLoad_ = new QTimer(this);
  tmrLoad_->setObjectName(QStringLiteral("tmrLoad"));
  tmrLoad_->setSingleShot(true);
  tmrLoad_->setInterval(1);
  connect(tmrLoad_, &QTimer::timeout, this, &FrmHistory::tmrLoad_Timer);
}

void FrmHistory::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The report is built once, just after the window is first on screen.
  if (!loaded_) tmrLoad_->start();
}

void FrmHistory::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int w = width(), h = height();
  txtHistory_->setGeometry(px(60), px(60), w - px(120), h - px(600));
  cmdClose_->move(px(60), h - px(435));
  cmdPrint_->move(w - px(60) - cmdPrint_->width(), h - px(435));
}

void FrmHistory::tmrLoad_Timer() {
  tmrLoad_->stop();
  if (loaded_) return;
  loaded_ = true;
  LoadHistory();
}

void FrmHistory::LoadHistory() {
  const bool notUsed = askNotUsed() == vbYes;
  struct Lines : reports::StatusSink {
    QStringList lines;
    void line(const QString& text) override { lines << text; }
  } out;
  try {
    if (!vel::state().dbData || !vel::state().dbData->isOpen()) throw objectNotSet();
    reports::writeStatusReport(*vel::state().dbData, savedNumbers(), notUsed, clock::now(),
                               reports::StatusLayout::Screen, out);
  } catch (const store::StoreError& e) {
    // The lines written so far stay in the box, followed by a line that says
    // the rest is missing, so the part shown never passes for the whole.
    out.lines << QString() << QLatin1String(reports::kStatusIncomplete);
    txtHistory_->setPlainText(out.lines.join(QLatin1Char('\n')));
    MsgBox(printErrorText(e.number(), e.description()), vbOKOnly);
    return;
  }
  txtHistory_->setPlainText(out.lines.join(QLatin1Char('\n')));
  QApplication::processEvents();
}

void FrmHistory::cmdClose_Click() { accept(); }

void showHistory() {
  FrmHistory window(dynamic_cast<QWidget*>(mainWindow()));
  ShowModal(&window);
}

void FrmHistory::cmdPrint_Click() {
  reports::StatusPrintJob job;
  job.withNotUsed = askNotUsed() == vbYes;
  // The system is ending the program (as at log-out): the question closed
  // with nobody there to answer it, and a printout nobody chose is not
  // started. The lists of saved items stay as they are.
  if (ProgramEnding()) return;
  job.saved = savedNumbers();
  // The main window's letterhead, as the report printout paints it.
  if (const MainWindow* main = mainWindow()) {
    job.letterhead = main->letterheadPicture();
    job.letterheadWidth = main->letterheadTwips().width();
    job.letterheadHeight = main->letterheadTwips().height();
  } else {
    job.letterhead = pictures::letterhead().toImage();
  }
  QApplication::processEvents();
  if (!vel::state().dbData || !vel::state().dbData->isOpen()) {
    MsgBox(printErrorText(kErrObjectNotSet, errorDescription(kErrObjectNotSet)), vbOKOnly);
    return;
  }
  // The lists of saved items are emptied once the printout has gone.
  if (!reports::printStatusReport(Printer(), *vel::state().dbData, job)) return;
  vel::state().sMastersUsed.clear();
  vel::state().sGaugesUsed.clear();
  vel::state().sInstrumentsUsed.clear();
  QApplication::processEvents();
}

}  // namespace vel
