// Telling a USB serial adapter from a native port by where sysfs places its tty.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PortLibrary.h"
#include "UsbAdapter.h"

namespace {

namespace fs = std::filesystem;

TEST(UsbAdapter, OnlyATtyBelowAUsbBusCounts) {
  // The tree's own path holds "usb" too, which must not count.
  char dir_template[] = "/tmp/usb-sysfs-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const fs::path root = dir_template;
  const hardware::PortLibrary library;
  hardware::SetSysfsRoot(root);

  struct Case {
    unsigned minor_number;
    const char* device_dir;  // nullptr: no entry in dev/char
    bool usb;
  };
  const std::vector<Case> cases = {
      {0, "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", true},
      {1, "devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/tty/ttyACM0", true},
      {2, "devices/pnp0/00:04/tty/ttyS0", false},
      {3, "devices/platform/serial8250/tty/ttyS1", false},
      {4, "devices/pci0000:00/0000:00:1c.0/0000:02:00.0/tty/ttyS4", false},
      {5, nullptr, false},
  };
  fs::create_directories(root / "dev/char");
  for (const Case& c : cases) {
    if (c.device_dir == nullptr) continue;
    fs::create_directories(root / c.device_dir);
    fs::create_directory_symlink(fs::path("../..") / c.device_dir,
                                 root / "dev/char" / ("188:" + std::to_string(c.minor_number)));
  }
  for (const Case& c : cases) {
    EXPECT_EQ(hardware::IsUsbAdapter(makedev(188, c.minor_number)), c.usb)
        << (c.device_dir ? c.device_dir : "no entry");
  }

  fs::remove_all(root);
}

}  // namespace
