// Pauses on the monotonic clock that overshoot by well under a microsecond.
#pragma once

#include "HardwareSeam.h"

namespace hardware {

class MonotonicClock : public Clock {
 public:
  // Sleeps for most of the time and waits out only the last part.
  void DelayMs(int32_t milliseconds) override;
  // Waits on the clock: a sleep would overshoot a few microseconds by many times.
  void DelayUs(int32_t microseconds) override;
};

}  // namespace hardware
