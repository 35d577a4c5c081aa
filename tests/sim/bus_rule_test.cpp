// Every bus operation, recorded on the simulated wires: SDA moves only while SCL is low,
// except for the SDA edge of a START or a STOP, and every SDA edge is set up at least one
// step pause before SCL rises.
#include <gtest/gtest.h>

#include <functional>

#include "SimulatedConverter.h"
#include "i2c_sio.h"

namespace {

void Nothing() {}

void AddressForWrite() {
  I2C_Start();
  I2C_WriteByte(0x90);
}

// The chip then sends AIN0 on channel 0, which the inputs make a mix of ones and zeros.
void AddressForRead() {
  AddressForWrite();
  I2C_WriteByte(0x00);
  I2C_Start();
  I2C_WriteByte(0x91);
  I2C_ReadByteAck();
}

struct Operation {
  const char* name;
  std::function<void()> before;  // not recorded
  std::function<void()> run;
  const char* conditions;
  sim::WireLevels after;
};

constexpr sim::WireLevels kIdle{true, true};
constexpr sim::WireLevels kClockLow{false, false};

class BusRule : public testing::TestWithParam<Operation> {};

TEST_P(BusRule, SdaMovesWhileSclIsHighOnlyForStartAndStop) {
  simtest::SimulatedConverter sim;
  sim.inputs->Set({0xA5, 0x00, 0x00, 0x00});
  GetParam().before();
  sim.wires.Clear();

  GetParam().run();

  EXPECT_EQ(sim.wires.Conditions(), GetParam().conditions);
  EXPECT_GE(sim.wires.ShortestDataSetupUs(), 10);
  EXPECT_EQ(sim.wires.Levels().scl, GetParam().after.scl);
  EXPECT_EQ(sim.wires.Levels().sda, GetParam().after.sda);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, BusRule,
    testing::Values(
        Operation{"Start", Nothing, I2C_Start, "S", kClockLow},
        Operation{"RepeatedStart", AddressForWrite, I2C_Start, "S", kClockLow},
        Operation{"Stop", AddressForWrite, I2C_Stop, "P", kIdle},
        Operation{"Bit1", AddressForWrite, I2C_Bit1, "", {false, true}},
        Operation{"Bit0", AddressForWrite, I2C_Bit0, "", kClockLow},
        Operation{"ReadBit", AddressForRead, [] { I2C_ReadBit(); }, "", kClockLow},
        Operation{"WriteByte", AddressForWrite, [] { I2C_WriteByte(0xA5); }, "", kClockLow},
        Operation{"ReadByteAck", AddressForRead, [] { I2C_ReadByteAck(); }, "", kClockLow},
        Operation{"ReadByteNack", AddressForRead, [] { I2C_ReadByteNack(); }, "", {false, true}},
        Operation{"Read4", Nothing, [] { PCF8591_Read4(0x90, 0x44, 0xFF); }, "SPSP", kIdle},
        Operation{"Init", Nothing, [] { I2C_Init(1); }, "P", kIdle}),
    [](const auto& info) { return info.param.name; });

}  // namespace
