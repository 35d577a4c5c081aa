// Pauses on the monotonic clock. Each lasts at least the time asked; how much longer depends
// on the load of the machine, since the scheduler may run something else at any moment.
#pragma once

#include "HardwareSeam.h"

namespace hardware {

class MonotonicClock : public Clock {
 public:
  // Sleeps for most of the time and waits out only the last part on the clock.
  void DelayMs(int32_t milliseconds) override;
  // Waits on the clock: a sleep would overshoot a few microseconds by many times.
  void DelayUs(int32_t microseconds) override;
  int64_t NowUs() override;
};

}  // namespace hardware
