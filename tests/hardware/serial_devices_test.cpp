// The devices offered for a port, found in scratch folders that stand for /dev/serial/by-id,
// /sys/class/tty and /dev; nothing is opened.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EnglishReport.h"
#include "FakeSystemCalls.h"
#include "PortLibrary.h"
#include "SerialDevices.h"

namespace {

namespace fs = std::filesystem;

class SerialDevicesTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/velkor-devs-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    root_ = dir_template;
    for (const char* folder : {"by-id", "tty", "dev", "devices/platform/serial8250",
                               "devices/pnp0/00:01", "devices/usb1/1-1"}) {
      fs::create_directories(root_ / folder);
    }
    hardware::SetDeviceFolders({.by_id = (root_ / "by-id").string(),
                                .sys_class_tty = (root_ / "tty").string(),
                                .dev = (root_ / "dev").string()});
    fake::InstallSystemCalls(calls_);
  }
  // The system calls are restored first, then the scratch tree is deleted.
  void TearDown() override {
    fake::RestoreSystemCalls();
    fs::remove_all(root_);
  }
  // A device node stand-in in the scratch /dev.
  void Node(const std::string& name) { std::ofstream(root_ / "dev" / name).put('\0'); }
  // A ttyS<n> in sysfs whose device link leads to `device`.
  void NativePort(const std::string& name, const std::string& device) {
    // The sysfs entry gets an absolute device link into the scratch devices folder, and the node
    // goes into the scratch /dev. Which device the link reaches decides whether the port counts as
    // a native UART.
    fs::create_directories(root_ / "tty" / name);
    fs::create_symlink(root_ / device, root_ / "tty" / name / "device");
    Node(name);
  }

  fake::SystemCalls calls_;
  fs::path root_;
  hardware::PortLibrary library_;  // a new run, looking at the scratch folders
};

// The expected order is by-id links first, then native ports whose device link leads to a UART
// (ttyS0, ttyS10), then adapter nodes with no link. ttyS1 is dropped for its platform device,
// ttyS2 for having no link, and ttyUSBx and tty0 are dropped too.
TEST_F(SerialDevicesTest, LinksThenNativeUartsThenUnlinkedAdapters) {
  NativePort("ttyS0", "devices/pnp0/00:01");
  NativePort("ttyS1", "devices/platform/serial8250");  // no UART behind it
  fs::create_directories(root_ / "tty" / "ttyS2");     // no device link at all
  NativePort("ttyS10", "devices/pnp0/00:01");
  for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyACM0", "ttyUSBx", "tty0"}) {
    Node(name);
  }
  // Because this link leads to ttyUSB1, ttyUSB1 appears only under the link name and not again as
  // a bare /dev node.
  fs::create_symlink(root_ / "dev" / "ttyUSB1", root_ / "by-id" / "usb-FTDI_A1-if00-port0");
  // A link to the terminal's own node is never offered.
  fs::create_symlink("/dev/tty", root_ / "by-id" / "usb-evil");

  std::vector<std::string> paths;
  std::vector<std::string> shown;
  for (const hardware::SerialDevice& device : hardware::ListSerialDevices()) {
    paths.push_back(device.path);
    shown.push_back(device.shown);
  }
  const std::string by_id = (root_ / "by-id").string() + "/";
  const std::string dev = (root_ / "dev").string() + "/";
  EXPECT_EQ(paths, (std::vector<std::string>{by_id + "usb-FTDI_A1-if00-port0", dev + "ttyS0",
                                             dev + "ttyS10", dev + "ttyACM0", dev + "ttyUSB0",
                                             dev + "ttyUSB10"}));
  // The shown text adds the linked node's name in parentheses, while a bare node is shown as its
  // path alone.
  EXPECT_EQ(shown.front(), by_id + "usb-FTDI_A1-if00-port0 (ttyUSB1)");
  EXPECT_EQ(shown[1], dev + "ttyS0");
  // Zero opens means the list is built from directory entries and links only.
  EXPECT_EQ(calls_.count["open"], 0);
}

// The relative link target is resolved against the by-id folder. A node with no link, and a name
// that is not a path such as "sim", come back unchanged.
TEST_F(SerialDevicesTest, AnAdapterIsKeptByItsLinkWhenItHasOne) {
  Node("ttyUSB0");
  Node("ttyACM3");
  fs::create_symlink("../dev/ttyUSB0", root_ / "by-id" / "usb-CH340-if00-port0");
  const std::string dev = (root_ / "dev").string() + "/";
  EXPECT_EQ(hardware::StableDeviceName(dev + "ttyUSB0"),
            (root_ / "by-id" / "usb-CH340-if00-port0").string());
  EXPECT_EQ(hardware::StableDeviceName(dev + "ttyACM3"), dev + "ttyACM3");
  EXPECT_EQ(hardware::StableDeviceName("sim"), "sim");
}

// Only permanent refusals give a reason. A choice that could still work, even one that does not
// exist yet, gives none and expects "".
TEST_F(SerialDevicesTest, WhatIsRefusedForGood) {
  struct Case {
    const char* path;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"sim", ""},
      {"/dev/ttyUSB0", ""},
      {"/nonexistent", ""},
      {"/dev/tty", "a virtual console or a node for another terminal, never driven"},
      {"/dev/tty0", "a virtual console or a node for another terminal, never driven"},
      {"dev/ttyUSB0", "not an absolute path"},
      {"/dev/ttyUSB0\n", "holds a control character or a line break"},
      {"/dev/tty\tUSB0", "holds a control character or a line break"},
  };
  // In the words of the line that refuses a choice.
  const auto why = [](const std::string& path) -> std::string {
    // The reason is rendered as a NotChosen report line. Only the text after its first ": " is
    // compared, so the test checks the reason wording and not the line's prefix.
    const auto refused = hardware::WhyRefusedForGood(path);
    if (!refused) return "";
    const std::string said = hardware::EnglishText({hardware::report::NotChosen{*refused}}, 1);
    return said.substr(said.find(": ") + 2);
  };
  for (const Case& c : cases) EXPECT_EQ(why(c.path), c.why) << c.path;
}

}  // namespace
