// Bus jobs on the bus thread through a port whose lines wait at a gate: while a read, a check
// or the search waits there, the thread that asked goes on handling its events; once the gate
// opens the answer comes with what the bus read. Events are counted, never timed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "AnalogInputs.h"
#include "BusJobs.h"
#include "ConverterBoard.h"
#include "EventCounter.h"
#include "Gate.h"
#include "Hardware.h"
#include "LineCalls.h"
#include "PortLog.h"
#include "Rig.h"
#include "SimPort.h"
#include "ThreadedExecutor.h"

namespace {

struct Job {
  const char* name;
  // Runs the job and says what its answer should carry.
  std::function<bool()> work;
};

void PrintTo(const Job& c, std::ostream* os) {
  *os << c.name;
}

const BusClocks kClocks{.sweep_now_us = [] { return int64_t{0}; },
                        .now = [] { return QDateTime(); }};
const ReadSeams kReadSeams{.unreached_line_calls = hardware::UnreachedLineCalls};
const CheckSeams kSeams{.lines_said = hardware::PortLinesSoFar, .opened = hardware::PortOpened};

class GatedBusTest : public testing::TestWithParam<Job> {};

TEST_P(GatedBusTest, TheAskingThreadHandlesItsEventsWhileTheJobWaitsForTheLines) {
  auto inputs = std::make_shared<sim::HeldInputs>(std::array<uint8_t, 4>{1, 2, 3, 4});
  sim::ConverterBoard board(inputs);
  fake::Gate gate;
  fake::Rig rig({{1, [&] {
                    return std::make_unique<fake::GatedLines>(
                        std::make_unique<hardware::SimPort>(board), gate);
                  }}});
  OPENCOM("COM1,9600,8,n,1");
  ThreadedExecutor bus;
  gate.Close();
  bool answered = false;
  bool answer_right = false;
  QEventLoop loop;
  bus.Run([&] { answer_right = GetParam().work(); },
          [&] {
            answered = true;
            loop.quit();
          });
  gate.WaitUntilReached();

  fake::EventCounter counter;
  for (int i = 0; i < 10; ++i) QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.handled, 10);
  EXPECT_FALSE(answered);

  gate.Open();
  loop.exec();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(answer_right);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, GatedBusTest,
    testing::Values(Job{"Read",
                        [] {
                          return ReadConverter(
                                     ReadRequest{.address = 0x90, .control = 0x44, .output = 0xFF},
                                     kReadSeams, kClocks)
                                     .sample == 0x04030201u;
                        }},
                    Job{"Check", [] { return CheckInterface(1, kSeams, kClocks).found == 1; }},
                    Job{"Search", [] { return CheckInterface(0, kSeams, kClocks).found == 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
