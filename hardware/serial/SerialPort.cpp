#include "SerialPort.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "BusClear.h"
#include "Clock.h"
#include "DeviceIdentity.h"
#include "DeviceNotes.h"
#include "InputLag.h"
#include "LineCalls.h"
#include "PortReport.h"
#include "PosixCalls.h"
#include "ReadCost.h"
#include "UsbAdapter.h"

namespace hardware {

namespace {

// A port whose device is gone looks for it at most this often.
constexpr int64_t kRetryIntervalUs = 250'000;
// ... and only after the bus has been left alone this long, that is between two
// transactions: opening raises both lines, which would cut a transaction short.
constexpr int64_t kBetweenTransactionsUs = 50'000;
// A device that fails again this soon after it was opened again is there, but failing; it is
// then tried less and less often, up to this interval.
constexpr int64_t kRightAfterOpenUs = 1'000'000;
constexpr int64_t kLongestRetryIntervalUs = 4'000'000;
// A node that is back is owned by root and probed by ModemManager for a moment, until udev
// has set it up: permission denied and busy mean "not back yet" for this long.
constexpr int64_t kNodeSettlesUs = 2'000'000;
constexpr int64_t kNever = -1;

std::string LostText(int error, int port, bool usb, const std::string& path) {
  std::string text = "lost (" + std::string(std::strerror(error)) +
                     "); its lines read low until the device is back, then it is opened again "
                     "by itself";
  if (usb && !path.starts_with("/dev/serial/by-id/")) {
    const std::string name = "COM" + std::to_string(port);
    text +=
        "; name a USB adapter by its stable link, which keeps its name when it is plugged "
        "in again: right-click " +
        name + " and choose its /dev/serial/by-id/ entry, or set HARDWARE_" + name +
        "=/dev/serial/by-id/...";
  }
  return text;
}

std::string FailsAgainText(int error) {
  return "fails again right after it is opened (" + std::string(std::strerror(error)) +
         "); it is tried again quietly, less and less often, up to every " +
         std::to_string(kLongestRetryIntervalUs / 1'000'000) + " s, and said when it is back";
}

int64_t Median(std::vector<int64_t> times) {
  if (times.empty()) return 0;
  std::ranges::nth_element(times, times.begin() + times.size() / 2);
  return times[times.size() / 2];
}

}  // namespace

std::unique_ptr<SerialPort> SerialPort::Open(int port, const std::string& path) {
  const OpenResult opened = OpenChecked(port, path);
  if (opened.fd < 0) {
    Report(port, path, opened.why);
    return nullptr;
  }
  std::unique_ptr<SerialPort> serial(new SerialPort(port, path));
  serial->Begin(opened);
  return serial;
}

SerialPort::SerialPort(int port, std::string path) : port_(port), path_(std::move(path)) {}

SerialPort::~SerialPort() {
  if (fd_ >= 0) Posix().close(fd_);
}

// Every successful open, the first and each one after the device came back, starts here.
// The lag comes first: until it is known, a read may show the bus as it was, and the clear
// must not take a stale high for a free SDA. Their line calls are the ones timed.
void SerialPort::Begin(const OpenResult& opened) {
  fd_ = opened.fd;
  device_ = opened.device;
  notes_key_ = DeviceIdentity(device_);
  usb_ = IsUsbAdapter(device_);
  failed_ = false;
  opened_at_us_ = CurrentClock().NowUs();
  write_us_.clear();
  read_us_.clear();
  timing_ = true;
  MeasureInputLag();
  ClearTheBus();
  timing_ = false;
  if (fd_ >= 0) NoteReadCost();
}

void SerialPort::MeasureInputLag() {
  settle_us_ = 0;
  lag_us_ = MeasureInputLagUs(*this, CurrentClock());
  if (lag_us_ <= kNegligibleLagUs) return;
  settle_us_ = SettleTimeUs(lag_us_);
  last_change_us_ = CurrentClock().NowUs();
}

void SerialPort::ClearTheBus() {
  if (ClearBus(*this, CurrentClock()) == BusClearResult::kSdaHeldLow &&
      FirstNote(notes_key_, DeviceNote::kSdaHeldLow)) {
    Report(port_, path_, SdaHeldLowText());
  }
}

// The median of each kind: a call the scheduler held up does not make a fast port look slow.
void SerialPort::NoteReadCost() {
  const PortTimes times{.write_us = Median(write_us_),
                        .read_us = Median(read_us_),
                        .lag_us = settle_us_ > 0 ? lag_us_ : 0,
                        .settle_us = settle_us_};
  if (ReadIsSlow(times) && FirstNote(notes_key_, DeviceNote::kReadCost)) {
    Report(port_, path_, ReadCostText(times));
  }
}

void SerialPort::WaitForTheInputs() {
  Clock& clock = CurrentClock();
  const int64_t left = last_change_us_ + settle_us_ - clock.NowUs();
  if (left > 0) clock.DelayUs(static_cast<int32_t>(left));
}

void SerialPort::SetDtr(bool high) {
  SetLine(TIOCM_DTR, high);
}

void SerialPort::SetRts(bool high) {
  SetLine(TIOCM_RTS, high);
}

int32_t SerialPort::Cts() {
  return ReadLine(TIOCM_CTS);
}

int32_t SerialPort::Dcd() {
  return ReadLine(TIOCM_CAR);
}

void SerialPort::SetLine(int line, bool high) {
  if (!Ready()) {
    NoteUnreachedLineCall();
    return;
  }
  LineIoctl(high ? TIOCMBIS : TIOCMBIC, &line);
  if (settle_us_ > 0) last_change_us_ = CurrentClock().NowUs();
}

int32_t SerialPort::ReadLine(int line) {
  if (!Ready()) {
    NoteUnreachedLineCall();
    return 0;
  }
  if (settle_us_ > 0) WaitForTheInputs();
  int lines = 0;
  return LineIoctl(TIOCMGET, &lines) && (lines & line) != 0 ? 1 : 0;
}

bool SerialPort::LineIoctl(unsigned long request, int* bits) {
  const int result = timing_ ? TimedIoctl(request, bits) : Posix().ioctl(fd_, request, bits);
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
  std::vector<int64_t>& times = request == TIOCMGET ? read_us_ : write_us_;
  if (times.size() < kTimedCallsEach) times.push_back(clock.NowUs() - start);
  errno = error;
  return result;
}

// A device that went away fails every call from then on: its descriptor is let go at once,
// which also frees its name for the device's return. Any other failure is said once.
void SerialPort::Failed(int error) {
  if (IsHangUp(error)) {
    LetGo(error);
    return;
  }
  if (std::exchange(failed_, true)) return;
  Report(port_, path_,
         "a line call failed (" + std::string(std::strerror(error)) + "); that call reads low");
}

void SerialPort::LetGo(int error) {
  Posix().close(fd_);
  fd_ = -1;
  const int64_t now = CurrentClock().NowUs();
  last_call_us_ = now;
  refusal_reported_ = false;
  node_found_at_us_ = kNever;
  if (reopened_ && now - opened_at_us_ < kRightAfterOpenUs) {
    FailsAgain(error);
  } else {
    quiet_ = false;
    back_pending_ = false;
    retry_interval_us_ = kRetryIntervalUs;
    Report(port_, path_, LostText(error, port_, usb_, path_));
  }
  next_attempt_us_ = now + retry_interval_us_;
}

// The device is there but fails right after each open: said once, then tried less often.
void SerialPort::FailsAgain(int error) {
  retry_interval_us_ = std::min(2 * retry_interval_us_, kLongestRetryIntervalUs);
  back_pending_ = false;
  if (!std::exchange(quiet_, true)) Report(port_, path_, FailsAgainText(error));
}

bool SerialPort::Ready() {
  if (fd_ < 0) return TryToComeBack();
  if (back_pending_) SayBackOnceItStays();
  return true;
}

// After a device that failed again right after its opens: "back" only once it stays open.
void SerialPort::SayBackOnceItStays() {
  if (CurrentClock().NowUs() - opened_at_us_ < kRightAfterOpenUs) return;
  back_pending_ = false;
  quiet_ = false;
  retry_interval_us_ = kRetryIntervalUs;
  Report(port_, path_, "back, opened again");
}

// Quiet while the device is not there; a device that is back but cannot be used is said
// once.
bool SerialPort::TryToComeBack() {
  const int64_t now = CurrentClock().NowUs();
  const bool between_transactions = now - last_call_us_ >= kBetweenTransactionsUs;
  last_call_us_ = now;
  if (!between_transactions || now < next_attempt_us_) return false;
  next_attempt_us_ = now + retry_interval_us_;

  const OpenResult opened = OpenChecked(port_, path_);
  if (opened.fd < 0) {
    Refused(opened, now);
    return false;
  }
  reopened_ = true;
  Begin(opened);
  if (fd_ < 0) return false;  // it failed again during the open
  if (quiet_) {
    back_pending_ = true;
  } else {
    Report(port_, path_, "back, opened again");
  }
  return true;
}

void SerialPort::Refused(const OpenResult& opened, int64_t now) {
  if (opened.error == ENOENT) {
    node_found_at_us_ = kNever;
    return;
  }
  if (IsUsbTransferError(opened.error)) {
    // The node is there, and the open's own USB transfers fail as the line calls did.
    FailsAgain(opened.error);
    next_attempt_us_ = now + retry_interval_us_;
    return;
  }
  if (opened.gone) return;
  if (node_found_at_us_ == kNever) node_found_at_us_ = now;
  const bool settling =
      (opened.error == EACCES || opened.error == EBUSY) && now - node_found_at_us_ < kNodeSettlesUs;
  if (!settling && !std::exchange(refusal_reported_, true)) {
    Report(port_, path_, "back, but " + opened.why);
  }
}

}  // namespace hardware
