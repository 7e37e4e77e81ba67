#include "certificates/common/frm_memo.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"
#include "app/ui/input/event_rules.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <csignal>

using vel::FrmMemo;

namespace {

class Memo : public testenv::Fresh {};

TEST_F(Memo, CloseTrimsOnlySpaces) {
  struct Case {
    QString typed, out;
  } cases[] = {
      {"   ", ""},
      {"", ""},
      {"  first and last  ", "first and last"},
      {"ends in a break\n", "ends in a break\n"},
      {"ends in a break\n  ", "ends in a break\n"},
      {"\tTabbed\t", "\tTabbed\t"},
      {" inner  spaces stay ", "inner  spaces stay"},
      {"\n two lines \n", "\n two lines \n"},
  };
  for (const Case& c : cases) {
    FrmMemo dlg("before");
    dlg.txtMemo()->setPlainText(c.typed);
    dlg.cmdClose()->click();
    EXPECT_EQ(dlg.memo(), c.out) << c.typed.toStdString();
  }
}

TEST_F(Memo, LoadsTheGivenTextAndCloseHandsItBackTrimmed) {
  FrmMemo dlg("Checked by  Ann");
  EXPECT_EQ(dlg.windowTitle(), "Memo Screen");
  EXPECT_EQ(dlg.txtMemo()->toPlainText(), "Checked by  Ann");
  EXPECT_EQ(dlg.cmdClose()->caption(), "&Close");
  EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
  dlg.txtMemo()->setPlainText("  Checked by Bob\n  ");
  EXPECT_EQ(dlg.memo(), "Checked by  Ann");  // nothing before Close
  dlg.cmdClose()->click();
  EXPECT_EQ(dlg.memo(), "Checked by Bob\n");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(Memo, UntouchedMemoComesBackExactly) {
  for (const QString& memo : {QString("Line one\r\nLine two"), QString("a\nb"), QString(), QString("x\u00A0y")}) {
    FrmMemo dlg(memo);
    dlg.cmdClose()->click();
    EXPECT_EQ(dlg.memo(), memo);
  }
  FrmMemo dlg("    ");
  dlg.cmdClose()->click();
  EXPECT_EQ(dlg.memo(), "");
}

TEST_F(Memo, ClosingAnyOtherWayLeavesTheMemo) {
  vel::seam::pushModalHandler("frmMemo", [](QWidget* w) {
    static_cast<FrmMemo*>(w)->txtMemo()->setPlainText("changed");
    return 0;
  });
  FrmMemo dlg("kept");
  vel::ShowModal(&dlg);
  EXPECT_EQ(dlg.memo(), "kept");
}

// The title bar's close box and Alt+F4 (a window manager turns both into the
// window system's close request) close the memo as Close does: what was
// typed is handed back, trimmed.
TEST_F(Memo, TheWindowSystemsCloseRequestKeepsTheTypedMemoAsCloseDoes) {
  FrmMemo dlg("Checked");
  ASSERT_TRUE(realinput::showActive(&dlg, true));
  realinput::key(Qt::Key_End, Qt::ControlModifier);
  realinput::type(" by Ann  ");
  QCloseEvent request;
  QSpontaneKeyEvent::setSpontaneous(&request);
  QCoreApplication::sendEvent(dlg.windowHandle(), &request);
  realinput::settle();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.memo(), "Checked by Ann");
}

// The system ends the program while the memo shows, opened as a
// certificate window's memo button opens it (its own modal loop): the window
// goes as at any close but Close's, and the memo handed back to the
// certificate window, whose Save would store it, is the memo as it came in,
// without what was typed. The program ends once.
TEST_F(Memo, TheSystemEndingTheProgramWhileItShowsTakesNothingTyped) {
  vel::installEventRules();
  const testenv::EndingRecorder ending;
  for (const int signal : testenv::kEndingSignals) {
    SCOPED_TRACE(signal);
    const int quitsBefore = ending.quits();
    FrmMemo dlg("Checked");
    bool typed = false;
    QObject context;
    vel::seam::setScripted(false);
    QTimer::singleShot(0, &context, [&] {
      ASSERT_EQ(QApplication::activeModalWidget(), &dlg);
      ASSERT_TRUE(realinput::activate(&dlg));
      realinput::key(Qt::Key_End, Qt::ControlModifier);
      realinput::type(" by Ann");
      ASSERT_EQ(dlg.memoText(), "Checked by Ann");
      typed = true;
      ASSERT_EQ(::raise(signal), 0);
    });
    const int result = vel::ShowModal(&dlg);
    vel::seam::setScripted(true);
    EXPECT_TRUE(typed);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.memo(), "Checked");
    EXPECT_EQ(ending.quits(), quitsBefore + 1);
    testenv::runLoopsAgain();
  }
}

}  // namespace
