// One FT232R (or FT231X) as a model: its pins wired through the adapter to a simulated
// interface board, the UART's modem control, and synchronous bit-bang mode with its sample
// buffer and its step clock. In bit-bang mode the chip takes one byte a step: it samples all
// eight pins, then applies the byte; a sample waits in a buffer of 128 until it is read, and
// a full buffer stops the chip. Times are microseconds on the model's clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Interface.h"

namespace fake {

inline constexpr uint8_t kPinTxd = 0x01;
inline constexpr uint8_t kPinRts = 0x04;
inline constexpr uint8_t kPinCts = 0x08;
inline constexpr uint8_t kPinDtr = 0x10;
inline constexpr uint8_t kPinDcd = 0x40;
// An RS-232 adapter: a transceiver that inverts every line between the pins and the board.
inline constexpr uint8_t kRs232Wiring = kPinRts | kPinCts | kPinDtr | kPinDcd;

struct ChipSetup {
  std::string serial = "A10K7Q3D";  // "" for a chip without one
  std::string product = "FT232R USB UART";
  uint16_t product_id = 0x6001;
  uint16_t bcd_device = 0x0600;
  int bus = 1;
  int address = 5;
  std::string tty = "ttyUSB0";    // the kernel's driver's tty while it has the chip; "" for none
  std::string tty_node = "";      // where /dev/<tty> leads, a pty; "" for a tty without a node
  bool in_sysfs = true;           // false: sysfs knows nothing of it, as in a container
  uint8_t wiring = kRs232Wiring;  // the lines that pass an inverting stage
  std::optional<uint8_t> eeprom_invert = 0;  // its invert bits; nothing: it cannot be read
  double speedup = 1;                        // how much faster it steps than its formula says
  // The way to it: how long each bulk read takes the host at least, from its start to its end,
  // on the virtual clock, and the most samples a packet brings (62; fewer through a busy hub,
  // a virtual machine or USB/IP).
  int64_t host_exchange_us = 0;
  int samples_per_packet = 62;
  sim::Interface* board = nullptr;
};

class ChipModel {
 public:
  static constexpr int kBufferSize = 128;  // samples, and bytes waiting to be clocked

  explicit ChipModel(ChipSetup setup);

  const ChipSetup& Setup() const { return setup_; }

  // What libftdi's open does to it: the SIO reset (UART mode, DTR and RTS cleared) and 9600
  // baud.
  void Reset();
  void SetModemLines(bool dtr, bool rts);
  void SetBitMode(uint8_t mask, uint8_t mode);
  bool BitBang() const { return bitbang_; }
  // The baud-rate register: in bit-bang mode the chip takes 16 times as many bytes a second,
  // or `speedup` times that.
  void SetBaudRegister(int baud);
  double StepUs() const;

  // Takes what fits of `count` bytes at `now_us`; returns how many.
  int Accept(const uint8_t* bytes, int count, int64_t now_us);
  // Clocks the bytes due by `until_us`.
  void Run(int64_t until_us);
  // The samples taken so far and not read, and the time the one at `index` was taken.
  int Unread() const { return static_cast<int>(samples_.size()); }
  int64_t SampleTimeUs(int index) const { return samples_[index].second; }
  // When the chip, clocking on, will have taken its `count`th unread sample; nothing when it
  // has not the bytes for it or does not clock.
  std::optional<int64_t> WhenUnread(int count) const;
  // Moves up to `count` samples into `out` at `now_us`; returns how many. A chip that stood
  // for want of room clocks on from then.
  int Read(uint8_t* out, int count, int64_t now_us);
  int Waiting() const { return static_cast<int>(waiting_.size()); }
  void Stop(bool stopped) { stopped_ = stopped; }
  // The bytes clocked since it was plugged in; it clocks none beyond `count`.
  int64_t Clocked() const { return clocked_; }
  void ClockNoMoreThan(int64_t count) { clock_limit_ = count; }

  // The wires as the board reads them back.
  bool SclHigh() const { return setup_.board->Dcd(); }
  bool SdaHigh() const { return setup_.board->Cts(); }
  // The shortest time a level on RTS or DTR was held in bit-bang mode, from one change of
  // either to the next; nothing before a second change.
  std::optional<int64_t> ShortestHoldUs() const { return shortest_hold_us_; }
  // The RTS and DTR levels the board was given, at each change, in order: "RD" both high,
  // "rD" RTS low, and so on.
  const std::vector<std::string>& LineChanges() const { return line_changes_; }
  // The bytes clocked since the mark, and when the first and the last of them were.
  struct Steps {
    int64_t bytes = 0;
    int64_t first_us = 0;
    int64_t last_us = 0;
  };
  void MarkSteps() { steps_ = {}; }
  const Steps& StepsSinceMark() const { return steps_; }
  void ClearLineChanges() { line_changes_.clear(); }

 private:
  int64_t Step() const;  // whole microseconds
  uint8_t PinOut(uint8_t pin) const;
  bool Line(uint8_t pin, bool level) const;
  // Gives the board the lines as the pins are now; a change at `at_us` in bit-bang mode.
  void Drive(std::optional<int64_t> at_us = std::nullopt);
  uint8_t Sample() const;

  ChipSetup setup_;
  bool bitbang_ = false;
  uint8_t mask_ = 0;
  uint8_t latch_ = 0;
  bool modem_dtr_ = false;
  bool modem_rts_ = false;
  int baud_ = 9600;
  bool stopped_ = false;
  std::deque<uint8_t> waiting_;                      // written, not clocked yet
  std::deque<std::pair<uint8_t, int64_t>> samples_;  // taken, not read, with their time
  int64_t next_step_us_ = 0;
  std::optional<int64_t> last_step_us_;
  int64_t clocked_ = 0;
  std::optional<int64_t> clock_limit_;
  bool rts_ = false;
  bool dtr_ = false;
  std::optional<int64_t> last_change_us_;
  std::optional<int64_t> shortest_hold_us_;
  std::vector<std::string> line_changes_;
  Steps steps_;
};

}  // namespace fake
