#include "Clock.h"

#include "MonotonicClock.h"

namespace hardware {

namespace {

Clock* clock_override = nullptr;

}  // namespace

void SetClock(Clock* clock) {
  clock_override = clock;
}

Clock& CurrentClock() {
  // Never destroyed: the bus thread may still pause on it while exit() runs the static
  // destructors.
  static MonotonicClock& monotonic = *new MonotonicClock;
  return clock_override != nullptr ? *clock_override : monotonic;
}

}  // namespace hardware
