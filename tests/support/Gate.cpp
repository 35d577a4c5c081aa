/*
 * A closed gate holds each Pass until Open; waiting_ counts the held callers for WaitUntilReached.
 */
#include "Gate.h"

namespace fake {

void Gate::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

void Gate::Open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

void Gate::WaitUntilReached() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_ > 0; });
}

void Gate::Pass() {
  std::unique_lock lock(mutex_);
  if (open_) return;
  ++waiting_;
  // Wakes WaitUntilReached, which shares the condition variable with the held callers.
  changed_.notify_all();
  changed_.wait(lock, [this] { return open_; });
  --waiting_;
}

}  // namespace fake
