#include "ReadCost.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "DeviceNotes.h"
#include "PortReport.h"

namespace hardware {

namespace {

// One converter read: the acknowledge of four written bytes and the bits of five read bytes
// are reads; the other line calls are writes. Each call is followed by a 10 us pause.
constexpr int kReadsPerRead = 4 + 5 * 8;
constexpr int kWritesPerRead = kLineCallsPerRead - kReadsPerRead;
constexpr int64_t kStepPauseUs = 10;
constexpr double kNativeReadUs = kLineCallsPerRead * kStepPauseUs;
constexpr double kSlowerThanNative = 1.5;

int64_t Median(std::vector<int64_t> times) {
  if (times.empty()) return 0;
  std::ranges::nth_element(times, times.begin() + times.size() / 2);
  return times[times.size() / 2];
}

std::string Ms(double us) {
  if (us < 10) return "under 0.01 ms";
  char text[32];
  std::snprintf(text, sizeof text, us < 10'000 ? "about %.2g ms" : "about %.0f ms", us / 1000);
  return text;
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

std::string ReadCostText(const PortTimes& times) {
  std::string text =
      "each line write takes " + Ms(times.write_us) + " and each read " + Ms(times.read_us);
  if (times.settle_us > 0) {
    text += "; its input lines show a change " + Ms(times.lag_us) +
            " after the write that made it has ended, and each read waits " + Ms(times.settle_us) +
            " for them";
  }
  return text + "; so one converter read takes " + Ms(ConverterReadUs(times)) +
         " (a native port: " + Ms(kNativeReadUs) + ")";
}

std::string BatchedReadCostText(double step_us, double steps_per_primitive, double read_us) {
  char steps[96];
  std::snprintf(steps, sizeof steps,
                "about %.2g us, and each primitive holds its level for about %.2g us", step_us,
                step_us * steps_per_primitive);
  return "driven directly in synchronous bit-bang mode, each read as one batch: one step of "
         "the chip takes " +
         std::string(steps) + "; so one converter read takes " + Ms(read_us) +
         " (a native port: " + Ms(kNativeReadUs) + ")";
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
    Report(port, path, ReadCostText(times));
  }
}

}  // namespace hardware
