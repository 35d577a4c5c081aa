/*
 * Stores the folders in the host state, so every later lookup sees the replaced set.
 */
#include "DeviceFolders.h"

#include <utility>

#include "HostState.h"

namespace hardware {

void SetDeviceFolders(DeviceFolders folders) {
  Host().folders = std::move(folders);
}

const DeviceFolders& CurrentDeviceFolders() {
  return Host().folders;
}

}  // namespace hardware
