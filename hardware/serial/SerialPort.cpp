#include "SerialPort.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <string>
#include <utility>

#include "Clock.h"
#include "DeviceIdentity.h"
#include "LineCalls.h"
#include "PortReport.h"
#include "PosixCalls.h"
#include "ReadCost.h"
#include "UsbAdapter.h"

namespace hardware {

std::unique_ptr<SerialPort> SerialPort::Open(int port, const std::string& path) {
  const OpenResult opened = OpenChecked(path);
  if (opened.fd < 0) {
    Report(port, path, report::Refused{.why = opened.why});
    return nullptr;
  }
  std::unique_ptr<SerialPort> serial(new SerialPort(port, path));
  serial->Begin(opened);
  return serial;
}

SerialPort::SerialPort(int port, std::string path) : ReconnectingPort(port, std::move(path)) {}

SerialPort::~SerialPort() {
  if (fd_ >= 0) Posix().close(fd_);
}

// Every successful open, the first and each one after the device came back, starts here;
// the line calls of what it runs are the ones timed.
void SerialPort::Begin(const OpenResult& opened) {
  fd_ = opened.fd;
  device_ = opened.device;
  notes_key_ = DeviceIdentity(device_);
  usb_ = IsUsbAdapter(device_);
  failed_ = false;
  times_.Start();
  Opened(notes_key_);
  times_.Stop();
  if (fd_ >= 0) {
    SayReadCostOnce(port_, name_, notes_key_, times_.Medians(inputs_.LagUs(), inputs_.SettleUs()));
  }
}

int SerialPort::Bit(Line line) {
  switch (line) {
    case Line::kRts:
      return TIOCM_RTS;
    case Line::kDtr:
      return TIOCM_DTR;
    case Line::kCts:
      return TIOCM_CTS;
    case Line::kDcd:
      return TIOCM_CAR;
  }
  return 0;
}

void SerialPort::Write(Line line, bool high) {
  int bit = Bit(line);
  LineIoctl(high ? TIOCMBIS : TIOCMBIC, &bit);
}

bool SerialPort::Read(Line line) {
  int lines = 0;
  return LineIoctl(TIOCMGET, &lines) && (lines & Bit(line)) != 0;
}

bool SerialPort::LineIoctl(unsigned long request, int* bits) {
  const int result = times_.On() ? TimedIoctl(request, bits) : Posix().ioctl(fd_, request, bits);
  if (result == 0) return true;
  NoteUnreachedLineCall();
  Failed(errno);
  return false;
}

// Only the calls of an open read the clock; after them a call is the ioctl alone.
int SerialPort::TimedIoctl(unsigned long request, int* bits) {
  Clock& clock = CurrentClock();
  const int64_t start = clock.NowUs();
  const int result = Posix().ioctl(fd_, request, bits);
  const int error = errno;
  times_.Note(request == TIOCMGET, clock.NowUs() - start);
  errno = error;
  return result;
}

// A device that went away fails every call from then on: its descriptor is let go at once,
// which also frees its name for the device's return. Any other failure is said once.
void SerialPort::Failed(int error) {
  if (IsHangUp(error)) {
    // A USB adapter's by-id link stays with it when it is plugged in again; its ttyUSB name
    // may go to another adapter.
    LetGo(report::Lost{.error = error,
                       .unstable_name = usb_ && !name_.starts_with("/dev/serial/by-id/")});
    return;
  }
  if (std::exchange(failed_, true)) return;
  Report(port_, name_, report::LineCallFailed{.error = error});
}

void SerialPort::Release() {
  Posix().close(fd_);
  fd_ = -1;
}

std::optional<Refusal> SerialPort::OpenAgain() {
  const OpenResult opened = OpenChecked(name_);
  if (opened.fd < 0) return Refusal{.error = opened.error, .why = opened.why, .gone = opened.gone};
  Begin(opened);
  return std::nullopt;
}

}  // namespace hardware
