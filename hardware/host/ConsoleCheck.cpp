#include "ConsoleCheck.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <fstream>
#include <string>
#include <utility>

#include "PortReport.h"
#include "PosixCalls.h"

namespace hardware {

namespace {

const char* const kDefaultConsoleList = "/sys/class/tty/console/active";

std::string& ConsoleListPath() {
  // Never destroyed: an open on the bus thread may still read it while exit() runs the static
  // destructors.
  static std::string& path = *new std::string(kDefaultConsoleList);
  return path;
}

// The listing asks on the window's thread, the checked open on the bus thread.
std::atomic<bool>& UnreadableListReported() {
  static std::atomic<bool> reported = false;
  return reported;
}

bool IsTerminalAliasOrVirtualConsole(dev_t device) {
  const unsigned kind = major(device);
  const unsigned number = minor(device);
  return (kind == 5 && number <= 1) || (kind == 4 && number < 64);
}

bool IsListedConsole(dev_t device) {
  std::ifstream list(ConsoleListPath());
  if (!list) {
    if (!UnreadableListReported().exchange(true)) {
      ReportGeneral("cannot read the list of system consoles (" + ConsoleListPath() +
                    "), so a serial port that is the console is not recognised; make sure "
                    "neither a port's choice in the window nor HARDWARE_COMn names it");
    }
    return false;
  }
  for (std::string name; list >> name;) {
    struct stat console {};
    if (Posix().stat(("/dev/" + name).c_str(), &console) == 0 && S_ISCHR(console.st_mode) &&
        console.st_rdev == device) {
      return true;
    }
  }
  return false;
}

}  // namespace

const char* WhyNeverDriven(dev_t device) {
  if (IsTerminalAliasOrVirtualConsole(device)) {
    return "a virtual console or a node for another terminal, never driven";
  }
  if (IsListedConsole(device)) return "the system console, never driven";
  return nullptr;
}

void SetConsoleListPath(std::string path) {
  ConsoleListPath() = path.empty() ? kDefaultConsoleList : std::move(path);
  UnreadableListReported().store(false);
}

}  // namespace hardware
