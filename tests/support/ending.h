// The system ending the program (SIGTERM, SIGHUP as at log-out, SIGINT) in
// the middle of a step: while a real box asks, or while a command runs.
#pragma once

#include <QString>

#include <csignal>
#include <functional>

namespace testenv {

// For its life, the program's ending is recorded: the quit hook counts the
// calls and ends every running loop, as the program's own ending does.
class EndingRecorder {
 public:
  EndingRecorder();
  ~EndingRecorder();
  EndingRecorder(const EndingRecorder&) = delete;
  EndingRecorder& operator=(const EndingRecorder&) = delete;
  int quits() const { return quits_; }

 private:
  int quits_ = 0;
};

// Runs `step` (a click that asks a question) with the seam unscripted, so
// that the question shows in the real box; once the box shows, `signal` is
// raised. Returns the prompt it asked ("" when none showed: the test has
// failed then). Afterwards the seam is scripted again and the loops the
// ending left are gone, so the next case runs loops again.
QString endWhileAsked(int signal, const std::function<void()>& step);

// Runs `step` (a click on a command that asks nothing) inside the
// application's loop, as the program runs a click, with `signal` raised just
// before: the ending is read at the step's first look at events. Afterwards
// the loops the ending left are gone.
void endWhileRunning(int signal, const std::function<void()>& step);

// The application's own loop, run and ended at once: the loops an ending
// left are gone, and the next loop runs again; the ending is forgotten, so
// that the next case's boxes and windows show again.
void runLoopsAgain();

// The signals that end the program, for a table of cases.
inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

}  // namespace testenv
