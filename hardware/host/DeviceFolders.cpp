#include "DeviceFolders.h"

#include <utility>

namespace hardware {

namespace {

DeviceFolders& Folders() {
  static DeviceFolders folders;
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
