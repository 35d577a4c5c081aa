#include "Reconnect.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "CheckedOpen.h"
#include "Clock.h"
#include "PortReport.h"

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
// A device that is back is owned by root and probed by ModemManager for a moment, until udev
// has set it up: permission denied and busy mean "not back yet" for this long.
constexpr int64_t kDeviceSettlesUs = 2'000'000;
constexpr int64_t kNever = -1;

}  // namespace

Reconnect::Reconnect(int port, std::string path) : port_(port), path_(std::move(path)) {}

void Reconnect::Opened() {
  opened_at_us_ = CurrentClock().NowUs();
}

void Reconnect::LetGo(const report::Lost& lost) {
  ++losses_;
  const int64_t now = CurrentClock().NowUs();
  last_call_us_ = now;
  refusal_reported_ = false;
  found_at_us_ = kNever;
  if (reopened_ && now - opened_at_us_ < kRightAfterOpenUs) {
    FailsAgain(lost.error);
  } else {
    quiet_ = false;
    back_pending_ = false;
    retry_interval_us_ = kRetryIntervalUs;
    Report(port_, path_, lost);
  }
  next_attempt_us_ = now + retry_interval_us_;
}

// The device is there but fails right after each open: said once, then tried less often.
void Reconnect::FailsAgain(int error) {
  retry_interval_us_ = std::min(2 * retry_interval_us_, kLongestRetryIntervalUs);
  back_pending_ = false;
  if (!std::exchange(quiet_, true)) {
    Report(
        port_, path_,
        report::FailsAgain{.error = error, .longest_retry_s = kLongestRetryIntervalUs / 1'000'000});
  }
}

bool Reconnect::Ready(bool open, const std::function<std::optional<Refusal>()>& open_again) {
  if (!open) return TryToComeBack(open_again);
  if (back_pending_) SayBackOnceItStays();
  return true;
}

// After a device that failed again right after its opens: "back" only once it stays open.
void Reconnect::SayBackOnceItStays() {
  if (CurrentClock().NowUs() - opened_at_us_ < kRightAfterOpenUs) return;
  back_pending_ = false;
  quiet_ = false;
  retry_interval_us_ = kRetryIntervalUs;
  Report(port_, path_, report::Back{});
}

// Quiet while the device is not there; a device that is back but cannot be used is said
// once.
bool Reconnect::TryToComeBack(const std::function<std::optional<Refusal>()>& open_again) {
  const int64_t now = CurrentClock().NowUs();
  const bool between_transactions = now - last_call_us_ >= kBetweenTransactionsUs;
  last_call_us_ = now;
  if (!between_transactions || now < next_attempt_us_) return false;
  next_attempt_us_ = now + retry_interval_us_;

  reopened_ = true;
  const uint64_t losses = losses_;
  if (const std::optional<Refusal> refusal = open_again()) {
    Refused(*refusal, now);
    return false;
  }
  if (losses_ != losses) return false;  // it failed again during the open
  if (quiet_) {
    back_pending_ = true;
  } else {
    Report(port_, path_, report::Back{});
  }
  return true;
}

void Reconnect::Refused(const Refusal& refusal, int64_t now) {
  if (refusal.error == ENOENT) {
    found_at_us_ = kNever;
    return;
  }
  if (IsUsbTransferError(refusal.error)) {
    // The device is there, and the open's own USB transfers fail as the line calls did.
    FailsAgain(refusal.error);
    next_attempt_us_ = now + retry_interval_us_;
    return;
  }
  if (refusal.gone) return;
  if (found_at_us_ == kNever) found_at_us_ = now;
  const bool settling =
      (refusal.error == EACCES || refusal.error == EBUSY) && now - found_at_us_ < kDeviceSettlesUs;
  if (!settling && !std::exchange(refusal_reported_, true)) {
    Report(port_, path_, report::BackBut{.why = refusal.why});
  }
}

}  // namespace hardware
