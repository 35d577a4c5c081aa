#include "InputLag.h"

#include <algorithm>
#include <optional>

namespace hardware {

namespace {

constexpr int kRounds = 3;                   // each a fall and a rise of SCL
constexpr int64_t kFollowBoundUs = 100'000;  // per direction
constexpr int32_t kPollPauseUs = 10;

// The lag of one change of RTS to `high`, or nothing when DCD does not follow in time.
std::optional<int64_t> FollowLagUs(LineDevice& lines, Clock& clock, bool high) {
  lines.SetRts(high);
  const int64_t changed = clock.NowUs();
  for (bool first = true;; first = false) {
    const int64_t read_at = clock.NowUs();
    if ((lines.Dcd() > 0) == high) return first ? 0 : read_at - changed;
    if (clock.NowUs() - changed > kFollowBoundUs) return std::nullopt;
    clock.DelayUs(kPollPauseUs);
  }
}

}  // namespace

int64_t MeasureInputLagUs(LineDevice& lines, Clock& clock) {
  // SDA first, so that SCL never moves while SDA is low: no start, no stop.
  lines.SetDtr(true);
  if (!FollowLagUs(lines, clock, true)) return 0;
  int64_t lag = 0;
  for (int round = 0; round < kRounds; ++round) {
    // SCL goes up again even when DCD did not follow it down, so that it is left high.
    const std::optional<int64_t> fall = FollowLagUs(lines, clock, false);
    const std::optional<int64_t> rise = FollowLagUs(lines, clock, true);
    if (!fall || !rise) return 0;
    lag = std::max({lag, *fall, *rise});
  }
  return lag;
}

int64_t SettleTimeUs(int64_t lag_us) {
  // A status sent once a period arrives anywhere within that period of the change.
  return lag_us + lag_us / 2 + 100;
}

void LateInputs::Measure(LineDevice& lines, Clock& clock) {
  settle_us_ = 0;
  lag_us_ = MeasureInputLagUs(lines, clock);
  if (lag_us_ <= kNegligibleLagUs) return;
  settle_us_ = SettleTimeUs(lag_us_);
  last_change_us_ = clock.NowUs();
}

void LateInputs::Changed(Clock& clock) {
  if (settle_us_ > 0) last_change_us_ = clock.NowUs();
}

void LateInputs::Wait(Clock& clock) const {
  if (settle_us_ == 0) return;
  const int64_t left = last_change_us_ + settle_us_ - clock.NowUs();
  if (left > 0) clock.DelayUs(static_cast<int32_t>(left));
}

}  // namespace hardware
