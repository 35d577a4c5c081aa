// What one converter read costs on a port, from what its line calls take: writes and reads
// apart, since on many USB adapters a write is a USB transfer and a read is answered at once
// from a status the adapter sent earlier.
#pragma once

#include <cstdint>
#include <string>

namespace hardware {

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

// What the line calls take and what one converter read takes, next to a native port.
std::string ReadCostText(const PortTimes& times);

}  // namespace hardware
