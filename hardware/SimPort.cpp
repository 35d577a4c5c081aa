#include "SimPort.h"

#include <string>

#include "BusClear.h"
#include "Clock.h"
#include "DeviceNotes.h"
#include "PortLibrary.h"
#include "PortReport.h"

namespace hardware {

std::unique_ptr<SimPort> SimPort::Open(int port) {
  std::unique_ptr<sim::Interface>& board = Library().boards[port];
  if (!board) board = sim::MakeDemoInterface();
  return Open(port, *board);
}

// A simulated port has no device number; its board is COM<port>'s for the whole run, so the
// port name keys its notes.
std::unique_ptr<SimPort> SimPort::Open(int port, sim::Interface& board) {
  auto opened = std::make_unique<SimPort>(board);
  if (ClearBus(*opened, CurrentClock()) == BusClearResult::kSdaHeldLow &&
      FirstNote("sim COM" + std::to_string(port), DeviceNote::kSdaHeldLow)) {
    Report(port, "sim", report::SdaHeldLow{});
  }
  return opened;
}

}  // namespace hardware
