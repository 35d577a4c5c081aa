#include "SimulatedPorts.h"

#include <utility>

#include "Board.h"
#include "PortMap.h"
#include "SimPort.h"

namespace {

class DeadDcd : public hardware::SimPort {
 public:
  using SimPort::SimPort;
  int32_t Dcd() override { return 0; }
};

}  // namespace

SimulatedPorts::SimulatedPorts(std::map<int, Opener> ports) {
  hardware::SetClock(&clock_);
  hardware::SetDeviceOpener(
      [this, ports = std::move(ports)](const char* mode) -> std::unique_ptr<hardware::LineDevice> {
        const auto port = hardware::ParseModeText(mode);
        if (!port) return nullptr;
        opened.push_back(*port);
        const auto entry = ports.find(*port);
        return entry == ports.end() ? nullptr : entry->second();
      });
}

SimulatedPorts::~SimulatedPorts() {
  hardware::CloseCurrentPort();
  hardware::SetDeviceOpener(nullptr);
  hardware::SetClock(nullptr);
}

SimulatedPorts::Opener SimulatedPorts::Lines(sim::Board& board) {
  return [&board] { return std::make_unique<hardware::SimPort>(board); };
}

SimulatedPorts::Opener SimulatedPorts::LinesWithDeadDcd(sim::Board& board) {
  return [&board] { return std::make_unique<DeadDcd>(board); };
}
