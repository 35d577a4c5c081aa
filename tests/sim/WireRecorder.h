// A logic analyser on the simulated bus wires, its time stamps taken from the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BusDevice.h"
#include "Rig.h"

namespace simtest {

struct Edge {
  int64_t at_us;
  sim::WireLevels before;
  sim::WireLevels after;
};

class WireRecorder : public sim::BusDevice {
 public:
  // Starts from a bus at rest (both wires high); attach it to the board before any traffic.
  explicit WireRecorder(const fake::VirtualClock& clock) : clock_(clock) {}

  void WiresChanged(sim::WireLevels now) override;
  void Clear() { edges_.clear(); }

  sim::WireLevels Levels() const { return levels_; }
  // The SDA level at each rise of SCL, as '0' and '1'.
  std::string BitsClocked() const;
  // SDA edges while SCL is high, in order: 'S' for a START (falling), 'P' for a STOP (rising).
  std::string Conditions() const;
  // The traffic as bytes, e.g. "S 90+ 44+ FF+ P": + an ACK bit, - a NACK bit; bits left over
  // before a condition show as "101?".
  std::string Transcript() const;
  // The shortest time from an SDA edge while SCL is low to the next rise of SCL.
  int64_t ShortestDataSetupUs() const;

 private:
  const fake::VirtualClock& clock_;
  sim::WireLevels levels_;
  std::vector<Edge> edges_;
};

}  // namespace simtest
