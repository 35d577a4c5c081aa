#include "ThreadedExecutor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

ThreadedExecutor::ThreadedExecutor(std::function<void()> last_job)
    : last_job_(std::move(last_job)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0) {
    std::perror("velkor: eventfd for the bus thread");
    std::abort();
  }
  notifier_ = std::make_unique<QSocketNotifier>(wake_fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ThreadedExecutor::Deliver);
  thread_ = std::thread([this] { Loop(); });
}

ThreadedExecutor::~ThreadedExecutor() {
  Close();
  if (thread_.joinable()) thread_.join();
  notifier_.reset();
  close(wake_fd_);
}

void ThreadedExecutor::Run(std::function<void()> work, std::function<void()> answered) {
  jobs_.Put(Job{std::move(work), std::move(answered)});
}

void ThreadedExecutor::Close() {
  if (closed_) return;
  closed_ = true;
  closed_at_ = std::chrono::steady_clock::now();
  jobs_.Close();
}

// The bus thread. An answer waits in its mailbox until the window's thread takes it, so that
// it is made and destroyed there; only the job's work is destroyed here.
void ThreadedExecutor::Loop() {
  while (std::optional<Job> job = jobs_.Wait()) {
    job->work();
    job->work = nullptr;
    answers_.Put(std::move(job->answered));
    Wake();
  }
  if (last_job_) last_job_();
  {
    std::lock_guard lock(end_mutex_);
    loop_ended_ = true;
  }
  ended_.notify_all();
}

void ThreadedExecutor::Wake() {
  const uint64_t one = 1;
  while (write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// One answer at a time: an answer that opens a modal box runs the event loop inside, and the
// answers after it are run there, still in their order. So before each answer the wake-up
// stays set while more wait.
void ThreadedExecutor::Deliver() {
  uint64_t count = 0;
  while (read(wake_fd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
  while (std::optional<std::function<void()>> answered = answers_.Take()) {
    if (!answers_.Empty()) Wake();
    if (!closed_) (*answered)();
  }
}

bool ThreadedExecutor::WaitForTheThread(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(end_mutex_);
  return ended_.wait_until(lock, until, [this] { return loop_ended_; });
}

void ThreadedExecutor::EndOrLeaveBehind(std::chrono::milliseconds wait, int status) {
  Close();
  if (WaitForTheThread(closed_at_ + wait)) {
    thread_.join();
    return;
  }
  std::fprintf(stderr, "velkor: the bus is still busy on the port; ending without it\n");
  std::fflush(nullptr);
  std::_Exit(status);
}
