/*
 * Decides whether a character device is a USB adapter: it resolves the device's sysfs /dev/char
 * entry and looks for a segment starting with usb in the part of the path below the sysfs root.
 */
#include "UsbAdapter.h"

#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "HostState.h"

namespace hardware {

namespace {

std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

}  // namespace

bool IsUsbAdapter(dev_t rdev) {
  const std::string root = Resolved(Host().sysfs_root);
  const std::string device =
      Resolved(Host().sysfs_root + "/dev/char/" + std::to_string(major(rdev)) + ":" +
               std::to_string(minor(rdev)));
  // An unresolvable path gives an empty string and returns false here; the added slash keeps a
  // sibling directory such as /sys2 from matching the root /sys.
  if (root.empty() || !device.starts_with(root + "/")) return false;
  // Only the part inside the tree counts: e.g. devices/pci0000:00/0000:00:14.0/usb1/1-1/...
  std::istringstream segments(device.substr(root.size()));
  for (std::string segment; std::getline(segments, segment, '/');) {
    if (segment.starts_with("usb")) return true;
  }
  return false;
}

void SetSysfsRoot(std::string path) {
  Host().sysfs_root = path.empty() ? kDefaultSysfsRoot : std::move(path);
}

}  // namespace hardware
