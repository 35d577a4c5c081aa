// The real serial port code on a pseudo-terminal mapped to COM9, with its system calls counted
// and, where a pty cannot show the case, answered or failed through the system-call table.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ConsoleCheck.h"
#include "DeviceFolders.h"
#include "FakeSystemCalls.h"
#include "Pty.h"
#include "Rig.h"
#include "UsbAdapter.h"

namespace porttest {

namespace fs = std::filesystem;

inline int Lines(const std::string& text) {
  return static_cast<int>(std::ranges::count(text, '\n'));
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

inline dev_t DeviceOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_rdev : 0;
}

// A pty slave mapped to COM9, a console list naming only ttyS0, an empty device tree, an
// empty by-id directory, and the counting system calls.
class SerialPortTest : public testing::Test {
 protected:
  void SetUp() override {
    pty_ = terminal_.SlavePath();
    ASSERT_FALSE(pty_.empty());
    char dir_template[] = "/tmp/velkor-hw-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    WriteFile(dir_ / "console", "ttyS0\n");
    fs::create_directory(dir_ / "by-id");
    setenv("HARDWARE_COM9", pty_.c_str(), 1);
    fake::InstallSystemCalls(calls_);
    StartRun();
  }

  void TearDown() override {
    rig_.reset();
    fake::RestoreSystemCalls();
    unsetenv("HARDWARE_COM9");
    fs::remove_all(dir_);
  }

  // Files the pty in the fake device tree under `device_dir` (relative to the tree's root).
  void PlaceInDeviceTree(const std::string& device_dir) {
    const dev_t device = DeviceOf(pty_);
    fs::create_directories(dir_ / device_dir);
    fs::create_directories(dir_ / "dev/char");
    fs::create_directory_symlink(
        dir_ / device_dir,
        dir_ / "dev/char" / (std::to_string(major(device)) + ":" + std::to_string(minor(device))));
  }

  // Whether the pty was left exclusive, asked on a descriptor of its own (root may open it).
  bool LeftExclusive() {
    const int fd = open(pty_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int exclusive = 0;
    ioctl(fd, TIOCGEXCL, &exclusive);
    close(fd);
    return exclusive != 0;
  }

  // A real serial port's default, which a pty lacks; the pty pair shares its settings.
  void SetHangUpOnClose() {
    termios settings{};
    tcgetattr(terminal_.Master(), &settings);
    settings.c_cflag |= HUPCL;
    tcsetattr(terminal_.Master(), TCSANOW, &settings);
  }

  // A new run, in which nothing has been said yet, on fresh fake calls with modem lines.
  void NewRun() {
    StartRun();
    calls_ = {};
    calls_.modem = true;
  }

  // A fresh port library, looking at the scratch folders.
  void StartRun() {
    rig_.emplace();
    hardware::SetConsoleListPath(dir_ / "console");
    hardware::SetSysfsRoot(dir_);
    hardware::SetDeviceFolders({.by_id = dir_ / "by-id"});
  }

  std::atomic<int64_t>& Now() { return rig_->clock.now_us; }

  fake::Pty terminal_;
  std::string pty_;
  fs::path dir_;
  fake::SystemCalls calls_;
  std::optional<fake::Rig> rig_;
};

constexpr const char* kModeText = "COM9,9600,8,n,1";

}  // namespace porttest
