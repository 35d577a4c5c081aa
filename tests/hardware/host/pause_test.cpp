// The real pauses. How much longer than asked they last depends on the machine's load, so
// only the lower bound is checked: it holds under any load.
#include <gtest/gtest.h>

#include <chrono>

#include "Hardware.h"
#include "PortLibrary.h"

namespace {

using Clk = std::chrono::steady_clock;

TEST(MonotonicPauses, LastAtLeastTheTimeAsked) {
  const hardware::PortLibrary library;
  for (int i = 0; i < 1000; ++i) {
    const auto start = Clk::now();
    DELAYUS(10);
    ASSERT_GE(Clk::now() - start, std::chrono::microseconds(10)) << "pause " << i;
  }
  for (int i = 0; i < 3; ++i) {
    const auto start = Clk::now();
    DELAY(100);
    ASSERT_GE(Clk::now() - start, std::chrono::milliseconds(100)) << "pause " << i;
  }
}

}  // namespace
