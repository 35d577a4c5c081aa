// Puts a simulated board behind the seven hardware calls: COM1 opens it, and the pauses
// advance a virtual clock instead of waiting.
#pragma once

#include <cstdint>

#include "HardwareSeam.h"
#include "Interface.h"

namespace simtest {

class VirtualClock : public hardware::Clock {
 public:
  void DelayMs(int32_t milliseconds) override { now_us += int64_t{milliseconds} * 1000; }
  void DelayUs(int32_t microseconds) override {
    now_us += microseconds;
    ++step_pauses;
  }

  int64_t now_us = 0;
  int step_pauses = 0;  // DELAYUS calls: one per line primitive
};

// The board's wires as a port's handshake lines; counts every line call.
class BoardLines : public hardware::LineDevice {
 public:
  BoardLines(sim::Interface& board, int& calls) : board_(board), calls_(calls) {}
  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  int32_t Cts() override;
  int32_t Dcd() override;

 private:
  sim::Interface& board_;
  int& calls_;
};

// Installs board and clock for the life of the object and opens COM1.
class SimulatedRig {
 public:
  SimulatedRig(sim::Interface& board, VirtualClock& clock);
  ~SimulatedRig();
  SimulatedRig(const SimulatedRig&) = delete;
  SimulatedRig& operator=(const SimulatedRig&) = delete;

  int line_calls = 0;  // DTR, RTS, CTS and DCD calls that reached the board
};

}  // namespace simtest
