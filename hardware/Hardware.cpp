// The seven calls dispatch to the port opened last and to the clock, both the run's
// (PortLibrary); what opens a port is the port map unless a test has put its own opener in.
#include "Hardware.h"

#include <optional>
#include <utility>

#include "BusSeams.h"
#include "FtdiPort.h"
#include "HardwareSeam.h"
#include "LineCalls.h"
#include "PortLibrary.h"
#include "PortLog.h"
#include "PortMap.h"

namespace {

// A line call with no port open reaches nothing, and reads low.
int32_t NoPort() {
  hardware::NoteUnreachedLineCall();
  return 0;
}

}  // namespace

namespace hardware {

void SetDeviceOpener(DeviceOpener opener) {
  Library().opener = std::move(opener);
}

void ClosePorts() {
  Library().port.reset();
  Library().held.HandBackAll();
}

void RunRead(const std::function<void()>& read) {
  if (LineDevice* port = Library().port.get()) {
    port->RunRead(read);
  } else {
    read();
  }
}

bool RunReadHeld(const std::function<void()>& read) {
  LineDevice* port = Library().port.get();
  if (port == nullptr || !port->HoldsDevice()) return false;
  port->RunRead(read);
  return true;
}

}  // namespace hardware

int32_t OPENCOM(const char* mode) {
  hardware::PortLibrary& library = hardware::Library();
  // The old port goes first, so that a port that cannot be opened leaves none behind.
  library.port.reset();
  library.port = library.opener ? library.opener(mode) : hardware::OpenFromPortMap(mode);
  if (const std::optional<int> port = hardware::ParseModeText(mode)) {
    hardware::NotePortOpened(*port, library.port != nullptr);
  }
  return library.port ? 1 : 0;
}

int32_t DTR(int32_t level) {
  hardware::LineDevice* port = hardware::Library().port.get();
  if (port == nullptr) return NoPort();
  port->SetDtr(level != 0);
  return 1;
}

int32_t RTS(int32_t level) {
  hardware::LineDevice* port = hardware::Library().port.get();
  if (port == nullptr) return NoPort();
  port->SetRts(level != 0);
  return 1;
}

int32_t CTS() {
  hardware::LineDevice* port = hardware::Library().port.get();
  return port != nullptr ? port->Cts() : NoPort();
}

int32_t DCD() {
  hardware::LineDevice* port = hardware::Library().port.get();
  return port != nullptr ? port->Dcd() : NoPort();
}

int32_t DELAY(int32_t milliseconds) {
  hardware::CurrentClock().DelayMs(milliseconds);
  return 0;
}

int32_t DELAYUS(int32_t microseconds) {
  const hardware::LineDevice* port = hardware::Library().port.get();
  if (port != nullptr && port->PausesOnTheWires()) return 0;
  hardware::CurrentClock().DelayUs(microseconds);
  return 0;
}
