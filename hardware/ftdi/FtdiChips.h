// The FTDI chips on USB whose lines a port can drive itself, and their names. They are found
// with libftdi's enumeration, which opens nothing; their strings come from sysfs where it has
// them, else from the chip's string descriptors, which opens it for a moment and claims
// nothing. Nothing here claims a chip or touches its lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FtdiCalls.h"
#include "ReportKinds.h"

namespace hardware {

// The serial number in a name "ftdi:A10K7Q3D", or nothing for a name of another kind.
std::optional<std::string> FtdiSerialOf(std::string_view device);
std::string FtdiName(const std::string& serial);

struct FtdiChip {
  libusb_device* device = nullptr;  // valid while the search that found it lasts
  int bus = 0;
  int address = 0;
  uint16_t product_id = 0;
  uint16_t bcd_device = 0;
  bool has_serial = false;     // its descriptor names a serial number
  std::string serial;          // "A10K7Q3D"
  std::string product;         // "FT232R USB UART"
  std::string tty;             // "ttyUSB0" while the kernel's driver has the chip, else ""
  bool access_denied = false;  // its strings could not be read for want of access
  int open_error = 0;          // ... or for this other error, as an errno
};

// The errno a libusb error stands for, for the lines that say why.
int ErrnoOfUsb(int usb_error);

// The chips whose lines the port drives in synchronous bit-bang mode: the FT232R (0403:6001,
// bcdDevice 0x0600) and the FT231X (0403:6015, bcdDevice 0x1000). 0403:6001 is also the
// FT232BM, which has no synchronous bit-bang, so the bcdDevice decides.
bool Drivable(const FtdiChip& chip);
// For a chip that is not drivable: which chip it is, an FT232BM or older without synchronous
// bit-bang mode, or another kind.
report::NotDrivable WhyNotDrivable(const FtdiChip& chip);

// libftdi's enumeration of the FTDI chips through `context`; the chips' devices stay valid
// while the search lasts.
class ChipSearch {
 public:
  explicit ChipSearch(ftdi_context* context);
  ~ChipSearch();
  ChipSearch(const ChipSearch&) = delete;
  ChipSearch& operator=(const ChipSearch&) = delete;

  // Nothing when USB could be searched, else why not.
  const std::optional<report::UsbNotSearchable>& Failure() const { return failure_; }
  const std::vector<FtdiChip>& Chips() const { return chips_; }

 private:
  ftdi_context* context_;
  ftdi_device_list* list_ = nullptr;
  std::optional<report::UsbNotSearchable> failure_;
  std::vector<FtdiChip> chips_;
};

// The drivable chips for the ports' menus: those with a serial number no other chip shares,
// and those whose strings could not be read, for want of access or another error. Their
// devices are not kept.
std::vector<FtdiChip> ListDrivableChips();

// The drivable chip whose kernel driver made the tty `name` ("ttyUSB0"), from sysfs alone.
std::optional<FtdiChip> DrivableChipOfTty(const std::string& name);

}  // namespace hardware
