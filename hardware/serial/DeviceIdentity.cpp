#include "DeviceIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "DeviceFolders.h"
#include "PosixCalls.h"

namespace hardware {

namespace {

// The name of the by-id link that leads to `device`, or "". Only stat, never open: a link
// may lead to any device.
std::string ByIdName(dev_t device) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(CurrentDeviceFolders().by_id, error)) {
    struct stat target {};
    if (Posix().stat(entry.path().c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
        target.st_rdev == device) {
      return entry.path().filename();
    }
  }
  return "";
}

}  // namespace

std::string DeviceIdentity(dev_t device) {
  std::string identity = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  const std::string by_id = ByIdName(device);
  if (!by_id.empty()) identity += " " + by_id;
  return identity;
}

}  // namespace hardware
