// The program's byte copy of one file, which archiving and the disk copies
// use: it asks before it replaces a file and reports its progress through a
// FileCopyProgress, so that it shows nothing itself. The windows pass the
// copy's progress dialog and overwrite question (app/ui/file_copy.h).
#pragma once

#include <QString>

namespace vel {

class FileCopyProgress {
 public:
  virtual ~FileCopyProgress() = default;
  // Asked when the destination exists: true replaces it, false ends the copy
  // with the destination as it was.
  virtual bool confirmOverwrite(const QString& destination) = 0;
  // After each step of the copy of source (at least one, even for an empty
  // file): the bytes done of the total. False cancels the copy.
  virtual bool step(const QString& source, qint64 done, qint64 total) = 0;
  // The copy has ended, whole or not: whatever showed its progress can go.
  virtual void ended() {}
};

// Copies one file. Without progress an existing destination is replaced with
// no question and the copy cannot be cancelled. True only when the whole file
// was copied; a refused, cancelled or failed copy returns false and leaves no
// part-written destination (what stood there before is kept). error, when
// given, receives the system's error number of a read or write that failed
// (a full disk: ENOSPC), else 0.
bool copyFile(const QString& source, const QString& destination, FileCopyProgress* progress, int* error = nullptr);

// Gives the file `from` the name `to` unless something of that name is
// there (a file, a folder, a link, even one that leads nowhere): a file put
// in place by another station meanwhile is never replaced. The rename that
// refuses to replace is tried first; on a file system that offers none (a
// network share) a second name (a hard link), which refuses an existing
// name too, and then `from` loses its own. Returns 0, or the system's error
// number: EEXIST when `to` is taken, `from` then kept as it was.
int renameWithoutReplacing(const QString& from, const QString& to);

}  // namespace vel
