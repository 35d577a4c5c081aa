#include "SimPort.h"

#include <map>
#include <string>

#include "BusClear.h"
#include "Clock.h"
#include "DeviceNotes.h"
#include "PortReport.h"

namespace hardware {

std::unique_ptr<SimPort> SimPort::Open(int port) {
  // Never destroyed, with the boards: the bus thread may still drive one while exit() runs the
  // static destructors.
  static auto& boards = *new std::map<int, std::unique_ptr<sim::Interface>>;
  std::unique_ptr<sim::Interface>& board = boards[port];
  if (!board) board = sim::MakeDemoInterface();
  return Open(port, *board);
}

// A simulated port has no device number; its board is COM<port>'s for the whole run, so the
// port name keys its notes.
std::unique_ptr<SimPort> SimPort::Open(int port, sim::Interface& board) {
  auto opened = std::make_unique<SimPort>(board);
  if (ClearBus(*opened, CurrentClock()) == BusClearResult::kSdaHeldLow &&
      FirstNote("sim COM" + std::to_string(port), DeviceNote::kSdaHeldLow)) {
    Report(port, "sim", SdaHeldLowText());
  }
  return opened;
}

}  // namespace hardware
