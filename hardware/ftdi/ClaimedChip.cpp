#include "ClaimedChip.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "CheckedOpen.h"
#include "Clock.h"
#include "DeviceFolders.h"
#include "PosixCalls.h"

namespace hardware {

namespace {

// libftdi waits 5 s for a USB transfer by default; a dying chip must not hold the bus thread
// beyond its 3 s bound at the program's end.
constexpr int kUsbTimeoutMs = 500;
constexpr unsigned char kLatencyMs = 1;
// One full-speed packet: 2 status bytes and 62 samples. A read asks for one at a time, so that
// a full packet ends it at once instead of the latency timer.
constexpr unsigned int kPacketSize = 64;
constexpr int kPacketSamples = 62;
// The chip's sample buffer: when it is full the chip stops and a write stalls.
constexpr int kMaxUnread = 128;
// Reads that bring no sample, each ended by the 1 ms latency timer: about 0.5 s of a chip
// that has stopped.
constexpr int kMaxEmptyReads = 500;
// libftdi's ftdi_usb_open_dev: the claim of the interface failed, and the permission to
// detach the kernel's driver is missing.
constexpr int kClaimFailed = -5;
constexpr int kNoPermission = -8;
// libftdi's code for a context with no device open.
constexpr int kNoDevice = -666;

report::NoUsbAccess NoAccess(const FtdiChip& chip) {
  return report::NoUsbAccess{.bus = chip.bus, .address = chip.address};
}

// The bit-bang step. The sources disagree on it: FTDI states that the FT232R takes a byte at
// 16 times the baud-rate setting in bit-bang mode (AN_232R-01), libftdi's ftdi_set_baudrate
// asks the chip for 4 times its argument in bit-bang mode, and FTDI notes uneven pulse widths
// on FT232R chips in this mode. So the argument is chosen for the shortest step the two give
// together, 1 / (64 * argument), of 20 us; the step is measured at every open by timing runs
// of idle bytes, and a primitive takes as many bytes as an average of 20 us needs, repeating
// a byte where the step is shorter, which holds every level at least 10 us. A chip that steps
// much slower than assumed gets a faster setting, measured again.
constexpr double kPrimitiveUs = 20;
constexpr int kBaudrate = 781;             // 1 / (64 * 781 per second) = 20.0 us
constexpr int kHighestBaudrate = 750'000;  // the FT232R's 3 Mbaud, over libftdi's factor 4
constexpr double kSlowerThanAssumed = 2;
// The runs that time the step: a short one, and twice a longer one whose extra bytes take about
// this long, so that a round stays within 25 ms and both rounds within 50 ms with the wires
// released. The quicker of the two longer runs counts: the scheduler can only make one slower.
constexpr int kShortRun = 32;
constexpr int kLongestExtra = 1000;
constexpr int64_t kTimedUs = 10'000;

// The errno a libusb error stands for, for the lines that say why.
int ErrnoOf(int usb_error) {
  switch (usb_error) {
    case LIBUSB_ERROR_ACCESS:
      return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
    case kNoDevice:
      return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
      return ENOENT;
    case LIBUSB_ERROR_BUSY:
      return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
      return ETIMEDOUT;
    case LIBUSB_ERROR_PIPE:
      return EPIPE;
    case LIBUSB_ERROR_OVERFLOW:
      return EOVERFLOW;
    case LIBUSB_ERROR_NO_MEM:
      return ENOMEM;
    default:
      return EIO;
  }
}

}  // namespace

uint8_t FtdiPins::Byte(bool rts_high, bool dtr_high) const {
  uint8_t raw = kTxd;  // TXD idles high, as a UART's does
  if (!rts_high) raw |= kRts;
  if (!dtr_high) raw |= kDtr;
  return raw ^ (invert & kOutputs);
}

ClaimedChip::Claim ClaimedChip::Take(const std::string& serial) {
  ftdi_context* context = Ftdi().new_context();
  if (context == nullptr) {
    return Claim{.chip = nullptr, .refusal = {.error = ENOMEM, .why = report::NoMemoryForChip{}}};
  }
  context->usb_read_timeout = kUsbTimeoutMs;
  context->usb_write_timeout = kUsbTimeoutMs;
  // The kernel's ftdi_sio is detached while the chip is held, and attached again at its close.
  context->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
  std::unique_ptr<ClaimedChip> chip(new ClaimedChip(context));
  if (std::optional<Refusal> refusal = chip->Open(serial)) {
    return Claim{.chip = nullptr, .refusal = std::move(*refusal)};
  }
  return Claim{.chip = std::move(chip), .refusal = {}};
}

ClaimedChip::~ClaimedChip() {
  if (open_) Ftdi().close_chip(context_);
  Ftdi().free_context(context_);
}

std::optional<Refusal> ClaimedChip::Open(const std::string& serial) {
  const ChipSearch search(context_);
  if (search.Failure()) return Refusal{.error = ENODEV, .why = *search.Failure(), .gone = true};
  std::vector<const FtdiChip*> named;
  const FtdiChip* unreadable = nullptr;
  for (const FtdiChip& chip : search.Chips()) {
    if (chip.serial == serial) named.push_back(&chip);
    if (chip.access_denied) unreadable = &chip;
  }
  if (named.empty() && unreadable != nullptr) {
    return Refusal{.error = EACCES, .why = NoAccess(*unreadable)};
  }
  if (named.empty()) return Refusal{.error = ENOENT, .why = report::NoSuchDevice{}, .gone = true};
  if (named.size() > 1) {
    return Refusal{.why = report::SameSerial{.bus = named[0]->bus,
                                             .address = named[0]->address,
                                             .other_bus = named[1]->bus,
                                             .other_address = named[1]->address}};
  }
  const FtdiChip& chip = *named.front();
  if (!Drivable(chip)) return Refusal{.why = WhyNotDrivable(chip)};

  // Held open and locked while the kernel's driver is detached, so that no program takes the
  // tty meanwhile; the tty goes with the driver.
  int tty = -1;
  if (!chip.tty.empty()) {
    const OpenResult opened = OpenChecked(CurrentDeviceFolders().dev + "/" + chip.tty);
    if (opened.fd < 0 && opened.error != ENOENT) {
      return Refusal{.error = opened.error, .why = opened.why, .gone = opened.gone};
    }
    tty = opened.fd;
  }
  std::optional<Refusal> refusal = TakeFromDriver(chip);
  if (tty >= 0) Posix().close(tty);
  if (refusal) return refusal;
  name_ = FtdiName(serial);
  return SetUp();
}

// libftdi turns every failure of its open into one code; an open of our own first tells a
// want of access apart from the rest.
std::optional<Refusal> ClaimedChip::TakeFromDriver(const FtdiChip& chip) {
  libusb_device_handle* handle = nullptr;
  if (const int probed = Ftdi().open_handle(chip.device, &handle); probed < 0) {
    if (probed == LIBUSB_ERROR_ACCESS) return Refusal{.error = EACCES, .why = NoAccess(chip)};
    if (probed == LIBUSB_ERROR_BUSY) return Refusal{.error = EBUSY, .why = report::Busy{}};
    if (probed == LIBUSB_ERROR_NO_DEVICE) {
      return Refusal{.error = ENODEV, .why = report::NoSuchDevice{}, .gone = true};
    }
    return Refusal{.error = EPROTO, .why = report::UsbOpenFailed{.error = ErrnoOf(probed)}};
  }
  Ftdi().close_handle(handle);
  const int opened = Ftdi().open_chip(context_, chip.device);
  if (opened == kClaimFailed) return Refusal{.error = EBUSY, .why = report::Busy{}};
  if (opened == kNoPermission) return Refusal{.error = EACCES, .why = NoAccess(chip)};
  if (opened < 0) return UsbFailure(report::UsbStep::kOpen, opened);
  open_ = true;
  return std::nullopt;
}

// The modem control first: until bit-bang mode, the UART drives RTS# and DTR#, and libftdi's
// open has reset them. Then the latency timer, the reads a packet each, the pin mapping, and
// the mode; the first byte leaves the lines idle.
std::optional<Refusal> ClaimedChip::SetUp() {
  using report::UsbStep;
  if (const int set = Ftdi().set_dtr_rts(context_, 1, 1); set < 0) {
    return UsbFailure(UsbStep::kModemLines, set);
  }
  if (const int set = Ftdi().set_latency_timer(context_, kLatencyMs); set < 0) {
    return UsbFailure(UsbStep::kLatencyTimer, set);
  }
  if (const int set = Ftdi().read_data_set_chunksize(context_, kPacketSize); set < 0) {
    return UsbFailure(UsbStep::kChunkSize, set);
  }
  pins_.invert = EepromInvertBits();
  if (const int set = Ftdi().set_bitmode(context_, FtdiPins::kOutputs, BITMODE_SYNCBB); set < 0) {
    return UsbFailure(UsbStep::kBitMode, set);
  }
  const uint8_t idle = pins_.Idle();
  uint8_t sample = 0;
  if (const int error = Exchange(&idle, 1, &sample); error != 0) {
    return Refusal{.error = error, .why = report::NoBitBangAnswer{.error = error}};
  }
  return SetTheStep();
}

// The step is what the longer run takes more than the short one, over its extra bytes, so that
// the time of the USB exchanges themselves falls out.
std::optional<Refusal> ClaimedChip::SetTheStep() {
  int baudrate = kBaudrate;
  for (int round = 0; round < 2; ++round) {
    if (const int set = Ftdi().set_baudrate(context_, baudrate); set < 0) {
      return UsbFailure(report::UsbStep::kStep, set);
    }
    const double assumed_us = 1e6 / (64.0 * baudrate);
    int64_t short_us = 0;
    int64_t long_us = 0;
    int64_t again_us = 0;
    int error = TimeIdleRun(kShortRun, &short_us);
    const double rough_us = std::max(1.0, static_cast<double>(short_us) / kShortRun);
    const int extra = std::clamp(static_cast<int>(kTimedUs / rough_us), kShortRun, kLongestExtra);
    if (error == 0) error = TimeIdleRun(kShortRun + extra, &long_us);
    if (error == 0) error = TimeIdleRun(kShortRun + extra, &again_us);
    long_us = std::min(long_us, again_us);
    if (error != 0) {
      return Refusal{.error = error, .why = report::NoBitBangAnswer{.error = error}};
    }
    step_us_ = long_us > short_us ? static_cast<double>(long_us - short_us) / extra : assumed_us;
    if (step_us_ < kSlowerThanAssumed * assumed_us || baudrate == kHighestBaudrate) break;
    baudrate = std::min(kHighestBaudrate, static_cast<int>(baudrate * step_us_ / assumed_us));
  }
  return std::nullopt;
}

int ClaimedChip::TimeIdleRun(int count, int64_t* took_us) {
  const std::vector<uint8_t> idle(count, pins_.Idle());
  std::vector<uint8_t> samples(count);
  Clock& clock = CurrentClock();
  const int64_t start = clock.NowUs();
  const int error = Exchange(idle.data(), count, samples.data());
  *took_us = clock.NowUs() - start;
  return error;
}

int ClaimedChip::BytesFor(int index) const {
  const auto bytes_until = [this](int primitives) {
    return static_cast<int>(std::floor(primitives * kPrimitiveUs / step_us_));
  };
  return std::max(1, bytes_until(index + 1) - bytes_until(index));
}

Refusal ClaimedChip::UsbFailure(report::UsbStep step, int code) const {
  return Refusal{.error = EPROTO,
                 .why = report::UsbStepFailed{
                     .step = step, .code = code, .words = Ftdi().error_string(context_)}};
}

// Where the EEPROM cannot be read, no pin is taken as inverted; the interface check catches
// a wiring that says otherwise.
uint8_t ClaimedChip::EepromInvertBits() {
  int invert = 0;
  if (Ftdi().read_eeprom(context_) < 0 || Ftdi().eeprom_decode(context_, 0) < 0 ||
      Ftdi().get_eeprom_value(context_, INVERT, &invert) < 0) {
    return 0;
  }
  return static_cast<uint8_t>(invert);
}

int ClaimedChip::Exchange(const uint8_t* bytes, int count, uint8_t* samples) {
  int written = 0;
  int read = 0;
  int empty_reads = 0;
  while (read < count) {
    if (const int room = std::min(count - written, kMaxUnread - (written - read)); room > 0) {
      const int put = Ftdi().write_data(context_, bytes + written, room);
      if (put < 0) return put == kNoDevice ? ENODEV : EIO;
      written += put;
    }
    const int due = std::min(written - read, kPacketSamples);
    const int got = Ftdi().read_data(context_, samples + read, due);
    if (got < 0) return ErrnoOf(got);
    if (got > 0) {
      read += got;
      empty_reads = 0;
    } else if (++empty_reads > kMaxEmptyReads) {
      return ETIMEDOUT;
    }
  }
  return 0;
}

void ClaimedChip::HandBack() {
  const uint8_t idle = pins_.Idle();
  uint8_t sample = 0;
  Exchange(&idle, 1, &sample);
  Ftdi().set_dtr_rts(context_, 1, 1);
  Ftdi().set_bitmode(context_, 0, BITMODE_RESET);
  Ftdi().close_chip(context_);
  open_ = false;
}

}  // namespace hardware
