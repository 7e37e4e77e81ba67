// The rules the program holds for events in every one of its windows, and
// its ending. One function installs them all, for the program and alike for
// the test support, so that a rule added here holds in both.
#pragma once

#include <functional>

namespace vel {

// Installs, for the whole application, every program-wide rule of events:
// a key pressed once acting once (installKeyOnceRule(),
// app/ui/input/key_once.h), the boxes' edit keys (installEditKeyRule(),
// app/ui/input/entry_cell.h), the wheel (installWheelRule(),
// app/ui/input/wheel_rule.h), Tab on a dropped list (installListTabRule(),
// app/ui/input/list_tab_rule.h), the keystrokes a message box takes
// (installBoxKeyRule(), app/ui/input/box_keys.h) and the ending on the
// system's signals (endOnSignals()). Call it once the application object
// exists and before the first window; a second call does nothing.
void installEventRules();

// Ends the program at once: every window goes without further handlers.
// Runs the quit hook (by default QCoreApplication::exit(0)).
void QuitProgram();
// Replaces the quit hook (tests record the call instead); an empty function
// restores the default.
void setQuitHook(std::function<void()> hook);
// Whether the program is ending: QuitProgram() has run (since the quit hook
// was last set). A caller whose question the ending closed unanswered then
// does nothing more, not even what it does after a No.
bool ProgramEnding();
// Starts afresh after an ending: ProgramEnding() is false until the next
// QuitProgram(), as in a new run of the program (tests end the program case
// after case in one process).
void forgetEnding();
// How often QuitProgram() has run: a modal window whose loop returns with
// the count changed was ended with the program, not closed by its user
// (ShowModal, app/ui/seams/ui_seam.h).
int endingsSoFar();
// Whether the program is ending, a signal to end it that no event loop has
// seen yet included: such a signal is taken here, and the program ends as
// the event loop would end it. Work that runs long without the event loop
// (a long list read and filled, boxes shown one after another) asks between
// its steps and stops; asking costs next to nothing.
bool EndingAsked();
// A long step's look at the ending: whether the program was asked to end
// since the step began (EndingAsked() between its parts). An ending that
// came before leaves the step to run as it would.
class EndingWatch {
 public:
  EndingWatch() : before_(endingsSoFar()) {}
  bool ended() const;
  // Whether an ending came since the step began, taken or not, without
  // taking it: it only looks at a flag and a count, so it may be asked
  // where nothing else may run, such as inside the engine's step
  // (store::StopWhen), and a long read stops at once.
  bool came() const;

 private:
  int before_;
};

// Ends the program as Quit does when the system asks it to end (SIGTERM,
// SIGHUP as at log-out, SIGINT): the signal only wakes the event loop, which
// then ends every question still waiting on the print system (its look-up
// and lp processes ended and reaped, so none submits a job later; a printout
// that waited is kept as a PDF file, as any printout the printer did not
// take) and quits. The Quit button's reminder to copy the data first is not
// shown: nobody is there to answer it, and the records are already stored.
// A box open at that moment closes as if nobody had answered it: with the
// answer that goes on with nothing (MsgBox, app/ui/seams/ui_seam.h); a box or
// modal window asked after it is not shown at all and answers so too (a
// caller that asks box after box asks EndingAsked() between them and
// stops); a modal window ends its loop as it stands and runs none of its
// commands. When no event loop runs at all (a signal that
// comes before the program's loop has started), the signal takes its usual
// effect.
void endOnSignals();

}  // namespace vel
