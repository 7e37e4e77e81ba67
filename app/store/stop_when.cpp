#include "app/store/stop_when.h"

#include <sqlite3.h>

#include <utility>

namespace store {

namespace {

// How many of the engine's steps between two looks at the flag: a look
// costs next to nothing, and a thousand steps take microseconds.
constexpr int kStepsBetweenLooks = 1000;

}  // namespace

int StopWhen::asked(void* self) { return static_cast<StopWhen*>(self)->stop_() ? 1 : 0; }

StopWhen::StopWhen(Database& db, std::function<bool()> stop) : handle_(db.handle()), stop_(std::move(stop)) {
  if (handle_) sqlite3_progress_handler(handle_, kStepsBetweenLooks, &StopWhen::asked, this);
}

StopWhen::~StopWhen() {
  if (handle_) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
}

}  // namespace store
