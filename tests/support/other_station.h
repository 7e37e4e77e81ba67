// A second station on the customer file: its connection holds the write lock
// (an uncommitted change) until the first station's connection meets the
// lock; it then commits and the first station's statement tries again.
#pragma once

#include "app/store/database.h"

#include <sqlite3.h>

namespace testdb {

class OtherStationCommitsWhenMet {
 public:
  // `other` has begun its transaction; `waiting` is the first station.
  OtherStationCommitsWhenMet(store::Database& other, store::Database& waiting) : other_(other), waiting_(waiting) {
    sqlite3_busy_handler(waiting_.handle(), &OtherStationCommitsWhenMet::onBusy, this);
  }
  ~OtherStationCommitsWhenMet() { sqlite3_busy_timeout(waiting_.handle(), 5000); }
  OtherStationCommitsWhenMet(const OtherStationCommitsWhenMet&) = delete;
  OtherStationCommitsWhenMet& operator=(const OtherStationCommitsWhenMet&) = delete;
  // How often the first station met the lock.
  int met() const { return met_; }

 private:
  static int onBusy(void* self, int) {
    auto* s = static_cast<OtherStationCommitsWhenMet*>(self);
    if (s->met_++ == 0) s->other_.commit();
    return 1;
  }
  store::Database& other_;
  store::Database& waiting_;
  int met_ = 0;
};

}  // namespace testdb
