// The clock a sweep counts its time on, and the bus thread's wait on it for the next tick.
#pragma once

#include <cstdint>
#include <optional>

class SweepClock {
 public:
  virtual ~SweepClock() = default;
  // Microseconds; only differences mean anything. Any thread may call it.
  virtual int64_t NowUs() = 0;
  // Blocks until NowUs() has reached `due_us`, or without one until woken, unless Wake() comes
  // first; a Wake() since the last wait ended ends this one at once. One thread waits.
  virtual void WaitUntil(std::optional<int64_t> due_us) = 0;
  // Ends the wait that runs, or else the next one. Any thread may call it.
  virtual void Wake() = 0;
};

// Microseconds on CLOCK_BOOTTIME: it runs on while the machine sleeps, and setting the wall
// clock does not move it.
int64_t BootTimeUs();

// The boot-time clock. Its wait is a timer on that clock, which the kernel fires at the
// wake-up when its time passed during a sleep; a wait on the monotonic clock, a condition
// variable's, would stand still through the sleep.
class BootTimeClock : public SweepClock {
 public:
  BootTimeClock();
  ~BootTimeClock() override;
  BootTimeClock(const BootTimeClock&) = delete;
  BootTimeClock& operator=(const BootTimeClock&) = delete;

  int64_t NowUs() override { return BootTimeUs(); }
  void WaitUntil(std::optional<int64_t> due_us) override;
  void Wake() override;

 private:
  int timer_fd_ = -1;
  int wake_fd_ = -1;
};
