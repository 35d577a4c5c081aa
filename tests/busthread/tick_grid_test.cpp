// The bus thread's grid of ticks on a stepped sweep clock: each tick at its time, between the
// jobs; one tick for all the times that passed while the bus was busy; the grid's end at its
// last tick, a new grid in place of the old, and a close that stops it; and the boot-time
// clock's wait. The test moves the clock and waits until the bus thread waits again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Gate.h"
#include "SteppedClock.h"
#include "SweepClock.h"
#include "ThreadedExecutor.h"

namespace {

constexpr int64_t kStart = 1'000'000;
constexpr int64_t kInterval = 120'000;

// The times of the ticks the bus thread ran, and of their answers on the asking thread.
struct Ticks {
  std::vector<int64_t> run;  // the bus thread's, read by the test once it waits again
  std::vector<int64_t> answered;
  std::vector<std::thread::id> threads;

  TickWork Work(int64_t start = kStart) {
    return [this, start](int64_t tick_us) -> std::function<void()> {
      run.push_back(tick_us - start);
      threads.push_back(std::this_thread::get_id());
      return [this, tick_us, start] { answered.push_back(tick_us - start); };
    };
  }
};

class TickGridTest : public testing::Test {
 protected:
  TickGridTest() {
    bus_.WhenIdle([this] { ++idle_; });
  }

  TickGrid Grid(int64_t ticks, int64_t start = kStart) {
    return TickGrid{.start_us = start,
                    .interval_us = kInterval,
                    .ticks = ticks,
                    .work = ticks_.Work(start),
                    .between_us = 0,
                    .between = nullptr};
  }

  // Moves the sweep clock to `us` after the start, and waits until all that was due is done.
  void At(int64_t us, int64_t start = kStart) {
    clock_->Set(start + us);
    clock_->WaitUntilWaiting();
  }

