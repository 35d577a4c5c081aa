// The board a user without hardware gets: it passes the interface check, a converter
// answers at 0x90, and its inputs move visibly within a one-minute sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "DemoSignals.h"
#include "Interface.h"
#include "Rig.h"
#include "SimPort.h"
#include "i2c_sio.h"

namespace {

TEST(DemoInterface, PassesTheInterfaceCheckAndAnswersAt0x90) {
  const auto board = sim::MakeDemoInterface();
  fake::Rig rig({{1, [&] { return std::make_unique<hardware::SimPort>(*board); }}});

  EXPECT_TRUE(I2C_Init(1));
  EXPECT_EQ(I2C_Error, "");
  PCF8591_Read4(0x90, 0x44, 0xFF);
  EXPECT_TRUE(I2C_Ack);
}

// One sweep of 500 columns at the shortest sampling interval.
std::array<std::vector<uint8_t>, 4> OneMinuteSweep() {
  std::array<std::vector<uint8_t>, 4> traces;
  for (int column = 0; column < 500; ++column) {
    for (int ain = 0; ain < 4; ++ain) traces[ain].push_back(sim::DemoSignal(ain, column * 0.12));
  }
  return traces;
}

TEST(DemoInterface, EachInputSweepsMostOfTheRangeWithinAMinute) {
  for (const auto& trace : OneMinuteSweep()) {
    const auto [low, high] = std::minmax_element(trace.begin(), trace.end());
    EXPECT_GE(*high - *low, 120);
  }
}

TEST(DemoInterface, NoTwoInputsDrawTheSameTrace) {
  const auto traces = OneMinuteSweep();
  for (int a = 0; a < 4; ++a) {
    for (int b = a + 1; b < 4; ++b) {
      int same = 0;
      for (size_t column = 0; column < traces[a].size(); ++column) {
        if (traces[a][column] == traces[b][column]) ++same;
      }
      EXPECT_LT(same, 25) << "AIN" << a << " and AIN" << b;
    }
  }
}

}  // namespace
