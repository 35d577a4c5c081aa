#include "DeviceNotes.h"

#include <set>
#include <string>
#include <utility>

namespace hardware {

namespace {

std::set<std::pair<std::string, DeviceNote>>& Noted() {
  static std::set<std::pair<std::string, DeviceNote>> noted;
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
