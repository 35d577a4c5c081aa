#include "DeviceNotes.h"

#include <set>
#include <string>
#include <utility>

namespace hardware {

namespace {

std::set<std::pair<std::string, DeviceNote>>& Noted() {
  // Never destroyed: the bus thread may still note a device while exit() runs the static
  // destructors.
  static auto& noted = *new std::set<std::pair<std::string, DeviceNote>>;
  return noted;
}

}  // namespace

bool FirstNote(const std::string& device, DeviceNote note) {
  return Noted().insert({device, note}).second;
}

void ForgetDeviceNotes() {
  Noted().clear();
}

}  // namespace hardware
