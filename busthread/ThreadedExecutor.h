// The bus thread: one thread that runs the bus jobs one after another, in the order they were
// asked for. Jobs come in through a mailbox it waits on; answers go back through another,
// and an eventfd watched by a QSocketNotifier wakes the window's thread to run them there.
#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "BusExecutor.h"
#include "Mailbox.h"

class QSocketNotifier;

class ThreadedExecutor : public QObject, public BusExecutor {
  Q_OBJECT

 public:
  // Made on the window's thread, which then gets the answers; starts the bus thread, which
  // runs `last_job`, if there is one, once the job it runs at the close is done.
  explicit ThreadedExecutor(std::function<void()> last_job = {});
  // Closes, and waits for the job that is running.
  ~ThreadedExecutor() override;

  void Run(std::function<void()> work, std::function<void()> answered) override;
  void Close() override;

  // For the program's end, after Close: waits until `wait` after Close for the job that is
  // running and the last job. A bus thread still in them then, stuck in an ioctl that a dying
  // USB adapter holds, is left behind: the process ends at once with `status`, without the
  // static destructors, which would race that thread for the port library's state.
  void EndOrLeaveBehind(std::chrono::milliseconds wait, int status);

 private:
  struct Job {
    std::function<void()> work;
    std::function<void()> answered;
  };

  void Loop();
  void Wake();
  void Deliver();
  bool WaitForTheThread(std::chrono::steady_clock::time_point until);

  std::function<void()> last_job_;
  Mailbox<Job> jobs_;
  Mailbox<std::function<void()>> answers_;
  int wake_fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool closed_ = false;  // the window's thread's own
  std::chrono::steady_clock::time_point closed_at_;
  std::mutex end_mutex_;
  std::condition_variable ended_;
  bool loop_ended_ = false;
  std::thread thread_;
};
