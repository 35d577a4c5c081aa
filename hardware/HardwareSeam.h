// What stands behind the seven hardware calls, and how tests put something else there: the
// opener of OPENCOM, and the clock of the pauses (Clock.h).
#pragma once

#include <functional>
#include <memory>

#include "Clock.h"
#include "LineDevice.h"

namespace hardware {

// Turns an OPENCOM mode text into an open port, or nullptr when it cannot be used.
using DeviceOpener = std::function<std::unique_ptr<LineDevice>(const char* mode)>;

// Replace what OPENCOM opens; an empty opener restores the port map.
void SetDeviceOpener(DeviceOpener opener);

}  // namespace hardware
