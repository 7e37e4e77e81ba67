// Test helpers for the main window: a fresh program folder (its customer
// database and users come from tests/support/customer_db.h) and the log-on
// worked through the splash timer with a scripted log-on window.
#pragma once

#include "app/core/datafiles.h"
#include "app/ui/grid/flexgrid.h"
#include "app/ui/seams/window_hooks.h"
#include "program/frm_login.h"
#include "program/frm_main.h"
#include "program/frm_splash.h"
#include "program/startup.h"
#include "app/core/password_hash.h"
#include "app/core/settings.h"
#include "app/ui/seams/ui_seam.h"
#include "button/button.h"
#include "tests/support/customer_db.h"
#include "tests/support/window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace mainwintest {

using namespace testdb;

class MainWindow : public testenv::WindowTest {
 protected:
  void SetUp() override {
    testenv::WindowTest::SetUp();  // no window hook: no other window opens unless a test says so
    vel::setQuitHook([this] { ++quits; });
    win = std::make_unique<vel::FrmMain>();
  }
  void TearDown() override {
    win.reset();
    vel::setQuitHook({});
    testenv::WindowTest::TearDown();
  }

  template <class T = vel::Button>
  T* child(const QString& name) const {
    T* c = win->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  vel::FlexGrid* list() const { return win->gridMasters(); }
  vel::FlexGrid* report() const { return win->gridMasterReps(); }
  QString label(const QString& name) const { return child<QLabel>(name)->text(); }

  // Types a pair into the log-on window and presses OK.
  static void submit(vel::FrmLogin* login, const QString& user, const QString& password) {
    login->findChild<QLineEdit*>(QStringLiteral("txtUserName"))->setText(user);
    login->findChild<QLineEdit*>(QStringLiteral("txtPassword"))->setText(password);
    login->cmdOK_Click();
  }

  // Shows the log-on window the way the program does (the splash timer the
  // first time, Log On afterwards), worked by the handler.
  void showLogOn(vel::seam::ModalHandler handler) {
    vel::seam::clearModalHandlers();
    vel::seam::pushModalHandler(QStringLiteral("frmLogin"), std::move(handler));
    if (!win->splash()) win->Form_Load();
    if (win->splash()->tmrLong()->isActive()) win->splash()->tmrLong_Timer();
    else win->cmdLogOn_Click();
  }
  // Types the pair and presses OK, or Cancel when cancel is set.
  void logOn(const QString& user, const QString& password, bool cancel = false) {
    showLogOn([=](QWidget* w) {
      auto* login = qobject_cast<vel::FrmLogin*>(w);
      if (cancel) login->cmdCancel_Click();
      else submit(login, user, password);
      return 0;
    });
  }
  void logOnAsAdministrator() { logOn(vel::settings::adminUser(), vel::settings::adminPassword()); }

  // Queues OK for the next n message boxes (error boxes the test then reads).
  static void answerOK(int n) {
    for (int i = 0; i < n; ++i) vel::seam::queueAnswer(vel::vbOK);
  }

  // The messages shown with the given title.
  QList<vel::seam::ShownMessage> boxes(const QString& title) const {
    QList<vel::seam::ShownMessage> out;
    for (const auto& m : vel::seam::shown())
      if (m.title == title) out << m;
    return out;
  }
  QStringList column(vel::FlexGrid* grid, int col) const {
    QStringList out;
    for (int r = 1; r < grid->rows(); ++r) out << grid->textMatrix(r, col);
    return out;
  }

  std::unique_ptr<vel::FrmMain> win;
  int quits = 0;
};

}  // namespace mainwintest
