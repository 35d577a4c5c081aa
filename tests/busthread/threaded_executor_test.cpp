// The bus thread: jobs in their order on a thread of their own, answers on the thread that
// asked, a close that drops the queue but lets the running job finish and then runs the last
// job, and an end that does not wait for a job that never finishes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>
#include <vector>

#include "Gate.h"
#include "ThreadedExecutor.h"

namespace {

TEST(ThreadedExecutorTest, JobsRunInTheirOrderOnTheBusThreadAndAnswerOnTheThreadThatAsked) {
  ThreadedExecutor bus;
  constexpr int kJobs = 50;
  std::vector<int> worked;
  std::vector<std::thread::id> working_threads;
  std::vector<int> answered;
  std::vector<std::thread::id> answering_threads;
  QEventLoop loop;
  for (int job = 0; job < kJobs; ++job) {
    bus.Run(
        [&, job] {
          worked.push_back(job);
          working_threads.push_back(std::this_thread::get_id());
        },
        [&, job] {
          answered.push_back(job);
          answering_threads.push_back(std::this_thread::get_id());
          if (job == kJobs - 1) loop.quit();
        });
  }
  loop.exec();

  std::vector<int> in_order;
  for (int job = 0; job < kJobs; ++job) in_order.push_back(job);
  EXPECT_EQ(worked, in_order);
  EXPECT_EQ(answered, in_order);
  for (int job = 0; job < kJobs; ++job) {
    EXPECT_NE(working_threads[job], std::this_thread::get_id());
    EXPECT_EQ(working_threads[job], working_threads[0]);
    EXPECT_EQ(answering_threads[job], std::this_thread::get_id());
  }
}

// An answer that shows a modal box runs the event loop inside: the answers that come meanwhile
// are handled there, in their order.
TEST(ThreadedExecutorTest, AnswersComeWhileAnEarlierAnswerRunsTheEventLoop) {
  ThreadedExecutor bus;
  std::vector<int> order;
  QEventLoop outer;
  QEventLoop inner;
  bus.Run([] {},
          [&] {
            order.push_back(1);
            inner.exec();
            order.push_back(10);
            outer.quit();
          });
  bus.Run([] {}, [&] { order.push_back(2); });
  bus.Run([] {},
          [&] {
            order.push_back(3);
            inner.quit();
          });
  outer.exec();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 10}));
}

// The last job is what the program's end hands back, the port: on the bus thread, once the
// running job is done.
TEST(ThreadedExecutorTest, CloseDropsWhatIsQueuedLetsTheRunningJobFinishThenRunsTheLastJob) {
  bool first_finished = false;
  std::vector<bool> last_job_after_first;
  std::thread::id last_job_thread;
  ThreadedExecutor bus(std::make_shared<BootTimeClock>(), [&] {
    last_job_after_first.push_back(first_finished);
    last_job_thread = std::this_thread::get_id();
  });
  fake::Gate gate;
  gate.Close();
  bool second_ran = false;
  int answers = 0;
  bus.Run(
      [&] {
        gate.Pass();
        first_finished = true;
      },
      [&] { ++answers; });
  bus.Run([&] { second_ran = true; }, [&] { ++answers; });
  gate.WaitUntilReached();
  bus.Close();
  gate.Open();
  bus.EndOrLeaveBehind(std::chrono::hours(1), 1);  // returns: the thread has ended
  QCoreApplication::processEvents();
  EXPECT_TRUE(first_finished);
  EXPECT_FALSE(second_ran);
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(last_job_after_first, std::vector<bool>{true}) << "once, after the running job";
  EXPECT_NE(last_job_thread, std::this_thread::get_id());
}

TEST(ThreadedExecutorDeathTest, AJobStuckPastTheWaitDoesNotKeepTheProgramAlive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ThreadedExecutor bus;
        fake::Gate gate;
        gate.Close();
        bus.Run([&] { gate.Pass(); }, [] {});
        gate.WaitUntilReached();
        bus.EndOrLeaveBehind(std::chrono::milliseconds(10), 0);
        std::abort();  // not reached: the process has ended
      },
      testing::ExitedWithCode(0), "the bus is still busy");
}

}  // namespace
