// The bus unit against the simulated PCF8591: what the chip decoded, what came back, and
// what went over the wires.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SimulatedConverter.h"
#include "i2c_sio.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Levels = std::array<uint8_t, 4>;

constexpr sim::WireLevels kIdle{true, true};

Sample4 Packed(const Levels& levels) {
  return levels[0] | levels[1] << 8 | levels[2] << 16 | static_cast<Sample4>(levels[3]) << 24;
}

TEST(ConverterRead, WritesAddressControlOutputThenReadsTheFourInputs) {
  simtest::SimulatedConverter sim;
  sim.inputs->Set({0x12, 0x34, 0x56, 0x78});

  const Sample4 sample = PCF8591_Read4(0x90, 0x44, 0xFF);

  EXPECT_EQ(sim.board.Received(), (Bytes{0x90, 0x44, 0xFF, 0x91}));
  EXPECT_EQ(sim.board.Converter().Control(), 0x44);
  EXPECT_EQ(sim.board.Converter().AnalogOutput(), 0xFF);
  EXPECT_EQ(sample, 0x78563412u);
  EXPECT_TRUE(I2C_Ack);
  // The first byte read is the power-on value; only the last read byte gets a NACK.
  EXPECT_EQ(sim.wires.Transcript(), "S 90+ 44+ FF+ P S 91+ 80+ 12+ 34+ 56+ 78- P");
  EXPECT_EQ(sim.wires.Levels(), kIdle);
}

TEST(ConverterRead, OneTransactionIs426PrimitivesOf10Microseconds) {
  simtest::SimulatedConverter sim;
  PCF8591_Read4(0x90, 0x44, 0xFF);
  EXPECT_EQ(sim.line_calls, 426);
  EXPECT_EQ(sim.rig.clock.step_pauses, 426);
  EXPECT_EQ(sim.rig.clock.now_us, 4260);
}

TEST(ConverterRead, EachTransactionReadsTheInputsAsTheyAreThen) {
  const Levels cases[] = {
      {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x02, 0x04, 0x08},
      {0x80, 0x7F, 0xFE, 0x01}, {0xA5, 0x5A, 0x00, 0xFF},
  };
  simtest::SimulatedConverter sim;
  for (const Levels& levels : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << Packed(levels));
    sim.inputs->Set(levels);
    EXPECT_EQ(PCF8591_Read4(0x90, 0x44, 0xFF), Packed(levels));
  }
}

struct Addressing {
  uint8_t pins;
  uint8_t address;
  bool answers;
};

std::string AddressingName(const Addressing& addressing) {
  char name[32];
  std::snprintf(name, sizeof name, "Pins%uAddress%02X", addressing.pins, addressing.address);
  return name;
}

class ConverterAddress : public testing::TestWithParam<Addressing> {};

