#include "PortOpening.h"

#include "BusClear.h"
#include "Clock.h"
#include "DeviceNotes.h"
#include "PortReport.h"

namespace hardware {

PortTimes RunOpening(LineDevice& lines, LateInputs& inputs, CallTimes& times, int port,
                     const std::string& path, const std::string& device) {
  times.Start();
  inputs.Measure(lines, CurrentClock());
  if (ClearBus(lines, CurrentClock()) == BusClearResult::kSdaHeldLow &&
      FirstNote(device, DeviceNote::kSdaHeldLow)) {
    Report(port, path, report::SdaHeldLow{});
  }
  times.Stop();
  return times.Medians(inputs.LagUs(), inputs.SettleUs());
}

}  // namespace hardware
