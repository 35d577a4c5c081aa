// Which device stands behind COMn: HARDWARE_COMn when set ("sim" for the simulated
// interface), else the native serial port /dev/ttyS<n-1>.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "HardwareSeam.h"

namespace hardware {

// The port number of a mode text "COM<n>,9600,8,n,1", or nothing if the text is not one.
std::optional<int> ParseModeText(const char* mode);

// The device path (or "sim") that COM<port> maps to.
std::string DeviceForPort(int port);

// Opens what the mode text names; reports on stderr and returns nullptr when it cannot.
std::unique_ptr<LineDevice> OpenFromPortMap(const char* mode);

}  // namespace hardware
