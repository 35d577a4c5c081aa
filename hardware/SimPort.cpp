#include "SimPort.h"

#include <map>

namespace hardware {

std::unique_ptr<SimPort> SimPort::Open(int port) {
  static std::map<int, std::unique_ptr<sim::Interface>> boards;
  std::unique_ptr<sim::Interface>& board = boards[port];
  if (!board) board = sim::MakeDemoInterface();
  return std::make_unique<SimPort>(*board);
}

}  // namespace hardware
