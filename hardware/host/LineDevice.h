// One opened port's four handshake lines, the real port's and the simulated one's alike.
#pragma once

#include <cstdint>
#include <functional>

namespace hardware {

// Readers return the library result as is (> 0 means high), so a fake may answer with any
// 32-bit value.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  virtual void SetDtr(bool high) = 0;
  virtual void SetRts(bool high) = 0;
  virtual int32_t Cts() = 0;
  virtual int32_t Dcd() = 0;

  // One converter read: most ports run it as it is.
  virtual void RunRead(const std::function<void()>& read) { read(); }
  // False once the port has let go of its device, until a line call has opened it again.
  virtual bool HoldsDevice() const { return true; }
  // True while the port holds the step pauses on the wires itself, so that DELAYUS need not.
  virtual bool PausesOnTheWires() const { return false; }
};

}  // namespace hardware
