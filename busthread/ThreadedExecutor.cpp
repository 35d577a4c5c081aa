#include "ThreadedExecutor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

ThreadedExecutor::ThreadedExecutor(std::shared_ptr<SweepClock> clock,
                                   std::function<void()> last_job)
    : clock_(std::move(clock)),
      last_job_(std::move(last_job)),
      wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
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
  clock_->Wake();
}

bool ThreadedExecutor::StartGrid(TickGrid grid) {
  {
    std::lock_guard lock(grid_mutex_);
    if (!ending_) grid_ = RunningGrid{.grid = std::move(grid)};
  }
  clock_->Wake();
  return true;
}

void ThreadedExecutor::WhenIdle(std::function<void()> idle) {
  idle_ = std::move(idle);
}

void ThreadedExecutor::Close() {
  if (closed_) return;
  closed_ = true;
  closed_at_ = std::chrono::steady_clock::now();
  std::optional<RunningGrid> stopped;
  {
    std::lock_guard lock(grid_mutex_);
    ending_ = true;
    stopped.swap(grid_);
  }
  jobs_.Close();
  clock_->Wake();
}

// The bus thread: the jobs first, in their order, then the grid's tick if its time has come,
// else a wait for its time or for what comes in. An answer waits in its mailbox until the
// window's thread takes it, so that it is made and destroyed there; only the job's work is
// destroyed here.
void ThreadedExecutor::Loop() {
  for (;;) {
    if (std::optional<Job> job = jobs_.Take()) {
      job->work();
      job->work = nullptr;
      reads_timed_ = 0;
      AfterOtherWork();
      Answered(std::move(job->answered));
      continue;
    }
    const Turn turn = NextTurn();
    if (turn.ending) break;
    if (turn.work) {
      std::function<void()> answered;
      TimedRead([&] { answered = turn.work(turn.tick_us); });
      AfterOtherWork();
      Answered(std::move(answered));
      continue;
    }
    if (turn.between) {
      TimedRead(turn.between);
      AfterOtherWork();
      continue;
    }
    clock_->WaitUntil(turn.due_us);
  }
  if (last_job_) last_job_();
  {
    std::lock_guard lock(end_mutex_);
    loop_ended_ = true;
  }
  ended_.notify_all();
}

void ThreadedExecutor::TimedRead(const std::function<void()>& read) {
  const int64_t start = clock_->NowUs();
  read();
  read_us_[reads_timed_ % kReadsTimed] = clock_->NowUs() - start;
  ++reads_timed_;
}

// A read as long as the longest of the last ones, started now, ends before the tick's time.
// Until a read has been timed on the port, none fits.
bool ThreadedExecutor::BetweenFits(int64_t now, int64_t due_us) const {
  if (reads_timed_ == 0) return false;
  int64_t longest = 0;
  for (size_t i = 0; i < std::min(reads_timed_, kReadsTimed); ++i) {
    longest = std::max(longest, read_us_[i]);
  }
  return now + longest < due_us;
}

// A read between the ticks comes at its own time or not at all: none for the times that passed
// while the bus did something else.
void ThreadedExecutor::AfterOtherWork() {
  std::lock_guard lock(grid_mutex_);
  if (grid_) grid_->SkipBetweenTo(clock_->NowUs());
}

// A tick whose time has come takes all the grid's times up to now: one read for all that
// passed while the bus was busy. The grid ends with the tick at or past its last time. Before
// the tick's time, a read between the ticks whose own time has come, if it fits.
ThreadedExecutor::Turn ThreadedExecutor::NextTurn() {
  std::lock_guard lock(grid_mutex_);
  Turn turn;
  if (ending_) {
    turn.ending = true;
    return turn;
  }
  if (!grid_) return turn;
  const int64_t now = clock_->NowUs();
  if (now < grid_->DueUs()) {
    turn.due_us = grid_->DueUs();
    if (!grid_->ReadsBetween()) return turn;
    if (now >= grid_->BetweenDueUs()) {
      grid_->SkipBetweenTo(now);
      if (BetweenFits(now, grid_->DueUs())) {
        turn.between = grid_->grid.between;
        turn.due_us.reset();
        return turn;
      }
    }
    turn.due_us = std::min(*turn.due_us, grid_->BetweenDueUs());
    return turn;
  }
  turn.work = grid_->grid.work;
  turn.tick_us = now;
  const int64_t reached = (now - grid_->grid.start_us) / grid_->grid.interval_us;
  if (reached >= grid_->grid.ticks) {
    grid_.reset();
  } else {
    grid_->next = reached + 1;
  }
  return turn;
}

void ThreadedExecutor::Answered(std::function<void()> answered) {
  answers_.Put(Answer{.answered = std::move(answered), .idle = NothingDue()});
  Wake();
}

bool ThreadedExecutor::NothingDue() {
  if (!jobs_.Empty()) return false;
  std::lock_guard lock(grid_mutex_);
  return !grid_ || clock_->NowUs() < grid_->DueUs();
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
  while (std::optional<Answer> answer = answers_.Take()) {
    if (!answers_.Empty()) Wake();
    if (closed_) continue;
    answer->answered();
    if (answer->idle && !closed_ && answers_.Empty() && idle_) idle_();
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
