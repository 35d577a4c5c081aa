// What stands behind the seven hardware calls, and how tests put something else there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace hardware {

// One opened port's four handshake lines. Readers return the library result as is
// (> 0 means high), so a fake may answer with any 32-bit value.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  virtual void SetDtr(bool high) = 0;
  virtual void SetRts(bool high) = 0;
  virtual int32_t Cts() = 0;
  virtual int32_t Dcd() = 0;
};

// The two pauses, and the time they are measured on.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void DelayMs(int32_t milliseconds) = 0;
  virtual void DelayUs(int32_t microseconds) = 0;
  // Microseconds on a clock that never goes back; only differences mean anything.
  virtual int64_t NowUs() = 0;
};

// Turns an OPENCOM mode text into an open port, or nullptr when it cannot be used.
using DeviceOpener = std::function<std::unique_ptr<LineDevice>(const char* mode)>;

// Replace what OPENCOM opens; an empty opener restores the port map.
void SetDeviceOpener(DeviceOpener opener);
// Replace the pauses; nullptr restores the monotonic clock.
void SetClock(Clock* clock);
// The clock in use, for the port code's own timing.
Clock& CurrentClock();

// Closes the port opened last; the lines then read low.
void CloseCurrentPort();

}  // namespace hardware
