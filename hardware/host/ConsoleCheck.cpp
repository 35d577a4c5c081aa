/*
 * Decides whether a character device must never be driven. It first checks the device's major and
 * minor numbers, then compares it with each console the kernel lists, looking up each name under
 * /dev.
 */
#include "ConsoleCheck.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>
#include <utility>

#include "HostState.h"
#include "PortReport.h"
#include "PosixCalls.h"

namespace hardware {

namespace {

bool IsTerminalAliasOrVirtualConsole(dev_t device) {
  const unsigned kind = major(device);
  const unsigned number = minor(device);
  return (kind == 5 && number <= 1) || (kind == 4 && number < 64);
}

bool IsListedConsole(dev_t device) {
  std::ifstream list(Host().console_list);
  if (!list) {
    // exchange returns the old flag, so only the first failure since the path was last set is
    // reported, from whichever thread.
    if (!Host().console_list_reported.exchange(true)) {
      ReportGeneral(report::ConsoleListNotReadable{.path = Host().console_list});
    }
    return false;
  }
  for (std::string name; list >> name;) {
    struct stat console {};
    // A listed name whose node is missing or is not a character device is skipped rather than
    // treated as an error.
    if (Posix().stat(("/dev/" + name).c_str(), &console) == 0 && S_ISCHR(console.st_mode) &&
        console.st_rdev == device) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<report::NeverDriven> WhyNeverDriven(dev_t device) {
  if (IsTerminalAliasOrVirtualConsole(device)) return report::NeverDriven{.system_console = false};
  if (IsListedConsole(device)) return report::NeverDriven{.system_console = true};
  return std::nullopt;
}

void SetConsoleListPath(std::string path) {
  Host().console_list = path.empty() ? kDefaultConsoleList : std::move(path);
  Host().console_list_reported.store(false);
}

}  // namespace hardware
