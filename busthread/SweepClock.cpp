#include "SweepClock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Takes what the descriptor holds, if anything: a timer's expiries or the wake-ups.
void Drain(int fd) {
  uint64_t count = 0;
  while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

int64_t BootTimeUs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000 + now.tv_nsec / 1000;
}

BootTimeClock::BootTimeClock()
    : timer_fd_(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK)),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (timer_fd_ < 0 || wake_fd_ < 0) {
    std::perror("velkor: the sweep clock's timer");
    std::abort();
  }
}

BootTimeClock::~BootTimeClock() {
  close(timer_fd_);
  close(wake_fd_);
}

void BootTimeClock::WaitUntil(std::optional<int64_t> due_us) {
  // An absolute time of zero would disarm the timer; a time that has passed fires at once.
  itimerspec when{};
  if (due_us) {
    const int64_t at = std::max<int64_t>(*due_us, 1);
    when.it_value = timespec{at / 1'000'000, at % 1'000'000 * 1000};
  }
  timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
  pollfd ready[] = {{timer_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  while (poll(ready, 2, -1) < 0 && errno == EINTR) {
  }
  Drain(timer_fd_);
  Drain(wake_fd_);
}

void BootTimeClock::Wake() {
  const uint64_t one = 1;
  while (write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}
