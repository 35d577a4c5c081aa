// The simulated interface board seen as a port's handshake lines.
#pragma once

#include <cstdint>
#include <memory>

#include "Interface.h"
#include "LineDevice.h"

namespace hardware {

class SimPort : public LineDevice {
 public:
  // COM<port>'s board. Each port has one board for the life of the program, so opening the
  // port again does not power-cycle the simulated converter.
  static std::unique_ptr<SimPort> Open(int port);
  // `board` as COM<port>, opened as a real port is: the bus is cleared before it is used.
  static std::unique_ptr<SimPort> Open(int port, sim::Interface& board);

  // The board's lines as they are, without the clear of an open.
  explicit SimPort(sim::Interface& board) : board_(board) {}
  void SetDtr(bool high) override { board_.SetDtr(high); }
  void SetRts(bool high) override { board_.SetRts(high); }
  int32_t Cts() override { return board_.Cts() ? 1 : 0; }
  int32_t Dcd() override { return board_.Dcd() ? 1 : 0; }

 private:
  sim::Interface& board_;
};

}  // namespace hardware
