// Tells the devices the bus must never drive: the system console, the virtual consoles, and
// the nodes that stand for another terminal.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "ReportKinds.h"

namespace hardware {

// Why the character device `device` must never be driven, or nothing when it may be:
// /dev/tty (5:0) and /dev/console (5:1) stand for another terminal, /dev/tty0../dev/tty63
// (4:0-63) are the virtual consoles, and the kernel lists its active consoles. When that
// list cannot be read, one line on stderr says so, once.
std::optional<report::NeverDriven> WhyNeverDriven(dev_t device);

// Where the kernel lists its active consoles ("ttyS0 tty0"); an empty path restores
// /sys/class/tty/console/active. A new path may be reported unreadable again.
void SetConsoleListPath(std::string path);

}  // namespace hardware
