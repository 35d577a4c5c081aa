// The bus clear at every open: what an idle bus sees, and a bus that stays held.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "ConverterBoard.h"
#include "Hardware.h"
#include "HardwareSeam.h"
#include "SerialPortTest.h"
#include "SimPort.h"
#include "i2c_sio.h"

namespace {

using porttest::kModeText;
using porttest::Lines;
using Calls = std::vector<std::string>;

// The board's lines as a port's modem lines, each line driven noted.
class DrivenLines : public hardware::SimPort {
 public:
  DrivenLines(sim::Interface& board, Calls& log) : SimPort(board), log_(log) {}
  void SetDtr(bool high) override {
    log_.push_back(high ? "DTR(1)" : "DTR(0)");
    SimPort::SetDtr(high);
  }
  void SetRts(bool high) override {
    log_.push_back(high ? "RTS(1)" : "RTS(0)");
    SimPort::SetRts(high);
  }

 private:
  Calls& log_;
};

using BusClear = porttest::SerialPortTest;

TEST_F(BusClear, OpenOfAnIdleBusClocksOnlyWithSdaReleasedThenStartsAndStops) {
  sim::ConverterBoard board(std::make_shared<sim::HeldInputs>());
  Calls log;
  DrivenLines lines(board, log);
  calls_.modem = true;
  calls_.wires = &lines;
  ASSERT_EQ(OPENCOM(kModeText), 1);

  const Calls expected = {
      "DTR(1)", "RTS(1)",                                          // the kernel's open
      "DTR(1)", "RTS(1)",                                          // the lag measurement's
      "RTS(0)", "RTS(1)", "RTS(0)", "RTS(1)", "RTS(0)", "RTS(1)",  // three pulses
      "DTR(1)", "RTS(1)",  // the clear: SDA reads high at once, so no clock is needed,
      "DTR(0)", "DTR(1)",  // and a START and a STOP with SCL high
  };
  EXPECT_EQ(log, expected);
  EXPECT_EQ(board.Received(), std::vector<uint8_t>{}) << "no device was addressed";
  EXPECT_EQ(board.Wires(), (sim::WireLevels{true, true}));
}

// SCL works, and something on the bus keeps SDA low.
class SdaHeldLow : public sim::Board {
 public:
  bool Cts() const override { return false; }
};

// Inputs that read low whatever is driven.
class NothingConnected : public sim::Board {
 public:
  bool Cts() const override { return false; }
  bool Dcd() const override { return false; }
};

struct Holding {
  const char* name;
  bool simulated;
  bool scl_reads_high;
  const char* error;
};

class HeldBus : public BusClear, public testing::WithParamInterface<Holding> {};

TEST_P(HeldBus, HeldSdaIsSaidOnceAndTheCheckFailsAsItWould) {
  SdaHeldLow held;
  NothingConnected nothing;
  sim::Board& board = GetParam().scl_reads_high ? static_cast<sim::Board&>(held) : nothing;
  hardware::SimPort lines(board);
  if (GetParam().simulated) {
    rig_->OpenWith([&board](const char*) { return hardware::SimPort::Open(9, board); });
  } else {
    calls_.modem = true;
    calls_.wires = &lines;
  }

  testing::internal::CaptureStderr();
  EXPECT_FALSE(I2C_Init(9));
  EXPECT_EQ(I2C_Error, GetParam().error);
  EXPECT_FALSE(I2C_Init(9));  // start-up checks a port twice
  const std::string err = testing::internal::GetCapturedStderr();
  if (!GetParam().scl_reads_high) {
    EXPECT_EQ(err, "");
    return;
  }
  const std::string path = GetParam().simulated ? "sim" : pty_;
  EXPECT_EQ(Lines(err), 1) << err;
  EXPECT_EQ(err.rfind("COM9 (" + path + "): SDA is held low by a device on the bus; ", 0), 0u)
      << err;
}

INSTANTIATE_TEST_SUITE_P(
    Buses, HeldBus,
    testing::Values(Holding{"RealPortSdaHeldLow", false, true, "SDA not high "},
                    Holding{"RealPortNothingConnected", false, false, "SCL not high SDA not high "},
                    Holding{"SimulatedSdaHeldLow", true, true, "SDA not high "},
                    Holding{"SimulatedNothingConnected", true, false,
                            "SCL not high SDA not high "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
