// How the window has the bus work done: every job runs after all those asked before it, on the
// bus thread or, for tests that tick by hand, at once on the caller's thread. On the bus thread
// the reads of a sweep also come by themselves, on a grid of ticks that thread keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

// One tick's work, run where the bus work runs with the tick's time on the sweep clock. What it
// gives back runs on the thread that started the grid, as a job's answer does.
using TickWork = std::function<std::function<void()>(int64_t tick_us)>;

// The ticks of a sweep on the sweep clock: one interval after its start and every interval
// after, the last at or past `ticks` intervals. A tick whose time passed while the bus was busy
// runs as soon as it is free, one for all that passed.
// Between the ticks, `between` runs every `between_us` from the start, none when 0: only while
// nothing else is to be done, only at a time of its own, none for the times a job or a tick took,
// and only when a read as long as the longest of the last few ends before the next tick's time.
struct TickGrid {
  int64_t start_us = 0;
  int64_t interval_us = 0;
  int64_t ticks = 0;
  TickWork work;
  int64_t between_us = 0;
  std::function<void()> between;
};

class BusExecutor {
 public:
  virtual ~BusExecutor() = default;
  // Runs `work`, then `answered` on the thread that asked, from its event loop. `work` may run
  // on another thread: it reaches nothing of the window, only what it carries.
  virtual void Run(std::function<void()> work, std::function<void()> answered) = 0;
  // Runs the ticks of `grid` in place of those of the grid before, and says true; false when
  // this executor keeps no time, and the caller ticks itself.
  virtual bool StartGrid(TickGrid grid) = 0;
  // `idle` runs on the asking thread after an answer given when the bus had nothing more to
  // do: no job waiting and no tick due. A grid waiting for its next tick does not count.
  virtual void WhenIdle(std::function<void()> idle) = 0;
  // The window is going: what is still queued is dropped, the grid stops and nothing more is
  // answered. The job that is running finishes, so the bus is left idle.
  virtual void Close() = 0;
};

// Runs each job at once on the caller's thread and answers before Run returns.
class InlineExecutor : public BusExecutor {
 public:
  void Run(std::function<void()> work, std::function<void()> answered) override {
    work();
    answered();
    if (idle_) idle_();
  }
  bool StartGrid(TickGrid) override { return false; }
  void WhenIdle(std::function<void()> idle) override { idle_ = std::move(idle); }
  void Close() override {}

 private:
  std::function<void()> idle_;
};
