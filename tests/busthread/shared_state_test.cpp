// The port library's state that both threads reach, reached by both at once: the bus thread
// checks and reads through the port map and the real port code while the window's thread
// looks at the log, the map, the devices and chooses devices, as tooltips and menus do. Under
// ThreadSanitizer a piece of that state reached without its lock is reported here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QEventLoop>
#include <filesystem>
#include <fstream>
#include <string>

#include "BusJobs.h"
#include "ConsoleCheck.h"
#include "DeviceFolders.h"
#include "FakeSystemCalls.h"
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
  hardware::SetDeviceFolders({.by_id = (dir / "by-id").string(),
                              .sys_class_tty = (dir / "tty").string(),
                              .dev = (dir / "dev").string()});
  hardware::SetConsoleListPath((dir / "no-console-list").string());
  fake::SystemCalls calls;
  calls.modem = true;
  fake::InstallSystemCalls(calls);
  {
    fake::Rig rig;
    testing::internal::CaptureStderr();
    hardware::ChooseDeviceForPort(1, link);
    ThreadedExecutor bus;
    int answers = 0;
    QEventLoop loop;
    const CheckSeams seams{.lines_said = hardware::PortLinesSoFar, .opened = hardware::PortOpened};
    const BusClocks clocks{.sweep_now_us = [] { return int64_t{0}; },
                           .now = [] { return QDateTime(); }};
    for (int job = 0; job < kJobs; ++job) {
      bus.Run(
          [=] {
            CheckInterface(0, seams, clocks);
            CheckInterface(2, seams, clocks);  // says "no such device" each time
            CheckInterface(1, seams, clocks);
            ReadConverter(ReadRequest{.address = 0x90}, kReadSeams, clocks);
          },
          [&] {
            if (++answers == kJobs) loop.quit();
          });
    }
    for (int look = 0; look < kLooks; ++look) {
      hardware::PortLinesSoFar();
      hardware::PortLinesSince(1, 0);
      hardware::PortLinesSince(2, 0);
      hardware::PortLinesSince(0, 0);
      hardware::LastPortLoss(2);
      hardware::PortOpened(2);
      hardware::MappingForPort(1);
      hardware::ListSerialDevices();
      if (look % 20 == 0) hardware::ChooseDeviceForPort(1, look % 40 == 0 ? "sim" : link);
    }
    loop.exec();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(answers, kJobs);
  }
  fake::RestoreSystemCalls();
  hardware::SetConsoleListPath("");
  hardware::SetDeviceFolders({});
  fs::remove_all(dir);
}

}  // namespace
