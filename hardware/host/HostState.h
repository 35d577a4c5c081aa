// What the port library keeps of the machine in one run: where it looks at devices, the clock
// of its pauses, what it has said of the console list, and the count of line calls that
// reached no device. It is a part of the run's PortLibrary, which makes it before the bus
// thread starts and ends it after that thread has ended; the host room's functions reach the
// one that lives. One at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Clock.h"
#include "DeviceFolders.h"
#include "MonotonicClock.h"
#include "OneLive.h"

namespace hardware {

// Where the kernel lists its active consoles, and the root of its device tree.
inline constexpr char kDefaultConsoleList[] = "/sys/class/tty/console/active";
inline constexpr char kDefaultSysfsRoot[] = "/sys";

struct HostState : OneLive<HostState> {
  // Set only by tests, while the bus thread is idle.
  DeviceFolders folders;
  std::string console_list = kDefaultConsoleList;
  std::string sysfs_root = kDefaultSysfsRoot;
  Clock* clock_override = nullptr;
  MonotonicClock monotonic;
  // The listing asks on the window's thread, the checked open on the bus thread.
  std::atomic<bool> console_list_reported = false;
  // Counted by the line calls on the bus thread, read by the read job there.
  std::atomic<uint64_t> unreached_line_calls = 0;
};

// The one that lives; the process ends with a line on stderr when there is none.
inline HostState& Host() {
  return HostState::Live();
}

}  // namespace hardware
