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
  static MonotonicClock monotonic;
  return clock_override != nullptr ? *clock_override : monotonic;
}

}  // namespace hardware