TEST_P(ConverterAddress, OnlyItsOwnAddressIsAnsweredAndTheTransactionAlwaysRunsToItsEnd) {
  simtest::SimulatedConverter sim(GetParam().pins);
  const Levels levels = {0x11, 0x22, 0x33, 0x44};
  sim.inputs->Set(levels);
  const uint8_t address = GetParam().address;

  const Sample4 sample = PCF8591_Read4(address, 0x44, 0xFF);

  EXPECT_EQ(sim.line_calls, 426);
  EXPECT_EQ(sim.wires.Levels(), kIdle);
  if (GetParam().answers) {
    EXPECT_EQ(sample, Packed(levels));
    EXPECT_TRUE(I2C_Ack);
    EXPECT_EQ(sim.board.Received(), (Bytes{address, 0x44, 0xFF, uint8_t(address + 1)}));
  } else {
    EXPECT_EQ(sample, 0xFFFFFFFFu);
    EXPECT_FALSE(I2C_Ack);
    EXPECT_EQ(sim.board.Received(), Bytes{});
    EXPECT_EQ(sim.board.Converter().Control(), 0x00);
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, ConverterAddress,
                         testing::Values(Addressing{0, 0x90, true}, Addressing{0, 0x92, false},
                                         Addressing{0, 0x10, false}, Addressing{0, 0xD0, false},
                                         Addressing{5, 0x9A, true}, Addressing{5, 0x90, false}),
                         [](const auto& info) { return AddressingName(info.param); });

TEST(ConverterRead, NobodyAnsweringReadsAllOnesAndNacksEveryWrittenByte) {
  simtest::SimulatedConverter sim;
  EXPECT_EQ(PCF8591_Read4(0x92, 0x44, 0xFF), 0xFFFFFFFFu);
  EXPECT_EQ(sim.wires.Transcript(), "S 92- 44- FF- P S 93- FF+ FF+ FF+ FF+ FF- P");
}

TEST(ConverterRead, ReadAddressOfAddressFFWrapsTo00) {
  simtest::SimulatedConverter sim;
  EXPECT_EQ(PCF8591_Read4(0xFF, 0x44, 0xFF), 0xFFFFFFFFu);
  EXPECT_EQ(sim.wires.Transcript(), "S FF- 44- FF- P S 00- FF+ FF+ FF+ FF+ FF- P");
}

TEST(ConverterRead, RepeatedStartTurnsAWriteIntoARead) {
  simtest::SimulatedConverter sim;
  sim.inputs->Set({0x11, 0x22, 0x33, 0x44});

  I2C_Start();
  I2C_WriteByte(0x90);
  I2C_WriteByte(0x02);  // channel 2, no auto-increment
  I2C_Start();
  I2C_WriteByte(0x91);
  EXPECT_EQ(I2C_ReadByteAck(), 0x80);
  EXPECT_EQ(I2C_ReadByteAck(), 0x33);
  EXPECT_EQ(I2C_ReadByteNack(), 0x33);
  I2C_Stop();

  EXPECT_EQ(sim.board.Received(), (Bytes{0x90, 0x02, 0x91}));
  EXPECT_EQ(sim.wires.Transcript(), "S 90+ 02+ S 91+ 80+ 33+ 33- P");
}

struct WrittenBits {
  uint8_t value;
  const char* bits;
};

class WriteByteBits : public testing::TestWithParam<WrittenBits> {};

TEST_P(WriteByteBits, ClocksTheBitsMsbFirstThenOneAcknowledgeClock) {
  simtest::SimulatedConverter sim;
  I2C_WriteByte(GetParam().value);
  // No START went before, so the chip is not listening and SDA stays released for the ACK.
  EXPECT_EQ(sim.wires.BitsClocked(), std::string(GetParam().bits) + "1");
  EXPECT_FALSE(I2C_Ack);
}

INSTANTIATE_TEST_SUITE_P(Values, WriteByteBits,
                         testing::Values(WrittenBits{0xA5, "10100101"},
                                         WrittenBits{0x00, "00000000"},
                                         WrittenBits{0xFF, "11111111"},
                                         WrittenBits{0x80, "10000000"},
                                         WrittenBits{0x01, "00000001"}),
                         [](const auto& info) { return std::string("Bits") + info.param.bits; });

struct ByteReader {
  const char* name;
  std::function<uint8_t()> read;
  char acknowledge_bit;
  uint8_t next_byte;  // what a further read gets from inputs at 0x00
};

class ReadByteAcknowledge : public testing::TestWithParam<ByteReader> {};

TEST_P(ReadByteAcknowledge, SendsExactlyOneAcknowledgeBitAndTheChipObeysIt) {
  simtest::SimulatedConverter sim;
  I2C_Start();
  I2C_WriteByte(0x91);
  sim.wires.Clear();

  EXPECT_EQ(GetParam().read(), 0x80);
  EXPECT_EQ(sim.wires.BitsClocked(), std::string("10000000") + GetParam().acknowledge_bit);
  // After an ACK the chip sends the next conversion; after a NACK it has let go of SDA.
  EXPECT_EQ(I2C_ReadByteAck(), GetParam().next_byte);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReadByteAcknowledge,
                         testing::Values(ByteReader{"Ack", I2C_ReadByteAck, '0', 0x00},
                                         ByteReader{"Nack", I2C_ReadByteNack, '1', 0xFF}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
