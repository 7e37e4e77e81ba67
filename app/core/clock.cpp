/*
 * Keeps an optional fixed moment in a function-local static; now returns it when set, else the
 * current local time, and release clears it.
 */
#include "app/core/clock.h"

#include <optional>

namespace vel::clock {

namespace {
std::optional<QDateTime>& fixedMoment() {
  static std::optional<QDateTime> moment;
  return moment;
}
}  // namespace

QDateTime now() { return fixedMoment() ? *fixedMoment() : QDateTime::currentDateTime(); }
QDate today() { return now().date(); }
void fix(const QDateTime& when) { fixedMoment() = when; }
void release() { fixedMoment().reset(); }

}  // namespace vel::clock
