// Something hung on the bus wires: it sees every change of either wire and, like any I2C
// device, can only pull a wire low or let it go.
#pragma once

namespace sim {

struct WireLevels {
  bool scl = true;
  bool sda = true;
  bool operator==(const WireLevels&) const = default;
};

class BusDevice {
 public:
  virtual ~BusDevice() = default;
  // Called after every change of either wire, with both levels as they now are.
  virtual void WiresChanged(WireLevels now) = 0;
  // Open-drain outputs: true while the device holds the wire low.
  virtual bool PullsSclLow() const { return false; }
  virtual bool PullsSdaLow() const { return false; }
};

}  // namespace sim
