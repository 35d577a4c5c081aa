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

// The two pauses.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void DelayMs(int32_t milliseconds) = 0;
  virtual void DelayUs(int32_t microseconds) = 0;
};

// Turns an OPENCOM mode text into an open port, or nullptr when it cannot be used.
using DeviceOpener = std::function<std::unique_ptr<LineDevice>(const char* mode)>;

// Replace what OPENCOM opens; an empty opener restores the port map.
void SetDeviceOpener(DeviceOpener opener);
// Replace the pauses; nullptr restores the monotonic clock.
void SetClock(Clock* clock);

// Closes the port opened last; the lines then read low.
void CloseCurrentPort();

}  // namespace hardware
