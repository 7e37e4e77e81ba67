#include "app/main/startup.h"

#include "app/datafiles.h"
#include "app/main/frmmain.h"

#include <QApplication>

namespace vel {

namespace {
std::function<void()>& quitHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void QuitProgram() {
  if (quitHook()) quitHook()();
  else QCoreApplication::exit(0);
}

void setQuitHook(std::function<void()> hook) { quitHook() = std::move(hook); }

int runProgram() {
  EnsureDeliveredFiles();
  // The program ends by Quit or by Cancel at the first log-on, never because
  // the splash or the log-on window was the last one on screen.
  QApplication::setQuitOnLastWindowClosed(false);
  FrmMain main;
  main.Form_Load();
  return QApplication::exec();
}

}  // namespace vel
