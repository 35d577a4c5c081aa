// What one converter read costs on a port, from what its line calls take: writes and reads
// apart, since on many USB adapters a write is a USB transfer and a read is answered at once
// from a status the adapter sent earlier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hardware {

// The line calls of one converter read, each followed by a 10 us pause.
inline constexpr int kLineCallsPerRead = 426;
inline constexpr int64_t kStepPauseUs = 10;
// One converter read on a native port, where the pauses are all it takes.
inline constexpr double kNativeReadUs = kLineCallsPerRead * kStepPauseUs;

struct PortTimes {
  int64_t write_us = 0;   // one line write
  int64_t read_us = 0;    // one line read, the wait for late inputs not counted
  int64_t lag_us = 0;     // how late the inputs show a change, from the end of its write
  int64_t settle_us = 0;  // how long after a write a read waits: 0 when the inputs are not late
};

// The 426 line calls of one converter read, their step pauses, and each read's wait.
double ConverterReadUs(const PortTimes& times);

// True when a read costs clearly more than on a native port, where it takes about 4.3 ms.
bool ReadIsSlow(const PortTimes& times);

// The line calls of an open, timed while it is on: writes and reads apart, up to 16 of each.
class CallTimes {
 public:
  void Start();
  void Stop() { on_ = false; }
  bool On() const { return on_; }
  void Note(bool read, int64_t us);
  // The median of each kind, so that a call the scheduler held up does not make a fast port
  // look slow, with what the inputs' lag makes a read wait.
  PortTimes Medians(int64_t lag_us, int64_t settle_us) const;

 private:
  static constexpr size_t kTimedCallsEach = 16;
  bool on_ = false;
  std::vector<int64_t> write_us_;
  std::vector<int64_t> read_us_;
};

// The cost line, once per device and run, where a read costs clearly more than on a native
// port. `device` is what the notes know the device by.
void SayReadCostOnce(int port, const std::string& path, const std::string& device,
                     const PortTimes& times);

}  // namespace hardware
