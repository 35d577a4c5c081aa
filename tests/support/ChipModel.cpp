#include "ChipModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fake {

namespace {

constexpr uint8_t kBitModeSync = 0x04;
// RXD, DSR# and RI# with nothing driving them.
constexpr uint8_t kIdleInputs = 0x02 | 0x20 | 0x80;

}  // namespace

// Plugged in, the kernel's driver has the chip and its UART leaves DTR and RTS cleared.
ChipModel::ChipModel(ChipSetup setup) : setup_(std::move(setup)) {
  Drive();
}

void ChipModel::Reset() {
  bitbang_ = false;
  mask_ = 0;
  latch_ = 0;
  modem_dtr_ = false;
  modem_rts_ = false;
  baud_ = 9600;
  waiting_.clear();
  samples_.clear();
  Drive();
}

void ChipModel::SetModemLines(bool dtr, bool rts) {
  modem_dtr_ = dtr;
  modem_rts_ = rts;
  Drive();
}

void ChipModel::SetBitMode(uint8_t mask, uint8_t mode) {
  bitbang_ = mode == kBitModeSync;
  mask_ = bitbang_ ? mask : 0;
  waiting_.clear();
  Drive();
}

void ChipModel::SetBaudRegister(int baud) {
  baud_ = baud;
}

double ChipModel::StepUs() const {
  return 1e6 / (16.0 * baud_ * setup_.speedup);
}

int64_t ChipModel::Step() const {
  return std::max<int64_t>(1, std::llround(StepUs()));
}

// A pin that bit-bang drives follows the latch; else the UART has it, active low, and the
// EEPROM's invert bits apply.
uint8_t ChipModel::PinOut(uint8_t pin) const {
  if ((mask_ & pin) != 0) return latch_ & pin;
  const uint8_t invert = setup_.eeprom_invert.value_or(0) & pin;
  if (pin == kPinRts) return (modem_rts_ ? 0 : pin) ^ invert;
  if (pin == kPinDtr) return (modem_dtr_ ? 0 : pin) ^ invert;
  return pin;  // TXD idles high
}

bool ChipModel::Line(uint8_t pin, bool level) const {
  return (setup_.wiring & pin) != 0 ? !level : level;
}

void ChipModel::Drive(std::optional<int64_t> at_us) {
  const bool rts = Line(kPinRts, PinOut(kPinRts) != 0);
  const bool dtr = Line(kPinDtr, PinOut(kPinDtr) != 0);
  if (rts == rts_ && dtr == dtr_ && !line_changes_.empty()) return;
  rts_ = rts;
  dtr_ = dtr;
  setup_.board->SetRts(rts);
  setup_.board->SetDtr(dtr);
  line_changes_.push_back(std::string(rts ? "R" : "r") + (dtr ? "D" : "d"));
  if (!at_us) return;
  if (last_change_us_) {
    const int64_t held = *at_us - *last_change_us_;
    shortest_hold_us_ = std::min(shortest_hold_us_.value_or(held), held);
  }
  last_change_us_ = at_us;
}

uint8_t ChipModel::Sample() const {
  uint8_t pins = kIdleInputs | PinOut(kPinTxd) | PinOut(kPinRts) | PinOut(kPinDtr);
  if (Line(kPinCts, setup_.board->Cts())) pins |= kPinCts;
  if (Line(kPinDcd, setup_.board->Dcd())) pins |= kPinDcd;
  return pins;
}

// An idle chip takes the next byte one step, at its rate now, after the last, and not before
// it has it.
int ChipModel::Accept(const uint8_t* bytes, int count, int64_t now_us) {
  if (waiting_.empty()) {
    next_step_us_ = std::max(now_us, last_step_us_.value_or(now_us) + Step());
  }
  const int taken = std::min(count, kBufferSize - Waiting());
  waiting_.insert(waiting_.end(), bytes, bytes + taken);
  return taken;
}

void ChipModel::Run(int64_t until_us) {
  while (bitbang_ && !stopped_ && !waiting_.empty() && Unread() < kBufferSize &&
         next_step_us_ <= until_us && clocked_ < clock_limit_.value_or(clocked_ + 1)) {
    ++clocked_;
    const int64_t at = next_step_us_;
    if (steps_.bytes++ == 0) steps_.first_us = at;
    steps_.last_us = at;
    samples_.emplace_back(Sample(), at);
    latch_ = waiting_.front();
    waiting_.pop_front();
    Drive(at);
    last_step_us_ = at;
    next_step_us_ = at + Step();
  }
}

std::optional<int64_t> ChipModel::WhenUnread(int count) const {
  if (Unread() >= count) return count > 0 ? samples_[count - 1].second : 0;
  const int more = count - Unread();
  if (!bitbang_ || stopped_ || Waiting() < more ||
      clocked_ + more > clock_limit_.value_or(clocked_ + more)) {
    return std::nullopt;
  }
  return next_step_us_ + (more - 1) * Step();
}

int ChipModel::Read(uint8_t* out, int count, int64_t now_us) {
  if (Unread() >= kBufferSize && !waiting_.empty()) {
    next_step_us_ = std::max(next_step_us_, now_us);
  }
  const int taken = std::min(count, Unread());
  for (int i = 0; i < taken; ++i) {
    out[i] = samples_.front().first;
    samples_.pop_front();
  }
  return taken;
}

}  // namespace fake
