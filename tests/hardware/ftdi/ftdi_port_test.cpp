// The FTDI chip as a port of its own, through the port map on the FT232R model: the same bus
// as through a tty, a chip pulled out and back, each refusal in one line, the pin mapping, and
// the claim kept across opens and given back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BusSeams.h"
#include "FtdiTest.h"
#include "LateLines.h"

namespace {

using ftditest::BusCase;
using ftditest::FtdiTest;
using ftditest::kCom1;
using ftditest::Levels;
using ftditest::LineLog;
using ftditest::Packed;
using ftditest::ReadJob;
using ftditest::ReadOutcome;
using porttest::Has;
using porttest::Lines;

// The prefix of each line the chip's port says on stderr; the expected messages below are built by
// appending to it.
const char kLine[] = "COM1 (ftdi:A10K7Q3D): ";

// Wires with nothing connected: they read low whatever is driven.
class Unconnected : public sim::Interface {
 public:
  void SetRts(bool) override {}
  void SetDtr(bool) override {}
  // Both inputs read false whatever was driven, so a check that drives SCL and SDA high cannot see
  // them high; the NothingConnected case relies on this.
  bool Dcd() const override { return false; }
  bool Cts() const override { return false; }
};

// Each case gives a name, the four input levels, the converter's pins and the address read; the
// last one also sets connected to false. A converter answers only where the address equals 0x90
// plus twice its pins: pins 5 gives 0x9A, pins 0 gives 0x90, so NoConverterAnswers, which reads
// 0x92 with pins 0, gets no answer.
const BusCase kBusCases[] = {
    {"ZeroVolts", {0x00, 0x00, 0x00, 0x00}, 0, 0x90},
    {"FullScale", {0xFF, 0xFF, 0xFF, 0xFF}, 0, 0x90},
    {"Mixed", {0x12, 0x5A, 0xA5, 0xFE}, 0, 0x90},
    {"AnotherAddress", {0x80, 0x01, 0x7F, 0xC3}, 5, 0x9A},
    {"NoConverterAnswers", {0x12, 0x34, 0x56, 0x78}, 0, 0x92},
    {"NothingConnected", {0x12, 0x34, 0x56, 0x78}, 0, 0x90, false},
};

class ThroughTheChip : public FtdiTest, public testing::WithParamInterface<BusCase> {};

// The tty path (COM9) and the chip (COM1), each on a board of its own with the same inputs:
// the check, three reads, and the lines of the reads.
TEST_P(ThroughTheChip, ChecksAndReadsAsThroughATty) {
  const BusCase& bus = GetParam();
  inputs_->Set(bus.levels);
  sim::ConverterBoard tty_converter(inputs_, bus.pins);
  Unconnected tty_unconnected;
  // LineLog records each line change of the wires it wraps; the cast gives both branches of the
  // conditional the one interface type.
  LineLog tty_lines(bus.connected ? static_cast<sim::Interface&>(tty_converter) : tty_unconnected);
  // The chip side gets a board of its own, sharing only inputs_, so its reads cannot move the tty
  // side's board; Own hands back references that outlive this statement, as the pointer given to
  // Plug needs.
  LineLog& chip_lines = Own<LineLog>(
      bus.connected ? static_cast<sim::Interface&>(Own<sim::ConverterBoard>(inputs_, bus.pins))
                    : Own<Unconnected>());
  fake::LateLines tty_wires(tty_lines, rig_->clock, 0);
  // Port 9's ioctls now go through tty_wires; the pointer is cleared at the end because tty_wires
  // lives on this test's stack.
  calls_.wires = &tty_wires;
  Plug({.board = &chip_lines});

  struct Run {
    bool checked;
    std::string diagnosis;
    std::vector<ReadOutcome> reads;
    std::vector<std::string> lines;
  };
  // Runs the check, then three reads, on one port; I2C_Error is taken right after the check, and
  // the log is cleared after it, so result.lines holds only the reads' changes.
  const auto run = [&](uint8_t port, LineLog& lines) {
    Run result{.checked = I2C_Init(port), .diagnosis = I2C_Error, .reads = {}, .lines = {}};
    lines.changes.clear();
    for (int read = 0; read < 3; ++read) result.reads.push_back(ReadJob(bus.address));
    result.lines = lines.changes;
    return result;
  };
  // Stderr is captured only to keep the output quiet; nothing said is compared in this test.
  testing::internal::CaptureStderr();
  const Run tty = run(9, tty_lines);
  const Run chip = run(1, chip_lines);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(chip.checked, tty.checked);
  EXPECT_EQ(chip.diagnosis, tty.diagnosis);
  EXPECT_EQ(chip.reads, tty.reads);
  EXPECT_EQ(chip.lines, tty.lines);
  // And what the tty path gives is what the bus should give.
  EXPECT_EQ(tty.checked, bus.connected) << tty.diagnosis;
  // Measured only where the converter answers: AnotherAddress has pins 5 and reads 0x9A, which is
  // 0x90 + 2 * 5; the expected row is the packed levels, measured, true and 0.
  if (bus.connected && bus.address == 0x90 + 2 * bus.pins) {
    EXPECT_EQ(tty.reads.back(), (ReadOutcome{Packed(bus.levels), ReadStatus::kMeasured, true, 0}));
  } else if (bus.connected) {
    EXPECT_EQ(tty.reads.back().status, ReadStatus::kNoAnswer);
  }
  // With more than 100 changes required, two empty logs cannot satisfy the line comparison above
  // on their own.
  EXPECT_GT(chip.lines.size(), 100u);
  calls_.wires = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Bus, ThroughTheChip, testing::ValuesIn(kBusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pulls the chip out after a given number of step pauses from now: in the middle of a read.
class PullingPauses : public hardware::Clock {
 public:
  // Wraps the virtual clock: each delay and each time read goes to it, and microsecond pauses also
  // count down toward the pull.
  PullingPauses(fake::VirtualClock& clock, std::function<void()> pull)
      : clock_(clock), pull_(std::move(pull)) {}
  void DelayMs(int32_t milliseconds) override { clock_.DelayMs(milliseconds); }
  // Only DelayUs counts. With PullAfter(200), the 200th pause after it brings the count to zero
  // and calls pull_ once; the count then stays at zero, and zero means no pull pending.
  void DelayUs(int32_t microseconds) override {
    clock_.DelayUs(microseconds);
    if (pull_in_ > 0 && --pull_in_ == 0) pull_();
  }
  int64_t NowUs() override { return clock_.NowUs(); }
  // Counts from the next DelayUs; calling it again restarts the count.
  void PullAfter(int pauses) { pull_in_ = pauses; }

 private:
  fake::VirtualClock& clock_;
  std::function<void()> pull_;
  int pull_in_ = 0;
};

TEST_F(FtdiTest, ChipPulledMidReadGivesNoDeviceRowsAndComesBackByItsSerial) {
  fake::ChipModel& chip = Plug();
  inputs_->Set({0x11, 0x22, 0x33, 0x44});
  PullingPauses pauses(rig_->clock, [&] { model_->Pull(chip); });
  // The driver's pauses now pass through the wrapper; the plain clock is put back at the end,
  // since pauses lives on this test's stack.
  rig_->PauseWith(&pauses);
  ASSERT_TRUE(I2C_Init(1));
  ASSERT_EQ(ReadJob(0x90),
            (ReadOutcome{Packed({0x11, 0x22, 0x33, 0x44}), ReadStatus::kMeasured, true, 0}));

  testing::internal::CaptureStderr();
  // Armed only now, after the first read measured, so the pull lands inside the next read rather
  // than before it.
  pauses.PullAfter(200);
  EXPECT_EQ(ReadJob(0x90).status, ReadStatus::kNoDevice);
  for (int tick = 0; tick < 10; ++tick) {
    Now() = Now() + ftditest::kTickUs;
    EXPECT_EQ(ReadJob(0x90).status, ReadStatus::kNoDevice);
  }
  model_->PlugBackIn(chip);
  // A negative result means no read measured within the 3 s allowed, as the message below reads
  // it.
  const int64_t took = ReadUntilMeasured(3'000'000);
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_GE(took, 0) << "not back within 3 s";
  // A retry interval, and the reads that failed meanwhile; the one that is back makes each of
  // its 426 calls an exchange, which ends with the chip's 1 ms latency timer.
  EXPECT_LE(took, 250'000 + 2 * ftditest::kTickUs + 426 * 1'000);
  // Exactly two lines for the whole outage: the ten failed reads while the chip was out add none.
  EXPECT_EQ(said, std::string(kLine) +
                      "lost (No such device); its lines read low until the device is back, "
                      "then it is opened again by itself\n" +
                      kLine + "back, opened again\n");
  EXPECT_EQ(ReadJob(0x90).sample, Packed({0x11, 0x22, 0x33, 0x44}));
  rig_->PauseWith(&rig_->clock);
}

TEST_F(FtdiTest, ChipThatStopsIsLetGoAsLost) {
  fake::ChipModel& chip = Plug();
  ASSERT_TRUE(I2C_Init(1));
  model_->Stop(chip, true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadJob(0x90).status, ReadStatus::kNoDevice);
  const std::string said = testing::internal::GetCapturedStderr();
  // rfind from position 0 only matches at the start, so this checks that said begins with the lost
  // line and its timeout reason.
  EXPECT_EQ(said.rfind(std::string(kLine) + "lost (Connection timed out)", 0), 0u) << said;
  EXPECT_EQ(Lines(said), 1);
}

// udev gives a replugged chip to the user a moment after it appears.
TEST_F(FtdiTest, ReplugWithoutAccessYetIsWaitedForQuietly) {
  fake::ChipModel& chip = Plug();
  ASSERT_TRUE(I2C_Init(1));
  testing::internal::CaptureStderr();
  model_->Pull(chip);
  EXPECT_EQ(ReadJob(0x90).status, ReadStatus::kNoDevice);
  model_->PlugBackIn(chip);
  model_->DenyAccess(chip, true);
  // Access stays denied through every tick, so each open fails quietly and the read stays no
  // device.
  for (int tick = 0; tick < 12; ++tick) {  // 1.4 s
    Now() = Now() + ftditest::kTickUs;
    EXPECT_EQ(ReadJob(0x90).status, ReadStatus::kNoDevice);
  }
  model_->DenyAccess(chip, false);
  EXPECT_GE(ReadUntilMeasured(1'000'000), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  // The lost line and the back line only; the denied opens say nothing.
  EXPECT_EQ(Lines(said), 2) << said;
  EXPECT_TRUE(Has(said, std::string(kLine) + "back, opened again\n")) << said;
}

// arrange plugs the chip its own way into a fresh model and may change the setup first; line is
// what follows kLine on stderr.
struct Refused {
  const char* name;
  std::function<void(FtdiTest&, fake::FtdiModel&, fake::ChipSetup&)> arrange;
  std::string line;
};

TEST_F(FtdiTest, EachRefusalIsOneLineAndClaimsNothing) {
  // Only the TtyHeldByAnotherProgram case sets this; it keeps the descriptor so the loop can close
  // it after that case's check.
  int held_tty = -1;
  const Refused cases[] = {
      {"NoAccess",
       [](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         model.DenyAccess(model.Plug(setup), true);
       },
       "no access to the USB device (bus 1, device 5); install velkor's udev rule (the package "
       "puts it in /usr/lib/udev/rules.d/60-velkor-ftdi.rules), then unplug the adapter and "
       "plug it in again"},
      {"ClaimedByAnotherProgram",
       [](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         model.ClaimElsewhere(model.Plug(setup), true);
       },
       "busy, another program holds it; stop ModemManager or whatever holds it"},
      {"TtyHeldByAnotherProgram",
       [&](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         setup.tty_node = pty_;
         model.Plug(setup);
         // A second descriptor on the pty takes an exclusive flock, as another program holding the
         // tty would, so the port finds the tty busy.
         held_tty = open(pty_.c_str(), O_RDWR | O_NOCTTY);
         flock(held_tty, LOCK_EX);
       },
       "busy, another program holds it; stop ModemManager or whatever holds it"},
      {"Ft232bm",
       [](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         setup.bcd_device = 0x0400;
         model.Plug(setup);
       },
       "an FT232BM or older (0403:6001, bcdDevice 0x0400), which has no synchronous bit-bang "
       "mode; name its tty instead"},
      {"Ft2232",
       [](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         setup.product_id = 0x6010;
         setup.bcd_device = 0x0700;
         model.Plug(setup);
       },
       "an FT2232 (0403:6010, bcdDevice 0x0700), which velkor does not drive directly: only the "
       "FT232R and the FT231X; name its tty instead"},
      {"TwoChipsWithOneSerial",
       [](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         model.Plug(setup);
         setup.address = 9;
         setup.tty = "ttyUSB1";
         model.Plug(setup);
       },
       "two FTDI chips have this serial number, at bus 1, device 5 and at bus 1, device 9; "
       "unplug one of them, or name its tty instead"},
      {"SerialOfNoChipPresent",
       [](FtdiTest&, fake::FtdiModel& model, fake::ChipSetup& setup) {
         setup.serial = "B7Z0Q1";
         model.Plug(setup);
       },
       "no such device; right-click COM1 in the window and choose the device the interface is "
       "on, or set HARDWARE_COM1=/dev/serial/by-id/... (or =sim) before the start"},
  };
  for (const Refused& refused : cases) {
    SCOPED_TRACE(refused.name);
    // A fresh model for each case, so the chips one case plugs are gone before the next.
    model_.emplace(&rig_->clock);
    // Each case starts from the default setup with the fixture's board, and its arrange changes
    // only what that case needs.
    fake::ChipSetup setup{.board = &board_};
    refused.arrange(*this, *model_, setup);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(I2C_Init(1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kLine + refused.line + "\n");
    // Every refusal leaves the same diagnosis, both lines not high, as no chip is driven.
    EXPECT_EQ(I2C_Error, "SCL not high SDA not high ");
    // No case may open the chip: each refusal must come before any open.
    EXPECT_EQ(model_->Opens(), 0);
    // std::exchange closes the held tty and resets held_tty to -1 in one step, so a later case
    // does not close it again.
    if (held_tty >= 0) close(std::exchange(held_tty, -1));
  }
}

// eeprom_invert is nullopt for the case named as having no EEPROM; diagnosis is the expected
// I2C_Error, empty where the check passes.
struct Wiring {
  const char* name;
  uint8_t wiring;
  std::optional<uint8_t> eeprom_invert;
  const char* diagnosis;
};

TEST_F(FtdiTest, PinsMapAsTheEepromSaysAndTheCheckCatchesTheRest) {
  const Wiring cases[] = {
      {"Rs232Adapter", fake::kRs232Wiring, 0, ""},
      {"Rs232AdapterWithoutEeprom", fake::kRs232Wiring, std::nullopt, ""},
      {"DirectWiresInvertedByTheEeprom", 0, fake::kRs232Wiring, ""},
      {"OutputsWiredWithoutTheInversion", fake::kPinCts | fake::kPinDcd, 0,
       "SCL not low  SDA not low  SCL not high SDA not high "},
  };
  inputs_->Set({0x01, 0x80, 0x3C, 0xF0});
  for (const Wiring& wiring : cases) {
    SCOPED_TRACE(wiring.name);
    model_.emplace(&rig_->clock);
    Plug({.wiring = wiring.wiring,
          .eeprom_invert = wiring.eeprom_invert,
          .board = &Own<sim::ConverterBoard>(inputs_)});
    testing::internal::CaptureStderr();
    // An empty diagnosis means the check must pass; any other text means it must fail.
    EXPECT_EQ(I2C_Init(1), *wiring.diagnosis == '\0');
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(I2C_Error, wiring.diagnosis);
    if (*wiring.diagnosis == '\0') {
      EXPECT_EQ(ReadJob(0x90).sample, Packed({0x01, 0x80, 0x3C, 0xF0}));
    }
  }
}

TEST_F(FtdiTest, ClaimIsKeptAcrossTheStartUpsTwoChecksAndGivenBackForAnotherDevice) {
  fake::ChipModel& chip = Plug({.tty_node = pty_});
  setenv("HARDWARE_COM2", "/nonexistent", 1);
  // The claim from the first search is kept for the second, so the events show one open only.
  ASSERT_EQ(I2C_FindPort(0), 1);
  ASSERT_EQ(I2C_FindPort(1), 1);
  const std::vector<std::string> claimed = {"open", "modem DTR=1 RTS=1", "bitmode SYNCBB 0x15"};
  EXPECT_EQ(model_->Events(chip), claimed);
  EXPECT_TRUE(model_->Claimed(chip));
  // Both USB timeouts are held to at most 500 ms.
  EXPECT_LE(model_->ReadTimeoutMs(), 500);
  EXPECT_LE(model_->WriteTimeoutMs(), 500);
  EXPECT_TRUE(model_->ReattachesTheDriver());
  // The kernel's driver, and with it the tty, is away while the chip is held.
  EXPECT_FALSE(std::filesystem::exists(model_->Root() / "dev/ttyUSB0"));

  // Rebinding COM1 to sim makes this check give the chip back, so the events grow by the three
  // steps of a hand-back.
  setenv("HARDWARE_COM1", "sim", 1);
  ASSERT_TRUE(I2C_Init(1));
  std::vector<std::string> handed_back = claimed;
  handed_back.insert(handed_back.end(),
                     {"modem DTR=1 RTS=1", "bitmode RESET, SCL high, SDA high", "close"});
  EXPECT_EQ(model_->Events(chip), handed_back);
  EXPECT_FALSE(model_->Claimed(chip));
  // Both inputs read high once the hand-back has set the lines idle.
  EXPECT_TRUE(board_.Dcd() && board_.Cts()) << "the lines stay idle after the hand-back";
  EXPECT_TRUE(std::filesystem::exists(model_->Root() / "dev/ttyUSB0"));
  unsetenv("HARDWARE_COM2");
}

// Both lines are left low by line calls of their own, so that only the hand-back's idle byte
// releases them before bit-bang mode ends.
TEST_F(FtdiTest, TheEndGivesEveryChipBackWithTheLinesIdle) {
  fake::ChipModel& chip = Plug();
  ASSERT_TRUE(I2C_Init(1));
  PCF8591_Read4(0x90, 0x44, 0xFF);
  SDA_Low();
  SCL_Low();
  // If either line already read high, the hand-back's release below would prove nothing.
  ASSERT_FALSE(board_.Dcd() || board_.Cts());
  testing::internal::CaptureStderr();
  hardware::ClosePorts();
  // A clean hand-back says nothing on stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::vector<std::string> events = model_->Events(chip);
  ASSERT_GE(events.size(), 3u);
  // The last three events must be the hand-back, in this order: modem lines set, bit-bang reset
  // with both lines high, then close.
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"modem DTR=1 RTS=1", "bitmode RESET, SCL high, SDA high",
                                      "close"}));
  EXPECT_FALSE(model_->Claimed(chip));
  EXPECT_TRUE(board_.Dcd() && board_.Cts());
}

// A chip that stopped cannot have its lines released: said once, and the rest of the hand-back
// still runs. A chip pulled out has nothing to give back, and nothing is said.
TEST_F(FtdiTest, AHandBackThatFailsIsSaidOnce) {
  fake::ChipModel& chip = Plug();
  ASSERT_TRUE(I2C_Init(1));
  model_->Stop(chip, true);
  testing::internal::CaptureStderr();
  hardware::ClosePorts();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(kLine) +
                "not handed back cleanly: its lines could not be released (Connection timed "
                "out); unplug the adapter and plug it in again to give it back to its driver\n");
  EXPECT_FALSE(model_->Claimed(chip));

  // Stop is cleared and the chip claimed again, then pulled, so the next hand-back finds no chip
  // to release.
  model_->Stop(chip, false);
  ASSERT_TRUE(I2C_Init(1));
  model_->Pull(chip);
  testing::internal::CaptureStderr();
  hardware::ClosePorts();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
