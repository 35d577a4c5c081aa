// A simulated board's wires as a port that reports its inputs late, as adapters do that answer
// from a status they send about once a millisecond: a read shows the wires as they were
// `lag_us` earlier on the virtual clock. Each call may also take time: a write changes the
// wire when it ends, a read shows the wires as they were when it began.
#pragma once

#include <cstdint>
#include <deque>

#include "HardwareSeam.h"
#include "Interface.h"
#include "Rig.h"

namespace fake {

class LateLines : public hardware::LineDevice {
 public:
  // What one call costs on the virtual clock.
  struct CallTimes {
    int64_t write_us = 0;
    int64_t read_us = 0;
  };

  LateLines(sim::Interface& board, VirtualClock& clock, int64_t lag_us, CallTimes times);
  // Writes and reads each take `call_us`.
  LateLines(sim::Interface& board, VirtualClock& clock, int64_t lag_us, int64_t call_us = 0)
      : LateLines(board, clock, lag_us, CallTimes{call_us, call_us}) {}
  void SetDtr(bool high) override;
  void SetRts(bool high) override;
  int32_t Cts() override;
  int32_t Dcd() override;

 private:
  struct Inputs {
    int64_t since_us;
    bool cts;
    bool dcd;
  };
  void Record();
  const Inputs& ReportedAt(int64_t us);

  sim::Interface& board_;
  VirtualClock& clock_;
  int64_t lag_us_;
  CallTimes times_;
  std::deque<Inputs> history_;  // oldest first; the front is the oldest a read can still see
};

}  // namespace fake
