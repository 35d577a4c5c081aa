// Simulated interface boards behind COM1 and COM2 for the life of the object, and bus pauses
// that cost nothing, so a whole sweep runs in a moment.
#pragma once

#include <map>
#include <utility>

#include "Rig.h"

namespace sim {
class Board;
}

class SimulatedPorts : public fake::Rig {
 public:
  using Opener = Port;

  // COM<n> opens what ports[n] makes; a port without an entry cannot be opened.
  explicit SimulatedPorts(std::map<int, Opener> ports) : Rig(std::move(ports)) {}

  // The board's lines as a port.
  static Opener Lines(sim::Board& board);
  // The board's lines with DCD broken (always low): the interface check fails on SCL, but
  // transfers, which never read SCL, still work.
  static Opener LinesWithDeadDcd(sim::Board& board);
};
