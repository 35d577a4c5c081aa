#include "SweepColumns.h"

#include <algorithm>

int32_t SweepColumn(int64_t start_us, int64_t tick_us, int interval_ms, int32_t next_column) {
  const int64_t due = (tick_us - start_us) / (int64_t{interval_ms} * 1000) - 2;
  return static_cast<int32_t>(std::clamp<int64_t>(due, next_column, kLastColumn + 1));
}
