// The sampling interval of each time window in the list box: the window's length / 500.
#pragma once

#include <array>

// With nothing selected a sweep runs one minute.
constexpr int kDefaultIntervalMs = 120;

// Items 0 to 7, "1 min" to "365 d".
constexpr std::array<int, 8> TimeWindowTable = {120,    1200,    7200,    57600,
                                                172800, 1209600, 5356800, 63072000};

constexpr int TimeWindowInterval(int item_index) {
  if (item_index < 0 || item_index >= static_cast<int>(TimeWindowTable.size())) {
    return kDefaultIntervalMs;
  }
  return TimeWindowTable[static_cast<std::size_t>(item_index)];
}
