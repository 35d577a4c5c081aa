// The serial devices a user may put behind a port name, found without opening any of them:
// the links in /dev/serial/by-id, the native ports with a UART behind them (sysfs), the USB
// and ACM devices in /dev (the folders of DeviceFolders.h), and the FTDI chips on USB that a
// port drives directly, each beside its tty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DeviceFolders.h"
#include "ReportKinds.h"

namespace hardware {

// An FTDI chip that a port drives directly, which the window names in its own words.
struct ListedChip {
  std::string product;  // "FT232R USB UART"
  std::string serial;   // "A10K7Q3D"
  int bus = 0;
  int address = 0;
  int error = 0;  // why its strings could not be read, as an errno: EACCES for want of access
};

struct SerialDevice {
  std::string path;   // as it is stored: a by-id link stays a link, a chip is ftdi:<serial>
  std::string shown;  // a tty's path, and for a link the device it points to; empty for a chip
  std::optional<ListedChip> chip;
  bool usable = true;  // false for a chip whose strings could not be read
};

// Links first, then native ports, then USB and ACM devices that no link names; never a
// device the port library refuses for good. Each FTDI chip a port drives directly follows
// its tty, or comes last while it has none.
std::vector<SerialDevice> ListSerialDevices();

// For a tty whose device is an FTDI chip that a port drives directly: that chip's entry.
std::optional<SerialDevice> DirectChipOf(const std::string& path);

// "/dev/serial/by-id/usb-X (ttyUSB0)" for a link, the path itself otherwise.
std::string ShownDevice(const std::string& path);

// For a ttyUSB or ttyACM device, the by-id link that names it if there is one; else `path`.
std::string StableDeviceName(const std::string& path);

// Why `path` can never be a port's device (control characters, a blank at either end, not
// absolute, the console or another terminal's node, a chip's name without a serial number), or
// nothing. "sim" is always fine.
std::optional<report::ChoiceReason> WhyRefusedForGood(const std::string& path);

}  // namespace hardware
