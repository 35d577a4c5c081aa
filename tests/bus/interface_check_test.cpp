// The four-wire interface check and the choice of port, against fake boards.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "FakeHardware.h"
#include "Hardware.h"
#include "i2c_sio.h"

namespace {

using fake::Wiring;
using Calls = std::vector<std::string>;

TEST(InterfaceCheck, WorkingInterfaceRunsTheWholeSequenceAndLeavesTheBusIdle) {
  fake::WiredPorts rig({{1, Wiring::kLoopback}});
  EXPECT_TRUE(I2C_Init(1));
  EXPECT_EQ(I2C_Error, "");
  const Calls expected = {
      "OPENCOM(COM1,9600,8,n,1)",
      "RTS(0)",
      "DELAYUS(10)",
      "DELAY(100)",
      "DCD",
      "DELAYUS(10)",
      "DTR(0)",
      "DELAYUS(10)",
      "DELAY(100)",
      "CTS",
      "DELAYUS(10)",
      "RTS(1)",
      "DELAYUS(10)",
      "DELAY(100)",
      "DCD",
      "DELAYUS(10)",
      "DTR(1)",
      "DELAYUS(10)",
      "DELAY(100)",
      "CTS",
      "DELAYUS(10)",
  };
  EXPECT_EQ(rig.log.calls, expected);
}

struct Diagnosis {
  const char* name;
  Wiring wiring;
  const char* error;
};

class InterfaceDiagnosis : public testing::TestWithParam<Diagnosis> {};

TEST_P(InterfaceDiagnosis, EveryTestRunsAndEachFailureAddsItsPhrase) {
  fake::WiredPorts rig({{1, GetParam().wiring}});
  EXPECT_FALSE(I2C_Init(1));
  EXPECT_EQ(I2C_Error, GetParam().error);
  EXPECT_EQ(rig.log.Named("DELAY(").size(), 4u);
  // Whatever failed, the wires are left released.
  EXPECT_EQ(rig.log.Named("RTS").back(), "RTS(1)");
  EXPECT_EQ(rig.log.Named("DTR").back(), "DTR(1)");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InterfaceDiagnosis,
    testing::Values(Diagnosis{"WiresNeverLow", Wiring::kStuckHigh, "SCL not low  SDA not low  "},
                    Diagnosis{"InputsReadLow", Wiring::kStuckLow, "SCL not high SDA not high "},
                    Diagnosis{"SdaReadBackBroken", Wiring::kSdaReadsLow, "SDA not high "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterfaceCheck, PortThatCannotBeOpenedFailsWithTheInputsLow) {
  fake::WiredPorts rig({});
  EXPECT_FALSE(I2C_Init(1));
  EXPECT_EQ(I2C_Error, "SCL not high SDA not high ");
}

TEST(InterfaceCheck, PassingCheckClearsAnEarlierDiagnosis) {
  fake::WiredPorts rig({{1, Wiring::kStuckLow}, {2, Wiring::kLoopback}});
  ASSERT_FALSE(I2C_Init(1));
  ASSERT_FALSE(I2C_Error.empty());
  EXPECT_TRUE(I2C_Init(2));
  EXPECT_EQ(I2C_Error, "");
}

TEST(LinePrimitives, ReaderIsHighOnlyForAResultOfOneOrMore) {
  fake::WiredPorts rig({{1, Wiring::kLoopback}});
  OPENCOM("COM1,9600,8,n,1");
  const std::map<int32_t, bool> table = {{INT_MIN, false}, {-1, false}, {0, false},
                                         {1, true},        {2, true},   {INT_MAX, true}};
  for (const auto& [result, high] : table) {
    rig.board->cts_result = [r = result] { return r; };
    rig.board->dcd_result = [r = result] { return r; };
    EXPECT_EQ(SDA_In(), high) << result;
    EXPECT_EQ(SCL_In(), high) << result;
  }
}

TEST(LinePrimitives, EachIsOneCallThenTheStepPause) {
  fake::WiredPorts rig({{1, Wiring::kLoopback}});
  OPENCOM("COM1,9600,8,n,1");
  rig.log.calls.clear();
  SDA_Low();
  SDA_High();
  SCL_Low();
  SCL_High();
  SDA_In();
  SCL_In();
  const Calls expected = {"DTR(0)", "DELAYUS(10)", "DTR(1)", "DELAYUS(10)",
                          "RTS(0)", "DELAYUS(10)", "RTS(1)", "DELAYUS(10)",
                          "CTS",    "DELAYUS(10)", "DCD",    "DELAYUS(10)"};
  EXPECT_EQ(rig.log.calls, expected);
}

struct Search {
  const char* name;
  std::map<int, Wiring> ports;
  uint8_t choice;
  uint8_t result;
  Calls opened;
};

class FindPort : public testing::TestWithParam<Search> {};

TEST_P(FindPort, TriesThePortsInOrderAndReturnsTheOneThatPassed) {
  fake::WiredPorts rig(GetParam().ports);
  EXPECT_EQ(I2C_FindPort(GetParam().choice), GetParam().result);
  EXPECT_EQ(rig.log.Named("OPENCOM"), GetParam().opened);
  if (GetParam().opened.empty()) {
    EXPECT_TRUE(rig.log.calls.empty());
  }
}

const Calls kCom1 = {"OPENCOM(COM1,9600,8,n,1)"};
const Calls kCom2 = {"OPENCOM(COM2,9600,8,n,1)"};
const Calls kBoth = {"OPENCOM(COM1,9600,8,n,1)", "OPENCOM(COM2,9600,8,n,1)"};
const std::map<int, Wiring> kOnCom1 = {{1, Wiring::kLoopback}, {2, Wiring::kStuckLow}};
const std::map<int, Wiring> kOnCom2 = {{1, Wiring::kStuckLow}, {2, Wiring::kLoopback}};
const std::map<int, Wiring> kOnBoth = {{1, Wiring::kLoopback}, {2, Wiring::kLoopback}};
const std::map<int, Wiring> kNone = {{1, Wiring::kStuckLow}, {2, Wiring::kStuckHigh}};

INSTANTIATE_TEST_SUITE_P(Choices, FindPort,
                         testing::Values(Search{"SearchFindsCom1", kOnCom1, 0, 1, kCom1},
                                         Search{"SearchPrefersCom1", kOnBoth, 0, 1, kCom1},
                                         Search{"SearchFindsCom2AfterCom1", kOnCom2, 0, 2, kBoth},
                                         Search{"SearchFindsNone", kNone, 0, 0, kBoth},
                                         Search{"Com1Named", kOnCom1, 1, 1, kCom1},
                                         Search{"Com1NamedButAbsent", kOnCom2, 1, 0, kCom1},
                                         Search{"Com2Named", kOnCom2, 2, 2, kCom2},
                                         Search{"Com2NamedButAbsent", kOnCom1, 2, 0, kCom2},
                                         Search{"OtherChoiceTouchesNothing", kOnBoth, 3, 0, {}},
                                         Search{
                                             "LargestChoiceTouchesNothing", kOnBoth, 255, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindPortSearch, FailedSearchLeavesCom2AsThePortOpenedLast) {
  fake::WiredPorts rig({{1, Wiring::kStuckLow}, {2, Wiring::kStuckHigh}});
  ASSERT_EQ(I2C_FindPort(0), 0);
  rig.log.calls.clear();
  // COM2's wires never go low: the lines now read that board.
  EXPECT_TRUE(SDA_In());
}

}  // namespace
