// Start and end of the program.
#pragma once

#include <functional>

namespace vel {

// Ends the program at once: every window goes without further handlers.
// Runs the quit hook (by default QCoreApplication::exit(0)).
void QuitProgram();
// Replaces the quit hook (tests record the call instead); an empty function
// restores the default.
void setQuitHook(std::function<void()> hook);

// Ends the program as Quit does when the system asks it to end (SIGTERM,
// SIGHUP as at log-out, SIGINT): the signal only wakes the event loop, which
// then ends every question still waiting on the print system (its look-up
// and lp processes ended and reaped, so none submits a job later; a printout
// that waited is kept as a PDF file, as any printout the printer did not
// take) and quits. The Quit button's reminder to copy the data first is not
// shown: nobody is there to answer it, and the records are already stored.
void endOnSignals();

// Allocator settings for the list loads, which free and rebuild some
// hundred thousand small cells at a time: freed memory is kept for reuse
// rather than handed back to the system and faulted in again. The
// program's entry calls it first, before the application object exists.
void tuneMemory();

// Points every window hook (app/ui/window_hooks.h) at the library function
// that shows its window.
void installWindowHooks();

// The program: makes and installs the program state (vel::state()) for its run, lays down the delivered files,
// installs the window hooks, loads the hidden main window, which shows the splash, and runs the event loop. Needs a
// QApplication.
int runProgram();

}  // namespace vel
