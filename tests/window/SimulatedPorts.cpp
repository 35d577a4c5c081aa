#include "SimulatedPorts.h"

#include <memory>

#include "Board.h"
#include "SimPort.h"

namespace {

class DeadDcd : public hardware::SimPort {
 public:
  using SimPort::SimPort;
  int32_t Dcd() override { return 0; }
};

}  // namespace

SimulatedPorts::Opener SimulatedPorts::Lines(sim::Board& board) {
  return [&board] { return std::make_unique<hardware::SimPort>(board); };
}

SimulatedPorts::Opener SimulatedPorts::LinesWithDeadDcd(sim::Board& board) {
  return [&board] { return std::make_unique<DeadDcd>(board); };
}
