// Which plot column a tick's sample lands in. A column stands for one interval of the sweep's
// time, so a tick at time t falls in column (t - start) / interval - 2, counted in whole
// intervals: ticks on time step one column each from -1, the first tick after Reset drawing
// column -1. A tick never lands left of the next column, so ticks that come early, or two in
// one interval, still step one column each; a late one skips the columns whose time it missed.
#pragma once

#include <cstdint>

// The last column of a sweep; a sweep lasts this many intervals from its start to its end.
constexpr int32_t kLastColumn = 500;

// The column of a tick at `tick_us` on the sweep's clock, in a sweep that started at `start_us`
// and whose next column is `next_column`; kLastColumn + 1 for any tick whose time lies past the
// sweep's end.
int32_t SweepColumn(int64_t start_us, int64_t tick_us, int interval_ms, int32_t next_column);
