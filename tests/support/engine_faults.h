// The database engine's own file work made to fail through the program's
// file fault seam (app/core/file_faults.h): while an EngineFaults lives,
// every connection opened from then on asks vel::injectedFault() before each
// opening, write and sync of its files (the database, its journal), by the
// file's name. A test then shows a full or failing disk under the engine
// without timing and without a small file system.
#pragma once

namespace testenv {

class EngineFaults {
 public:
  EngineFaults();
  ~EngineFaults();
  EngineFaults(const EngineFaults&) = delete;
  EngineFaults& operator=(const EngineFaults&) = delete;
};

}  // namespace testenv
