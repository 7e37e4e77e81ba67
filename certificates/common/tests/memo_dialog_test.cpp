#include "certificates/common/frm_memo.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "tests/support/real_input.h"
#include "tests/support/test_env.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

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

}  // namespace
