// The simulated interface board: the port's output lines drive the bus wires through
// open-collector stages, pull-ups hold a released wire high, and the input lines read the
// wires back. Devices on the bus can only pull a wire low.
#pragma once

#include <memory>

namespace sim {

class Interface {
 public:
  virtual ~Interface() = default;
  // RTS drives SCL, DTR drives SDA: true releases the wire.
  virtual void SetRts(bool high) = 0;
  virtual void SetDtr(bool high) = 0;
  // DCD reads SCL back, CTS reads SDA back.
  virtual bool Dcd() const = 0;
  virtual bool Cts() const = 0;
};

// The board as a user without hardware gets it: a PCF8591 at 0x90 on its bus, its four
// inputs moving slowly with the wall clock.
std::unique_ptr<Interface> MakeDemoInterface();

}  // namespace sim
