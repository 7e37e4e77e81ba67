// Steps of the certificate window tests in which the system ends the program
// (tests/support/ending.h): typing as an operator does, the memo typed, and
// the window shown as its opener shows it while the ending comes.
#pragma once

#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/certificate_dialog.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace certtest {

// Clicks into a box, empties it with End and Backspace, types the text and
// leaves the box with Tab, as an operator does.
inline void retypeBox(QLineEdit* box, const QString& text) {
  realinput::click(box);
  realinput::key(Qt::Key_End);
  for (qsizetype i = box->text().size(); i > 0; --i) realinput::backspace();
  realinput::type(text);
  realinput::tab();
}

// An edit typed and not saved: `text` typed into the box `boxName`, then
// " typed" into the memo, which the memo window's Close button keeps in
// the window.
inline void typeValueAndMemo(vel::CertificateDialog& window, const char* boxName, const QString& text) {
  retypeBox(window.findChild<QLineEdit*>(QString::fromLatin1(boxName)), text);
  vel::seam::pushModalHandler(QStringLiteral("frmMemo"), [](QWidget* memo) {
    EXPECT_TRUE(realinput::activate(memo));
    realinput::click(memo->findChild<QPlainTextEdit*>(QStringLiteral("txtMemo")));
    realinput::type(QStringLiteral(" typed"));
    realinput::click(memo->findChild<vel::Button*>(QStringLiteral("cmdClose")));
    return 0;
  });
  realinput::click(window.findChild<QWidget*>(QStringLiteral("cmdMemo")));
  vel::seam::clearModalHandlers();
  EXPECT_TRUE(window.memo().endsWith(QStringLiteral(" typed"))) << window.memo().toStdString();
}

// The loaded window shown modally in its own loop, as its opener shows it,
// with `signal` raised as it opens (the ending is read at the loop's first
// look at events): the program ends once, and the window closes as Cancel
// closes it, its opener seeing a cancelled edit.
inline void expectEndWhileOpenClosesAsCancel(int signal, vel::CertificateDialog& window,
                                             const testenv::EndingRecorder& ending) {
  const int quitsBefore = ending.quits();
  vel::hooks::CertificateResult result;
  result.cancelled = false;
  vel::seam::setScripted(false);
  testenv::endWhileRunning(signal, [&] { result = window.showLoaded(); });
  vel::seam::setScripted(true);
  EXPECT_EQ(ending.quits(), quitsBefore + 1);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace certtest
