// A sweep clock that stands still until the test moves it, and whose wait the test can watch:
// the bus thread's grid waits on it for its next tick, and the test waits until the bus thread
// waits again, which it does once all that was due is done and answered. No time is involved.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "SweepClock.h"

namespace fake {

class SteppedClock : public SweepClock {
 public:
  // On a time of its own, 0 at first.
  SteppedClock() : time_(own_time_) {}
  // On `time`, such as the port library's virtual clock, which the bus's pauses move as well.
  explicit SteppedClock(std::atomic<int64_t>& time) : time_(time) {}

  int64_t NowUs() override { return time_; }

  void WaitUntil(std::optional<int64_t> due_us) override {
    std::unique_lock lock(mutex_);
    waiting_for_ = due_us;
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return woken_ || (due_us && time_ >= *due_us); });
    waiting_ = false;
    woken_ = false;
  }

  void Wake() override {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    changed_.notify_all();
  }

  // Moves the time to `us`; a wait whose time has come ends. Move it only through here.
  void Set(int64_t us) {
    {
      std::lock_guard lock(mutex_);
      time_ = us;
    }
    changed_.notify_all();
  }

  // Blocks until the bus thread waits for a time still to come, or for nothing, with no
  // wake-up for it: all that was due until now is done.
  void WaitUntilWaiting() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [&] { return waiting_ && !woken_ && (!waiting_for_ || *waiting_for_ > time_); });
  }

 private:
  std::atomic<int64_t> own_time_ = 0;
  std::atomic<int64_t>& time_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool woken_ = false;
  std::optional<int64_t> waiting_for_;
};

}  // namespace fake
