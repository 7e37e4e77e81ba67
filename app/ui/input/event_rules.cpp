#include "app/ui/input/event_rules.h"

#include "app/ui/input/box_keys.h"
#include "app/ui/input/entry_cell.h"
#include "app/ui/input/key_once.h"
#include "app/ui/input/list_tab_rule.h"
#include "app/ui/printing/print_system.h"
#include "app/ui/input/wheel_rule.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vel {

namespace {

std::function<void()>& quitHookSlot() {
  static std::function<void()> hook;
  return hook;
}

// How often QuitProgram() has run, and how often it had when the quit hook
// was last set: a new quit hook starts afresh.
int endingsCount = 0;
int endingsAtHook = 0;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe a signal writes its number into; the event loop reads it.
int endingPipe[2] = {-1, -1};
// Set by a signal until its byte is read: what EndingAsked() looks at.
volatile std::sig_atomic_t endingSignalled = 0;

extern "C" void wakeOnEndingSignal(int signal) {
  const int saved = errno;
  endingSignalled = 1;
  const char byte = char(signal);
  // Only what a signal handler may do: a full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = ::write(endingPipe[1], &byte, 1);
  errno = saved;
}

void endOnEndingSignal() {
  endingSignalled = 0;
  char bytes[16];
  int last = 0;
  for (ssize_t n; (n = ::read(endingPipe[0], bytes, sizeof bytes)) > 0;) last = bytes[n - 1];
  if (last == 0) return;
  if (QThread::currentThread()->loopLevel() == 0) {
    // No event loop to end: the work being done is the program's start (or
    // a test's own steps), and the signal takes its usual effect.
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    ::sigaction(last, &usual, nullptr);
    ::raise(last);
    return;
  }
  endPrintSystem();
  QuitProgram();
}

}  // namespace

void QuitProgram() {
  ++endingsCount;
  if (quitHookSlot()) quitHookSlot()();
  else QCoreApplication::exit(0);
}

void setQuitHook(std::function<void()> hook) {
  quitHookSlot() = std::move(hook);
  forgetEnding();
}

bool ProgramEnding() { return endingsCount != endingsAtHook; }

void forgetEnding() { endingsAtHook = endingsCount; }

int endingsSoFar() { return endingsCount; }

bool EndingAsked() {
  if (endingSignalled) endOnEndingSignal();
  return ProgramEnding();
}

bool EndingWatch::came() const { return endingSignalled != 0 || endingsSoFar() != before_; }

bool EndingWatch::ended() const {
  EndingAsked();
  return endingsSoFar() != before_;
}

void endOnSignals() {
  if (endingPipe[0] >= 0) return;
  if (::pipe2(endingPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without the pipe the signals keep their usual effect: the program ends
    // at once, as it did before.
    endingPipe[0] = endingPipe[1] = -1;
    return;
  }
  auto* notifier = new QSocketNotifier(endingPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endOnEndingSignal(); });
  struct sigaction action {};
  action.sa_handler = wakeOnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndingSignals) ::sigaction(signal, &action, nullptr);
}

void installEventRules() {
  // First: the rule that a key acts once sees each key after every other
  // rule has (after the box rule has taken a shortcut's key for down).
  installKeyOnceRule();
  installEditKeyRule();
  installWheelRule();
  installListTabRule();
  installBoxKeyRule();
  endOnSignals();
}

}  // namespace vel
