// Where the port library looks at serial devices without opening any: their stable by-id
// links, the tty class and the USB devices in sysfs, and /dev. Tests point them at scratch
// folders.
#pragma once

#include <string>

namespace hardware {

struct DeviceFolders {
  std::string by_id = "/dev/serial/by-id";
  std::string sys_class_tty = "/sys/class/tty";
  std::string dev = "/dev";
  std::string sys_bus_usb = "/sys/bus/usb/devices";
};

// Replaces the folders; DeviceFolders{} restores the system's own.
void SetDeviceFolders(DeviceFolders folders);
const DeviceFolders& CurrentDeviceFolders();

}  // namespace hardware
