// Tells a USB serial adapter from a native port: the kernel's device tree places the
// adapter's tty below a USB bus.
#pragma once

#include <sys/types.h>

#include <string>

namespace hardware {

// True when the character device `rdev` sits on a USB bus according to sysfs.
bool IsUsbAdapter(dev_t rdev);

// The root of the device tree; an empty path restores /sys.
void SetSysfsRoot(std::string path);

}  // namespace hardware
