// What the bus thread's jobs carry back: each checked port's result with the port library's
// marks around the check, and a read's sample with the time it began.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTimeZone>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AnalogInputs.h"
#include "BusJobs.h"
#include "BusSeams.h"
#include "ConverterBoard.h"
#include "FakeHardware.h"
#include "Hardware.h"
#include "LineCalls.h"
#include "LineDevice.h"
#include "PortLog.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "SimPort.h"

namespace {

const ReadSeams kReadSeams{.unreached_line_calls = hardware::UnreachedLineCalls};

using fake::Wiring;

const QDateTime kTen(QDate(2026, 12, 16), QTime(10, 0), QTimeZone("Europe/Berlin"));

CheckSeams LibrarySeams() {
  return CheckSeams{.lines_said = hardware::PortLinesSoFar, .opened = hardware::PortOpened};
}

struct Expected {
  int port;
  const char* diagnosis;
  bool opened;
};

struct Case {
  const char* name;
  std::map<int, Wiring> ports;
  uint8_t choice;
  uint8_t found;
  std::vector<Expected> checked;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class CheckInterfaceTest : public testing::TestWithParam<Case> {};

TEST_P(CheckInterfaceTest, CarriesEachPortItChecked) {
  const Case& c = GetParam();
  fake::WiredPorts rig(c.ports);
  const CheckAnswer answer = CheckInterface(
      c.choice, LibrarySeams(), BusClocks{.sweep_now_us = {}, .now = [] { return kTen; }});
  EXPECT_EQ(answer.choice, c.choice);
  EXPECT_EQ(answer.found, c.found);
  EXPECT_EQ(answer.at, kTen);
  ASSERT_EQ(answer.ports.size(), c.checked.size());
  for (std::size_t i = 0; i < c.checked.size(); ++i) {
    EXPECT_EQ(answer.ports[i].port, c.checked[i].port) << i;
    EXPECT_EQ(answer.ports[i].diagnosis, c.checked[i].diagnosis) << i;
    EXPECT_EQ(answer.ports[i].opened, c.checked[i].opened) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckInterfaceTest,
    testing::Values(
        Case{"SearchFindsCom1",
             {{1, Wiring::kLoopback}, {2, Wiring::kLoopback}},
             0,
             1,
             {{1, "", true}}},
        Case{"SearchFindsCom2",
             {{2, Wiring::kLoopback}},
             0,
             2,
             {{1, "SCL not high SDA not high ", false}, {2, "", true}}},
        Case{"SearchFindsNone",
             {{1, Wiring::kStuckHigh}},
             0,
             0,
             {{1, "SCL not low  SDA not low  ", true}, {2, "SCL not high SDA not high ", false}}},
        Case{"Com2Picked", {{2, Wiring::kSdaReadsLow}}, 2, 0, {{2, "SDA not high ", true}}},
        Case{"NoSuchPort", {{1, Wiring::kLoopback}}, 3, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The marks are the port library's line count at the check's start and end, so that the lines
// the check's opens said lie between them.
TEST(CheckMarksTest, TheLinesTheCheckSaidLieBetweenItsMarks) {
  fake::SavedEnvironment saved{"HARDWARE_COM1", "HARDWARE_COM2"};
  setenv("HARDWARE_COM1", "/nonexistent/one", 1);
  setenv("HARDWARE_COM2", "/nonexistent/two", 1);
  fake::Rig rig;
  testing::internal::CaptureStderr();
  OPENCOM("COM1,9600,8,n,1");  // a line said before the check
  const uint64_t before = hardware::PortLinesSoFar();
  const CheckAnswer answer =
      CheckInterface(0, LibrarySeams(), BusClocks{.sweep_now_us = {}, .now = [] { return kTen; }});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer.lines_before, before);
  EXPECT_EQ(answer.lines_after, before + 2);
  EXPECT_EQ(hardware::PortLinesSince(2, answer.lines_before).size(), 1u);
}

TEST(ReadConverterTest, CarriesTheSampleAndWhenTheReadBegan) {
  auto inputs = std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{1, 2, 3, 200});
  sim::ConverterBoard board(inputs);
  fake::Rig rig({{1, [&] { return std::make_unique<hardware::SimPort>(board); }}});
  OPENCOM("COM1,9600,8,n,1");
  rig.clock.now_us = 5'000'000;
  const ReadRequest asked{
      .address = 0x90, .control = 0x44, .output = 0xFF, .generation = 7, .tick_us = 4'999'000};
  const ReadAnswer answer =
      ReadConverter(asked, kReadSeams,
                    BusClocks{.sweep_now_us = [&] { return rig.clock.now_us.load(); },
                              .now = [&] { return kTen.addMSecs(rig.clock.now_us / 1000); }});
  EXPECT_EQ(answer.sample, 0xC8030201u);
  EXPECT_EQ(answer.read_start_us, 5'000'000);
  EXPECT_EQ(answer.read_start, kTen.addSecs(5));
  EXPECT_EQ(rig.clock.now_us, 5'000'000 + 426 * 10) << "the read came after the clocks";
  EXPECT_EQ(answer.asked.generation, 7u);
  EXPECT_EQ(answer.asked.tick_us, 4'999'000);
}

// A port that has let go of its device: a line call would try to open it again.
class LostDevice : public hardware::LineDevice {
 public:
  explicit LostDevice(int& calls) : calls_(calls) {}
  void SetDtr(bool) override { ++calls_; }
  void SetRts(bool) override { ++calls_; }
  int32_t Cts() override { return ++calls_, 0; }
  int32_t Dcd() override { return ++calls_, 0; }
  bool HoldsDevice() const override { return false; }

 private:
  int& calls_;
};

// A read between the ticks folds a measurement into the column's range and counts nothing
// else: not a converter that does not answer, not a port with no device, which it never asks
// to open again, nor no port at all.
TEST(ReadBetweenTicksTest, OnlyAMeasurementCounts) {
  auto inputs = std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{1, 2, 3, 200});
  sim::ConverterBoard board(inputs);
  int lost_calls = 0;
  fake::Rig rig({{1, [&] { return std::make_unique<hardware::SimPort>(board); }},
                 {2, [&] { return std::make_unique<LostDevice>(lost_calls); }}});
  const ReadSeams seams{.unreached_line_calls = hardware::UnreachedLineCalls,
                        .run_read_held = hardware::RunReadHeld};
  const ReadRequest at_converter{.address = 0x90, .control = 0x44, .output = 0xFF};
  ColumnRange range;

  ReadBetweenTicks(at_converter, seams, range);
  EXPECT_EQ(range.reads, 0u) << "no port";
  EXPECT_EQ(rig.clock.step_pauses, 0) << "nothing ran";

  OPENCOM("COM1,9600,8,n,1");
  ReadBetweenTicks(at_converter, seams, range);
  inputs->Set({9, 2, 3, 100});
  ReadBetweenTicks(at_converter, seams, range);
  ReadBetweenTicks(ReadRequest{.address = 0x40, .control = 0x44, .output = 0xFF}, seams, range);
  EXPECT_EQ(range.reads, 2u) << "the read at 0x40 had no answer";
  EXPECT_EQ(range.between, 2u);
  EXPECT_EQ(range.min, 0x64030201u);
  EXPECT_EQ(range.max, 0xC8030209u);

  OPENCOM("COM2,9600,8,n,1");
  ReadBetweenTicks(at_converter, seams, range);
  EXPECT_EQ(lost_calls, 0) << "no line call on a port whose device is gone";
  EXPECT_EQ(range.reads, 2u);
}

}  // namespace
