#include "ClaimedChip.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CheckedOpen.h"
#include "Clock.h"
#include "DeviceFolders.h"
#include "FtdiCodes.h"
#include "PortReport.h"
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

report::NoUsbAccess NoAccess(const FtdiChip& chip) {
  return report::NoUsbAccess{.bus = chip.bus, .address = chip.address};
}

// The bit-bang step. The sources disagree on it: FTDI states that the FT232R takes a byte at
// 16 times the baud-rate setting in bit-bang mode (AN_232R-01), libftdi's ftdi_set_baudrate
// asks the chip for 4 times its argument there, so the formula is a step of 1 / (64 * argument),
// and the FT232R's errata note uneven pulse widths in this mode. So the chip's clock is timed at
// every open, where the chip and not the host sets the pace: runs of idle bytes at two slow
// settings, with the same bytes and so the same exchanges, whose difference must follow the
// settings. Each primitive is then one byte, one step, of at least 10 us and a margin for the
// uneven pulses and for what the timing cannot tell apart.
constexpr double kFormulaUs = 1e6 / 64;  // the step times the argument, by the formula
constexpr double kFastestClock = 4;      // times the formula: no chip is faster
constexpr double kLevelUs = 10;
constexpr double kUnevenPulses = 0.1;
constexpr int kHighestBaudrate = 750'000;  // the FT232R's 3 Mbaud, over libftdi's factor 4
// The timing: runs of two packets' bytes, never more than the chip keeps, so the chip never
// waits for the host; the faster of a round's two settings takes about kRunUs on a chip as its
// formula, the slower twice that. A round whose difference is not known within
// kMostUncertain is done again slower, while the timing stays within kTimingUs.
constexpr int kTimedRun = 124;
constexpr int64_t kRunUs = 15'000;
constexpr double kMostUncertain = 0.15;
constexpr double kSlowerAtMost = 8;
// How much longer than just enough a round's difference is aimed at, at first and after a
// round that was too short.
constexpr double kAimedLonger = 1.2;
constexpr double kAimedLongerAgain = 1.5;
constexpr int64_t kTimingUs = 150'000;
// How late the host may see a run's end: an exchange, or a latency period where that is longer.
constexpr int64_t kLatencyUs = int64_t{kLatencyMs} * 1000;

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
  const FtdiChip* unopened = nullptr;
  for (const FtdiChip& chip : search.Chips()) {
    if (chip.serial == serial) named.push_back(&chip);
    if (chip.access_denied) unreadable = &chip;
    if (chip.open_error != 0) unopened = &chip;
  }
  if (named.empty() && unreadable != nullptr) {
    return Refusal{.error = EACCES, .why = NoAccess(*unreadable)};
  }
  // A chip whose serial number could not be read may be the one named: it is tried again as a
  // device that was just plugged in.
  if (named.empty() && unopened != nullptr) {
    if (unopened->open_error == EBUSY) return Refusal{.error = EBUSY, .why = report::Busy{}};
    return Refusal{.error = EPROTO, .why = report::UsbOpenFailed{.error = unopened->open_error}};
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
  bus_ = chip.bus;
  address_ = chip.address;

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
    return Refusal{.error = EPROTO, .why = report::UsbOpenFailed{.error = ErrnoOfUsb(probed)}};
  }
  Ftdi().close_handle(handle);
  const int opened = Ftdi().open_chip(context_, chip.device);
  if (opened == kFtdiClaimFailed) return Refusal{.error = EBUSY, .why = report::Busy{}};
  if (opened == kFtdiNoPermission) return Refusal{.error = EACCES, .why = NoAccess(chip)};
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

// A round times the chip at `faster` and at half of it, then at `faster` again for the spread.
// The step is what the slower run takes more, over the steps it has more; the host adds the
// same to both, for the same bytes go through the same exchanges.
ClaimedChip::Round ClaimedChip::TimeARound(int faster, int64_t longest_us) {
  Round round{.faster = faster, .slower = std::max(1, faster / 2)};
  for (const auto& [setting, took] : {std::pair{round.faster, &round.faster_us},
                                      {round.slower, &round.slower_us},
                                      {round.faster, &round.again_us}}) {
    if (const int set = Ftdi().set_baudrate(context_, setting); set < 0) {
      round.refused = set;
      return round;
    }
    if ((round.error = TimeIdleRun(kTimedRun, took)) != 0) return round;
    if (round.faster_us > longest_us) return round;
  }
  return round;
}

// The chip's constant, step times setting, from a round, and how uncertain it is: the host
// may see a run's end late by an exchange, or a latency period where that is longer. Nothing
// where the host set the pace, which left the slower run hardly longer, or where the
// difference was too short to be known well enough: then how much slower the next round is.
ClaimedChip::Clocked ClaimedChip::Evaluate(const Round& round, double late_us) {
  const double faster_us = static_cast<double>(std::min(round.faster_us, round.again_us));
  const double more_steps = kTimedRun * (1.0 / round.slower - 1.0 / round.faster);
  const double difference_us = static_cast<double>(round.slower_us) - faster_us;
  late_us += std::abs(static_cast<double>(round.faster_us - round.again_us));
  if (difference_us <= 0) return Clocked{.slower_by = kSlowerAtMost};
  const double constant_us = difference_us / more_steps;
  const double chip_us = constant_us * kTimedRun / round.faster;
  if (faster_us - chip_us > chip_us / 2) return Clocked{.slower_by = kSlowerAtMost};
  if (late_us > kMostUncertain * difference_us) {
    return Clocked{.slower_by =
                       std::clamp(kAimedLongerAgain * late_us / kMostUncertain / difference_us, 2.0,
                                  kSlowerAtMost)};
  }
  return Clocked{.constant_us = constant_us, .uncertain = late_us / difference_us};
}

