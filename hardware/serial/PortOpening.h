// What every opening of a real port runs on its lines before the bus uses them, the first
// and each one after the device came back: the lag measurement first, since until the lag is
// known a read may show the bus as it was and the clear must not take a stale high for a free
// SDA; then the bus clear.
#pragma once

#include <string>

#include "InputLag.h"
#include "LineDevice.h"

namespace hardware {

// Runs both on `lines`; a bus held low is said once per `device` (what the notes know it by).
void RunOpening(LineDevice& lines, LateInputs& inputs, int port, const std::string& path,
                const std::string& device);

}  // namespace hardware
