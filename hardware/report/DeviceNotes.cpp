/*
 * Marks each device and note pair once in the run's shared report state.
 */
#include "DeviceNotes.h"

#include "ReportState.h"

namespace hardware {

bool FirstNote(const std::string& device, DeviceNote note) {
  return Reports().noted.insert({device, note}).second;
}

}  // namespace hardware