// A round's difference is the faster run's time; the round takes four of them. The first run
// of the first round shows a chip much slower than its formula, which then gets faster
// settings at once. A round that could not end within the timing's time is not begun.
std::optional<Refusal> ClaimedChip::SetTheStep() {
  Clock& clock = CurrentClock();
  const int64_t start = clock.NowUs();
  int64_t exchange_us = 0;
  if (const int error = TimeIdleRun(1, &exchange_us); error != 0) {
    return Refusal{.error = error, .why = report::NoBitBangAnswer{.error = error}};
  }
  const double late_us = static_cast<double>(std::max(exchange_us, kLatencyUs));
  double difference_us =
      std::max(static_cast<double>(kRunUs), kAimedLonger * late_us / kMostUncertain);
  int faster = static_cast<int>(kFormulaUs * kTimedRun / difference_us);
  bool first = true;
  std::optional<Clocked> clocked;
  while (faster >= 2 &&
         static_cast<double>(clock.NowUs() - start) + 4 * difference_us <= kTimingUs) {
    const Round round =
        TimeARound(faster, first ? static_cast<int64_t>(1.5 * difference_us) : INT64_MAX);
    if (round.error != 0) {
      return Refusal{.error = round.error, .why = report::NoBitBangAnswer{.error = round.error}};
    }
    // A setting refused at once is a failure; one refused on the way slower ends the timing.
    if (round.refused < 0 && first) return UsbFailure(report::UsbStep::kStep, round.refused);
    if (round.refused < 0) break;
    first = false;
    if (round.slower_us == 0) {
      faster =
          std::min(kHighestBaudrate,
                   static_cast<int>(faster * static_cast<double>(round.faster_us) / difference_us));
      continue;
    }
    const Clocked found = Evaluate(round, late_us);
    if (found.constant_us > 0) {
      clocked = found;
      break;
    }
    // Slower, so that the chip's part outweighs the host's.
    faster = static_cast<int>(faster / found.slower_by);
    difference_us = static_cast<double>(round.slower_us - round.faster_us) * found.slower_by;
  }
  timed_ = clocked.has_value();
  const double constant_us = clocked ? clocked->constant_us : kFormulaUs / kFastestClock;
  const double level_us = kLevelUs * (1 + kUnevenPulses) / (1 - (clocked ? clocked->uncertain : 0));
  const int setting = std::clamp(static_cast<int>(constant_us / level_us), 1, kHighestBaudrate);
  if (const int set = Ftdi().set_baudrate(context_, setting); set < 0) {
    return UsbFailure(report::UsbStep::kStep, set);
  }
  step_us_ = constant_us / setting;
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

Refusal ClaimedChip::UsbFailure(report::UsbStep step, int code) const {
  return Refusal{.error = EPROTO,
                 .why = report::UsbStepFailed{.step = step,
                                              .code = code,
                                              .problem = ProblemOf(step, code),
                                              .words = Ftdi().error_string(context_)}};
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

// A chip pulled out fails whichever transfer it meets, each with a code of its own: one reason
// for it, whatever the call.
int ClaimedChip::Exchange(const uint8_t* bytes, int count, uint8_t* samples) {
  const int error = Transfer(bytes, count, samples);
  return error != 0 && !OnTheBus() ? ENODEV : error;
}

int ClaimedChip::Transfer(const uint8_t* bytes, int count, uint8_t* samples) {
  int written = 0;
  int read = 0;
  int empty_reads = 0;
  while (read < count) {
    if (const int room = std::min(count - written, kMaxUnread - (written - read)); room > 0) {
      const int put = Ftdi().write_data(context_, bytes + written, room);
      if (put < 0) return put == kFtdiNoDevice ? ENODEV : EIO;
      written += put;
    }
    const int due = std::min(written - read, kPacketSamples);
    const int got = Ftdi().read_data(context_, samples + read, due);
    if (got < 0) return got == kFtdiNoDevice ? ENODEV : ErrnoOfUsb(got);
    if (got > 0) {
      read += got;
      empty_reads = 0;
    } else if (++empty_reads > kMaxEmptyReads) {
      return ETIMEDOUT;
    }
  }
  return 0;
}

bool ClaimedChip::OnTheBus() const {
  ftdi_context* context = Ftdi().new_context();
  if (context == nullptr) return true;
  bool found = false;
  {
    const ChipSearch search(context);
    found = search.Failure().has_value() ||
            std::ranges::any_of(search.Chips(), [this](const FtdiChip& chip) {
              return chip.bus == bus_ && chip.address == address_;
            });
  }
  Ftdi().free_context(context);
  return found;
}

void ClaimedChip::HandBack(int port) {
  using report::HandBackStep;
  std::optional<report::NotHandedBack> failed;
  const auto step = [&](HandBackStep which, int code) {
    if (code < 0 && !failed) {
      failed = report::NotHandedBack{
          .step = which, .code = code, .words = Ftdi().error_string(context_)};
    }
  };
  const uint8_t idle = pins_.Idle();
  uint8_t sample = 0;
  const int error = Exchange(&idle, 1, &sample);
  // A chip that is gone has nothing to give back.
  const bool gone = error == ENODEV;
  if (error != 0 && !gone) {
    failed = report::NotHandedBack{.step = HandBackStep::kIdleLines, .code = error, .words = {}};
  }
  step(HandBackStep::kModemLines, Ftdi().set_dtr_rts(context_, 1, 1));
  step(HandBackStep::kUartMode, Ftdi().set_bitmode(context_, 0, BITMODE_RESET));
  step(HandBackStep::kClose, Ftdi().close_chip(context_));
  open_ = false;
  if (failed && !gone) Report(port, name_, std::move(*failed));
}

}  // namespace hardware
