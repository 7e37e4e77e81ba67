/*
 * Keeps one process-wide test fault that every file step consults; an empty one returns 0.
 */
#include "app/core/file_faults.h"

namespace vel {

namespace {
FileFault& currentFault() {
  static FileFault fault;
  return fault;
}
}  // namespace

void setFileFault(FileFault fault) { currentFault() = std::move(fault); }

int injectedFault(FileStep step, const QString& path) { return currentFault() ? currentFault()(step, path) : 0; }

}  // namespace vel
