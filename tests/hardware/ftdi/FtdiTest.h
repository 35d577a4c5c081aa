// The FTDI chip's port through the port map on the FT232R model, with the real serial port
// on a pseudo-terminal beside it (COM9) for what the tty path does. COM1 is the chip
// ftdi:A10K7Q3D; the model's step clock is the rig's virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDateTime>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "AnalogInputs.h"
#include "BusJobs.h"
#include "BusSeams.h"
#include "ChipModel.h"
#include "ConverterBoard.h"
#include "FtdiModel.h"
#include "Hardware.h"
#include "Interface.h"
#include "LineCalls.h"
#include "SerialPortTest.h"
#include "i2c_sio.h"

namespace ftditest {

using Levels = std::array<uint8_t, 4>;

constexpr const char* kCom1 = "COM1,9600,8,n,1";
constexpr int64_t kTickUs = 120'000;  // a 1-minute sweep

inline Sample4 Packed(const Levels& levels) {
  return levels[0] | levels[1] << 8 | levels[2] << 16 | static_cast<Sample4>(levels[3]) << 24;
}

// A converter on the bus, and the address a read asks for.
struct BusCase {
  const char* name;
  Levels levels;
  uint8_t pins;  // the converter's A2..A0
  uint8_t address;
  bool connected = true;  // false: wires with nothing on them, which read low
};

inline void PrintTo(const BusCase& bus, std::ostream* out) {
  *out << bus.name;
}

// Between a port and its board: each change of the RTS and DTR levels, as the chip model
// writes them ("RD" both high, "rD" RTS low).
class LineLog : public sim::Interface {
 public:
  explicit LineLog(sim::Interface& board) : board_(board) {}
  void SetRts(bool high) override {
    board_.SetRts(high);
    Note(high, dtr_);
  }
  void SetDtr(bool high) override {
    board_.SetDtr(high);
    Note(rts_, high);
  }
  bool Dcd() const override { return board_.Dcd(); }
  bool Cts() const override { return board_.Cts(); }

  std::vector<std::string> changes;

 private:
  void Note(bool rts, bool dtr) {
    if (rts == rts_ && dtr == dtr_ && !changes.empty()) return;
    rts_ = rts;
    dtr_ = dtr;
    changes.push_back(std::string(rts ? "R" : "r") + (dtr ? "D" : "d"));
  }
  sim::Interface& board_;
  bool rts_ = true;
  bool dtr_ = true;
};

// What a read job carries back, and what the bus unit was left with.
struct ReadOutcome {
  Sample4 sample = 0;
  ReadStatus status = ReadStatus::kMeasured;
  bool ack = false;
  uint64_t nacks = 0;  // during the read
  bool operator==(const ReadOutcome&) const = default;
};

enum class ReadRun { kOneAtATime, kAsThePortRunsIt };

// The read job, with its primitives one at a time, or as the port library runs a read.
inline ReadOutcome ReadJob(uint8_t address, ReadRun run = ReadRun::kOneAtATime) {
  ReadSeams seams{.unreached_line_calls = hardware::UnreachedLineCalls};
  if (run == ReadRun::kAsThePortRunsIt) seams.run_read = hardware::RunRead;
  const BusClocks clocks{.sweep_now_us = [] { return int64_t{0}; },
                         .now = [] { return QDateTime(); }};
  const uint64_t nacks = I2C_Nacks;
  const ReadAnswer answer = ReadConverter(
      ReadRequest{.address = address, .control = 0x44, .output = 0xFF}, seams, clocks);
  return ReadOutcome{answer.sample, answer.status, I2C_Ack, I2C_Nacks - nacks};
}

class FtdiTest : public porttest::SerialPortTest {
 protected:
  void SetUp() override {
    SerialPortTest::SetUp();
    calls_.modem = true;
    model_.emplace(&rig_->clock);
    setenv("HARDWARE_COM1", "ftdi:A10K7Q3D", 1);
  }

  void TearDown() override {
    model_.reset();
    unsetenv("HARDWARE_COM1");
    SerialPortTest::TearDown();
  }

  // A board, a log of lines or wires the fixture owns: it outlives the model, whose end hands
  // every chip back with its lines idle, however the test ends.
  template <class Board, class... Args>
  Board& Own(Args&&... args) {
    auto board = std::make_unique<Board>(std::forward<Args>(args)...);
    Board& owned = *board;
    boards_.push_back(std::move(board));
    return owned;
  }

  // A chip on the converter board unless the setup names another board.
  fake::ChipModel& Plug(fake::ChipSetup setup = {}) {
    if (setup.board == nullptr) setup.board = &board_;
    return model_->Plug(std::move(setup));
  }

  // One read a tick, until one is a measurement; how long that took.
  int64_t ReadUntilMeasured(int64_t bound_us, ReadRun run = ReadRun::kOneAtATime) {
    const int64_t start = Now();
    while (ReadJob(0x90, run).status != ReadStatus::kMeasured) {
      if (Now() - start > bound_us) return -1;
      Now() = Now() + kTickUs;
    }
    return Now() - start;
  }

  std::shared_ptr<sim::HeldInputs> inputs_ = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board_{inputs_};
  std::vector<std::unique_ptr<sim::Interface>> boards_;
  std::optional<fake::FtdiModel> model_;
};

}  // namespace ftditest
