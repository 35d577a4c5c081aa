#include "SerialPort.h"

#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "BusClear.h"
#include "DeviceNotes.h"
#include "InputLag.h"
#include "PortReport.h"
#include "PosixCalls.h"
#include "UsbAdapter.h"

namespace hardware {

namespace {

// A port whose device is gone looks for it at most this often.
constexpr int64_t kRetryIntervalUs = 250'000;
// ... and only after the bus has been left alone this long, that is between two
// transactions: opening raises both lines, which would cut a transaction short.
constexpr int64_t kBetweenTransactionsUs = 50'000;

// A native port's line call takes a few microseconds; a USB adapter's is a USB transfer.
constexpr int64_t kSlowCallUs = 50;
// One converter read is 426 line calls, each followed by a 10 us pause.
constexpr int kCallsPerRead = 426;
constexpr int64_t kStepPauseUs = 10;

std::string AboutMs(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms < 10 ? "%.2g" : "%.0f", ms);
  return text;
}

// What a converter read costs on this port, next to what it costs on a native one.
std::string ReadCostText(double read_ms) {
  return "one converter read takes about " + AboutMs(read_ms) + " ms (a native port: about " +
         AboutMs(kCallsPerRead * kStepPauseUs / 1000.0) + " ms)";
}

std::string SlowCallsText(int64_t call_us) {
  return "about " + AboutMs(call_us / 1000.0) + " ms per line call, so " +
         ReadCostText(kCallsPerRead * static_cast<double>(call_us + kStepPauseUs) / 1000);
}

// Reads a converter read makes: the acknowledge of four written bytes, and five read bytes.
constexpr int kReadsPerRead = 4 + 5 * 8;

std::string LateInputsText(int64_t lag_us, int64_t settle_us) {
  return "reports its input lines about " + AboutMs(lag_us / 1000.0) +
         " ms late; each read waits " + AboutMs(settle_us / 1000.0) + " ms for them, so " +
         ReadCostText(
             (kCallsPerRead * kStepPauseUs + kReadsPerRead * static_cast<double>(settle_us)) /
             1000);
}

// What the notes said once per device know this one by.
std::string NotesKey(dev_t device) {
  return std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

std::string LostText(int error, int port, bool usb, const std::string& path) {
  std::string text = "lost (" + std::string(std::strerror(error)) +
                     "); its lines read low until the device is back, then it is opened again "
                     "by itself";
  if (usb && !path.starts_with("/dev/serial/by-id/")) {
    text += "; name a USB adapter by its stable link, HARDWARE_COM" + std::to_string(port) +
            "=/dev/serial/by-id/..., which keeps its name when it is plugged in again";
  }
  return text;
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
// must not take a stale high for a free SDA.
void SerialPort::Begin(const OpenResult& opened) {
  fd_ = opened.fd;
  device_ = opened.device;
  notes_key_ = NotesKey(device_);
  usb_ = IsUsbAdapter(device_);
  failed_ = false;
  timed_calls_ = 0;
  MeasureInputLag();
  ClearTheBus();
}

// The measurement's own calls are line calls like any other, timed as the first ones are.
void SerialPort::MeasureInputLag() {
  settle_us_ = 0;
  const int64_t lag_us = MeasureInputLagUs(*this, CurrentClock());
  if (lag_us <= kNegligibleLagUs) return;
  settle_us_ = SettleTimeUs(lag_us);
  last_change_us_ = CurrentClock().NowUs();
  if (FirstNote(notes_key_, DeviceNote::kLateInputs)) {
    Report(port_, path_, LateInputsText(lag_us, settle_us_));
  }
}

void SerialPort::ClearTheBus() {
  if (ClearBus(*this, CurrentClock()) == BusClearResult::kSdaHeldLow &&
      FirstNote(notes_key_, DeviceNote::kSdaHeldLow)) {
    Report(port_, path_, SdaHeldLowText());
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
  if (!Ready()) return;
  LineIoctl(high ? TIOCMBIS : TIOCMBIC, &line);
  if (settle_us_ > 0) last_change_us_ = CurrentClock().NowUs();
}

int32_t SerialPort::ReadLine(int line) {
  if (!Ready()) return 0;
  if (settle_us_ > 0) WaitForTheInputs();
  int lines = 0;
  return LineIoctl(TIOCMGET, &lines) && (lines & line) != 0 ? 1 : 0;
}

bool SerialPort::LineIoctl(unsigned long request, int* bits) {
  const int result =
      timed_calls_ < kTimedCalls ? TimedIoctl(request, bits) : Posix().ioctl(fd_, request, bits);
  if (result == 0) return true;
  Failed(errno);
  return false;
}

// Only the first calls after an open read the clock; after them a call is the ioctl alone.
int SerialPort::TimedIoctl(unsigned long request, int* bits) {
  Clock& clock = CurrentClock();
  const int64_t start = clock.NowUs();
  const int result = Posix().ioctl(fd_, request, bits);
  const int error = errno;
  call_us_[timed_calls_++] = clock.NowUs() - start;
  if (timed_calls_ == kTimedCalls) NoteCallTime();
  errno = error;
  return result;
}

// The median: a call the scheduler held up does not make a fast port look slow.
void SerialPort::NoteCallTime() {
  std::ranges::nth_element(call_us_, call_us_.begin() + kTimedCalls / 2);
  const int64_t call_us = call_us_[kTimedCalls / 2];
  if (call_us > kSlowCallUs && FirstNote(notes_key_, DeviceNote::kSlowLineCalls)) {
    Report(port_, path_, SlowCallsText(call_us));
  }
}

// A device that went away fails every call from then on: its descriptor is let go at once,
// which also frees its name for the device's return. Any other failure is said once.
void SerialPort::Failed(int error) {
  if (IsHangUp(error)) {
    Posix().close(fd_);
    fd_ = -1;
    refusal_reported_ = false;
    last_call_us_ = CurrentClock().NowUs();
    next_attempt_us_ = last_call_us_ + kRetryIntervalUs;
    Report(port_, path_, LostText(error, port_, usb_, path_));
    return;
  }
  if (std::exchange(failed_, true)) return;
  Report(port_, path_,
         "a line call failed (" + std::string(std::strerror(error)) + "); that call reads low");
}

bool SerialPort::Ready() {
  return fd_ >= 0 || TryToComeBack();
}

// Quiet while the device is not there; a device that is back but cannot be used is said
// once.
bool SerialPort::TryToComeBack() {
  const int64_t now = CurrentClock().NowUs();
  const bool between_transactions = now - last_call_us_ >= kBetweenTransactionsUs;
  last_call_us_ = now;
  if (!between_transactions || now < next_attempt_us_) return false;
  next_attempt_us_ = now + kRetryIntervalUs;

  const OpenResult opened = OpenChecked(port_, path_);
  if (opened.fd < 0) {
    if (!opened.gone && !std::exchange(refusal_reported_, true)) {
      Report(port_, path_, "back, but " + opened.why);
    }
    return false;
  }
  Begin(opened);
  Report(port_, path_, "back, opened again");
  return true;
}

}  // namespace hardware
