// The two pauses, the time they are measured on, and the clock every port uses: the
// monotonic one unless a test has put its own in.
#pragma once

#include <cstdint>

namespace hardware {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void DelayMs(int32_t milliseconds) = 0;
  virtual void DelayUs(int32_t microseconds) = 0;
  // Microseconds on a clock that never goes back; only differences mean anything.
  virtual int64_t NowUs() = 0;
};

// Replace the pauses; nullptr restores the monotonic clock.
void SetClock(Clock* clock);
// The clock in use, for the pauses and the port code's own timing.
Clock& CurrentClock();

}  // namespace hardware
