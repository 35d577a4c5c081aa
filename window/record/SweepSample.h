// One sample as the sweep keeps it: where it was drawn, when its read began, on the wall clock
// and on the sweep's own, what it read, whether that is a measurement, and which converter
// address it asked; and what the measured reads of its column's time gave.
#pragma once

#include <cstdint>

#include "ColumnRange.h"
#include "ReadStatus.h"
#include "i2c_sio.h"

struct SweepSample {
  int column;             // plot column, 0 to 500
  int64_t read_start_ms;  // start of the read, milliseconds since 1970-01-01 UTC
  int32_t utc_offset_s;   // the local time's offset from UTC at that moment
  Sample4 values;         // the converter's four raw channel values
  ReadStatus status;      // whether they are a measurement
  int64_t elapsed_us;     // from the sweep's start to the read's start, on the sweep clock
  uint8_t address;        // the converter's write address the read asked
  ColumnRange range;      // the measured reads since the read before, this one included
};
