// Start and end of the program.
#pragma once

#include "app/ui/input/event_rules.h"  // QuitProgram(), setQuitHook(), endOnSignals()

namespace vel {

// Allocator settings for the list loads, which free and rebuild some
// hundred thousand small cells at a time: freed memory is kept for reuse
// rather than handed back to the system and faulted in again. The
// program's entry calls it first, before the application object exists.
void tuneMemory();

// Points every window hook (app/ui/seams/window_hooks.h) at the library function
// that shows its window.
void installWindowHooks();

// The program: makes and installs the program state (vel::state()) for its run, lays down the delivered files,
// installs the window hooks, loads the hidden main window, which shows the splash, and runs the event loop. Needs a
// QApplication.
int runProgram();

}  // namespace vel
