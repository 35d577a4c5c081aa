// Some ports report their input lines late: the driver answers from a status the adapter sends
// about once a millisecond instead of asking the chip. This measures how late a port reports,
// by driving RTS (the bus clock, which no device on the bus drives) and watching DCD follow, so
// that its reads can wait that out.
#pragma once

#include <cstdint>

#include "Clock.h"
#include "LineDevice.h"

namespace hardware {

// Below this a late report cannot mislead a read: the step pause after a line change is 10 us.
constexpr int64_t kNegligibleLagUs = 20;

// How late DCD shows a change of RTS: the time from the change to the start of the first read
// that shows it, the largest over a few changes each way. A first read that shows the change
// already means no lag, however long the calls take. 0 when DCD does not follow within about
// 100 ms a direction (nothing connected, a broken wire): the interface check then fails on its
// own. Leaves SDA released and SCL high on every path, and makes no start or stop on the bus.
int64_t MeasureInputLagUs(LineDevice& lines, Clock& clock);

// How long a read waits after the last line change: the lag and a margin for its jitter.
int64_t SettleTimeUs(int64_t lag_us);

// What a port's reads wait for: on a port that reports late, each read first waits until its
// inputs show the last line change.
class LateInputs {
 public:
  // Measures the lag on `lines`, whose reads do not wait meanwhile.
  void Measure(LineDevice& lines, Clock& clock);
  // After every line write.
  void Changed(Clock& clock);
  // Before every line read.
  void Wait(Clock& clock) const;
  // How late the inputs show a change, and how long a read waits: both 0 on a port whose
  // lag is negligible.
  int64_t LagUs() const { return settle_us_ > 0 ? lag_us_ : 0; }
  int64_t SettleUs() const { return settle_us_; }

 private:
  int64_t lag_us_ = 0;
  int64_t settle_us_ = 0;
  int64_t last_change_us_ = 0;
};

}  // namespace hardware
