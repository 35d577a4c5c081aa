// The real serial port code on pseudo-terminals, with its system calls counted and, where a
// pty cannot show the case, answered or failed through the system-call table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleCheck.h"
#include "FakeSystemCalls.h"
#include "Hardware.h"
#include "HardwareSeam.h"
#include "Pty.h"
#include "Rig.h"
#include "SerialPort.h"
#include "UsbAdapter.h"
#include "i2c_sio.h"

namespace {

namespace fs = std::filesystem;

using fake::SystemCalls;

int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A pty slave mapped to COM9, a console list naming only ttyS0, an empty device tree, and
// the counting system calls.
class SerialPortTest : public testing::Test {
 protected:
  void SetUp() override {
    pty_ = terminal_.SlavePath();
    ASSERT_FALSE(pty_.empty());
    char dir_template[] = "/tmp/velkor-hw-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    WriteFile(dir_ / "console", "ttyS0\n");
    hardware::SetConsoleListPath(dir_ / "console");
    hardware::SetSysfsRoot(dir_);
    setenv("HARDWARE_COM9", pty_.c_str(), 1);
    fake::InstallSystemCalls(calls_);
    rig_.emplace();
  }

  void TearDown() override {
    rig_.reset();
    fake::RestoreSystemCalls();
    unsetenv("HARDWARE_COM9");
    hardware::SetSysfsRoot("");
    hardware::SetConsoleListPath("");
    fs::remove_all(dir_);
  }

  // Files the pty in the fake device tree under `device_dir` (relative to the tree's root).
  void PlaceInDeviceTree(const std::string& device_dir) {
    struct stat info {};
    ASSERT_EQ(stat(pty_.c_str(), &info), 0);
    fs::create_directories(dir_ / device_dir);
    fs::create_directories(dir_ / "dev/char");
    fs::create_directory_symlink(dir_ / device_dir, dir_ / "dev/char" /
                                                        (std::to_string(major(info.st_rdev)) + ":" +
                                                         std::to_string(minor(info.st_rdev))));
  }

  fake::Pty terminal_;
  std::string pty_;
  fs::path dir_;
  SystemCalls calls_;
  std::optional<fake::Rig> rig_;
};

constexpr const char* kModeText = "COM9,9600,8,n,1";

TEST_F(SerialPortTest, PtyIsNoSerialPortSoTheCheckFailsWithInputsLow) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(I2C_Init(9));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(I2C_Error, "SCL not high SDA not high ");
  EXPECT_EQ(err, "COM9 (" + pty_ +
                     "): not a serial port with modem lines; set HARDWARE_COM9=/dev/ttyUSB0 (the "
                     "port the interface is on) or HARDWARE_COM9=sim\n");
  EXPECT_EQ(CTS(), 0);
  EXPECT_EQ(DCD(), 0);
}

struct Refusal {
  const char* name;
  std::function<void(SystemCalls&, std::string& path)> arrange;
  std::vector<std::string> phrases;
};

