// Simulated interface boards behind COM1 and COM2 for the life of the object, and bus pauses
// that cost nothing, so a whole sweep runs in a moment.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "FakeHardware.h"
#include "HardwareSeam.h"

namespace sim {
class Board;
}

class SimulatedPorts {
 public:
  using Opener = std::function<std::unique_ptr<hardware::LineDevice>()>;

  // COM<n> opens what ports[n] makes; a port without an entry cannot be opened.
  explicit SimulatedPorts(std::map<int, Opener> ports);
  ~SimulatedPorts();
  SimulatedPorts(const SimulatedPorts&) = delete;
  SimulatedPorts& operator=(const SimulatedPorts&) = delete;

  // The board's lines as a port.
  static Opener Lines(sim::Board& board);
  // The board's lines with DCD broken (always low): the interface check fails on SCL, but
  // transfers, which never read SCL, still work.
  static Opener LinesWithDeadDcd(sim::Board& board);

  // Port numbers in the order they were opened, whether the open worked or not.
  std::vector<int> opened;

 private:
  fake::NoPauses clock_;
};
