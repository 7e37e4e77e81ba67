// The R&R hook as the certificate windows call it: the study window opens
// modally on the key it is given, and what is saved there is there when the
// same key opens it again.
#include "app/core/datafiles.h"
#include "app/core/program_state.h"
#include "program/startup.h"
#include "app/ui/seams/window_hooks.h"
#include "rr/frm_rr.h"
#include "tests/support/window_test.h"

#include <QLineEdit>
#include <QTimer>

using namespace vel;

namespace {

class RRHook : public testenv::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    OpenCustomerDatabase();
    installWindowHooks();
  }
  // Opens the key through the hook; `work` runs on the loaded window.
  void openThroughHook(const QString& key, const std::function<void(FrmRR&)>& work) {
    seam::pushModalHandler("frmRR", [&](QWidget* w) {
      auto* rr = qobject_cast<FrmRR*>(w);
      EXPECT_TRUE(rr);
      if (!rr) return 0;
      EXPECT_EQ(rr->sInstrument(), key);
      if (rr->tmrLoad->isActive()) rr->tmrLoad_Timer();
      for (int i = 0; i < 3; ++i) rr->tmrOpt_Timer(i);
      work(*rr);
      return 0;
    });
    hooks::windowHooks().rr(key);
    seam::clearModalHandlers();
  }
};

}  // namespace

TEST_F(RRHook, OpensTheStudyOfTheKeyAndKeepsWhatWasSaved) {
  ASSERT_TRUE(hooks::windowHooks().rr);
  openThroughHook("N'7G", [](FrmRR& w) {
    w.txtTrial[1][4]->setText("12.5");
    w.cmdSave_Click();
  });
  EXPECT_EQ(seam::shownModals(), QStringList({"frmRR"}));
  openThroughHook("N'7G", [](FrmRR& w) { EXPECT_EQ(w.txtTrial[1][4]->text(), "12.5"); });
  openThroughHook("N'7I", [](FrmRR& w) { EXPECT_EQ(w.txtTrial[1][4]->text(), "0"); });
  EXPECT_EQ(vel::state().dbData->scalar("SELECT COUNT(*) FROM RRList").toInt(), 2);
}
