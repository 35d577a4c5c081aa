/*
 * Measures the input lag, then clears the bus, on an opened port, and reports an SDA held low once
 * per device.
 */
#include "PortOpening.h"

#include "BusClear.h"
#include "Clock.h"
#include "DeviceNotes.h"
#include "PortReport.h"

namespace hardware {

void RunOpening(LineDevice& lines, LateInputs& inputs, int port, const std::string& path,
                const std::string& device) {
  inputs.Measure(lines, CurrentClock());
  // FirstNote is called only when the result is kSdaHeldLow.
  if (ClearBus(lines, CurrentClock()) == BusClearResult::kSdaHeldLow &&
      FirstNote(device, DeviceNote::kSdaHeldLow)) {
    Report(port, path, report::SdaHeldLow{});
  }
}

}  // namespace hardware
