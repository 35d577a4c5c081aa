#include "DeviceFolders.h"

#include <utility>

namespace hardware {

namespace {

DeviceFolders& Folders() {
  // Never destroyed: an open on the bus thread may still look at them while exit() runs the
  // static destructors.
  static DeviceFolders& folders = *new DeviceFolders;
  return folders;
}

}  // namespace

void SetDeviceFolders(DeviceFolders folders) {
  Folders() = std::move(folders);
}

const DeviceFolders& CurrentDeviceFolders() {
  return Folders();
}

}  // namespace hardware
