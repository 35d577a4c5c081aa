#include "Rig.h"

#include <string>
#include <utility>

#include "PortMap.h"

namespace fake {

void VirtualClock::DelayMs(int32_t milliseconds) {
  now_us += int64_t{milliseconds} * 1000;
  if (log_ != nullptr) log_->push_back("DELAY(" + std::to_string(milliseconds) + ")");
}

void VirtualClock::DelayUs(int32_t microseconds) {
  now_us += microseconds;
  ++step_pauses;
  if (log_ != nullptr) log_->push_back("DELAYUS(" + std::to_string(microseconds) + ")");
}

Rig::Rig() {
  hardware::SetClock(&clock);
}

Rig::Rig(std::map<int, Port> ports) : Rig() {
  OpenWith(
      [this, ports = std::move(ports)](const char* mode) -> std::unique_ptr<hardware::LineDevice> {
        const auto port = hardware::ParseModeText(mode);
        if (!port) return nullptr;
        opened.push_back(*port);
        const auto entry = ports.find(*port);
        return entry == ports.end() ? nullptr : entry->second();
      });
}

Rig::~Rig() = default;

}  // namespace fake
