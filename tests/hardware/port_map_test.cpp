// The mode text, the port map from COMn to a device, and the simulated boards behind it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BusSeams.h"
#include "Hardware.h"
#include "HardwareSeam.h"
#include "PortLibrary.h"
#include "PortMap.h"
#include "i2c_sio.h"

namespace {

TEST(ModeText, OnlyTheExactTextOfAPortGivesItsNumber) {
  struct Case {
    const char* text;
    std::optional<int> port;
  };
  const std::vector<Case> cases = {
      {"COM1,9600,8,n,1", 1},
      {"COM2,9600,8,n,1", 2},
      {"COM12,9600,8,n,1", 12},
      {"COM255,9600,8,n,1", 255},
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"COM", std::nullopt},
      {"COM1", std::nullopt},
      {",9600,8,n,1", std::nullopt},
      {"COM,9600,8,n,1", std::nullopt},
      {"COM0,9600,8,n,1", std::nullopt},
      {"COM01,9600,8,n,1", std::nullopt},
      {"COM256,9600,8,n,1", std::nullopt},
      {"COM99999999999999999999,9600,8,n,1", std::nullopt},
      {"COM-1,9600,8,n,1", std::nullopt},
      {"COM+1,9600,8,n,1", std::nullopt},
      {"COM 1,9600,8,n,1", std::nullopt},
      {"COM1x,9600,8,n,1", std::nullopt},
      {"com1,9600,8,n,1", std::nullopt},
      {" COM1,9600,8,n,1", std::nullopt},
      {"COM1,9600,8,n,1 ", std::nullopt},
      {"COM1,9600,8,N,1", std::nullopt},
      {"COM1,19200,8,n,1", std::nullopt},
      {"COM1,9600,8,n,1,9600,8,n,1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hardware::ParseModeText(c.text), c.port) << (c.text ? c.text : "(null)");
  }
}

// Leaves HARDWARE_COM1..4 as it found them.
class PortMapTest : public testing::Test {
 protected:
  void SetUp() override {
    for (int port = 1; port <= 4; ++port) {
      const char* value = getenv(Name(port).c_str());
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(Name(port).c_str());
    }
  }
  void TearDown() override {
    for (int port = 1; port <= 4; ++port) {
      const auto& value = saved_[port - 1];
      if (value) {
        setenv(Name(port).c_str(), value->c_str(), 1);
      } else {
        unsetenv(Name(port).c_str());
      }
    }
  }
  static std::string Name(int port) { return "HARDWARE_COM" + std::to_string(port); }

 private:
  std::vector<std::optional<std::string>> saved_;
  hardware::PortLibrary library_;  // a new run
};

TEST_F(PortMapTest, NativePortsUnlessTheEnvironmentNamesAnother) {
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyS0");
  EXPECT_EQ(hardware::DeviceForPort(2), "/dev/ttyS1");
  EXPECT_EQ(hardware::DeviceForPort(4), "/dev/ttyS3");

  setenv("HARDWARE_COM1", "/dev/ttyUSB0", 1);
  setenv("HARDWARE_COM2", "sim", 1);
  setenv("HARDWARE_COM3", "", 1);
  EXPECT_EQ(hardware::DeviceForPort(1), "/dev/ttyUSB0");
  EXPECT_EQ(hardware::DeviceForPort(2), "sim");
  EXPECT_EQ(hardware::DeviceForPort(3), "/dev/ttyS2");
  EXPECT_EQ(hardware::DeviceForPort(4), "/dev/ttyS3");
}

TEST_F(PortMapTest, TextThatIsNoModeTextOpensNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(OPENCOM("COM1,9600"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "OPENCOM: not a mode text of the form COM<n>,9600,8,n,1\n");
  EXPECT_EQ(CTS(), 0);
}

// One byte from the converter at 0x90: what it converted last, 0x80 before its first
// conversion after power-on.
uint8_t LastConversion() {
  I2C_Start();
  I2C_WriteByte(0x91);
  const uint8_t last = I2C_ReadByteNack();  // its acknowledge clock converts again
  I2C_Stop();
  return last;
}

TEST_F(PortMapTest, EachSimulatedPortKeepsItsBoardWhenOpenedAgain) {
  setenv("HARDWARE_COM3", "sim", 1);
  setenv("HARDWARE_COM4", "sim", 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(OPENCOM("COM3,9600,8,n,1"), 1);
  // Channel 2, the square wave: it reads 200 or 60, never the power-on value.
  I2C_Start();
  I2C_WriteByte(0x90);
  I2C_WriteByte(0x02);
  I2C_Stop();
  LastConversion();

  ASSERT_EQ(OPENCOM("COM3,9600,8,n,1"), 1);
  const uint8_t kept = LastConversion();
  EXPECT_TRUE(kept == 200 || kept == 60) << "the converter was not powered off: " << int{kept};

  ASSERT_EQ(OPENCOM("COM4,9600,8,n,1"), 1);
  EXPECT_EQ(LastConversion(), 0x80) << "another port has a board of its own";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
