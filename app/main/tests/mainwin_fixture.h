// Test helpers for the main window: a fresh program folder, rows added to its
// customer database, users in the password database, and the log-on worked
// through the splash timer with a scripted log-on window.
#pragma once

#include "app/core/datafiles.h"
#include "app/ui/flexgrid.h"
#include "app/main/frmlogin.h"
#include "app/main/frmmain.h"
#include "app/main/frmsplash.h"
#include "app/main/startup.h"
#include "app/core/password_hash.h"
#include "app/core/settings.h"
#include "app/core/shared_state.h"
#include "app/ui/ui_seam.h"
#include "button/button.h"
#include "tests/support/test_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVariantList>

#include <memory>

namespace mainwintest {

inline QString customerDbPath(const QString& folder = testenv::home()) {
  return vel::pathIn(folder, QString::fromLatin1(vel::kCustomerDb));
}

// Adds rows to a table of a database file, the values in column order
// (missing trailing values Null).
inline void addRows(const QString& dbPath, const QString& table, const QList<QVariantList>& rows) {
  store::DatabasePtr db = store::Database::open(dbPath);
  const QStringList fields = db->fieldNames(table);
  store::Transaction tx(*db);
  for (const QVariantList& values : rows) {
    QStringList cols, marks;
    store::Params p;
    for (int i = 0; i < values.size(); ++i) {
      cols << store::quoteName(fields[i]);
      marks << QStringLiteral("?");
      p.push_back(values[i]);
    }
    db->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(store::quoteName(table), cols.join(','), marks.join(',')),
                p);
  }
  tx.commit();
}

// Masters row: number, calibration item, reference, procedure, frequency,
// last test, status.
inline QVariantList master(const QVariant& num, const QVariant& item, const QVariant& proc, const QVariant& freq,
                           const QVariant& lastTest, const QVariant& status = "FIT FOR USE") {
  return {num, item, "Std", proc, " ", " ", " ", freq, lastTest, status, " "};
}
inline QVariantList gauge(const QString& num, const QVariant& freq, const QVariant& date,
                          const QVariant& status = "FIT FOR USE") {
  return {num, "Dep", "User", "Plug", "P1", "Std", "mm", freq, "10", "1", "0.9", "1.1", "1", " ", date, status};
}
inline QVariantList instrument(const QString& num, const QVariant& dept, const QVariant& freq, const QVariant& date,
                               const QVariant& status = "FIT FOR USE") {
  return {"Caliper", num, "Fmt", "Make", "P1", dept, "Ann", "Std", freq, " ", date, status};
}

inline void addUser(const QString& user, const QString& password, const QVariant& level) {
  store::DatabasePtr db =
      store::Database::open(vel::pathIn(vel::ProgramFolder(), QString::fromLatin1(vel::kPasswordDb)),
                            vel::settings::passwordDbKey());
  db->execute(QStringLiteral("INSERT INTO Passwords (User, Password, Level) VALUES (?, ?, ?)"),
              {user, vel::hashPassword(password), level});
}

class MainWindow : public testenv::Fresh {
 protected:
  void SetUp() override {
    testenv::Fresh::SetUp();
    vel::setQuitHook([this] { ++quits; });
    win = std::make_unique<vel::FrmMain>();
  }
  void TearDown() override {
    win.reset();
    vel::setQuitHook({});
    vel::seam::reset();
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
