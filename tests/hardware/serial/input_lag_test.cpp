// How late a port reports its inputs, measured on fake ports over the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Board.h"
#include "InputLag.h"
#include "LateLines.h"

namespace {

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

class StuckHighDcd : public sim::Board {
 public:
  bool Dcd() const override { return true; }
};

enum class Dcd { kFollows, kStuckLow, kStuckHigh };

struct Port {
  const char* name;
  int64_t lag_us;
  int64_t call_us;
  Dcd dcd;
  int64_t measured_low;  // the measurement may add up to one poll step
  int64_t measured_high;
};

TEST(InputLag, MeasurementFindsTheLagOnlyWhereReadsLagBehind) {
  const std::vector<Port> ports = {
      {"reports at once", 0, 0, Dcd::kFollows, 0, 0},
      {"slow calls, reports at once", 0, 800, Dcd::kFollows, 0, 0},
      {"reports 1.5 ms late", 1500, 0, Dcd::kFollows, 1500, 1510},
      {"slow calls, reports 1.5 ms late", 1500, 300, Dcd::kFollows, 1500, 1810},
      {"DCD never follows", 1500, 0, Dcd::kStuckLow, 0, 0},
      {"DCD follows the rise of SCL but not its fall", 0, 0, Dcd::kStuckHigh, 0, 0},
  };
  for (const Port& port : ports) {
    SCOPED_TRACE(port.name);
    fake::VirtualClock clock;
    sim::Board working;
    StuckLowDcd stuck_low;
    StuckHighDcd stuck_high;
    sim::Board& board = port.dcd == Dcd::kStuckLow    ? stuck_low
                        : port.dcd == Dcd::kStuckHigh ? static_cast<sim::Board&>(stuck_high)
                                                      : working;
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

}  // namespace
