#include "ReadCost.h"

#include <algorithm>
#include <string>

#include "DeviceNotes.h"
#include "PortReport.h"

namespace hardware {

namespace {

// One converter read: the acknowledge of four written bytes and the bits of five read bytes
// are reads; the other line calls are writes.
constexpr int kReadsPerRead = 4 + 5 * 8;
constexpr int kWritesPerRead = kLineCallsPerRead - kReadsPerRead;
constexpr double kSlowerThanNative = 1.5;

int64_t Median(std::vector<int64_t> times) {
  if (times.empty()) return 0;
  std::ranges::nth_element(times, times.begin() + times.size() / 2);
  return times[times.size() / 2];
}

}  // namespace

double ConverterReadUs(const PortTimes& times) {
  // A read follows the write before it by one step pause; the rest of the settle time is
  // waited before it.
  const int64_t wait_us = std::max<int64_t>(0, times.settle_us - kStepPauseUs);
  return kWritesPerRead * static_cast<double>(times.write_us + kStepPauseUs) +
         kReadsPerRead * static_cast<double>(times.read_us + kStepPauseUs + wait_us);
}

bool ReadIsSlow(const PortTimes& times) {
  return ConverterReadUs(times) > kSlowerThanNative * kNativeReadUs;
}

void CallTimes::Start() {
  write_us_.clear();
  read_us_.clear();
  on_ = true;
}

void CallTimes::Note(bool read, int64_t us) {
  std::vector<int64_t>& times = read ? read_us_ : write_us_;
  if (times.size() < kTimedCallsEach) times.push_back(us);
}

PortTimes CallTimes::Medians(int64_t lag_us, int64_t settle_us) const {
  return PortTimes{.write_us = Median(write_us_),
                   .read_us = Median(read_us_),
                   .lag_us = lag_us,
                   .settle_us = settle_us};
}

void SayReadCostOnce(int port, const std::string& path, const std::string& device,
                     const PortTimes& times) {
  if (ReadIsSlow(times) && FirstNote(device, DeviceNote::kReadCost)) {
    Report(port, path,
           report::ReadCost{.write_us = times.write_us,
                            .read_us = times.read_us,
                            .lag_us = times.lag_us,
                            .settle_us = times.settle_us,
                            .converter_us = ConverterReadUs(times),
                            .native_us = kNativeReadUs});
  }
}

}  // namespace hardware
