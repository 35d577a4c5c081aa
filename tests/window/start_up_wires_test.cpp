// What the wires carry at start-up, through the real port code on a pseudo-terminal whose
// modem lines reach a simulated board with the converter at 0x90, with the bus on its own
// thread as in the program: the interface checks, then the reads at the address of the
// start-up's Reset, and nothing to an address before it. The checks' pauses move the port
// library's virtual clock and the sweep clock with it, so that ticks fall due while they run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLineEdit>
#include <QRadioButton>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AnalogInputs.h"
#include "Board.h"
#include "BusWait.h"
#include "FakeSystemCalls.h"
#include "I2cSlave.h"
#include "Pcf8591.h"
#include "Pty.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "SimPort.h"
#include "SteppedClock.h"
#include "TForm1.h"
#include "ThreadedExecutor.h"
#include "TimeWindowTable.h"

namespace {

// In bus order: "check COMn" as each port's check ends, and each address byte sent after a
// START, in hex.
class WireTrace : public sim::I2cChip {
 public:
  explicit WireTrace(sim::I2cChip& chip) : chip_(chip) {}

  bool Addressed(uint8_t address_byte) override {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", address_byte);
    Add(hex);
    return chip_.Addressed(address_byte);
  }
  void Written(uint8_t value) override { chip_.Written(value); }
  uint8_t NextReadByte() override { return chip_.NextReadByte(); }

  void Add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  sim::I2cChip& chip_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

struct WiresCase {
  const char* name;
  int port;           // where the interface is; the other port has no device
  const char* typed;  // the address box's text at the start-up's Reset
  std::vector<std::string> checks;
  std::vector<std::string> read;  // the address bytes of one read
};

void PrintTo(const WiresCase& c, std::ostream* os) {
  *os << c.name;
}

class StartUpWiresTest : public testing::TestWithParam<WiresCase> {};

TEST_P(StartUpWiresTest, TheChecksThenReadsAtTheAddressOfTheReset) {
  const WiresCase& c = GetParam();
  fake::Pty terminal;
  ASSERT_FALSE(terminal.SlavePath().empty());
  fake::SavedEnvironment saved{"HARDWARE_COM1", "HARDWARE_COM2"};
  setenv(c.port == 1 ? "HARDWARE_COM1" : "HARDWARE_COM2", terminal.SlavePath().c_str(), 1);
  setenv(c.port == 1 ? "HARDWARE_COM2" : "HARDWARE_COM1", "/nonexistent", 1);
  sim::HeldInputs inputs({10, 20, 30, 40});
  sim::Pcf8591 converter(inputs, 0);
  WireTrace trace(converter);
  sim::I2cSlave slave(trace);
  sim::Board board;
  board.Attach(slave);
  hardware::SimPort wires(board);
  fake::SystemCalls calls;
  calls.modem = true;
  calls.wires = &wires;
  fake::InstallSystemCalls(calls);
  {
    fake::Rig rig;
    auto clock = std::make_shared<fake::SteppedClock>(rig.clock.now_us);
    WindowServices services{
        .now = [] { return QDateTime(QDate(2024, 5, 6), QTime(10, 0)); },
        .show_message = [](QWidget*, const QString&,
                           const QString&) { ADD_FAILURE() << "the interface is there"; },
        .ports = {},
        .sweep_now_us = [clock] { return clock->NowUs(); },
        .bus = std::make_shared<ThreadedExecutor>(clock),
    };
    services.ports.opened = [&trace](int port) {
      trace.Add("check COM" + std::to_string(port));
      return port_library::Opened(port);
    };
    TForm1 form(services);
    form.findChild<QLineEdit*>("Edi_VelkorAdr")->setText(c.typed);
    ASSERT_TRUE(WaitUntilBusIdle(form));
    ASSERT_TRUE(form.findChild<QRadioButton*>(c.port == 1 ? "RaB_Com1" : "RaB_Com2")->isChecked());
    EXPECT_EQ(trace.Events(), c.checks) << "no read before the start-up's Reset";

    for (int tick = 1; tick <= 3; ++tick) {
      clock->Set(form.State().SweepStartUs + tick * int64_t{kDefaultIntervalMs} * 1000);
      ASSERT_TRUE(WaitUntilBusIdle(form));
    }
    std::vector<std::string> expected = c.checks;
    for (int tick = 1; tick <= 3; ++tick)
      expected.insert(expected.end(), c.read.begin(), c.read.end());
    EXPECT_EQ(trace.Events(), expected);
  }
  fake::RestoreSystemCalls();
}

INSTANTIATE_TEST_SUITE_P(
    Ports, StartUpWiresTest,
    testing::Values(
        WiresCase{"OnCom1", 1, "90", {"check COM1", "check COM1"}, {"90", "91"}},
        WiresCase{"OnCom2", 2, "90", {"check COM1", "check COM2", "check COM2"}, {"90", "91"}},
        // Address 0 is read once it is the address of the Reset.
        WiresCase{"TypedAddress100", 1, "100", {"check COM1", "check COM1"}, {"00", "01"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
