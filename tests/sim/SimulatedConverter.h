// One simulated PCF8591 board behind COM1, its inputs held where a test sets them, with a
// logic analyser on its wires and a count of the line calls that reach it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "AnalogInputs.h"
#include "ConverterBoard.h"
#include "Hardware.h"
#include "Rig.h"
#include "SimPort.h"
#include "WireRecorder.h"

namespace simtest {

// The board's wires as a port, counting every DTR, RTS, CTS and DCD call.
class CountedLines : public hardware::SimPort {
 public:
  CountedLines(sim::Interface& board, int& calls) : SimPort(board), calls_(calls) {}
  void SetDtr(bool high) override {
    ++calls_;
    SimPort::SetDtr(high);
  }
  void SetRts(bool high) override {
    ++calls_;
    SimPort::SetRts(high);
  }
  int32_t Cts() override {
    ++calls_;
    return SimPort::Cts();
  }
  int32_t Dcd() override {
    ++calls_;
    return SimPort::Dcd();
  }

 private:
  int& calls_;
};

struct SimulatedConverter {
  explicit SimulatedConverter(uint8_t pins = 0) : board(inputs, pins) {
    board.Attach(wires);
    OPENCOM("COM1,9600,8,n,1");
  }

  fake::Rig rig{std::map<int, fake::Rig::Port>{
      {1, [this] { return std::make_unique<CountedLines>(board, line_calls); }}}};
  WireRecorder wires{rig.clock};
  std::shared_ptr<sim::HeldInputs> inputs = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board;
  int line_calls = 0;
};

}  // namespace simtest
