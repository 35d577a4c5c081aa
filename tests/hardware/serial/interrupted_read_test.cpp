// A program that dies in the middle of a converter read leaves the converter in the middle of
// a byte. Cut a read short after each of its steps, open the port again as the next program
// does, and its very first check and read must be right.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalogInputs.h"
#include "BusSeams.h"
#include "ConverterBoard.h"
#include "Hardware.h"
#include "HardwareSeam.h"
#include "InputLag.h"
#include "LateLines.h"
#include "SerialPortTest.h"
#include "SimPort.h"
#include "i2c_sio.h"

namespace {

using porttest::kModeText;
using Levels = std::array<uint8_t, 4>;

constexpr int kStepsPerRead = 426;
// Late enough that every read waits, short enough that the lag measurement's polls stay few.
constexpr int64_t kLateUs = 200;

Sample4 Packed(const Levels& levels) {
  return levels[0] | levels[1] << 8 | levels[2] << 16 | static_cast<Sample4>(levels[3]) << 24;
}

// The board's lines for a program that dies after `steps` line calls: no later call reaches
// the wires.
class LinesCutShort : public hardware::LineDevice {
 public:
  LinesCutShort(sim::Interface& board, int steps) : lines_(board), left_(steps) {}
  void SetDtr(bool high) override {
    if (Alive()) lines_.SetDtr(high);
  }
  void SetRts(bool high) override {
    if (Alive()) lines_.SetRts(high);
  }
  int32_t Cts() override { return Alive() ? lines_.Cts() : 0; }
  int32_t Dcd() override { return Alive() ? lines_.Dcd() : 0; }

 private:
  bool Alive() { return left_-- > 0; }
  hardware::SimPort lines_;
  int left_;
};

struct Inputs {
  const char* name;
  Levels levels;
};

void PrintTo(const Inputs& inputs, std::ostream* out) {
  *out << inputs.name;
}

// 0 V makes the converter send 0s, which hold SDA low; half scale is a 1 and then 0s; the
// mix has runs of both.
const Inputs kInputs[] = {
    {"ZeroVolts", {0x00, 0x00, 0x00, 0x00}},
    {"HalfScale", {0x80, 0x80, 0x80, 0x80}},
    {"Mixed", {0x12, 0x5A, 0xA5, 0xFE}},
};

enum class Opening { kNativePort, kLateAdapter, kSimulatedInterface };

class InterruptedRead : public porttest::SerialPortTest {
 protected:
  // Puts in place what the next program's OPENCOM opens on the board.
  using Reopen = std::function<void(sim::ConverterBoard& board)>;

  // The steps after which a cut read leaves a bus on which the next program's first check
  // fails or its first read is wrong.
  std::vector<int> FailingCutPoints(const Levels& levels, const Reopen& reopen) {
    std::vector<int> failing;
    testing::internal::CaptureStderr();
    for (int steps = 0; steps < kStepsPerRead; ++steps) {
      sim::ConverterBoard board(std::make_shared<sim::HeldInputs>(levels));
      rig_->OpenWith([&](const char*) { return std::make_unique<LinesCutShort>(board, steps); });
      OPENCOM(kModeText);
      PCF8591_Read4(0x90, 0x44, 0xFF);
      hardware::ClosePorts();

      reopen(board);
      const bool checked = I2C_Init(9);
      if (!checked || PCF8591_Read4(0x90, 0x44, 0xFF) != Packed(levels)) {
        failing.push_back(steps);
      }
      hardware::ClosePorts();
      calls_.wires = nullptr;
      calls_.ioctls.clear();
    }
    stderr_ = testing::internal::GetCapturedStderr();
    return failing;
  }

  // How the next program opens COM9.
  Reopen Through(Opening opening) {
    switch (opening) {
      case Opening::kNativePort:
        return RealPort(0);
      case Opening::kLateAdapter:
        return RealPort(kLateUs);
      case Opening::kSimulatedInterface:
        break;
    }
    return [this](sim::ConverterBoard& board) {
      rig_->OpenWith([&board](const char*) { return hardware::SimPort::Open(9, board); });
    };
  }

  std::string stderr_;

 private:
  // The real port code on the pty, its modem lines on the board, reporting `lag_us` late.
  Reopen RealPort(int64_t lag_us) {
    return [this, lag_us](sim::ConverterBoard& board) {
      rig_->OpenWith(nullptr);
      calls_.modem = true;
      calls_.wires = &late_.emplace(board, rig_->clock, lag_us);
    };
  }

  std::optional<fake::LateLines> late_;
};

struct OpeningCase {
  const char* name;
  Opening opening;
};

void PrintTo(const OpeningCase& opening, std::ostream* out) {
  *out << opening.name;
}

class EveryCutPoint : public InterruptedRead,
                      public testing::WithParamInterface<std::tuple<OpeningCase, Inputs>> {};

TEST_P(EveryCutPoint, LeavesABusTheNextOpenFrees) {
  const auto& [opening, inputs] = GetParam();
  EXPECT_EQ(FailingCutPoints(inputs.levels, Through(opening.opening)), std::vector<int>{});
  EXPECT_FALSE(porttest::Has(stderr_, "held low")) << stderr_;
}

INSTANTIATE_TEST_SUITE_P(
    Openings, EveryCutPoint,
    testing::Combine(testing::Values(OpeningCase{"NativePort", Opening::kNativePort},
                                     OpeningCase{"LateAdapter", Opening::kLateAdapter},
                                     OpeningCase{"SimulatedInterface",
                                                 Opening::kSimulatedInterface}),
                     testing::ValuesIn(kInputs)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// The same table with openings that skip the clear: what a port opened without it gets.
TEST_F(InterruptedRead, WithoutTheClearTheTableFails) {
  const Levels zero_volts = kInputs[0].levels;
  const Reopen lag_measurement_only = [this](sim::ConverterBoard& board) {
    rig_->OpenWith([this, &board](const char*) {
      auto lines = std::make_unique<fake::LateLines>(board, rig_->clock, 0);
      lines->SetDtr(true);  // the kernel's open
      lines->SetRts(true);
      hardware::MeasureInputLagUs(*lines, rig_->clock);
      return lines;
    });
  };
  const Reopen bare_board = [this](sim::ConverterBoard& board) {
    rig_->OpenWith([&board](const char*) { return std::make_unique<hardware::SimPort>(board); });
  };
  EXPECT_NE(FailingCutPoints(zero_volts, lag_measurement_only), std::vector<int>{});
  EXPECT_NE(FailingCutPoints(zero_volts, bare_board), std::vector<int>{});
}

}  // namespace
