#include "DeviceNotes.h"

#include <set>
#include <utility>

namespace hardware {

namespace {

std::set<std::pair<dev_t, DeviceNote>>& Noted() {
  static std::set<std::pair<dev_t, DeviceNote>> noted;
  return noted;
}

}  // namespace

bool FirstNote(dev_t device, DeviceNote note) {
  return Noted().insert({device, note}).second;
}

void ForgetDeviceNotes() {
  Noted().clear();
}

}  // namespace hardware
