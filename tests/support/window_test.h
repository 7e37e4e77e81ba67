// Test support of the programs with windows: message boxes and modal windows
// scripted (never shown, never blocking), reset before each test with the
// rest of the environment, and a base for window tests.
#pragma once

#include "app/core/clock.h"
#include "app/ui/seams/ui_seam.h"
#include "tests/support/test_env.h"

#include <QDateTime>

namespace testenv {

// Before the QApplication, on the X11 platform: picks the X server this
// program's windows go to and holds it for the program's run, so that no
// other test program's windows take the input focus from them. The servers
// are those of VELTRANOR_TEST_DISPLAYS (display names separated by spaces)
// when set, else that of DISPLAY; the first one no other test program holds,
// else the one that comes free first. Sets DISPLAY; false when there is none.
bool holdTestDisplay();

// After the QApplication: scripts the seam strictly (a box nobody queued an
// answer for fails the test, unless the test calls vel::seam::expectBoxes()),
// adds to resetAll() the reset of the seam, of the quit hook (the default),
// of the window hooks (all empty) and of the main-window pointer (none) and, at the end of every test, fails
// it for each queued answer or modal handler it left unused.
void afterApplication();

// Fails the running test for each leftover of the seam, then resets the seam.
void finishSeam();

// The check after a printout went to a PDF file: the file is there and the
// one box shown says where it went (titled "Printout", its prompt ending with
// the file's path). Returns the file's text for the caller's checks; the test
// has failed, and the text is empty, when any of that is not so.
QString printedToPdf(const QString& file);

// Where the ink of a PDF printout reaches across its pages, in points from
// the page's top left corner, as the pages look drawn (text, underlines,
// rules, pictures): the leftmost, topmost, rightmost and lowest inked point
// of any page, and the page's width and height. right is negative when the
// file cannot be drawn (the test has failed then).
struct PdfInk {
  double left = -1;
  double top = -1;
  double right = -1;
  double bottom = -1;
  double pageWidth = 0;
  double pageHeight = 0;
};
PdfInk pdfInk(const QString& file);
// The printable area's right edge on a page: the printouts' margin is a
// quarter inch (18 points).
inline constexpr double kPrintMarginPoints = 18;

// A window test: a fresh environment (program folder, settings, program
// state, no window hooks, no main window), the seam scripted and emptied,
// and the clock fixed at fixedNow.
class WindowTest : public Fresh {
 protected:
  static inline const QDateTime fixedNow{QDate(2026, 12, 14), QTime(9, 30, 0)};
  void SetUp() override {
    Fresh::SetUp();
    vel::clock::fix(fixedNow);
  }
  void TearDown() override {
    vel::clock::release();
    finishSeam();
  }
};

}  // namespace testenv
