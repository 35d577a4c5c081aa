#include "MonotonicClock.h"

#include <chrono>
#include <thread>

namespace hardware {

namespace {

using Clk = std::chrono::steady_clock;

// A sleep usually wakes up less than this late on an idle machine; the rest of the pause is
// waited out on the clock, so that a usual wake-up still ends on time. A later wake-up only
// makes the pause longer, never shorter.
constexpr auto kSleepOvershoot = std::chrono::microseconds(300);

// Sleeps through all but the last part of a long pause; a short one is waited out on the clock
// alone, since a sleep would overshoot a few microseconds by many times.
void PauseUntil(Clk::time_point deadline) {
  if (deadline - Clk::now() > kSleepOvershoot) {
    std::this_thread::sleep_until(deadline - kSleepOvershoot);
  }
  while (Clk::now() < deadline) {
  }
}

}  // namespace

void MonotonicClock::DelayMs(int32_t milliseconds) {
  PauseUntil(Clk::now() + std::chrono::milliseconds(milliseconds));
}

void MonotonicClock::DelayUs(int32_t microseconds) {
  PauseUntil(Clk::now() + std::chrono::microseconds(microseconds));
}

int64_t MonotonicClock::NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clk::now().time_since_epoch())
      .count();
}

}  // namespace hardware
