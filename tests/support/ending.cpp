#include "tests/support/ending.h"

#include "app/ui/input/event_rules.h"
#include "app/ui/seams/ui_seam.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace testenv {

void runLoopsAgain() {
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  // The next case is a new run of the program: its boxes show again.
  vel::forgetEnding();
}

EndingRecorder::EndingRecorder() {
  vel::setQuitHook([this] {
    ++quits_;
    QCoreApplication::exit(0);
  });
}

EndingRecorder::~EndingRecorder() { vel::setQuitHook({}); }

QString endWhileAsked(int signal, const std::function<void()>& step) {
  QString asked;
  QObject context;
  vel::seam::setScripted(false);
  QTimer::singleShot(0, &context, [signal, &asked] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box && box->isVisible()) << "no box asks";
    // The prompt as asked: the box may show it in lines of its own.
    asked = box->property("prompt").toString();
    ASSERT_EQ(::raise(signal), 0);
  });
  step();
  vel::seam::setScripted(true);
  runLoopsAgain();
  return asked;
}

void endWhileRunning(int signal, const std::function<void()>& step) {
  QObject context;
  QTimer::singleShot(0, &context, [signal, &step] {
    ASSERT_EQ(::raise(signal), 0);
    step();
  });
  QCoreApplication::exec();
  runLoopsAgain();
}

}  // namespace testenv
