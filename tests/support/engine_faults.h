// The database engine's own file work made to fail through the program's
// file fault seam (app/core/file_faults.h): while an EngineFaults lives,
// every connection opened from then on asks vel::injectedFault() before each
// opening, write and sync of its files (the database, its journal), by the
// file's name. A test then shows a full or failing disk under the engine
// without timing and without a small file system.
#pragma once

#include <QString>

namespace testenv {

class EngineFaults {
 public:
  EngineFaults();
  ~EngineFaults();
  EngineFaults(const EngineFaults&) = delete;
  EngineFaults& operator=(const EngineFaults&) = delete;

  // For the tests of the libraries below the seam's own: the engine's writes
  // of the file at path fail with the system error err (ENOSPC: a full
  // disk) until set again; an empty path lets every write run.
  void failWrites(const QString& path, int err);
  // The engine's writes of its temporary files (those it opens without a
  // name: sorting, temporary tables) fail with err: a full temporary folder.
  void failTemporaryWrites(int err);
};

}  // namespace testenv
