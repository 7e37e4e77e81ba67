// The log-on window frmLogin: user name and password, checked against the
// built-in log-on pairs and the Passwords table of the password database;
// its closing opens the customer database and shows the masters list.
#pragma once

#include "program/logon.h"
#include "app/store/database.h"

#include <QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

namespace vel {

class Button;
class FrmMain;

class FrmLogin : public QDialog {
  Q_OBJECT
 public:
  explicit FrmLogin(FrmMain* main);
  ~FrmLogin() override;

  void cmdOK_Click();
  void cmdCancel_Click();
  // The blinking light's tick (every 500 ms).
  void Timer1_Timer();
  void SetUserButts(bool userEntry);
  int blinkState() const { return BlinkState_; }

  // The window's error box: "Error number: ", the number, a line break,
  // "Description :" and the text, titled "Veltranor Error". Its closing
  // steps report with it too.
  static void errorBox(int number, const QString& description);

  // Escape and any other close of the window count as Cancel.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
  // Closes the window and runs its closing steps (once).
  void unload(int result);
  store::Recordset& passwords();

  FrmMain* main_;
  store::DatabasePtr dbPass_;
  std::unique_ptr<store::Recordset> rsPass_;
  // Why the Passwords table could not be opened, said once at loading and
  // again in place of a refusal when a log-on needs the table.
  std::optional<store::StoreError> passFailure_;
  int BlinkState_ = 1;
  bool unloaded_ = false;

  QLabel* picNow_;
  QLabel* picOff_;
  QLabel* picOn_;
  QLineEdit* txtUserName_;
  QLineEdit* txtPassword_;
  Button* cmdOK_;
  Button* cmdCancel_;
  QTimer* Timer1_;
};

}  // namespace vel
