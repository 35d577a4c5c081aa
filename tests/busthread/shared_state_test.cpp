// The port library's state that both threads reach, reached by both at once: the bus thread
// checks and reads through the port map and the real port code, or an FTDI chip, while the
// window's thread looks at the log, the map, the devices and chooses devices, as tooltips and
// menus do. Under ThreadSanitizer a piece of that state reached without its lock is reported
// here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "AnalogInputs.h"
#include "BusJobs.h"
#include "ConsoleCheck.h"
#include "ConverterBoard.h"
#include "DeviceFolders.h"
#include "FakeSystemCalls.h"
#include "FtdiModel.h"
#include "LineCalls.h"
#include "PortLog.h"
#include "PortMap.h"
#include "Pty.h"
#include "Rig.h"
#include "SavedEnvironment.h"
#include "SerialDevices.h"
#include "ThreadedExecutor.h"

namespace {

const ReadSeams kReadSeams{.unreached_line_calls = hardware::UnreachedLineCalls};

namespace fs = std::filesystem;

constexpr int kJobs = 40;
constexpr int kLooks = 200;

const CheckSeams kCheckSeams{.lines_said = hardware::PortLinesSoFar,
                             .opened = hardware::PortOpened};
const BusClocks kClocks{.sweep_now_us = [] { return int64_t{0}; },
                        .now = [] { return QDateTime(); }};

// Runs `work` as kJobs jobs on the bus thread while the window's thread looks kLooks times;
// returns once every job is answered.
void BothAtOnce(const std::function<void(int job)>& work,
                const std::function<void(int look)>& look) {
  ThreadedExecutor bus;
  int answers = 0;
  QEventLoop loop;
  for (int job = 0; job < kJobs; ++job) {
    bus.Run([&work, job] { work(job); },
            [&] {
              if (++answers == kJobs) loop.quit();
            });
  }
  for (int looked = 0; looked < kLooks; ++looked) look(looked);
  loop.exec();
  EXPECT_EQ(answers, kJobs);
}

TEST(SharedStateTest, TheWindowsThreadUsesThePortLibraryWhileTheBusThreadRuns) {
  fake::SavedEnvironment saved{"HARDWARE_COM1", "HARDWARE_COM2", "XDG_CONFIG_HOME"};
  fake::Pty terminal;
  ASSERT_FALSE(terminal.SlavePath().empty());
  char dir_template[] = "/tmp/velkor-shared-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const fs::path dir = dir_template;
  fs::create_directories(dir / "by-id");
  const std::string link = (dir / "by-id" / "usb-Velkor_Interface-if00").string();
  fs::create_symlink(terminal.SlavePath(), link);
  std::ofstream(dir / "plain") << "";
  // Both threads meet an unreadable port map file and an unreadable console list.
  setenv("XDG_CONFIG_HOME", (dir / "plain").c_str(), 1);
  unsetenv("HARDWARE_COM1");
  setenv("HARDWARE_COM2", "/nonexistent/two", 1);
  fake::SystemCalls calls;
  calls.modem = true;
  fake::InstallSystemCalls(calls);
  {
    fake::Rig rig;
    hardware::SetDeviceFolders({.by_id = (dir / "by-id").string(),
                                .sys_class_tty = (dir / "tty").string(),
                                .dev = (dir / "dev").string()});
    hardware::SetConsoleListPath((dir / "no-console-list").string());
    testing::internal::CaptureStderr();
    hardware::ChooseDeviceForPort(1, link);
    BothAtOnce(
        [](int) {
          CheckInterface(0, kCheckSeams, kClocks);
          CheckInterface(2, kCheckSeams, kClocks);  // says "no such device" each time
          CheckInterface(1, kCheckSeams, kClocks);
          ReadConverter(ReadRequest{.address = 0x90}, kReadSeams, kClocks);
        },
        [&](int look) {
          hardware::PortLinesSoFar();
          hardware::PortLinesSince(1, 0);
          hardware::PortLinesSince(2, 0);
          hardware::PortLinesSince(0, 0);
          hardware::LastPortLoss(2);
          hardware::PortOpened(2);
          hardware::MappingForPort(1);
          hardware::ListSerialDevices();
          if (look % 20 == 0) hardware::ChooseDeviceForPort(1, look % 40 == 0 ? "sim" : link);
        });
    testing::internal::GetCapturedStderr();
  }
  fake::RestoreSystemCalls();
  fs::remove_all(dir);
}

// The menus list the chips on USB while the bus thread claims one, reads through it, loses it
// and finds it again.
TEST(SharedStateTest, TheMenusListTheChipsWhileTheBusThreadDrivesOne) {
  fake::SavedEnvironment saved{"HARDWARE_COM1", "HARDWARE_COM2"};
  setenv("HARDWARE_COM1", "ftdi:A10K7Q3D", 1);
  setenv("HARDWARE_COM2", "/nonexistent/two", 1);
  fake::Rig rig;
  sim::ConverterBoard board(std::make_shared<sim::HeldInputs>());
  fake::FtdiModel model(&rig.clock);
  fake::ChipModel& chip = model.Plug({.board = &board});
  model.Plug({.serial = "OTHER", .address = 6, .tty = "ttyUSB1", .board = &board});
  testing::internal::CaptureStderr();
  BothAtOnce(
      [&](int job) {
        if (job % 10 == 5) model.Pull(chip);
        if (job % 10 == 6) model.PlugBackIn(chip);
        CheckInterface(1, kCheckSeams, kClocks);
        ReadConverter(ReadRequest{.address = 0x90}, kReadSeams, kClocks);
        rig.clock.now_us += 300'000;
      },
      [&](int) {
        hardware::ListSerialDevices();
        hardware::DirectChipOf((model.Root() / "dev/ttyUSB1").string());
      });
  testing::internal::GetCapturedStderr();
}

}  // namespace
