// The bus thread: one thread that runs the bus jobs one after another, in the order they were
// asked for, and between them the ticks of the sweep's grid at their times. Jobs come in
// through a mailbox, the grid under a lock; the thread waits on the sweep clock for either.
// Answers go back through another mailbox, and an eventfd watched by a QSocketNotifier wakes
// the window's thread to run them there.
#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "BusExecutor.h"
#include "Mailbox.h"
#include "SweepClock.h"

class QSocketNotifier;

class ThreadedExecutor : public QObject, public BusExecutor {
  Q_OBJECT

 public:
  // Made on the window's thread, which then gets the answers; starts the bus thread, whose grid
  // keeps the time of `clock`. Once closed, the bus thread ends with `last_job` after the job it
  // is running: the program's end closes the port there, so that a port that must be handed
  // back is.
  explicit ThreadedExecutor(std::shared_ptr<SweepClock> clock = std::make_shared<BootTimeClock>(),
                            std::function<void()> last_job = {});
  // Closes, and waits for the job that is running.
  ~ThreadedExecutor() override;

  void Run(std::function<void()> work, std::function<void()> answered) override;
  bool StartGrid(TickGrid grid) override;
  void WhenIdle(std::function<void()> idle) override;
  void Close() override;

  // For the program's end, after Close: waits until `wait` after Close for the job that is
  // running and the last job. A bus thread still in them then, stuck in an ioctl that a dying USB
  // adapter holds, is left behind: the process ends at once with `status`, without the static
  // destructors, which would race that thread for the port library's state.
  void EndOrLeaveBehind(std::chrono::milliseconds wait, int status);

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> answered;
  };
  struct Answer {
    std::function<void()> answered;
    bool idle = false;  // given when the bus had nothing more to do
  };
  // The grid being run: its next tick, counted from its start.
  struct RunningGrid {
    TickGrid grid;
    int64_t next = 1;
    int64_t next_between = 1;  // the next time for a read between the ticks, counted likewise
    int64_t DueUs() const { return grid.start_us + next * grid.interval_us; }
    int64_t BetweenDueUs() const { return grid.start_us + next_between * grid.between_us; }
    bool ReadsBetween() const { return grid.between_us > 0 && grid.between; }
    // The times for reads between the ticks that have come by `now` are gone.
    void SkipBetweenTo(int64_t now) {
      if (ReadsBetween()) next_between = (now - grid.start_us) / grid.between_us + 1;
    }
  };
  // The tick or the read between the ticks that the bus thread runs now, or what it waits for.
  struct Turn {
    TickWork work;
    int64_t tick_us = 0;
    std::function<void()> between;
    std::optional<int64_t> due_us;
    bool ending = false;
  };

  void Loop();
  Turn NextTurn();
  // Runs a read of the grid's and keeps how long it took on the sweep clock.
  void TimedRead(const std::function<void()>& read);
  bool BetweenFits(int64_t now, int64_t due_us) const;
  void AfterOtherWork();
  void Answered(std::function<void()> answered);
  bool NothingDue();
  void Wake();
  void Deliver();
  bool WaitForTheThread(std::chrono::steady_clock::time_point until);

  std::shared_ptr<SweepClock> clock_;
  std::function<void()> last_job_;  // the bus thread's own once it runs
  Mailbox<Job> jobs_;
  Mailbox<Answer> answers_;
  // What both threads reach of the grid, and whether the thread is to end.
  std::mutex grid_mutex_;
  std::optional<RunningGrid> grid_;
  bool ending_ = false;
  // The bus thread's own: how long its last reads took, which a job may have moved to another
  // port, so it forgets them.
  static constexpr size_t kReadsTimed = 8;
  std::array<int64_t, kReadsTimed> read_us_{};
  size_t reads_timed_ = 0;
  int wake_fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  // The window's thread's own.
  bool closed_ = false;
  std::chrono::steady_clock::time_point closed_at_;
  std::function<void()> idle_;
  std::mutex end_mutex_;
  std::condition_variable ended_;
  bool loop_ended_ = false;
  std::thread thread_;
};
