// A long read cut short: while a StopWhen lives, every statement its
// database runs stops as soon as `stop()` says so (store::StoreError), even
// in the middle of one step, such as the sort of millions of rows that comes
// before the first row of an ORDER BY. `stop` is asked between the engine's
// steps, inside the engine: it may only look at a flag.
#pragma once

#include "app/store/database.h"

#include <functional>

namespace store {

class StopWhen {
 public:
  StopWhen(Database& db, std::function<bool()> stop);
  ~StopWhen();
  StopWhen(const StopWhen&) = delete;
  StopWhen& operator=(const StopWhen&) = delete;

 private:
  static int asked(void* self);
  sqlite3* handle_;
  std::function<bool()> stop_;
};

}  // namespace store
