#include "ConsoleCheck.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "PosixCalls.h"

namespace hardware {

namespace {

const char* const kDefaultConsoleList = "/sys/class/tty/console/active";

std::string& ConsoleListPath() {
  static std::string path = kDefaultConsoleList;
  return path;
}

std::vector<std::string> ConsoleDevices() {
  std::vector<std::string> paths{"/dev/console", "/dev/tty0"};
  std::ifstream list(ConsoleListPath());
  for (std::string name; list >> name;) paths.push_back("/dev/" + name);
  return paths;
}

}  // namespace

bool IsSystemConsole(const struct stat& device) {
  if (!S_ISCHR(device.st_mode)) return false;
  for (const std::string& path : ConsoleDevices()) {
    struct stat console {};
    if (Posix().stat(path.c_str(), &console) == 0 && S_ISCHR(console.st_mode) &&
        console.st_rdev == device.st_rdev) {
      return true;
    }
  }
  return false;
}

void SetConsoleListPath(std::string path) {
  ConsoleListPath() = path.empty() ? kDefaultConsoleList : std::move(path);
}

}  // namespace hardware
