// The seven calls dispatch to the port opened last and to the clock; what opens a port is
// the port map unless a test has put its own opener in.
#include "Hardware.h"

#include <memory>
#include <optional>
#include <utility>

#include "BusSeams.h"
#include "FtdiPort.h"
#include "HardwareSeam.h"
#include "LineCalls.h"
#include "PortLog.h"
#include "PortMap.h"

namespace {

// Never destroyed, nor the port in it: the bus thread may still be in a line call while exit()
// runs the static destructors (Qt calls exit() when the display goes). The program's end
// closes the ports on the bus thread instead (ClosePorts).
std::unique_ptr<hardware::LineDevice>& current_port = *new std::unique_ptr<hardware::LineDevice>;
hardware::DeviceOpener& opener = *new hardware::DeviceOpener;

// A line call with no port open reaches nothing, and reads low.
int32_t NoPort() {
  hardware::NoteUnreachedLineCall();
  return 0;
}

}  // namespace

namespace hardware {

void SetDeviceOpener(DeviceOpener new_opener) {
  opener = std::move(new_opener);
}

void ClosePorts() {
  current_port.reset();
  HandBackAllChips();
}

void RunRead(const std::function<void()>& read) {
  if (current_port) {
    current_port->RunRead(read);
  } else {
    read();
  }
}

bool RunReadHeld(const std::function<void()>& read) {
  if (!current_port || !current_port->HoldsDevice()) return false;
  current_port->RunRead(read);
  return true;
}

}  // namespace hardware

int32_t OPENCOM(const char* mode) {
  // The old port goes first, so that a port that cannot be opened leaves none behind.
  current_port.reset();
  current_port = opener ? opener(mode) : hardware::OpenFromPortMap(mode);
  if (const std::optional<int> port = hardware::ParseModeText(mode)) {
    hardware::NotePortOpened(*port, current_port != nullptr);
  }
  return current_port ? 1 : 0;
}

int32_t DTR(int32_t level) {
  if (!current_port) return NoPort();
  current_port->SetDtr(level != 0);
  return 1;
}

int32_t RTS(int32_t level) {
  if (!current_port) return NoPort();
  current_port->SetRts(level != 0);
  return 1;
}

int32_t CTS() {
  return current_port ? current_port->Cts() : NoPort();
}

int32_t DCD() {
  return current_port ? current_port->Dcd() : NoPort();
}

int32_t DELAY(int32_t milliseconds) {
  hardware::CurrentClock().DelayMs(milliseconds);
  return 0;
}

int32_t DELAYUS(int32_t microseconds) {
  if (current_port && current_port->PausesOnTheWires()) return 0;
  hardware::CurrentClock().DelayUs(microseconds);
  return 0;
}
