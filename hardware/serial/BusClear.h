// A port opened after a program died in the middle of a converter read finds the converter
// in the middle of a byte, holding SDA low for each 0 it still has to send. The bus clear
// clocks it out and ends whatever it was doing with a START and a STOP. An idle bus sees only
// clocks with SDA released and the START and STOP, which no device acts on: no address is
// sent.
#pragma once

#include "Clock.h"
#include "LineDevice.h"

namespace hardware {

enum class BusClearResult {
  kFree,        // SDA read high while SCL was high; the START and STOP went out
  kSdaHeldLow,  // SDA stayed low through nine clocks while SCL read back high
  kSclNotHigh,  // SCL does not read back high: nothing connected, or no power
};

// Releases SDA and raises SCL, clocks SCL up to nine times until SDA reads high, then pulls
// SDA low and releases it with SCL kept high. Each line change is followed by a step pause of
// 10 us; the reads go through `lines`, so a port that reports late waits that out first.
// Leaves SCL high and SDA released, whatever the result.
BusClearResult ClearBus(LineDevice& lines, Clock& clock);

}  // namespace hardware
