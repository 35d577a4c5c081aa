// Which device stands behind COMn ("sim" for the simulated interface, "ftdi:<serial>" for an
// FTDI chip driven directly over USB): a choice made in the window during this run, else
// HARDWARE_COMn when set, else the port map file, else the native serial port /dev/ttyS<n-1>.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "LineDevice.h"

namespace hardware {

// The port number of a mode text "COM<n>,9600,8,n,1", or nothing if the text is not one.
std::optional<int> ParseModeText(const char* mode);

enum class PortSource { kChosen, kEnvironment, kFile, kNative };

struct PortMapping {
  std::string device;  // a path, "sim" or "ftdi:<serial>"
  PortSource source = PortSource::kNative;
  bool environment_set = false;  // HARDWARE_COMn names the port, whether it wins or not
};

PortMapping MappingForPort(int port);

// The device path (or "sim") that COM<port> maps to.
std::string DeviceForPort(int port);

// The user's choice: COM<port> maps to `device` for the rest of the run, over HARDWARE_COMn,
// and the port map file keeps it for the next start. A ttyUSB or ttyACM device is kept by
// its by-id link. A device refused for good is neither mapped nor written, and one line
// says why. Returns whether the port is now mapped to it.
bool ChooseDeviceForPort(int port, const std::string& device);

// Opens what the mode text names; reports on stderr and returns nullptr when it cannot. A
// device held for the port (an FTDI chip) is handed back first unless the port names it again.
std::unique_ptr<LineDevice> OpenFromPortMap(const char* mode);

}  // namespace hardware
