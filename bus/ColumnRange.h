// What the measured reads of one column's time gave: per channel the lowest and the highest
// value, and how many reads there were, the tick's own and those between the ticks. Running
// values only, so a column of any length costs the same.
#pragma once

#include <cstdint>

#include "i2c_sio.h"

struct ColumnRange {
  uint32_t reads = 0;    // measured reads, the tick's own included
  uint32_t between = 0;  // of them, those between the ticks
  Sample4 min = 0;
  Sample4 max = 0;

  void Add(Sample4 sample, bool between_ticks) {
    Sample4 low = 0;
    Sample4 high = 0;
    for (int channel = 0; channel < 4; ++channel) {
      const uint8_t value = Sample4Channel(sample, channel);
      const uint8_t lowest = reads == 0 ? value : Sample4Channel(min, channel);
      const uint8_t highest = reads == 0 ? value : Sample4Channel(max, channel);
      low |= Sample4{value < lowest ? value : lowest} << (8 * channel);
      high |= Sample4{value > highest ? value : highest} << (8 * channel);
    }
    min = low;
    max = high;
    ++reads;
    if (between_ticks) ++between;
  }
};
