// The two line readers: only a library result of 1 or more is a high wire.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "Hardware.h"
#include "HardwareSeam.h"
#include "SimulatedRig.h"
#include "i2c_sio.h"

namespace {

// A port whose input lines return one fixed library result.
class FixedResultLines : public hardware::LineDevice {
 public:
  explicit FixedResultLines(int32_t result) : result_(result) {}
  void SetDtr(bool) override {}
  void SetRts(bool) override {}
  int32_t Cts() override { return result_; }
  int32_t Dcd() override { return result_; }

 private:
  int32_t result_;
};

struct Reading {
  const char* name;
  int32_t result;
  bool high;
};

class LineReaders : public testing::TestWithParam<Reading> {
 protected:
  LineReaders() {
    hardware::SetClock(&clock_);
    hardware::SetDeviceOpener([result = GetParam().result](const char*) {
      return std::make_unique<FixedResultLines>(result);
    });
    OPENCOM("COM1,9600,8,n,1");
  }
  ~LineReaders() override {
    hardware::CloseCurrentPort();
    hardware::SetDeviceOpener({});
    hardware::SetClock(nullptr);
  }

 private:
  simtest::VirtualClock clock_;
};

TEST_P(LineReaders, ReadHighOnlyForAPositiveResult) {
  EXPECT_EQ(SDA_In(), GetParam().high);
  EXPECT_EQ(SCL_In(), GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(Results, LineReaders,
                         testing::Values(Reading{"Lowest", INT32_MIN, false},
                                         Reading{"MinusOne", -1, false}, Reading{"Zero", 0, false},
                                         Reading{"One", 1, true}, Reading{"Two", 2, true},
                                         Reading{"Highest", INT32_MAX, true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
