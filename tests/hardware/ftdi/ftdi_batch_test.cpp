// A converter read on the FTDI chip as one batch: recorded, run as one stream of bytes, and
// replayed against the samples. The same results as one primitive at a time, over a table;
// a chip pulled in the middle of a batch, or a replay that does not match its recording, gives
// a "no device" row; never more than 128 samples unread; every level held at least 10 us,
// also on a chip that steps faster or slower than its formula; and the tty path unchanged.
// The model's clock runs in real time where nothing is timed, and on the virtual clock, where
// its steps are exact, where the hold times and the figures are.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Board.h"
#include "BusSeams.h"
#include "DeviceNotes.h"
#include "FtdiTest.h"
#include "LateLines.h"

namespace {

using ftditest::BusCase;
using ftditest::FtdiTest;
using ftditest::Levels;
using ftditest::LineLog;
using ftditest::Packed;
using ftditest::ReadJob;
using ftditest::ReadOutcome;
using ftditest::ReadRun;
using porttest::Has;

constexpr int kPrimitivesPerRead = 426;

// The chip's clock in real time, as a chip's is.
class RealTimeBatch : public FtdiTest {
 protected:
  void SetUp() override {
    FtdiTest::SetUp();
    model_.emplace(nullptr);
    rig_->PauseWith(nullptr);
  }
};

class BatchedRead : public RealTimeBatch, public testing::WithParamInterface<BusCase> {};

TEST_P(BatchedRead, GivesWhatTheReadGivesOnePrimitiveAtATime) {
  const BusCase& bus = GetParam();
  inputs_->Set(bus.levels);
  LineLog& lines = Own<LineLog>(Own<sim::ConverterBoard>(inputs_, bus.pins));
  Plug({.board = &lines});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(I2C_Init(1));
  model_->ClearCounts();

  lines.changes.clear();
  const ReadOutcome one_at_a_time = ReadJob(bus.address, ReadRun::kOneAtATime);
  const std::vector<std::string> one_at_a_time_lines = lines.changes;
  lines.changes.clear();
  const ReadOutcome batched = ReadJob(bus.address, ReadRun::kAsThePortRunsIt);
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_EQ(batched, one_at_a_time);
  EXPECT_EQ(lines.changes, one_at_a_time_lines);
  const bool answers = bus.address == 0x90 + 2 * bus.pins;
  EXPECT_EQ(batched.status, answers ? ReadStatus::kMeasured : ReadStatus::kNoAnswer);
  if (answers) {
    EXPECT_EQ(batched.sample, Packed(bus.levels));
  }
  EXPECT_LE(model_->MaxOutstanding(), 128);
  EXPECT_TRUE(Has(said, "one converter read takes")) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Bus, BatchedRead,
    testing::Values(BusCase{"ZeroVolts", {0x00, 0x00, 0x00, 0x00}, 0, 0x90},
                    BusCase{"FullScale", {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0x90},
                    BusCase{"Mixed", {0x12, 0x5A, 0xA5, 0xFE}, 0, 0x90},
                    BusCase{"AnotherAddress", {0x80, 0x01, 0x7F, 0xC3}, 5, 0x9A},
                    BusCase{"NoConverterAnswers", {0x12, 0x34, 0x56, 0x78}, 0, 0x92}),
    [](const auto& info) { return std::string(info.param.name); });

// The sample of a read is the pins as the line call before it left them: on bare wires, which
// read back what is driven, every read shows the write just before it.
TEST_F(RealTimeBatch, EachReadInABatchSeesTheWriteJustBeforeIt) {
  Plug({.board = &Own<sim::Board>()});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(I2C_Init(1));
  std::string seen;
  hardware::RunRead([&] {
    seen.clear();
    for (const int level : {0, 1, 0, 1}) {
      RTS(level);
      seen += DCD() > 0 ? '1' : '0';
      DTR(level);
      seen += CTS() > 0 ? '1' : '0';
    }
  });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen, "00110011");
}

// A read whose second run differs from its first: the calls are not the recording's.
struct Replay {
  const char* name;
  std::function<void(int run)> read;
};

TEST_F(RealTimeBatch, AReplayThatDoesNotMatchItsRecordingIsNoMeasurement) {
  Plug();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(I2C_Init(1));
  const Replay cases[] = {
      {"OneCallMore",
       [](int run) {
         PCF8591_Read4(0x90, 0x44, 0xFF);
         if (run == 2) SDA_High();
       }},
      {"OneCallLess",
       [](int run) {
         PCF8591_Read4(0x90, 0x44, 0xFF);
         if (run == 1) SDA_High();
       }},
      {"AnotherLevel",
       [](int run) {
         PCF8591_Read4(0x90, 0x44, 0xFF);
         if (run == 1) SDA_Low();
         if (run == 2) SDA_High();
       }},
  };
  for (const Replay& replay : cases) {
    SCOPED_TRACE(replay.name);
    const uint64_t unreached = hardware::UnreachedLineCalls();
    int runs = 0;
    hardware::RunRead([&] { replay.read(++runs); });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(hardware::UnreachedLineCalls(), unreached + 1);
    EXPECT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).status, ReadStatus::kMeasured);
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(FtdiTest, AChipPulledInTheMiddleOfABatchGivesANoDeviceRowAndComesBackBeforeABatch) {
  fake::ChipModel& chip = Plug();
  inputs_->Set({0x21, 0x43, 0x65, 0x87});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(I2C_Init(1));
  ASSERT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).status, ReadStatus::kMeasured);

  model_->PullAfter(chip, 300);
  EXPECT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).status, ReadStatus::kNoDevice);
  Now() = Now() + ftditest::kTickUs;
  EXPECT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).status, ReadStatus::kNoDevice);
  model_->PlugBackIn(chip);
  EXPECT_GE(ReadUntilMeasured(1'000'000, ReadRun::kAsThePortRunsIt), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  // The same reason as a pull between two line calls: whichever transfer it meets.
  EXPECT_TRUE(Has(said, "COM1 (ftdi:A10K7Q3D): lost (No such device)")) << said;
  EXPECT_TRUE(Has(said, "COM1 (ftdi:A10K7Q3D): back, opened again")) << said;
  EXPECT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).sample, Packed({0x21, 0x43, 0x65, 0x87}));
}

