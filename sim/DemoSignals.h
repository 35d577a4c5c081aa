// What a user without hardware sees on the four inputs: slow signals of distinct shapes that
// follow the wall clock, so that a one-minute sweep shows four moving traces.
#pragma once

#include <cstdint>

#include "AnalogInputs.h"

namespace sim {

// AIN0 a sine, AIN1 a triangle, AIN2 a square, AIN3 a ramp, at the given time in seconds.
uint8_t DemoSignal(int ain, double seconds);

class WallClockInputs : public AnalogInputs {
 public:
  uint8_t Level(int ain) const override;
};

}  // namespace sim
