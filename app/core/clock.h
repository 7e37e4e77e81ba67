// The program's one clock: today's date and the time of day for every text,
// stamp and printout. Tests fix it to a known moment.
#pragma once

#include <QDateTime>

namespace vel::clock {

// The fixed moment when one is set, else the system's local time.
QDateTime now();
QDate today();

void fix(const QDateTime& when);
void release();

// Fixes the clock for a scope.
class Fixed {
 public:
  explicit Fixed(const QDateTime& when) { fix(when); }
  ~Fixed() { release(); }
  Fixed(const Fixed&) = delete;
  Fixed& operator=(const Fixed&) = delete;
};

}  // namespace vel::clock
