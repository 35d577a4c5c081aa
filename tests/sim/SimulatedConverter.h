// One simulated PCF8591 board behind COM1, its inputs held where a test sets them, with a
// logic analyser on its wires.
#pragma once

#include <memory>

#include "AnalogInputs.h"
#include "ConverterBoard.h"
#include "SimulatedRig.h"
#include "WireRecorder.h"

namespace simtest {

struct SimulatedConverter {
  explicit SimulatedConverter(uint8_t pins = 0) : board(inputs, pins) { board.Attach(wires); }

  VirtualClock clock;
  WireRecorder wires{clock};
  std::shared_ptr<sim::HeldInputs> inputs = std::make_shared<sim::HeldInputs>();
  sim::ConverterBoard board;
  SimulatedRig rig{board, clock};
};

}  // namespace simtest
