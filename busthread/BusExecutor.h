// How the window has the bus work done: every job runs after all those asked before it, on the
// bus thread or, for tests that tick by hand, at once on the caller's thread.
#pragma once

#include <functional>

class BusExecutor {
 public:
  virtual ~BusExecutor() = default;
  // Runs `work`, then `answered` on the thread that asked, from its event loop. `work` may run
  // on another thread: it reaches nothing of the window, only what it carries.
  virtual void Run(std::function<void()> work, std::function<void()> answered) = 0;
  // The window is going: what is still queued is dropped and nothing more is answered. The
  // job that is running finishes, so the bus is left idle.
  virtual void Close() = 0;
};

// Runs each job at once on the caller's thread and answers before Run returns.
class InlineExecutor : public BusExecutor {
 public:
  void Run(std::function<void()> work, std::function<void()> answered) override {
    work();
    answered();
  }
  void Close() override {}
};