  std::shared_ptr<fake::SteppedClock> clock_ = std::make_shared<fake::SteppedClock>();
  ThreadedExecutor bus_{clock_};
  Ticks ticks_;
  int idle_ = 0;
};

TEST_F(TickGridTest, EachTickRunsAtItsTimeOnTheBusThreadBetweenTheJobs) {
  clock_->Set(kStart);
  bus_.StartGrid(Grid(502));
  At(kInterval - 1);
  EXPECT_TRUE(ticks_.run.empty()) << "the first tick comes one interval after the start";
  At(kInterval);
  At(kInterval + 50'000);
  bool job_done = false;
  bus_.Run([] {}, [&] { job_done = true; });
  At(2 * kInterval + 7);
  At(3 * kInterval);
  EXPECT_EQ(ticks_.run, (std::vector<int64_t>{kInterval, 2 * kInterval + 7, 3 * kInterval}));
  for (const std::thread::id thread : ticks_.threads) EXPECT_NE(thread, std::this_thread::get_id());

  QCoreApplication::processEvents();
  EXPECT_TRUE(job_done);
  EXPECT_EQ(ticks_.answered, ticks_.run) << "answered on the asking thread, in their order";
  EXPECT_GE(idle_, 1);
}

// A job that holds the bus across three tick times: one tick follows it at once, for all
// three, and the next comes at its own time on the grid. The bus is idle once, after the last
// answer.
TEST_F(TickGridTest, TimesThatPassWhileTheBusIsBusyGetOneTick) {
  clock_->Set(kStart);
  bus_.StartGrid(Grid(502));
  At(kInterval);
  QCoreApplication::processEvents();
  const int idle_before = idle_;

  fake::Gate gate;
  gate.Close();
  bus_.Run([&] { gate.Pass(); }, [] {});
  gate.WaitUntilReached();
  clock_->Set(kStart + 4 * kInterval + 30'000);
  gate.Open();
  clock_->WaitUntilWaiting();
  At(5 * kInterval - 1);
  At(5 * kInterval);
  EXPECT_EQ(ticks_.run, (std::vector<int64_t>{kInterval, 4 * kInterval + 30'000, 5 * kInterval}));

  QCoreApplication::processEvents();
  EXPECT_EQ(ticks_.answered, ticks_.run);
  EXPECT_EQ(idle_, idle_before + 1);
}

// A sweep of 502 ticks stops after the tick at or past its last time, also when that is the
// first tick after eight hours asleep, and waits for the next grid.
TEST_F(TickGridTest, TheGridEndsWithItsLastTickAndANewOneTakesItsPlace) {
  clock_->Set(kStart);
  bus_.StartGrid(Grid(502));
  At(kInterval);
  At(int64_t{8 * 3600} * 1'000'000);
  At(int64_t{9 * 3600} * 1'000'000);
  EXPECT_EQ(ticks_.run, (std::vector<int64_t>{kInterval, int64_t{8 * 3600} * 1'000'000}));

  // The next grid counts from its own start; one started in the middle of the last replaces it.
  const int64_t next = kStart + int64_t{9 * 3600} * 1'000'000;
  bus_.StartGrid(Grid(502, next));
  At(kInterval, next);
  bus_.StartGrid(Grid(3, next + kInterval + 10));
  At(2 * kInterval, next);
  At(2 * kInterval + 10, next);
  At(4 * kInterval + 10, next);
  At(10 * kInterval, next);
  EXPECT_EQ(ticks_.run.size(), 5u);
  EXPECT_EQ(ticks_.run.back(), 3 * kInterval) << "the short grid's last tick";
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks_.answered.size(), 5u);
}

// Reads between the ticks of 1.2 s, every 100 ms on the grid, each taking 450 ms of the sweep
// clock as the tick's reads do: none before a read has been timed, none at a time that passed
// during a read or a job, so no burst after them, and none that would end after the next
// tick's time, which is read on time. A new grid's reads replace the old grid's.
TEST_F(TickGridTest, ReadsBetweenTheTicksKeepTheirOwnTimesAndNeverMakeATickLate) {
  constexpr int64_t kLong = 1'200'000;
  constexpr int64_t kRead = 450'000;
  std::vector<int64_t> between;  // the bus thread's, read once it waits again
  const auto read = [this] { clock_->Set(clock_->NowUs() + kRead); };
  TickGrid grid{.start_us = kStart,
                .interval_us = kLong,
                .ticks = 502,
                .work =
                    [this, read](int64_t tick_us) {
                      ticks_.run.push_back(tick_us - kStart);
                      read();
                      return std::function<void()>([] {});
                    },
                .between_us = 100'000,
                .between =
                    [this, &between, read] {
                      between.push_back(clock_->NowUs() - kStart);
                      read();
                    }};
  // Never back: a read has moved the clock on.
  const auto step_to = [this](int64_t us) {
    if (kStart + us > clock_->NowUs()) clock_->Set(kStart + us);
    clock_->WaitUntilWaiting();
  };
  clock_->Set(kStart);
  bus_.StartGrid(grid);
  for (int64_t t = 100'000; t <= 2 * kLong; t += 100'000) step_to(t);
  EXPECT_EQ(ticks_.run, (std::vector<int64_t>{kLong, 2 * kLong}));
  EXPECT_EQ(between, std::vector<int64_t>{1'700'000})
      << "none before the first tick's read was timed, none at 1.3 to 1.6 s and 1.8 to 2.1 s, "
         "which reads took, and none at 2.2 and 2.3 s, which would end after 2.4 s";

  // The next column: its tick's read ends at 2.85 s, so 2.9 s. Then a job from 4.05 s to
  // 4.25 s, a check that may have opened another port: none until the next tick's read has
  // timed the port, and no burst after it, the next at 5.3 s.
  between.clear();
  for (int64_t t = 2'500'000; t <= 3 * kLong; t += 100'000) step_to(t);
  ASSERT_EQ(clock_->NowUs(), kStart + 3 * kLong + kRead);
  fake::Gate gate;
  gate.Close();
  bus_.Run([&] { gate.Pass(); }, [] {});
  gate.WaitUntilReached();
  clock_->Set(kStart + 4'250'000);
  gate.Open();
  clock_->WaitUntilWaiting();
  for (int64_t t = 4'300'000; t <= 5'300'000; t += 100'000) step_to(t);
  EXPECT_EQ(between, (std::vector<int64_t>{2'900'000, 5'300'000}));
  EXPECT_EQ(ticks_.run.back(), 4 * kLong) << "on time";

  between.clear();
  bus_.StartGrid(Grid(502, clock_->NowUs()));
  for (int64_t t = 5'800'000; t <= 6'500'000; t += 100'000) step_to(t);
  EXPECT_TRUE(between.empty()) << "the old grid's reads ended with it";
  QCoreApplication::processEvents();
}

// Closing stops the grid and ends the thread while it waits for the next tick; what a tick
// gives back after the close is never run.
TEST_F(TickGridTest, CloseStopsTheGridWhileItWaits) {
  clock_->Set(kStart);
  bus_.StartGrid(Grid(502));
  At(kInterval);
  bus_.Close();
  bus_.EndOrLeaveBehind(std::chrono::hours(1), 1);  // returns: the thread has ended
  clock_->Set(kStart + 10 * kInterval);
  QCoreApplication::processEvents();
  EXPECT_EQ(ticks_.run, std::vector<int64_t>{kInterval});
  EXPECT_TRUE(ticks_.answered.empty());
}

// On the boot-time clock, as in the program: the grid's ticks come by themselves, none before
// its time, and the last at or past the grid's end. A loaded machine may give one tick for
// several times.
TEST(BootTimeGridTest, TheTicksComeByThemselvesNoneEarly) {
  ThreadedExecutor bus;
  constexpr int64_t kTicks = 5;
  constexpr int64_t kShort = 2'000;
  const int64_t start = BootTimeUs();
  const int64_t end = start + kTicks * kShort;
  std::vector<int64_t> ticks;
  QEventLoop loop;
  bus.StartGrid(TickGrid{.start_us = start,
                         .interval_us = kShort,
                         .ticks = kTicks,
                         .work = [&](int64_t tick_us) -> std::function<void()> {
                           ticks.push_back(tick_us);
                           return [&, tick_us] {
                             if (tick_us >= end) loop.quit();
                           };
                         },
                         .between_us = 0,
                         .between = nullptr});
  loop.exec();
  ASSERT_FALSE(ticks.empty());
  ASSERT_LE(ticks.size(), static_cast<std::size_t>(kTicks));
  int64_t due = start + kShort;
  for (const int64_t tick_us : ticks) {
    EXPECT_GE(tick_us, due);
    due = start + ((tick_us - start) / kShort + 1) * kShort;
  }
  EXPECT_GE(ticks.back(), end);
}

TEST(BootTimeClockTest, AWaitEndsAtItsTimeOrWhenWoken) {
  BootTimeClock clock;
  const int64_t before = clock.NowUs();
  clock.WaitUntil(before - 1'000'000);  // passed: at once
  const int64_t due = clock.NowUs() + 2'000;
  clock.WaitUntil(due);
  EXPECT_GE(clock.NowUs(), due);

  // A wake that does not come ends the wait at its bound instead of hanging the test.
  constexpr int64_t kBoundUs = 30'000'000;
  const auto woken_before_bound = [&clock] {
    const int64_t bound = clock.NowUs() + kBoundUs;
    clock.WaitUntil(bound);
    return clock.NowUs() < bound;
  };
  clock.Wake();
  EXPECT_TRUE(woken_before_bound()) << "woken before it began: at once";
  std::atomic<bool> woken = false;
  std::thread waiter([&] { woken = woken_before_bound(); });
  clock.Wake();
  waiter.join();
  EXPECT_TRUE(woken) << "woken while it waits";
}

}  // namespace
