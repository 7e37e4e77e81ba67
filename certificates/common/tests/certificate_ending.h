// Steps of the certificate window tests in which the system ends the program
// (tests/support/ending.h): typing as an operator does, the memo typed, the
// window shown as its opener shows it while the ending comes, and the window
// opened while it comes.
#pragma once

#include "app/store/database.h"
#include "app/ui/seams/ui_seam.h"
#include "app/ui/seams/window_hooks.h"
#include "button/button.h"
#include "certificates/common/certificate_dialog.h"
#include "tests/support/ending.h"
#include "tests/support/real_input.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>
#include <initializer_list>
#include <vector>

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

// How many entries each of the window's lists holds, in the order named.
inline QList<int> listCounts(QWidget* window, std::initializer_list<const char*> lists) {
  QList<int> out;
  for (const char* name : lists) {
    auto* list = window->findChild<QComboBox*>(QString::fromLatin1(name));
    EXPECT_NE(list, nullptr) << name;
    out << (list ? list->count() : -1);
  }
  return out;
}

// One case of a window opened as the system ends the program: the rows its
// tables hold, and its lists' counts when the ending came as they were
// read, and when none came.
struct ListReadCase {
  const char* name;
  QStringList rows;  // statements that fill the case's tables
  QList<int> ended, whole;
};

// For each case, `tables` emptied and the case's rows added; the window
// opened (`openAndCount`: built and loaded, its lists counted) with each
// ending signal raised just before, as the signal comes during a long read
// (no event loop runs): the program ends once, and the lists hold what the
// case says; then opened with no ending.
inline void expectListReadsStopAtTheEnding(store::Database& db, std::initializer_list<const char*> tables,
                                           const std::vector<ListReadCase>& cases,
                                           const std::function<QList<int>()>& openAndCount) {
  for (const ListReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : tables) db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    for (const QString& sql : c.rows) db.execute(sql);
    for (const int signal : testenv::kEndingSignals) {
      SCOPED_TRACE(signal);
      const testenv::EndingRecorder ending;
      QList<int> read;
      testenv::endWhileRunning(signal, [&] { read = openAndCount(); });
      EXPECT_EQ(ending.quits(), 1);
      EXPECT_EQ(read, c.ended);
    }
    EXPECT_EQ(openAndCount(), c.whole);
  }
}

}  // namespace certtest
