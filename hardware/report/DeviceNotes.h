// What the port library has said about a device in this run. A line that describes a device
// comes once per device, however often it is opened: start-up alone opens the port it finds
// twice.
#pragma once

#include <string>

namespace hardware {

enum class DeviceNote {
  kReadCost,
  kSdaHeldLow,
};

// True the first time it is asked for `device` and `note` in this run, false after. `device`
// names one device for the run: a real port's DeviceIdentity, a simulated port's name.
bool FirstNote(const std::string& device, DeviceNote note);

}  // namespace hardware
