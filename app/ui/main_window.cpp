/*
 * One static pointer holds the registered main window: setMainWindow() replaces it, mainWindow()
 * reads it.
 */
#include "app/ui/main_window.h"

namespace vel {

namespace {
MainWindow*& current() {
  static MainWindow* window = nullptr;
  return window;
}
}  // namespace

MainWindow* mainWindow() { return current(); }
void setMainWindow(MainWindow* window) { current() = window; }

}  // namespace vel
