#include "SimulatedRig.h"

#include <memory>
#include <string_view>

#include "Hardware.h"

namespace simtest {

void BoardLines::SetDtr(bool high) {
  ++calls_;
  board_.SetDtr(high);
}

void BoardLines::SetRts(bool high) {
  ++calls_;
  board_.SetRts(high);
}

int32_t BoardLines::Cts() {
  ++calls_;
  return board_.Cts() ? 1 : 0;
}

int32_t BoardLines::Dcd() {
  ++calls_;
  return board_.Dcd() ? 1 : 0;
}

SimulatedRig::SimulatedRig(sim::Interface& board, VirtualClock& clock) {
  hardware::SetClock(&clock);
  hardware::SetDeviceOpener(
      [&board, this](const char* mode) -> std::unique_ptr<hardware::LineDevice> {
        if (!std::string_view(mode).starts_with("COM1,")) return nullptr;
        return std::make_unique<BoardLines>(board, line_calls);
      });
  OPENCOM("COM1,9600,8,n,1");
}

SimulatedRig::~SimulatedRig() {
  hardware::CloseCurrentPort();
  hardware::SetDeviceOpener({});
  hardware::SetClock(nullptr);
}

}  // namespace simtest