// On the virtual clock the model's steps and the host's exchanges are exact. A chip from a
// quarter to eight times as fast as its formula, behind a host whose every read takes from
// 0.125 to 20 ms, or that brings 7 samples a packet, not 62: the step is set within about 150 ms,
// every level is held at least 10 us, and where the host keeps up the levels are those aimed at, 10
// us and the margin for uneven pulses, within 15 %. A host too slow for any timing gets the step of
// the fastest chip there is, four times its formula; the chip eight times as fast, beyond that,
// only where it could be timed.
TEST_F(FtdiTest, EveryLevelIsHeld10UsWhateverTheChipsClockAndTheHostsExchanges) {
  constexpr double kAimedUs = 11;
  constexpr double kFastestClock = 4;
  inputs_->Set({0x0F, 0xF0, 0x55, 0xAA});
  for (const double speedup : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) {
    for (const auto& [exchange_us, samples_per_packet] :
         {std::pair<int64_t, int>{125, 62}, {1000, 62}, {3000, 62}, {20000, 62}, {125, 7}}) {
      SCOPED_TRACE(testing::Message()
                   << speedup << " times the formula, " << exchange_us << " us exchanges, "
                   << samples_per_packet << " samples a packet");
      NewRun();
      model_.emplace(&rig_->clock);
      fake::ChipModel& chip = Plug({.speedup = speedup,
                                    .host_exchange_us = exchange_us,
                                    .samples_per_packet = samples_per_packet,
                                    .board = &Own<sim::ConverterBoard>(inputs_)});
      testing::internal::CaptureStderr();
      ASSERT_TRUE(I2C_Init(1));
      chip.MarkSteps();
      EXPECT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).sample, Packed({0x0F, 0xF0, 0x55, 0xAA}));
      const std::string said = testing::internal::GetCapturedStderr();
      const fake::ChipModel::Steps& steps = chip.StepsSinceMark();
      ASSERT_EQ(steps.bytes, kPrimitivesPerRead);
      const double level_us =
          static_cast<double>(steps.last_us - steps.first_us) / (kPrimitivesPerRead - 1);
      ASSERT_TRUE(chip.ShortestHoldUs());
      const bool timed = Has(said, "its clock is timed at the open");
      if (timed || speedup <= kFastestClock) {
        EXPECT_GE(*chip.ShortestHoldUs(), 10);
      }
      EXPECT_LE(model_->StepSetUs(chip), 160'000);
      EXPECT_TRUE(timed || exchange_us > 1000) << said;
      if (samples_per_packet * kAimedUs > static_cast<double>(exchange_us)) {
        EXPECT_GE(level_us, kAimedUs);
        EXPECT_LE(level_us, 1.15 * kAimedUs);
      }
      model_.reset();
    }
  }
}

TEST_F(FtdiTest, TheTtyPathStillMakesOneIoctlAPrimitive) {
  sim::ConverterBoard board(inputs_);
  inputs_->Set({1, 2, 3, 4});
  fake::LateLines wires(board, rig_->clock, 0);
  calls_.wires = &wires;
  ASSERT_TRUE(I2C_Init(9));
  calls_.ioctls.clear();
  const int pauses = rig_->clock.step_pauses;
  EXPECT_EQ(ReadJob(0x90, ReadRun::kAsThePortRunsIt).sample, Packed({1, 2, 3, 4}));
  EXPECT_EQ(calls_.ioctls.size(), static_cast<size_t>(kPrimitivesPerRead));
  EXPECT_EQ(rig_->clock.step_pauses - pauses, kPrimitivesPerRead);
  calls_.wires = nullptr;
}

}  // namespace
