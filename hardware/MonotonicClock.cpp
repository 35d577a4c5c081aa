#include "MonotonicClock.h"

#include <chrono>
#include <thread>

namespace hardware {

namespace {

using Clk = std::chrono::steady_clock;

// A sleep wakes up this much late at worst here; the rest of the pause is waited out.
constexpr auto kSleepOvershoot = std::chrono::microseconds(300);

void WaitUntil(Clk::time_point deadline) {
  while (Clk::now() < deadline) {
  }
}

}  // namespace

void MonotonicClock::DelayMs(int32_t milliseconds) {
  const auto deadline = Clk::now() + std::chrono::milliseconds(milliseconds);
  if (deadline - Clk::now() > kSleepOvershoot) {
    std::this_thread::sleep_until(deadline - kSleepOvershoot);
  }
  WaitUntil(deadline);
}

void MonotonicClock::DelayUs(int32_t microseconds) {
  WaitUntil(Clk::now() + std::chrono::microseconds(microseconds));
}

}  // namespace hardware
