#include "certificates/common/frm_memo.h"
#include "app/ui/placement.h"
#include "tests/support/real_input.h"
#include "tests/support/test_env.h"

#include <QDialog>
#include <QWindow>

namespace {

using vel::WindowFrame;

class WindowFrames : public testenv::Fresh {};

constexpr int kToolbarType = 0x08;
int x11Type(QWidget* w) { return w->windowHandle() ? w->windowHandle()->property("_q_xcb_wm_window_type").toInt() : -1; }

TEST_F(WindowFrames, FlagsGiveOnlyTheBoxesOfTheFrame) {
  struct Case {
    WindowFrame frame;
    bool main;
    Qt::WindowFlags on, off;
  } cases[] = {
      {{}, false, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint,
       Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint},
      {{.controlBox = true}, false, Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint, Qt::WindowMinMaxButtonsHint},
      {{.border = WindowFrame::Border::Sizable, .controlBox = true, .maxButton = true}, false,
       Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint, Qt::WindowMinimizeButtonHint},
      {{.controlBox = true, .minButton = true}, true, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint,
       Qt::WindowMaximizeButtonHint},
  };
  for (const Case& c : cases) {
    const Qt::WindowFlags f = vel::windowFlagsFor(c.frame, c.main);
    EXPECT_EQ(f & c.on, c.on) << int(f);
    EXPECT_EQ(f & c.off, Qt::WindowFlags()) << int(f);
    EXPECT_EQ(f & Qt::WindowType_Mask, c.main ? Qt::Window : Qt::Dialog);
  }
}

// A window manager that draws minimise and maximise boxes on every dialog
// draws none on a window of the tool-bar type: the memo dialog, which has
// neither box, is marked so by the time it is on the screen.
TEST_F(WindowFrames, AWindowWithoutMinOrMaxBoxIsMarkedForTheWindowManager) {
  vel::FrmMemo memo{QString()};
  EXPECT_FALSE(memo.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  realinput::showActive(&memo);
  EXPECT_EQ(x11Type(&memo), kToolbarType);
  EXPECT_EQ(memo.windowHandle()->flags() & Qt::WindowType_Mask, Qt::Dialog);

  // A sizable window with a maximise box keeps the dialog's type.
  QDialog history;
  vel::setWindowFrame(&history, {.border = WindowFrame::Border::Sizable, .controlBox = true, .maxButton = true});
  realinput::showActive(&history);
  EXPECT_NE(x11Type(&history), kToolbarType);
}

// A window without a minimise box that gets minimised all the same (by a
// window manager that offers it anyway) comes straight back.
TEST_F(WindowFrames, AMinimisedWindowWithoutMinimiseBoxComesBack) {
  vel::FrmMemo memo{QString()};
  realinput::showActive(&memo);
  memo.setWindowState(Qt::WindowMinimized);
  realinput::settle();
  EXPECT_FALSE(memo.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(memo.isVisible());
}

}  // namespace
