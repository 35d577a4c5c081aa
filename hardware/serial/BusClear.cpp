#include "BusClear.h"

namespace hardware {

namespace {

constexpr int kClocks = 9;  // a byte and its acknowledge
constexpr int32_t kStepPauseUs = 10;

}  // namespace

BusClearResult ClearBus(LineDevice& lines, Clock& clock) {
  const auto sda = [&](bool high) {
    lines.SetDtr(high);
    clock.DelayUs(kStepPauseUs);
  };
  const auto scl = [&](bool high) {
    lines.SetRts(high);
    clock.DelayUs(kStepPauseUs);
  };

  sda(true);
  scl(true);
  // SCL is high here. A device sending a 1 lets SDA read high in the middle of a byte, so
  // SCL must not fall again before the START and STOP: its next bit could be a 0.
  for (int clocks = 0; lines.Cts() <= 0; ++clocks) {
    if (clocks == kClocks) {
      return lines.Dcd() > 0 ? BusClearResult::kSdaHeldLow : BusClearResult::kSclNotHigh;
    }
    scl(false);
    scl(true);
  }
  sda(false);
  sda(true);
  return BusClearResult::kFree;
}

}  // namespace hardware
