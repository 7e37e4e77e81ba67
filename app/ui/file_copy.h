// The program's own file copy (the shell's copy with its progress dialog and
// overwrite question): used by archiving, the disk copies and restores.
#pragma once

#include <QString>

namespace Globals {

// Copies one file. With confirm, an existing destination is replaced only
// after the user agrees; with showProgress a progress dialog (with Cancel) is
// shown. True only when the whole file was copied; a refused, cancelled or
// failed copy returns false and leaves no part-written destination (what
// stood there before is kept). error, when given, receives the system's error
// number of a read or write that failed (a full disk: ENOSPC), else 0.
bool ShellFileCopy(const QString& source, const QString& destination, bool confirm, bool showProgress,
                   int* error = nullptr);

}  // namespace Globals
