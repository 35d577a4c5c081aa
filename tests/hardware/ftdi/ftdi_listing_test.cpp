// The chips in the ports' menus, beside their ttys, found without claiming any; the pointer
// from a chip's tty to its direct item; and the name ftdi:<serial> wherever a device is named.
#include <gtest/gtest.h>
#include <libusb.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FtdiTest.h"
#include "PortConfig.h"
#include "PortMap.h"
#include "SavedEnvironment.h"
#include "SerialDevices.h"

namespace {

using ftditest::FtdiTest;

// A tty by what it shows, a chip by what its item is made of.
std::vector<std::string> Shown(const std::vector<hardware::SerialDevice>& devices) {
  std::vector<std::string> shown;
  for (const hardware::SerialDevice& device : devices) {
    const std::string what = device.chip
                                 ? "chip " + device.chip->product + " " + device.chip->serial +
                                       " at " + std::to_string(device.chip->bus) + "." +
                                       std::to_string(device.chip->address)
                                 : device.shown;
    shown.push_back(device.path + " | " + what + (device.usable ? "" : " | unusable"));
  }
  return shown;
}

TEST_F(FtdiTest, EachDrivableChipIsListedBesideItsTtyAndNoneIsClaimed) {
  const std::string node = pty_;
  const std::string pts = std::filesystem::path(pty_).filename();
  const fake::ChipModel& listed = Plug({.tty_node = node});
  const fake::ChipModel& older = Plug({.serial = "OLD1",
                                       .product = "FT232BM",
                                       .bcd_device = 0x0400,
                                       .address = 6,
                                       .tty = "ttyUSB1"});
  Plug({.serial = "", .address = 7, .tty = "ttyUSB2"});
  Plug({.serial = "TWIN", .address = 8, .tty = "ttyUSB3"});
  Plug({.serial = "TWIN", .address = 9, .tty = "ttyUSB4"});
  Plug({.serial = "HIDDEN",
        .product = "FT231X USB UART",
        .product_id = 0x6015,
        .bcd_device = 0x1000,
        .address = 10,
        .tty = "",
        .in_sysfs = false});
  fake::ChipModel& denied = Plug({.serial = "DENIED", .address = 11, .tty = "", .in_sysfs = false});
  model_->DenyAccess(denied, true);

  const std::string by_id = (model_->Root() / "by-id/usb-FTDI_FT232R_USB_UART_A10K7Q3D-if00-port0");
  EXPECT_EQ(Shown(hardware::ListSerialDevices()),
            (std::vector<std::string>{
                by_id + " | " + by_id + " (" + pts + ")",
                "ftdi:A10K7Q3D | chip FT232R USB UART A10K7Q3D at 1.5",
                "ftdi:HIDDEN | chip FT231X USB UART HIDDEN at 1.10",
                " | chip   at 1.11 | unusable",
            }));
  EXPECT_EQ(model_->Opens(), 0);
  EXPECT_EQ(model_->Events(listed), std::vector<std::string>{});

  // The tty of a drivable chip points to its direct item, by its link or its node.
  for (const std::string& tty : {by_id, (model_->Root() / "dev/ttyUSB0").string()}) {
    const auto chip = hardware::DirectChipOf(tty);
    ASSERT_TRUE(chip) << tty;
    EXPECT_EQ(chip->path, "ftdi:A10K7Q3D");
  }
  EXPECT_FALSE(hardware::DirectChipOf((model_->Root() / "dev/ttyUSB1").string()));
  EXPECT_FALSE(hardware::DirectChipOf(pty_));
  EXPECT_EQ(model_->Events(older), std::vector<std::string>{});

  // A chip held has no tty: it is listed all the same, after the ttys.
  ASSERT_TRUE(I2C_Init(1));
  EXPECT_EQ(Shown(hardware::ListSerialDevices()).front(),
            "ftdi:A10K7Q3D | chip FT232R USB UART A10K7Q3D at 1.5");
}

// A chip that sysfs does not know and that cannot be opened for its serial number, for another
// reason than access: listed by its bus and device with the reason, and the chip named is taken
// for it, tried again until it opens, as when it was just plugged in.
TEST_F(FtdiTest, AChipThatCannotBeOpenedIsListedWithWhyAndTriedAgain) {
  fake::ChipModel& chip = Plug({.address = 12, .tty = "", .in_sysfs = false});
  model_->FailOpens(chip, LIBUSB_ERROR_IO);
  const std::vector<hardware::SerialDevice> devices = hardware::ListSerialDevices();
  EXPECT_EQ(Shown(devices), std::vector<std::string>{" | chip   at 1.12 | unusable"});
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].chip->error, EIO);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(I2C_Init(1));
  EXPECT_TRUE(porttest::Has(testing::internal::GetCapturedStderr(),
                            "COM1 (ftdi:A10K7Q3D): cannot be opened over USB (Input/output "
                            "error); right-click COM1"));
  model_->FailOpens(chip, 0);
  ASSERT_TRUE(I2C_Init(1));

  // Pulled, and back with opens that fail for a while.
  testing::internal::CaptureStderr();
  model_->Pull(chip);
  EXPECT_EQ(ftditest::ReadJob(0x90).status, ReadStatus::kNoDevice);
  model_->PlugBackIn(chip);
  model_->FailOpens(chip, LIBUSB_ERROR_IO);
  for (int tick = 0; tick < 5; ++tick) {
    Now() = Now() + ftditest::kTickUs;
    EXPECT_EQ(ftditest::ReadJob(0x90).status, ReadStatus::kNoDevice);
  }
  model_->FailOpens(chip, 0);
  EXPECT_GE(ReadUntilMeasured(6'000'000), 0);
  // "back" once it has stayed open a while.
  Now() = Now() + 1'200'000;
  EXPECT_EQ(ftditest::ReadJob(0x90).status, ReadStatus::kMeasured);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(porttest::Has(said, "COM1 (ftdi:A10K7Q3D): back")) << said;
}

TEST_F(FtdiTest, TheNameCountsInThePortMapFileAndAChoiceKeepsIt) {
  const fake::SavedEnvironment saved({"XDG_CONFIG_HOME"});
  const std::filesystem::path config = dir_ / "config";
  std::filesystem::create_directories(config / "velkor");
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("HARDWARE_COM1");
  std::ofstream(config / "velkor/ports.conf") << "COM1=ftdi:FROMFILE\n";
  EXPECT_EQ(hardware::DeviceForPort(1), "ftdi:FROMFILE");

  EXPECT_TRUE(hardware::ChooseDeviceForPort(2, "ftdi:A10K7Q3D"));
  EXPECT_EQ(hardware::DeviceForPort(2), "ftdi:A10K7Q3D");
  std::stringstream file;
  file << std::ifstream(config / "velkor/ports.conf").rdbuf();
  EXPECT_EQ(file.str(), "COM1=ftdi:FROMFILE\nCOM2=ftdi:A10K7Q3D\n");

  testing::internal::CaptureStderr();
  EXPECT_FALSE(hardware::ChooseDeviceForPort(2, "ftdi:"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "COM2 (ftdi:): not chosen: names no chip: ftdi: takes the chip's USB serial number\n");
  EXPECT_EQ(hardware::ShownDevice("ftdi:A10K7Q3D"), "ftdi:A10K7Q3D");
}

}  // namespace
