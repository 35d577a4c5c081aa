// One FT232R or FT231X taken from the kernel's driver and held in synchronous bit-bang mode,
// with only TXD, RTS# and DTR# as outputs. In that mode every byte written sets the output
// pins, and for each byte the chip first samples all eight pins, then applies the byte: the
// sample of a byte shows the pins as the byte before left them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FtdiCalls.h"
#include "FtdiChips.h"
#include "HeldDevices.h"
#include "Reconnect.h"

namespace hardware {

// The pins in bit-bang mode, D0 to D7: TXD, RXD, RTS#, CTS#, DTR#, DSR#, DCD#, RI#. They are
// the chip's raw pins, active low as its UART's are: RTS asserted, which the tty path's
// TIOCM_RTS gives and which releases SCL, is D2 = 0, and CTS asserted reads as D3 = 0. An
// EEPROM's invert bits, in the same order, turn a pin's meaning round.
struct FtdiPins {
  static constexpr uint8_t kTxd = 0x01;
  static constexpr uint8_t kRts = 0x04;
  static constexpr uint8_t kCts = 0x08;
  static constexpr uint8_t kDtr = 0x10;
  static constexpr uint8_t kDcd = 0x40;
  static constexpr uint8_t kOutputs = kTxd | kRts | kDtr;

  uint8_t invert = 0;

  // The byte that drives RTS and DTR as a tty's TIOCMBIS (high) or TIOCMBIC (low) would, with
  // TXD idle.
  uint8_t Byte(bool rts_high, bool dtr_high) const;
  // Both wires released.
  uint8_t Idle() const { return Byte(true, true); }
  bool CtsHigh(uint8_t sample) const { return ((sample ^ invert) & kCts) == 0; }
  bool DcdHigh(uint8_t sample) const { return ((sample ^ invert) & kDcd) == 0; }
};

class ClaimedChip : public HeldDevice {
 public:
  struct Claim {
    std::unique_ptr<ClaimedChip> chip;  // or nullptr and why
    Refusal refusal;
  };

  // Finds the chip with `serial` and takes it for a port: never one that another program
  // holds. Its tty, where it has one, is opened with the tty path's checked open, exclusive
  // and locked, and kept open while libftdi detaches the kernel's driver; a tty that is busy
  // or a claim that fails is "busy". The lines are left idle, both released.
  static Claim Take(const std::string& serial);
  // Closes the chip, which gives it back to the kernel's driver, as it is.
  ~ClaimedChip() override;
  ClaimedChip(const ClaimedChip&) = delete;
  ClaimedChip& operator=(const ClaimedChip&) = delete;

  // Writes `count` bytes and reads the sample of each into `samples`, with never more than
  // the chip's 128 samples unread. 0, or the error the failure stands for: ENODEV for a chip
  // that is no longer on the bus.
  int Exchange(const uint8_t* bytes, int count, uint8_t* samples);
  // Gives the chip back to the kernel's driver with the lines idle, as the tty path leaves
  // them: both released in bit-bang mode and in the UART's modem control, then the UART mode,
  // then the close; every step is tried. The first step that failed, on a chip that is still
  // there, is said once for COM<port>.
  void HandBack(int port) override;

  const FtdiPins& Pins() const { return pins_; }
  // The step set at the open from the chip's clock timed there, in microseconds: what each
  // primitive holds its level, at least 10 us.
  double StepUs() const { return step_us_; }
  // Whether the clock could be timed at the open; else the step is set for the fastest clock
  // a chip may have.
  bool Timed() const { return timed_; }
  // Exchanges `count` idle bytes, both wires released; 0 or the error, and how long it took.
  int TimeIdleRun(int count, int64_t* took_us);
  // ftdi:<serial>
  const std::string& Name() const override { return name_; }

 private:
  explicit ClaimedChip(ftdi_context* context) : context_(context) {}
  std::optional<Refusal> Open(const std::string& serial);
  std::optional<Refusal> TakeFromDriver(const FtdiChip& chip);
  std::optional<Refusal> SetUp();
  // The runs of a round of the timing, and what they took.
  struct Round {
    int faster = 0;
    int slower = 0;
    int64_t faster_us = 0;
    int64_t slower_us = 0;
    int64_t again_us = 0;
    int refused = 0;  // ftdi_set_baudrate's code, where it refused a setting
    int error = 0;    // the exchange's
  };
  // A clock timed: the step times the setting, and how uncertain that is, as a share; or 0 and
  // how much slower the next round should be.
  struct Clocked {
    double constant_us = 0;
    double uncertain = 0;
    double slower_by = 1;
  };
  std::optional<Refusal> SetTheStep();
  // The round's runs; only the first where that takes longer than `longest_us`.
  Round TimeARound(int faster, int64_t longest_us);
  static Clocked Evaluate(const Round& round, double late_us);
  Refusal UsbFailure(report::UsbStep step, int code) const;
  uint8_t EepromInvertBits();
  int Transfer(const uint8_t* bytes, int count, uint8_t* samples);
  bool OnTheBus() const;

  ftdi_context* context_;
  bool open_ = false;
  int bus_ = 0;
  int address_ = 0;
  FtdiPins pins_;
  double step_us_ = 0;
  bool timed_ = false;
  std::string name_;
};

}  // namespace hardware
