// The Admin hook that runProgram() installs: the administration window,
// shown modally and closed with its Back button.
#include "program/startup.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "tests/support/window_test.h"

using namespace vel;

// The hooks installed here open no real window in a later test: each test
// starts with none (testenv::resetAll()).
class AdminHook : public testenv::WindowTest {};

TEST_F(AdminHook, OpensTheAdministrationWindowModally) {
  installWindowHooks();
  ASSERT_TRUE(hooks::windowHooks().admin);
  bool closed = false;
  seam::pushModalHandler(QStringLiteral("frmAdmin"), [&](QWidget* w) {
    w->findChild<Button*>(QStringLiteral("cmdBack"))->click();
    closed = !w->isVisible();
    return 0;
  });
  hooks::windowHooks().admin();
  EXPECT_EQ(seam::shownModals(), QStringList{QStringLiteral("frmAdmin")});
  EXPECT_TRUE(closed);
}
