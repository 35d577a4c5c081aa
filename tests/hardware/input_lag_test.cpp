// Ports that report their inputs late: the measurement at open, and reads that wait the lag
// out, on the simulated converter and the virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AnalogInputs.h"
#include "ConverterBoard.h"
#include "Hardware.h"
#include "InputLag.h"
#include "LateLines.h"
#include "Rig.h"
#include "i2c_sio.h"

namespace {

using hardware::LateInputs;
using hardware::MeasureInputLagUs;

// The board's lines, each call noted, for a look at what the measurement drives.
class NotedLines : public hardware::LineDevice {
 public:
  NotedLines(hardware::LineDevice& lines, std::vector<std::string>& log)
      : lines_(lines), log_(log) {}
  void SetDtr(bool high) override {
    log_.push_back(high ? "DTR(1)" : "DTR(0)");
    lines_.SetDtr(high);
  }
  void SetRts(bool high) override {
    log_.push_back(high ? "RTS(1)" : "RTS(0)");
    lines_.SetRts(high);
  }
  int32_t Cts() override { return lines_.Cts(); }
  int32_t Dcd() override { return lines_.Dcd(); }

 private:
  hardware::LineDevice& lines_;
  std::vector<std::string>& log_;
};

class StuckLowDcd : public sim::Board {
 public:
  bool Dcd() const override { return false; }
};

struct Port {
  const char* name;
  int64_t lag_us;
  int64_t call_us;
  bool dcd_follows;
  int64_t measured_low;  // the measurement may add up to one poll step
  int64_t measured_high;
};

TEST(InputLag, MeasurementFindsTheLagOnlyWhereReadsLagBehind) {
  const std::vector<Port> ports = {
      {"reports at once", 0, 0, true, 0, 0},
      {"slow calls, reports at once", 0, 800, true, 0, 0},
      {"reports 1.5 ms late", 1500, 0, true, 1500, 1510},
      {"slow calls, reports 1.5 ms late", 1500, 300, true, 1500, 1810},
      {"DCD never follows", 1500, 0, false, 0, 0},
  };
  for (const Port& port : ports) {
    SCOPED_TRACE(port.name);
    fake::VirtualClock clock;
    sim::Board working;
    StuckLowDcd broken;
    sim::Board& board = port.dcd_follows ? working : static_cast<sim::Board&>(broken);
    fake::LateLines late(board, clock, port.lag_us, port.call_us);
    std::vector<std::string> driven;
    NotedLines lines(late, driven);

    const int64_t lag = MeasureInputLagUs(lines, clock);
    EXPECT_GE(lag, port.measured_low);
    EXPECT_LE(lag, port.measured_high);
    // SDA released before SCL first moves and never again; SCL left high.
    ASSERT_FALSE(driven.empty());
    EXPECT_EQ(driven.front(), "DTR(1)");
    EXPECT_EQ(std::count(driven.begin(), driven.end(), "DTR(1)"), 1);
    EXPECT_EQ(std::count(driven.begin(), driven.end(), "DTR(0)"), 0);
    EXPECT_EQ(driven.back(), "RTS(1)");
    // Bounded: at most about 100 ms of waiting for a line that never follows.
    EXPECT_LE(clock.now_us, 110'000);
  }
}

// The simulated converter behind COM1 on a port that reports 1.5 ms late.
class LateConverter {
 public:
  explicit LateConverter(bool wait_out_the_lag)
      : rig_({{1, [this, wait_out_the_lag]() -> std::unique_ptr<hardware::LineDevice> {
                 auto lines = std::make_unique<fake::LateLines>(board_, rig_.clock, 1500);
                 if (!wait_out_the_lag) return lines;
                 const int64_t lag = MeasureInputLagUs(*lines, rig_.clock);
                 return std::make_unique<LateInputs>(std::move(lines), lag);
               }}}) {
    OPENCOM("COM1,9600,8,n,1");
  }

  sim::HeldInputs& Inputs() { return *inputs_; }
  int64_t NowUs() const { return rig_.clock.now_us; }

 private:
  std::shared_ptr<sim::HeldInputs> inputs_ = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board_{inputs_};
  fake::Rig rig_;
};

TEST(InputLag, ConverterReadsComeBackRightOnlyWhenReadsWaitTheLagOut) {
  const std::array<std::array<uint8_t, 4>, 3> samples = {
      {{0x12, 0x34, 0x56, 0x78}, {0xA5, 0x5A, 0x00, 0xFF}, {0x01, 0x80, 0x7F, 0xFE}}};
  for (const bool wait : {true, false}) {
    SCOPED_TRACE(wait ? "reads wait the lag out" : "reads as they come");
    LateConverter com1(wait);
    int right = 0;
    for (const auto& levels : samples) {
      com1.Inputs().Set(levels);
      PCF8591_Read4(0x90, 0x44, 0xFF);  // the converter sends the previous conversion first
      const Sample4 sample = PCF8591_Read4(0x90, 0x44, 0xFF);
      const Sample4 sent =
          levels[0] | levels[1] << 8 | levels[2] << 16 | static_cast<Sample4>(levels[3]) << 24;
      right += sample == sent;
      if (wait) EXPECT_EQ(sample, sent);
    }
    if (!wait) EXPECT_EQ(right, 0) << "the late port must garble reads that do not wait";
  }
}

TEST(InputLag, ReadWaitsOnlyAsLongAsTheLagSinceTheLastChangeAsks) {
  fake::Rig rig;
  sim::Board board;
  auto lines = std::make_unique<fake::LateLines>(board, rig.clock, 1000);
  LateInputs late(std::move(lines), 1000);
  const int64_t settle = hardware::SettleTimeUs(1000);
  EXPECT_GE(settle, 1000);

  late.SetDtr(false);
  int64_t changed = rig.clock.now_us;
  EXPECT_EQ(late.Cts(), 0);
  EXPECT_EQ(rig.clock.now_us, changed + settle);
  // Long after the change a read waits no more, and a write never waits.
  EXPECT_EQ(late.Dcd(), 1);
  EXPECT_EQ(rig.clock.now_us, changed + settle);
  late.SetDtr(true);
  EXPECT_EQ(rig.clock.now_us, changed + settle);
  changed = rig.clock.now_us;
  rig.clock.now_us += settle / 2;
  EXPECT_EQ(late.Cts(), 1);
  EXPECT_EQ(rig.clock.now_us, changed + settle);
}

}  // namespace
