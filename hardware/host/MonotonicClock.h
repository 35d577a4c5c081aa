// Pauses on the monotonic clock. Each lasts at least the time asked; how much longer depends
// on the load of the machine, since the scheduler may run something else at any moment.
#pragma once

#include "Clock.h"

namespace hardware {

class MonotonicClock : public Clock {
 public:
  // Both sleep for most of a long pause and wait out only the last part on the clock; the bus's
  // step pause of 10 us is all waited out on the clock.
  void DelayMs(int32_t milliseconds) override;
  void DelayUs(int32_t microseconds) override;
  int64_t NowUs() override;
};

}  // namespace hardware
