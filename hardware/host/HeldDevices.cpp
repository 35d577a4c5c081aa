/*
 * Keeps at most one device per port in a map. Take searches every port by name, and Hold hands
 * back a port's old device before storing the new one.
 */
#include "HeldDevices.h"

#include <utility>

namespace hardware {

HeldDevices::~HeldDevices() {
  HandBackAll();
}

std::unique_ptr<HeldDevice> HeldDevices::Take(const std::string& name) {
  for (auto entry = held_.begin(); entry != held_.end(); ++entry) {
    if (entry->second->Name() == name) {
      std::unique_ptr<HeldDevice> device = std::move(entry->second);
      held_.erase(entry);
      return device;
    }
  }
  return nullptr;
}

void HeldDevices::Hold(int port, std::unique_ptr<HeldDevice> device) {
  // Without this the old device would be destroyed without HandBack.
  HandBack(port);
  held_[port] = std::move(device);
}

void HeldDevices::HandBack(int port) {
  const auto held = held_.find(port);
  if (held == held_.end()) return;
  held->second->HandBack(port);
  held_.erase(held);
}

void HeldDevices::HandBackAll() {
  for (auto& [port, device] : held_) device->HandBack(port);
  held_.clear();
}

}  // namespace hardware
