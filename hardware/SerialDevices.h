// The serial devices a user may put behind a port name, found without opening any of them:
// the links in /dev/serial/by-id, the native ports with a UART behind them (sysfs), and the
// USB and ACM devices in /dev (the folders of DeviceFolders.h).
#pragma once

#include <string>
#include <vector>

#include "DeviceFolders.h"

namespace hardware {

struct SerialDevice {
  std::string path;   // as it is stored: a by-id link stays a link
  std::string shown;  // the path, and for a link the device it points to
};

// Links first, then native ports, then USB and ACM devices that no link names; never a
// device the port library refuses for good.
std::vector<SerialDevice> ListSerialDevices();

// "/dev/serial/by-id/usb-X (ttyUSB0)" for a link, the path itself otherwise.
std::string ShownDevice(const std::string& path);

// For a ttyUSB or ttyACM device, the by-id link that names it if there is one; else `path`.
std::string StableDeviceName(const std::string& path);

// Why `path` can never be a port's device (control characters, a blank at either end, not
// absolute, the console or another terminal's node), or an empty text. "sim" is always fine.
std::string WhyRefusedForGood(const std::string& path);

}  // namespace hardware