TEST_F(SerialPortTest, PortThatCannotBeUsedGetsOneLineAndCountsAsNotOpen) {
  const std::vector<Refusal> refusals = {
      {"missing",
       [](SystemCalls&, std::string& path) { path = "/nonexistent/ttyX"; },
       {"no such device", "HARDWARE_COM9=/dev/ttyUSB0", "HARDWARE_COM9=sim"}},
      {"permission",
       [](SystemCalls& c, std::string&) { c.fail_with["open"] = EACCES; },
       {"permission denied", "dialout group"}},
      {"busy on open",
       [](SystemCalls& c, std::string&) { c.fail_with["open"] = EBUSY; },
       {"busy", "stop ModemManager"}},
      {"busy on lock",
       [](SystemCalls& c, std::string&) { c.fail_with["flock"] = EWOULDBLOCK; },
       {"busy", "stop ModemManager"}},
      {"no modem lines",
       [](SystemCalls&, std::string&) {},
       {"not a serial port with modem lines", "HARDWARE_COM9=sim"}},
      {"line settings",
       [](SystemCalls& c, std::string&) {
         c.modem = true;
         c.fail_with["tcsetattr"] = EIO;
       },
       {"cannot be set to raw 9600 8N1", "Input/output error"}},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    calls_ = {};
    std::string path = pty_;
    refusal.arrange(calls_, path);
    setenv("HARDWARE_COM9", path.c_str(), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(OPENCOM(kModeText), 0);
    EXPECT_EQ(CTS(), 0);
    EXPECT_EQ(DCD(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_EQ(err.rfind("COM9 (" + path + "): ", 0), 0u) << err;
    for (const std::string& phrase : refusal.phrases) {
      EXPECT_NE(err.find(phrase), std::string::npos) << phrase << " in " << err;
    }
    EXPECT_EQ(calls_.count["close"], calls_.count["open"] - calls_.fail_with.count("open"));
  }
}

TEST_F(SerialPortTest, SecondOpenOfAPortInUseIsBusyAndTheFirstKeepsWorking) {
  calls_.modem = true;
  testing::internal::CaptureStderr();
  auto first = hardware::SerialPort::Open(9, pty_);
  auto second = hardware::SerialPort::Open(9, pty_);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Lines(err), 1);
  EXPECT_NE(err.find("busy, another program holds it"), std::string::npos) << err;

  first->SetDtr(false);
  EXPECT_EQ(first->Cts(), 0);
  first->SetDtr(true);
  EXPECT_EQ(first->Cts(), 1);

  first.reset();
  EXPECT_NE(hardware::SerialPort::Open(9, pty_), nullptr);
}

TEST_F(SerialPortTest, ConsoleIsRefusedWithoutBeingOpened) {
  WriteFile(dir_ / "console", "tty0 " + pty_.substr(std::string("/dev/").size()) + "\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(OPENCOM(kModeText), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(calls_.count["open"], 0);
  EXPECT_EQ(Lines(err), 1);
  EXPECT_NE(err.find("COM9 (" + pty_ + "): the system console, never driven; set HARDWARE_COM9="),
            std::string::npos)
      << err;
}

TEST_F(SerialPortTest, OpensExclusiveRawAndWithoutFlowControl) {
  calls_.modem = true;
  ASSERT_EQ(OPENCOM(kModeText), 1);
  EXPECT_EQ(calls_.open_flags, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(calls_.count["flock"], 1);
  EXPECT_NE(std::ranges::find(calls_.ioctls, SystemCalls::Ioctl{TIOCEXCL, 0}), calls_.ioctls.end());

  // The pty pair shares one set of line settings, so the master shows what the port set.
  termios settings{};
  ASSERT_EQ(tcgetattr(terminal_.Master(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B9600);
  EXPECT_EQ(cfgetispeed(&settings), B9600);
  EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS),
            tcflag_t{CS8 | CLOCAL | CREAD});
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY | ICRNL), 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST_F(SerialPortTest, EachLineCallIsExactlyOneIoctl) {
  calls_.modem = true;
  testing::internal::CaptureStderr();
  ASSERT_EQ(OPENCOM(kModeText), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  using Ioctl = SystemCalls::Ioctl;
  struct LineCall {
    const char* name;
    std::function<int32_t()> call;
    Ioctl ioctl;
    int32_t result;
  };
  const std::vector<LineCall> line_calls = {
      {"DTR(0)", [] { return DTR(0); }, {TIOCMBIC, TIOCM_DTR}, 1},
      {"CTS low", [] { return CTS(); }, {TIOCMGET, 0}, 0},
      {"DTR(1)", [] { return DTR(1); }, {TIOCMBIS, TIOCM_DTR}, 1},
      {"CTS high", [] { return CTS(); }, {TIOCMGET, 0}, 1},
      {"RTS(0)", [] { return RTS(0); }, {TIOCMBIC, TIOCM_RTS}, 1},
      {"DCD low", [] { return DCD(); }, {TIOCMGET, 0}, 0},
      {"RTS(1)", [] { return RTS(1); }, {TIOCMBIS, TIOCM_RTS}, 1},
      {"DCD high", [] { return DCD(); }, {TIOCMGET, 0}, 1},
  };
  for (const LineCall& line_call : line_calls) {
    SCOPED_TRACE(line_call.name);
    calls_.count.clear();
    calls_.ioctls.clear();
    EXPECT_EQ(line_call.call(), line_call.result);
    EXPECT_EQ(calls_.count, (std::map<std::string, int>{{"ioctl", 1}}));
    EXPECT_EQ(calls_.ioctls, std::vector<Ioctl>{line_call.ioctl});
  }
}

TEST_F(SerialPortTest, WorkingInterfacePassesTheCheckThroughTheRealPortCode) {
  calls_.modem = true;
  EXPECT_TRUE(I2C_Init(9));
  EXPECT_EQ(I2C_Error, "");
}

TEST_F(SerialPortTest, PortThatDiesSaysSoOnceReadsLowAndWorksAgainWhenReopened) {
  for (const int error : {EIO, ENXIO}) {
    SCOPED_TRACE(error);
    calls_ = {};
    calls_.modem = true;
    ASSERT_EQ(OPENCOM(kModeText), 1);
    DTR(1);
    RTS(1);

    calls_.fail_with["ioctl"] = error;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100; ++i) {
      DTR(i % 2);
      RTS(i % 2);
      EXPECT_EQ(CTS(), 0);
      EXPECT_EQ(DCD(), 0);
    }
    EXPECT_FALSE(I2C_Init(9));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(I2C_Error, "SCL not high SDA not high ");
    // The dead port's line, then the reopen inside the check refused by the dead device.
    EXPECT_EQ(Lines(err), 2) << err;
    EXPECT_EQ(err.rfind("COM9 (" + pty_ + "): stopped answering (" + std::strerror(error) + ")", 0),
              0u)
        << err;

    calls_.fail_with.clear();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(I2C_Init(9));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(SerialPortTest, UsbAdapterIsUsedWithOneWarning) {
  PlaceInDeviceTree("devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0");
  calls_.modem = true;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(I2C_Init(9));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "COM9 (" + pty_ +
                     "): a USB serial adapter; such adapters report CTS and DCD late, so the bus "
                     "may read stale bits\n");
}

TEST_F(SerialPortTest, NativePortOpensSilently) {
  PlaceInDeviceTree("devices/pnp0/00:04/tty/ttyS0");
  calls_.modem = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OPENCOM(kModeText), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
