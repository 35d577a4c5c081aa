// The converter's register rules, driven byte by byte as its bus interface would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AnalogInputs.h"
#include "Pcf8591.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(sim::Pcf8591& chip, const Bytes& bytes) {
  ASSERT_TRUE(chip.Addressed(0x90));
  for (const uint8_t byte : bytes) chip.Written(byte);
}

// A read of n bytes: the address and each byte end in an acknowledge clock, the last one
// the master's NACK.
Bytes Read(sim::Pcf8591& chip, int n) {
  EXPECT_TRUE(chip.Addressed(0x91));
  Bytes bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(chip.NextReadByte());
  chip.NextReadByte();
  return bytes;
}

// Differences: AIN0-AIN3 60, AIN1-AIN3 -140 (clips), AIN2-AIN3 -40, AIN0-AIN1 200 (clips).
const sim::HeldInputs kInputs({200, 0, 100, 140});

struct Conversions {
  const char* name;
  std::optional<uint8_t> control;  // nothing: as after power-on
  Bytes read;
};

class ConverterConversions : public testing::TestWithParam<Conversions> {};

TEST_P(ConverterConversions, EachByteIsTheConversionBeforeIt) {
  sim::Pcf8591 chip(kInputs, 0);
  if (GetParam().control) Write(chip, {*GetParam().control});
  EXPECT_EQ(Read(chip, static_cast<int>(GetParam().read.size())), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ConverterConversions,
    testing::Values(Conversions{"PowerOnReadsChannel0", std::nullopt, {0x80, 200, 200, 200}},
                    Conversions{"NoAutoIncrementKeepsTheChannel", 0x01, {0x80, 0, 0, 0, 0}},
                    Conversions{"AutoIncrementWraps3To0", 0x04, {0x80, 200, 0, 100, 140, 200}},
                    Conversions{"AutoIncrementFromChannel2", 0x46, {0x80, 100, 140, 200, 0}},
                    Conversions{"ThreeDifferentialInputs", 0x14, {0x80, 0x3C, 0x80, 0xD8, 0x3C}},
                    Conversions{"MissingChannelIsTheHighest", 0x13, {0x80, 0xD8, 0xD8}},
                    Conversions{"SingleEndedAndDifferential", 0x24, {0x80, 200, 0, 0xD8, 200}},
                    Conversions{"TwoDifferentialInputsWrap1To0", 0x34, {0x80, 0x7F, 0xD8, 0x7F}}),
    [](const auto& info) { return info.param.name; });

TEST(Converter, FirstByteOfAReadIsTheLastConversionOfTheReadBefore) {
  sim::HeldInputs inputs({200, 0, 0, 0});
  sim::Pcf8591 chip(inputs, 0);
  Write(chip, {0x00});
  EXPECT_EQ(Read(chip, 2), (Bytes{0x80, 200}));
  inputs.Set({50, 0, 0, 0});
  EXPECT_EQ(Read(chip, 2), (Bytes{200, 50}));
}

TEST(Converter, ControlByteFirstThenEveryByteOfTheWriteGoesToTheOutput) {
  sim::Pcf8591 chip(kInputs, 0);
  EXPECT_EQ(chip.Control(), 0x00);
  EXPECT_EQ(chip.AnalogOutput(), std::nullopt);

  Write(chip, {0x44, 0x7F, 0x10});
  EXPECT_EQ(chip.Control(), 0x44);
  EXPECT_EQ(chip.Channel(), 0);
  EXPECT_EQ(chip.AnalogOutput(), 0x10);

  // A new write starts with a control byte again; without bit 6 the output is off.
  Write(chip, {0x06});
  EXPECT_EQ(chip.Control(), 0x06);
  EXPECT_EQ(chip.Channel(), 2);
  EXPECT_EQ(chip.DacData(), 0x10);
  EXPECT_EQ(chip.AnalogOutput(), std::nullopt);
}

struct Addressing {
  uint8_t pins;
  uint8_t address_byte;
  bool answers;
};

class ConverterAddressing : public testing::TestWithParam<Addressing> {};

TEST_P(ConverterAddressing, AnswersTo1001A2A1A0InBothDirections) {
  sim::Pcf8591 chip(kInputs, GetParam().pins);
  EXPECT_EQ(chip.Addressed(GetParam().address_byte), GetParam().answers);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ConverterAddressing,
                         testing::Values(Addressing{0, 0x90, true}, Addressing{0, 0x91, true},
                                         Addressing{0, 0x92, false}, Addressing{0, 0x10, false},
                                         Addressing{0, 0xD0, false}, Addressing{0, 0x00, false},
                                         Addressing{5, 0x9A, true}, Addressing{5, 0x9B, true},
                                         Addressing{5, 0x90, false}, Addressing{7, 0x9E, true}),
                         [](const auto& info) {
                           char name[32];
                           std::snprintf(name, sizeof name, "Pins%uByte%02X", info.param.pins,
                                         info.param.address_byte);
                           return std::string(name);
                         });

}  // namespace
