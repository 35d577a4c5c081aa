// Tells whether a device is the system console, which the bus must never drive.
#pragma once

#include <sys/stat.h>

#include <string>

namespace hardware {

// True when the character device described by `device` (from stat, so nothing is opened)
// is one of the kernel's active consoles, /dev/console or /dev/tty0.
bool IsSystemConsole(const struct stat& device);

// Where the kernel lists its active consoles ("ttyS0 tty0"); an empty path restores
// /sys/class/tty/console/active.
void SetConsoleListPath(std::string path);

}  // namespace hardware
